/*
 * Poses a figure each frame by turning its limb pivots and moving its body along sine waves.
 * Update reads the animator's velocity and the player's stack, eases the speed, advances the gait
 * phase and passes the results to Pose. Pose takes the gait entirely from its arguments and skips
 * a pivot whose handle is empty.
 */
#include "game/Production/CharacterFigure.h"

#include "engine/content/Fields.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/Production/Player.h"
#include "game/Stacking/StackSystem.h"

#include <algorithm>
#include <cmath>

CF_REGISTER_COMPONENT(CharacterFigure);

void CharacterFigure::Serialize(engine::Fields& f) {
    f("animator", animator)("player", player)("body", body)("leftArm", leftArm)("rightArm", rightArm)(
        "leftLeg", leftLeg)("rightLeg", rightLeg)("legSwing", legSwing)("armSwing", armSwing)(
        "stepRate", stepRate)("minStepRate", minStepRate);
    // The negated range test also rejects NaN, which a test for v < 0 or v > 90 would let through.
    for (auto [name, v] : {std::pair{"legSwing", legSwing}, {"armSwing", armSwing}})
        if (!(v >= 0.f && v <= 90.f)) f.Fail(f.Child(name), "must be 0 to 90 degrees");
    for (auto [name, v] : {std::pair{"stepRate", stepRate}, {"minStepRate", minStepRate}})
        if (!(v >= 0.f && v <= 20.f)) f.Fail(f.Child(name), "must be 0 to 20 steps per second");
}

void CharacterFigure::Update() {
    const float dt = engine::Time::DeltaTime();
    float wanted = 0.f;
    if (auto* a = animator.Get()) wanted = std::clamp(a->GetFloat("Velocity"), 0.f, 1.5f);
    // Eased, so starting and stopping blend rather than snap.
    _speed += (wanted - _speed) * std::clamp(dt * 10.f, 0.f, 1.f);
    // Easing only creeps towards zero, so the tail is cut. At exactly 0 the phase stops and Pose
    // switches from bounce to breath.
    if (_speed < 0.01f) _speed = 0.f;
    _carrying = false;
    if (auto* p = player.Get())
        if (auto* stack = p->Stack()) _carrying = stack->GetTotalCount() > 0;
    // With the defaults, speed 0.5 gives 1.2 + 1.4 * 0.5 = 1.9 steps per second; above speed 1 the
    // rate stays at stepRate.
    const float rate = _speed > 0.f ? minStepRate + (stepRate - minStepRate) * std::min(_speed, 1.f) : 0.f;
    // A step is PI radians, half a cycle. Wrapping at two PI leaves sine and cosine unchanged and
    // keeps the float precise.
    _phase = std::fmod(_phase + dt * rate * engine::Mathf::PI, 2.f * engine::Mathf::PI);
    _time += dt;
    Pose(_speed, _carrying, _phase, _time);
}

void CharacterFigure::Pose(float speed, bool carrying, float phase, float time) {
    const float s = std::min(speed, 1.f);
    const float swing = std::sin(phase);
    if (auto* leg = leftLeg.Get())
        leg->SetLocalRotation(_turns[LeftLeg].Get({legSwing * s * swing, 0.f, 0.f}));
    if (auto* leg = rightLeg.Get())
        leg->SetLocalRotation(_turns[RightLeg].Get({-legSwing * s * swing, 0.f, 0.f}));
    // Carrying: the arms reach back and up to the stack, swinging only a little.
    const float armBase = carrying ? 145.f : 0.f;
    const float armAmount = carrying ? armSwing * 0.2f : armSwing;
    const float spread = carrying ? 12.f : 4.f;
    // The sign is opposite to the left leg's, so the arm swings with the right leg.
    if (auto* arm = leftArm.Get())
        arm->SetLocalRotation(_turns[LeftArm].Get({armBase - armAmount * s * swing, 0.f, -spread}));
    if (auto* arm = rightArm.Get())
        arm->SetLocalRotation(_turns[RightArm].Get({armBase + armAmount * s * swing, 0.f, spread}));
    if (auto* b = body.Get()) {
        // The absolute cosine peaks twice a cycle, as the legs pass each other, giving one bounce
        // per step.
        const float bounce = 0.07f * s * std::abs(std::cos(phase));
        const float breath = speed > 0.f ? 0.f : 0.015f * std::sin(time * 2.2f);
        b->SetLocalPosition({0.f, bounce + breath, 0.f});
        b->SetLocalRotation(_turns[Body].Get({(carrying ? 8.f : 0.f) + 6.f * s, 0.f, 0.f}));
    }
}
