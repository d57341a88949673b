/*
 * Turns changes of the carrier's velocity into a lean: Execute smooths the change, moves its
 * trailing velocity by it, and passes the unsmoothed difference to the slots in the holder's
 * space.
 */
#include "game/Stacking/StackFlex.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "game/Stacking/StackPoint.h"
#include "game/Stacking/StackSettings.h"
#include "game/Stacking/StackSystem.h"

namespace Kaldor::Stacking {

// The curve pointer shares ownership of the settings, so they stay alive with it.
StackFlex::StackFlex(StackSystem& stackSystem, const std::shared_ptr<const StackSettings>& settings)
    : _stackSystem(&stackSystem), _hardness(settings->flexibilityHardness),
      _flexAmount(settings->flexibilityAmount),
      _curve(std::shared_ptr<const engine::AnimationCurve>(settings, &settings->flexibilityCurve)) {}

void StackFlex::Execute(const engine::Vector3& velocity) {
    const engine::Vector3 dV = velocity - _lastVelocity;
    // Hardness 10 at a 0.02 s step gives k = 0.2: a jump from rest to speed 5 yields acceleration
    // 1, then 1.6.
    const float k = engine::Mathf::Clamp01(_hardness * engine::Time::DeltaTime());
    _acceleration += (dV - _acceleration) * k;
    _lastVelocity += _acceleration;
    engine::Transform* holder = _stackSystem->StackHolder();
    const engine::Vector3 localDelta = holder ? holder->InverseTransformVector(dV) : dV;
    for (const auto& slot : _stackSystem->StackPoints())
        if (auto* s = slot.Get()) s->SetDelta(localDelta, _flexAmount);
}

} // namespace Kaldor::Stacking
