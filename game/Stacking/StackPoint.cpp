/*
 * Keeps one slot's layout data for the sway: Init hangs the slot and stores size and curve,
 * SetStackPosition derives the rest, and the transform moves only when SetDelta runs.
 */
#include "game/Stacking/StackPoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Pooling/PoolObject.h"
#include "game/Stacking/StackObject.h"

CF_REGISTER_CLONEABLE_COMPONENT(Kaldor::Stacking::StackPoint);

namespace Kaldor::Stacking {

void StackPoint::Init(engine::Transform* stackHolder, const StackObject& stackObject, int index,
                      const engine::Vector3& localPosition, float line,
                      std::shared_ptr<const engine::AnimationCurve> curve, float stackHeightRatio) {
    if (!_t) _t = transform();
    _t->SetParent(stackHolder, true);
    _t->SetLocalRotation(engine::IdentityRotation());
    // Size and curve must be stored before SetStackPosition, which computes the end point and sway
    // weight from them.
    _size = stackObject.StackSize();
    _curve = std::move(curve);
    SetStackPosition(index, localPosition, line, stackHeightRatio);
}

void StackPoint::SetStackPosition(int index, const engine::Vector3& localPosition, float line,
                                  float stackHeightRatio) {
    _stackIndex = index;
    _localHeight = localPosition.y;
    _line = line;
    // Without a curve the weight is 0, so the slot stays upright in its column.
    _curvedValue = _curve ? _curve->Evaluate(stackHeightRatio) : 0.f;
    // A slot at height 0.3 holding an item 0.3 high ends at 0.6.
    _endPoint = localPosition + _size;
}

void StackPoint::Deactivate() {
    if (!_poolObject) _poolObject = GetComponent<Pooling::PoolObject>();
    if (_poolObject) {
        _poolObject->Deactivate();
        return;
    }
    engine::Log::Error("StackPoint \"" + Name() + "\" is not a pooled object; it is destroyed instead");
    engine::Object::Destroy(gameObject());
}

} // namespace Kaldor::Stacking
