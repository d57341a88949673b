/*
 * Flies one object onto a stack slot and later off it, the object hanging from the carrier on both
 * rides. LoadTo remembers the object, slot and stack and starts a jump that ends in Landed, where
 * the carrier is fixed to the slot. UnloadTo works from what LoadTo stored, so it must come after
 * it; its jump hands the object over and ends in Deactivate.
 */
#include "game/Stacking/StackContainer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Pooling/PoolObject.h"
#include "game/Stacking/StackMoves.h"
#include "game/Stacking/StackObject.h"
#include "game/Stacking/StackPoint.h"
#include "game/Stacking/StackSystem.h"

CF_REGISTER_CLONEABLE_COMPONENT(Kaldor::Stacking::StackContainer);

namespace Kaldor::Stacking {

using engine::Handle;
using engine::Transform;

void StackContainer::LoadTo(StackSystem& stackSystem, Kaldor::Stacking::StackObject& stackObject,
                            Kaldor::Stacking::StackPoint& stackPoint) {
    _stackSystem = Handle<StackSystem>(&stackSystem);
    _stackObject = Handle<Kaldor::Stacking::StackObject>(&stackObject);
    _stackPoint = Handle<Kaldor::Stacking::StackPoint>(&stackPoint);
    _loading = true;
    _unloading = false;

    Transform* t = transform();
    Transform* objectTransform = stackObject.transform();
    const float halfHeight = stackObject.bounds.Size().y * stackObject.stackScale * 0.5f;
    // Bounds 0.3 high at stackScale 1 start the carrier 0.15 below the object. It is placed before
    // the object is hung from it, since moving it afterwards would drag the object along.
    t->SetPosition(objectTransform->Position() + engine::Vectors::Down * halfHeight);
    objectTransform->SetParent(t, true);
    _move = StackMoves::JumpMove(t, objectTransform, stackPoint.transform(), nullptr, [this] { Landed(); });
}

void StackContainer::Landed() {
    _loading = false;
    auto* object = _stackObject.Get();
    auto* slot = _stackPoint.Get();
    if (!object || !slot) {
        // Whatever destroyed the object or the slot in flight also ends this carry.
        engine::Log::Warning("StackContainer \"" + Name() +
                             "\": the carried object or its slot is gone at landing");
        Deactivate();
        return;
    }
    object->Stacked();
    Transform* t = transform();
    // From here the carrier rides on the slot: with no offset, no turn and unit scale it follows
    // the sway the slot receives.
    t->SetParent(slot->transform(), false);
    t->SetLocalPositionAndRotation(engine::Vectors::Zero, engine::IdentityRotation());
    t->SetLocalScale(engine::Vectors::One);
    if (auto* stack = _stackSystem.Get()) stack->Stacked(*this);
}

void StackContainer::UnloadTo(Transform* target, std::function<void(Kaldor::Stacking::StackObject*)> callback) {
    _unloading = true;
    Transform* t = transform();
    // Detached before the jump, whose first step gives the slot back to its pool; a carrier still
    // hanging there would go with it.
    t->SetParent(nullptr, true);
    auto* object = _stackObject.Get();
    const Handle<Kaldor::Stacking::StackObject> objectHandle = _stackObject;
    const Handle<Kaldor::Stacking::StackPoint> slot = _stackPoint;
    const Handle<Transform> targetHandle(target);
    _move = StackMoves::JumpMove(
        t, object ? object->transform() : nullptr, target,
        [slot, objectHandle] {
            if (auto* s = slot.Get()) s->Deactivate();
            if (auto* o = objectHandle.Get()) o->UnStacked();
        },
        [this, objectHandle, targetHandle, callback = std::move(callback)] {
            // Cleared before the callback, which therefore sees a carrier no longer unloading. If
            // the object was destroyed on the way, the callback is skipped.
            _unloading = false;
            if (auto* o = objectHandle.Get()) {
                if (Transform* goal = targetHandle.Get())
                    o->Arrived(goal);
                else
                    o->transform()->SetParent(nullptr, true); // not back into the pool with this carrier
                if (callback) callback(o);
            }
            Deactivate();
        });
}

void StackContainer::Deactivate() {
    // Stopped first, so that no step of the jump works on a carrier already back in the pool.
    _move.Kill();
    _loading = false;
    _unloading = false;
    _stackObject.Reset();
    _stackPoint.Reset();
    _stackSystem.Reset();
    if (!_poolObject) _poolObject = GetComponent<Pooling::PoolObject>();
    if (_poolObject) {
        _poolObject->Deactivate();
        return;
    }
    engine::Log::Error("StackContainer \"" + Name() + "\" is not a pooled object; it is destroyed instead");
    engine::Object::Destroy(gameObject());
}

} // namespace Kaldor::Stacking
