/*
 * Turns the first touch, or the mouse when no finger is down, into one begin, move and end
 * sequence on static channels. Update picks the source and phase; Move and End raise nothing
 * unless Begin opened a touch, so a press that starts over the UI stays silent through its
 * release. Update is idle until Start has run.
 */
#include "game/Input/InputSystem.h"

#include "engine/content/Registry.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "game/Framework/ProcessState.h"
#include "game/GameFlow/GameManager.h"

#include <cmath>

namespace {

bool IsPointerOverUi(int pointerId) {
    const auto* events = engine::EventSystem::Current();
    return events && events->IsPointerOverGameObject(pointerId);
}

// The game state's first-touch start listens to this system's touch-began channel, from start-up on.
void InstallTouchBegan() {
    GameManager::SetTouchBeganChannel(&InputSystem::OnTouchBegan());
}
// The comma expression installs the channel during static initialisation, then registers the same
// function with ProcessState.
[[maybe_unused]] const bool g_touchBeganInstalled =
    (InstallTouchBegan(), ProcessState::Register("InputSystem", &InstallTouchBegan));

} // namespace

void InputSystem::Start() {
    const float dpi = engine::Screen::Dpi();
    _dpi = (std::isfinite(dpi) && dpi > 0.f) ? dpi : FallbackDpi;
    _isActive = true;
}

void InputSystem::Update() {
    if (!_isActive) return;
    using engine::Input;
    if (Input::TouchCount() > 0) {
        const engine::Touch touch = Input::GetTouch(0);
        switch (touch.phase) {
        case engine::TouchPhase::Began:
            if (!IsPointerOverUi(touch.fingerId)) Begin(touch.position);
            break;
        case engine::TouchPhase::Moved:
        case engine::TouchPhase::Stationary:
            Move(touch.position);
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Canceled:
            End();
            break;
        }
        // With a finger down the mouse is not read, so one press is not handled twice in a frame.
        return;
    }
    if (Input::GetMouseButtonDown(0)) {
        if (!IsPointerOverUi(engine::MousePointerId)) Begin(Input::MousePosition());
    } else if (Input::GetMouseButton(0)) {
        Move(Input::MousePosition());
    }
    // A click that goes down and up within one frame still ends what it began.
    if (Input::GetMouseButtonUp(0)) End();
}

void InputSystem::Begin(engine::Vector2 p) {
    _firstVec = _lastVec = p;
    _onTouchBegan.Invoke(p);
    // Set after the event, so a listener that asks IsTouch during it still gets false.
    _isTouch = true;
}

void InputSystem::Move(engine::Vector2 p) {
    if (!_isTouch) return;
    _onTouchMove.Invoke(p);
    // At 160 dpi and sensitivity 1, a 16 pixel step gives 16 / 160 * 20 = 2.
    _swerveDeltaInput.Invoke((p - _lastVec) / _dpi * sensitivity * 20.f);
    _swerveLinearInput.Invoke(p - _firstVec);
    _lastVec = p;
}

void InputSystem::End() {
    if (_isTouch) {
        // Zeros go out before the end event, so listeners that keep the last swerve value stop
        // steering.
        _swerveDeltaInput.Invoke(engine::Vector2(0.f));
        _swerveLinearInput.Invoke(engine::Vector2(0.f));
        _onTouchEnded.Invoke();
    }
    _isTouch = false;
}

CF_REGISTER_COMPONENT(InputSystem);
