/*
 * Keeps a table from tag to pool and hands out activated copies from it. Initialize fills the
 * table from the loaded assets and subscribes ResetPools to the scene-loaded event, so it has to
 * run before the first request. A request goes through Take, which finds the pool with FindPool
 * and asks it for a copy, and the GetPoolObject overloads differ only in how they activate that
 * copy. The table and the one-entry lookup cache are function-local statics shared by all calls.
 */
#include "game/Pooling/PoolingSystem.h"

#include "game/GameFlow/EventManager.h"

#include "engine/content/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace Kaldor::Pooling {

PoolingSystem::Dictionary& PoolingSystem::MutableDictionary() {
    static Dictionary dictionary;
    return dictionary;
}

const PoolingSystem::Dictionary& PoolingSystem::PoolDictionary() {
    return MutableDictionary();
}

namespace {
// The pool found last: callers ask for one tag many times in a row (a pile of coins, a stack's
// points), and the dictionary only changes in Initialize, which forgets it.
struct LastFound {
    // An owned copy, because callers pass a string_view whose characters may be gone by the next
    // lookup.
    std::string tag;
    Pool* pool = nullptr;
};
LastFound& Last() {
    static LastFound last;
    return last;
}

std::string AssetFile(const Pool& pool) {
    return "Resources/" + pool.Path() + ".json";
}
} // namespace

void PoolingSystem::Initialize() {
    auto& dictionary = MutableDictionary();
    // Goes before the clear: the cache holds a raw pointer, which would dangle once the dictionary
    // releases its pools.
    Last() = LastFound{};
    dictionary.clear();
    for (auto& pool : engine::Resources::LoadAll<Pool>(FolderPath)) {
        // The first asset loaded with a tag wins; a later one is skipped before InitializePool, so
        // it makes no copies.
        if (auto it = dictionary.find(pool->poolTag); it != dictionary.end()) {
            engine::Log::Error("PoolingSystem: " + AssetFile(*pool) + " and " + AssetFile(*it->second) +
                               " both declare the pool tag \"" + pool->poolTag + "\"; the first (" +
                               AssetFile(*it->second) + ") is used");
            continue;
        }
        // Both configuration errors are only logged. The pool is still registered, so a later
        // request finds its tag and does not also report an unknown one.
        if (!pool->HasTemplateObject())
            engine::Log::Error("PoolingSystem: pool \"" + pool->poolTag + "\" (" + AssetFile(*pool) +
                               ") lists no templateObjects; requests for it get nothing");
        else if (!pool->isAutoExpand && pool->startCapacity < 1)
            engine::Log::Error("PoolingSystem: pool \"" + pool->poolTag + "\" (" + AssetFile(*pool) +
                               ") is fixed (isAutoExpand false) with startCapacity " +
                               std::to_string(pool->startCapacity) + "; it needs at least 1 copy");
        pool->InitializePool();
        dictionary.emplace(pool->poolTag, std::move(pool));
    }
    // Pooled copies live in the scene; every scene load rebuilds them.
    EventManager::OnSceneLoaded().RemoveListener(&PoolingSystem::ResetPools);
    // Paired with the removal above, so a repeated Initialize leaves one subscription and a scene
    // load does not rebuild the pools twice.
    EventManager::OnSceneLoaded().AddListener(&PoolingSystem::ResetPools);
}

// Pools are rebuilt in place and the dictionary keeps the same Pool objects, so the pointer
// remembered by FindPool stays valid.
void PoolingSystem::ResetPools() {
    for (auto& [tag, pool] : PoolDictionary())
        pool->ResetPool();
}

Pool* PoolingSystem::FindPool(std::string_view poolTag) {
    LastFound& last = Last();
    // The pointer test makes a fresh or reset cache miss, whatever tag is asked for.
    if (last.pool && last.tag == poolTag) return last.pool;
    const auto& dictionary = MutableDictionary();
    auto it = dictionary.find(poolTag);
    // A miss leaves the cache alone, so the last pool that was found stays remembered.
    if (it == dictionary.end()) return nullptr;
    last.tag.assign(poolTag);
    last.pool = it->second.get();
    return last.pool;
}

// Gives null in two cases: no pool has the tag, which is logged here, or the pool itself has no
// copy to give. The copy is not activated yet; each public overload does that after its own null
// test.
PoolObject* PoolingSystem::Take(std::string_view poolTag) {
    Pool* pool = FindPool(poolTag);
    if (!pool) {
        engine::Log::Error("PoolingSystem: no pool has the tag \"" + std::string(poolTag) +
                           "\" (pools are the Pool assets in Resources/" + std::string(FolderPath) + ")");
        return nullptr;
    }
    return pool->GetObject();
}

PoolObject* PoolingSystem::GetPoolObject(std::string_view poolTag) {
    PoolObject* p = Take(poolTag);
    if (p) p->Activate();
    return p;
}

PoolObject* PoolingSystem::GetPoolObject(std::string_view poolTag, engine::Transform* parent) {
    PoolObject* p = Take(poolTag);
    if (p) p->Activate(parent);
    return p;
}

PoolObject* PoolingSystem::GetPoolObject(std::string_view poolTag, const engine::Vector3& position,
                                         bool worldSpace) {
    PoolObject* p = Take(poolTag);
    if (p) p->Activate(position, worldSpace);
    return p;
}

PoolObject* PoolingSystem::GetPoolObject(std::string_view poolTag, const engine::Vector3& position,
                                         const engine::Quaternion& rotation, bool worldSpace) {
    PoolObject* p = Take(poolTag);
    if (p) p->Activate(position, rotation, worldSpace);
    return p;
}

PoolObject* PoolingSystem::GetPoolObject(std::string_view poolTag, const engine::Vector3& position,
                                         const engine::Quaternion& rotation, engine::Transform* parent,
                                         bool worldSpace) {
    PoolObject* p = Take(poolTag);
    if (p) p->Activate(position, rotation, parent, worldSpace);
    return p;
}

} // namespace Kaldor::Pooling

// After the base object (order 0): the pools exist before the first scene loads.
CF_STARTUP_HOOK("PoolingSystem", 10, &Kaldor::Pooling::PoolingSystem::Initialize);
