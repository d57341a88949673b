#pragma once
// Turns the joystick's direction into a moving, turning character: the character
// turns towards the pushed direction and its rigid body moves along its facing,
// so a sharp change of direction curves rather than snaps.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/physics/Rigidbody.h"
#include "game/Framework/MyEvent.h"
#include "game/Utilities/QuaternionExtensions.h"

class JoystickController : public engine::Component {
public:
    CF_COMPONENT_NAME("JoystickController")

    /// Every movement above the threshold has full strength.
    bool fixedMove = false;
    /// Joystick strengths at or below this count as standing still.
    float moveThreshold = 0.25f;
    /// Base speed in world units per second.
    float moveSpeed = 5.f;
    engine::Handle<engine::Rigidbody> rb;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    bool IsMoving() const { return _isMoving; }
    bool IsLooking() const { return _isLooking; }
    /// The wanted movement in the ground plane (zero when standing).
    const engine::Vector3& Direction() const { return _direction; }
    float CurrentMoveSpeed() const { return _moveSpeed; }

    MyEventSystem::MyEvent<>& OnStartMoving() { return _onStartMoving; }
    /// Length of the wanted movement, on every joystick value.
    MyEventSystem::MyEvent<float>& OnMoving() { return _onMoving; }
    MyEventSystem::MyEvent<>& OnEndMoving() { return _onEndMoving; }
    /// The rigid body's velocity, every physics step.
    MyEventSystem::MyEvent<engine::Vector3>& Velocity() { return _velocity; }

    /// Stops for the rest of the level: freezes the joystick, stands the character
    /// still facing world forward. Ads ending afterwards do not restart it.
    void StopController();
    /// An ad began: stand still, forget the direction, face world forward.
    void PauseController();
    /// An ad ended: resume turning and moving (standing until the next joystick value).
    void ContinueController();
    /// Speed = base speed × ratio (the character-speed boost).
    void SetMoveSpeedRatio(float ratio);
    void SetDefaultMoveSpeed();

    /// Handles one joystick value (a direction of length 0 to 1).
    void OnJoystickValue(engine::Vector2 value);

private:
    engine::Vector3 CurrentVelocity() const;
    void SetVelocity(const engine::Vector3& v);

    engine::Vector3 _direction{0.f};
    engine::Quaternion _look = engine::IdentityRotation();
    Kaldor::Extensions::LookRotationMemo _lookOf;
    bool _isLooking = false;
    bool _isMoving = false;
    // Zero until the player sets it, so the character cannot move before it is initialised.
    float _moveSpeed = 0.f;
    bool _isStopped = false;
    engine::Handle<engine::Transform> _t;

    MyEventSystem::MyEvent<> _onStartMoving;
    MyEventSystem::MyEvent<float> _onMoving;
    MyEventSystem::MyEvent<> _onEndMoving;
    MyEventSystem::MyEvent<engine::Vector3> _velocity;
};
