#pragma once
// The sway of a carried pile: a filtered copy of the carrier's velocity trails the real one, and every
// slot leans by how far the real velocity has run ahead, weighted by its height in its column.
#include "engine/math/AnimationCurve.h"
#include "engine/math/Types.h"

#include <memory>

namespace Kaldor::Stacking {

class StackSettings;
class StackSystem;

class StackFlex {
public:
    StackFlex(StackSystem& stackSystem, const std::shared_ptr<const StackSettings>& settings);

    /// One sway update with the carrier's world velocity; the carrier calls it every physics step.
    void Execute(const engine::Vector3& velocity);

    const engine::Vector3& LastVelocity() const { return _lastVelocity; }
    const engine::Vector3& Acceleration() const { return _acceleration; }

private:
    engine::Vector3 _lastVelocity{0.f};
    engine::Vector3 _acceleration{0.f};
    StackSystem* _stackSystem;
    float _hardness;
    float _flexAmount;
    /// Kept with the settings; the per-slot weights live in the slots.
    std::shared_ptr<const engine::AnimationCurve> _curve;
};

} // namespace Kaldor::Stacking
