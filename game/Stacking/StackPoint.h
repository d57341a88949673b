#pragma once
// One slot of a stack, on a pooled object (pool "StackPoint"). It knows its place in the stack, the
// size of the item it holds and where the next slot of its column starts; the sway places it.
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Types.h"

#include <memory>

namespace Kaldor::Pooling {
class PoolObject;
}

namespace Kaldor::Stacking {

class StackObject;

class StackPoint final : public engine::Component {
public:
    CF_COMPONENT_NAME("StackPoint")

    int StackIndex() const { return _stackIndex; }
    /// Layout position plus Size; the next slot of the same column starts at EndPoint + space.
    const engine::Vector3& EndPoint() const { return _endPoint; }
    /// Stacked size of the item it holds.
    const engine::Vector3& Size() const { return _size; }
    /// Height above the anchor.
    float LocalHeight() const { return _localHeight; }
    /// How far behind the anchor its column stands.
    float Line() const { return _line; }
    /// Sway weight: the flexibility curve at the slot's height ratio.
    float CurvedValue() const { return _curvedValue; }

    /// Hangs the slot under `stackHolder` (world position kept, local rotation identity), takes the
    /// object's stacked size and the curve, then SetStackPosition.
    void Init(engine::Transform* stackHolder, const StackObject& stackObject, int index,
              const engine::Vector3& localPosition, float line,
              std::shared_ptr<const engine::AnimationCurve> curve, float stackHeightRatio);
    /// New place in the stack; does not move the transform.
    void SetStackPosition(int index, const engine::Vector3& localPosition, float line,
                          float stackHeightRatio);
    /// Places the slot at (delta.x x k, LocalHeight, delta.z x k - line) with k = CurvedValue x flexAmount.
    /// Inline: the sway places every slot of the pile every physics step.
    void SetDelta(const engine::Vector3& delta, float flexAmount) {
        if (!_t) _t = transform();
        const float k = _curvedValue * flexAmount;
        _t->SetLocalPosition({delta.x * k, _localHeight, delta.z * k - _line});
    }
    /// Back to the pool.
    void Deactivate();

private:
    int _stackIndex = 0;
    engine::Vector3 _endPoint{0.f};
    engine::Vector3 _size{0.f};
    float _localHeight = 0.f;
    float _curvedValue = 0.f;
    float _line = 0.f;
    engine::Transform* _t = nullptr;
    std::shared_ptr<const engine::AnimationCurve> _curve;
    Pooling::PoolObject* _poolObject = nullptr;
};

} // namespace Kaldor::Stacking
