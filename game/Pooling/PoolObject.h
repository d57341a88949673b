#pragma once
// The component on every pooled copy: it places and activates itself when handed out and
// returns itself to its PoolStack.
//
//   auto* text = PoolingSystem::GetPoolObject("InformationText", anchor);   // placed and active
//   text->OnDeactivate().AddListener(this, &Label::OnReturned);
//   text->Deactivate(0.8f);                                                 // back to the pool later
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/math/Types.h"
#include "game/Framework/MyEvent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kaldor::Pooling {

class PoolStack;

class PoolObject : public engine::Component {
public:
    CF_COMPONENT_NAME("PoolObject")

    /// Settings for content authors; the running pool reads neither.
    bool custom = false;
    std::string poolTag;

    PoolObject() = default;
    /// A clone of a pool's original copies the settings only: the stack, the cached pointers and
    /// the listeners belong to one copy.
    PoolObject(const PoolObject& other) : Component(other), custom(other.custom), poolTag(other.poolTag) {}

    void Serialize(engine::Fields& f) override;

    /// Ties the component to its stack (the pool does this when it makes the copy).
    void Initialize(std::shared_ptr<PoolStack> poolStack);

    /// Activates the copy where it is, then raises OnActivate.
    void Activate();
    /// Attaches under `parent` at local position zero and identity local rotation, then activates.
    void Activate(engine::Transform* parent);
    /// Places at `position` with identity rotation (world or local values), then activates.
    void Activate(const engine::Vector3& position, bool worldSpace);
    void Activate(const engine::Vector3& position, const engine::Quaternion& rotation, bool worldSpace);
    /// Attaches under `parent` (keeping the world placement), places, then activates.
    void Activate(const engine::Vector3& position, const engine::Quaternion& rotation,
                  engine::Transform* parent, bool worldSpace);

    /// Raises OnDeactivate, detaches to the scene root, deactivates and returns to the pool now.
    void Deactivate();
    /// Returns to the pool after `delay` seconds of game time. The delayed return is dropped when
    /// the copy is returned or handed out again before then, so it never takes back a copy that a
    /// new borrower holds.
    void Deactivate(float delay);

    MyEventSystem::MyEvent<>& OnActivate() {
        _activateTaken = true;
        return _onActivate;
    }
    MyEventSystem::MyEvent<>& OnDeactivate() {
        _deactivateTaken = true;
        return _onDeactivate;
    }

    PoolStack* GetPoolStack() const { return _poolStack.get(); }
    bool IsInitialized() const { return _initialized; }
    /// Handed out and not yet returned.
    bool InUse() const { return _inUse; }

private:
    friend class PoolStack;
    void BeginActivation();
    void FinishActivation();

    std::shared_ptr<PoolStack> _poolStack;
    engine::Transform* _t = nullptr;
    engine::GameObject* _g = nullptr;
    bool _initialized = false;
    bool _inUse = false;
    std::uint64_t _lending = 0; // counts hand-outs and returns; a delayed return belongs to one lending
    // Whether a channel was ever handed out: one nobody could have joined has no listeners, and
    // raising it would still read its list through the atomic shared-pointer lock (most copies,
    // a pile's coins among them, never get a listener).
    bool _activateTaken = false;
    bool _deactivateTaken = false;
    MyEventSystem::MyEvent<> _onActivate;
    MyEventSystem::MyEvent<> _onDeactivate;
};

} // namespace Kaldor::Pooling
