/*
 * Turns joystick values into a character's facing and velocity. OnJoystickValue stores a direction
 * on the ground plane and raises the movement events; FixedUpdate turns the transform towards it
 * and drives the body along its current forward, so the character curves into a turn instead of
 * sliding sideways. Ads pause and resume this through AdManager's events, and after StopController
 * further stick values are ignored.
 */
#include "game/Input/JoystickController.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/Input/JoystickInput.h"
#include "game/Services/AdManager.h"

#include <cmath>

using engine::Quaternion;
using engine::Vector3;

namespace {

/// Normalised linear interpolation along the shorter arc.
Quaternion Nlerp(const Quaternion& from, Quaternion to, float t) {
    // A quaternion and its negation are the same rotation; without the flip the blend could take
    // the long way round.
    if (glm::dot(from, to) < 0.f) to = -to;
    const Quaternion q(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t,
                       from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
    // The blend is shorter than unit length: halfway between facings 90 degrees apart it is about
    // 0.92.
    return engine::Mathf::Normalize(q);
}

bool SameComponents(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace

void JoystickController::Serialize(engine::Fields& f) {
    f("fixedMove", fixedMove)("moveThreshold", moveThreshold)("moveSpeed", moveSpeed)("rb", rb);
}

void JoystickController::Awake() {
    _t = engine::Handle<engine::Transform>(transform());
}

void JoystickController::Start() {
    if (!rb)
        engine::Log::Warning("JoystickController on '" + Name() +
                             "': no rigid body (rb) is set; the character turns but does not move");
}

void JoystickController::OnEnable() {
    Kaldor::Joystick::JoystickInput::OnValueChanged().AddListener(this, &JoystickController::OnJoystickValue);
    AdManager::OnAnyRewardedBegin().AddListener(this, &JoystickController::PauseController);
    AdManager::OnInterstitialOpened().AddListener(this, &JoystickController::PauseController);
    // Success and failure both resume, so a failed rewarded ad does not leave the character
    // paused.
    AdManager::OnAnyRewardedSucceeded().AddListener(this, &JoystickController::ContinueController);
    AdManager::OnAnyRewardedFailed().AddListener(this, &JoystickController::ContinueController);
    AdManager::OnInterstitialClosed().AddListener(this, &JoystickController::ContinueController);
}

void JoystickController::OnDisable() {
    Kaldor::Joystick::JoystickInput::OnValueChanged().RemoveListener(this,
                                                                     &JoystickController::OnJoystickValue);
    AdManager::OnAnyRewardedBegin().RemoveListener(this, &JoystickController::PauseController);
    AdManager::OnInterstitialOpened().RemoveListener(this, &JoystickController::PauseController);
    AdManager::OnAnyRewardedSucceeded().RemoveListener(this, &JoystickController::ContinueController);
    AdManager::OnAnyRewardedFailed().RemoveListener(this, &JoystickController::ContinueController);
    AdManager::OnInterstitialClosed().RemoveListener(this, &JoystickController::ContinueController);
}

void JoystickController::OnJoystickValue(engine::Vector2 value) {
    if (_isStopped) return;
    const float m = engine::Mathf::Magnitude(value);
    const bool above = m > moveThreshold;
    // Stick y becomes world z. With a threshold of 0.1, (0.3, 0.4) has length 0.5 and gives (0.3,
    // 0, 0.4), or (0.6, 0, 0.8) with fixedMove; (0.03, 0.04) gives zero.
    _direction = above ? Vector3(value.x, 0.f, value.y) : Vector3(0.f);
    if (fixedMove) _direction = engine::Mathf::Normalized(_direction);
    _onMoving.Invoke(engine::Mathf::Magnitude(_direction));
    // Compared with the previous state, which is updated last, so start and end are raised on a
    // crossing of the threshold, not on each value.
    if (above && !_isMoving) _onStartMoving.Invoke();
    if (!above && _isMoving) _onEndMoving.Invoke();
    _isMoving = above;
}

void JoystickController::FixedUpdate() {
    auto* t = _t.Get();
    if (!t) return;
    const float dt = engine::Time::DeltaTime();
    // Standing after a resume keeps the last facing goal: a zero direction names no facing.
    if (_isMoving && _direction != Vector3(0.f)) {
        const Quaternion look = _lookOf.Get(_direction); // the same while the stick is held still
        if (!SameComponents(look, _look)) {
            _look = look;
            _isLooking = true;
        }
    }
    // Each step covers a share of the remaining turn: speed 4 and a step of 0.02 give 4 * 1.5 *
    // 0.02 = 0.12. The clamp prevents overshoot, and the turn ends on an exact match.
    if (_isLooking) {
        const Quaternion current = t->Rotation();
        if (SameComponents(current, _look))
            _isLooking = false;
        else
            t->SetRotation(Nlerp(current, _look, engine::Mathf::Clamp01(_moveSpeed * 1.5f * dt)));
    }
    if (_isMoving) {
        // Read after the turn above, so the velocity follows this step's facing; the body's
        // vertical speed is kept.
        const Vector3 f = t->Forward();
        const float s = engine::Mathf::Magnitude(_direction) * _moveSpeed;
        SetVelocity({f.x * s, CurrentVelocity().y, f.z * s});
    } else {
        SetVelocity(Vector3(0.f));
    }
    _velocity.Invoke(CurrentVelocity());
}

void JoystickController::StopController() {
    if (auto* joystick = Kaldor::Joystick::JoystickInput::Instance()) joystick->Stop();
    _isStopped = true;
    // Cleared directly, so OnEndMoving is not raised.
    _isMoving = false;
    SetVelocity(Vector3(0.f));
    _look = engine::IdentityRotation();
}

void JoystickController::PauseController() {
    _isLooking = false;
    _isMoving = false;
    SetVelocity(Vector3(0.f));
    // With no direction left, a resume gives zero speed until the next stick value arrives.
    _direction = Vector3(0.f);
    _look = engine::IdentityRotation();
}

void JoystickController::ContinueController() {
    // After a stop for good only the turn to the final facing resumes.
    _isLooking = true;
    if (_isStopped) return;
    _isMoving = true;
}

void JoystickController::SetMoveSpeedRatio(float ratio) {
    // Scaled from the configured speed, so ratios do not compound: with 4, ratio 2 and then 1.5
    // gives 6. The turn rate changes with it.
    _moveSpeed = moveSpeed * ratio;
}

void JoystickController::SetDefaultMoveSpeed() {
    _moveSpeed = moveSpeed;
}

Vector3 JoystickController::CurrentVelocity() const {
    auto* body = rb.Get();
    return body ? body->Velocity() : Vector3(0.f);
}

void JoystickController::SetVelocity(const Vector3& v) {
    if (auto* body = rb.Get()) body->SetVelocity(v);
}

CF_REGISTER_COMPONENT(JoystickController);
