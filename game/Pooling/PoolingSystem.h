#pragma once
// Tagged object pools. Every Pool asset under Resources/KaldorBase/Pooling is loaded at start-up
// (before the first scene); copies belong to the scene they are made in, so the pools are rebuilt
// after every scene load (ResetPools, subscribed to the game's scene-loaded event).
//
//   auto* slot = PoolingSystem::GetPoolObject(StackSystem::StackPointTag, holder);
//   ...
//   slot->Deactivate();
//
// Configuration errors (no pool for a tag, two assets with one tag, a pool without templates, a
// fixed pool without copies) are written to the engine log; the request then gives null.
#include "engine/core/Transform.h"
#include "engine/math/Types.h"
#include "game/Pooling/Pool.h"
#include "game/Pooling/PoolObject.h"
#include "game/Pooling/PoolStack.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Kaldor::Pooling {

class PoolingSystem {
public:
    static constexpr std::string_view FolderPath = "KaldorBase/Pooling";
    using Dictionary = std::map<std::string, std::shared_ptr<Pool>, std::less<>>;

    /// Tag -> pool. Only Initialize changes it (so the last pool found by tag can be remembered).
    static const Dictionary& PoolDictionary();

    /// Loads every pool asset of the running engine's content and builds it (run by the start-up
    /// hook). Calling it again (a new engine in the same process) starts over.
    static void Initialize();
    /// Rebuilds every pool: each stack starts again with `startCapacity` fresh inactive copies in
    /// the current scene. The game calls it after every scene load.
    static void ResetPools();

    /// Takes a copy and activates it where it is.
    static PoolObject* GetPoolObject(std::string_view poolTag);
    /// Takes a copy, attaches it under `parent` at local position zero and identity rotation, activates.
    static PoolObject* GetPoolObject(std::string_view poolTag, engine::Transform* parent);
    /// Takes a copy, places it at `position` with identity rotation, activates. `worldSpace` true sets
    /// the world values, false the local ones (in the copy's current parent).
    static PoolObject* GetPoolObject(std::string_view poolTag, const engine::Vector3& position,
                                     bool worldSpace);
    static PoolObject* GetPoolObject(std::string_view poolTag, const engine::Vector3& position,
                                     const engine::Quaternion& rotation, bool worldSpace);
    static PoolObject* GetPoolObject(std::string_view poolTag, const engine::Vector3& position,
                                     const engine::Quaternion& rotation, engine::Transform* parent,
                                     bool worldSpace);

    /// The pool of a tag, null when none (no log line).
    static Pool* FindPool(std::string_view poolTag);

private:
    static Dictionary& MutableDictionary();
    static PoolObject* Take(std::string_view poolTag);
};

} // namespace Kaldor::Pooling
