/*
 * Carries one pooled copy through its lendings: PoolStack ties it to itself through Initialize, an
 * Activate overload places and wakes it, and Deactivate sends it back through ReturnObject. Both
 * directions advance _lending, the number by which a delayed return recognises that its lending is
 * over.
 */
#include "game/Pooling/PoolObject.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "game/Pooling/PoolStack.h"

namespace Kaldor::Pooling {

void PoolObject::Serialize(engine::Fields& f) {
    f("custom", custom)("poolTag", poolTag);
}

// The shared pointer keeps the stack alive for as long as this copy may still return to it, even
// after the pool has been rebuilt.
void PoolObject::Initialize(std::shared_ptr<PoolStack> poolStack) {
    _poolStack = std::move(poolStack);
    _t = transform();
    _g = gameObject();
    _initialized = true;
}

void PoolObject::BeginActivation() {
    // A delayed return scheduled during an earlier lending must not take this one back.
    ++_lending;
}

// The object is active before OnActivate is raised, so listeners find it running and already
// placed.
void PoolObject::FinishActivation() {
    gameObject()->SetActive(true);
    if (_activateTaken) _onActivate.Invoke();
}

void PoolObject::Activate() {
    BeginActivation();
    FinishActivation();
}

// A null parent is only logged; the copy then goes to the scene root.
void PoolObject::Activate(engine::Transform* parent) {
    BeginActivation();
    if (!parent) engine::Log::Info("parent");
    if (!_t) engine::Log::Info("_t");
    if (!_initialized) engine::Log::Info("!_initialized");
    engine::Transform* t = _t ? _t : transform();
    t->SetParent(parent, true);
    t->SetLocalPositionAndRotation(engine::Vectors::Zero, engine::IdentityRotation());
    FinishActivation();
}

void PoolObject::Activate(const engine::Vector3& position, bool worldSpace) {
    Activate(position, engine::IdentityRotation(), worldSpace);
}

// Placement comes between the two activation steps, so nothing on the copy wakes at its previous
// position.
void PoolObject::Activate(const engine::Vector3& position, const engine::Quaternion& rotation,
                          bool worldSpace) {
    BeginActivation();
    engine::Transform* t = transform();
    if (worldSpace)
        t->SetPositionAndRotation(position, rotation);
    else
        t->SetLocalPositionAndRotation(position, rotation);
    FinishActivation();
}

void PoolObject::Activate(const engine::Vector3& position, const engine::Quaternion& rotation,
                          engine::Transform* parent, bool worldSpace) {
    BeginActivation();
    engine::Transform* t = transform();
    t->SetParent(parent, true);
    if (worldSpace)
        t->SetPositionAndRotation(position, rotation);
    else
        t->SetLocalPositionAndRotation(position, rotation);
    FinishActivation();
}

// Advancing the count first cancels any delayed return still waiting. Listeners run while the copy
// is still active and attached, and the return to the stack comes last, because from then on the
// copy can be lent again.
void PoolObject::Deactivate() {
    ++_lending;
    if (_deactivateTaken) _onDeactivate.Invoke();
    engine::Transform* t = transform();
    t->SetParent(nullptr, true);
    gameObject()->SetActive(false);
    if (!_poolStack) {
        engine::Log::Error("PoolObject on \"" + Name() + "\" belongs to no pool; it was only deactivated");
        return;
    }
    _poolStack->ReturnObject(this);
}

void PoolObject::Deactivate(float delay) {
    // If the count is 3 here and the copy is returned (4) and activated again (5), the callback
    // compares 5 with 3 and does nothing. Call this after Activate, which advances the count
    // itself and would drop the return.
    const std::uint64_t lending = _lending;
    engine::Scheduler::Delay(
        delay,
        [this, lending] {
            if (_lending == lending) Deactivate();
        },
        this);
}

} // namespace Kaldor::Pooling

CF_REGISTER_CLONEABLE_COMPONENT(Kaldor::Pooling::PoolObject);
