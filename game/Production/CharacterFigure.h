#pragma once
// The player's figure, built from primitives (torso, head, arms and legs on pivots at the
// shoulders and hips), posed every frame from the animator's "Velocity" (what the movement feeds
// it: 0 standing, 1 full speed, 10 on the final walk) and from whether the player carries a stack:
//   standing   a slow breath, arms at the sides;
//   walking    legs and arms swing in opposition, faster and wider with the speed, a small bounce;
//   carrying   the arms reach back and up to hold the stack on the back, the torso leans forward.
// Only the pivots turn: the body's collider and the stack anchor stay where the player puts them.
#include "engine/animation/Animator.h"
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "game/Utilities/QuaternionExtensions.h"

#include <array>

class Player;

class CharacterFigure final : public engine::Component {
public:
    CF_COMPONENT_NAME("CharacterFigure")

    engine::Handle<engine::Animator> animator;
    engine::Handle<Player> player;
    /// Moves up and down with the steps and leans when carrying.
    engine::Handle<engine::Transform> body;
    engine::Handle<engine::Transform> leftArm, rightArm, leftLeg, rightLeg;
    /// Swing of the legs at full speed, degrees each way; the arms swing a little less.
    float legSwing = 38.f;
    float armSwing = 32.f;
    /// Steps per second at full speed, and while walking slowest.
    float stepRate = 2.6f;
    float minStepRate = 1.2f;

    void Serialize(engine::Fields& f) override;
    void Update() override;

    /// The speed the pose is drawn at, 0 to 1.5 (the final walk's 10 reads as a brisk walk).
    float Speed() const { return _speed; }
    bool Carrying() const { return _carrying; }
    /// The pose for a speed, a carrying flag and the gait's phase (radians), applied to the pivots.
    void Pose(float speed, bool carrying, float phase, float time);

private:
    // Standing, and the torso at a steady speed, ask for the same angles every frame.
    enum Pivot { LeftLeg, RightLeg, LeftArm, RightArm, Body, PivotCount };
    std::array<Kaldor::Extensions::EulerMemo, PivotCount> _turns;
    float _speed = 0.f;
    float _phase = 0.f;
    float _time = 0.f;
    bool _carrying = false;
};
