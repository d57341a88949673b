/*
 * Turns keyboard state into pointer events and a pause of the game clock. ApplyDesktopKeys runs
 * once per frame: it settles the pause first, then either lets KeyboardSteering push Down, Move
 * and Up events into the input state or makes it let go.
 */
#include "apps/carry-factory/DesktopControls.h"

#include "engine/backends/desktop/DesktopWindow.h"
#include "engine/core/Time.h"
#include "engine/render/Batch2D.h"

#include <algorithm>
#include <cmath>

namespace carry {

void KeyboardSteering::Tick(engine::Vector2 direction, engine::InputState& input, engine::Vector2Int screen) {
    const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (len <= 0.f) {
        Release(input);
        return;
    }
    const float w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
    // Far past the joystick's rim, so a key always means full strength.
    const float reach = std::max(w, h) * 0.2f;
    // The anchor is fixed at the press, so later moves are measured from the same point.
    if (!_held) {
        _anchor = {w * 0.5f, h * 0.15f};
        input.Push({engine::RawPointerEvent::Kind::Down, PointerId, _anchor});
        _held = true;
        _last = engine::Vector2(0.f);
    }
    const engine::Vector2 d = direction / len;
    // Moves are sent only when the direction changes. The zero set at the press never equals a
    // unit vector, so the first move always follows the Down.
    if (d != _last) {
        input.Push({engine::RawPointerEvent::Kind::Move, PointerId, _anchor + d * reach});
        _last = d;
    }
}

void KeyboardSteering::Release(engine::InputState& input) {
    // Makes repeated calls harmless; ApplyDesktopKeys calls this on every paused frame.
    if (!_held) return;
    input.Push({engine::RawPointerEvent::Kind::Up, PointerId, _anchor + _last});
    _held = false;
}

void PauseToggle::Toggle() {
    if (!_paused) {
        // Remembered so that a game running at scale 2 resumes at 2, not 1.
        _scaleBefore = engine::Time::TimeScale();
        engine::Time::SetTimeScale(0.f);
    } else {
        engine::Time::SetTimeScale(_scaleBefore);
    }
    _paused = !_paused;
}

void PauseToggle::Draw(engine::Batch2D& batch, engine::Vector2Int screen) const {
    if (!_paused) return;
    const float w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
    batch.FillRect({0.f, 0.f, w, h}, {0.03f, 0.04f, 0.08f, 0.55f});
    const float unit = h / 1920.f;
    batch.Text("Paused", {w * 0.5f, h * 0.55f}, 110.f * unit, engine::Color::White(),
               engine::TextAnchorPoint::MiddleCenter, engine::TextAlignment::Center, 0.f, true);
    batch.Text("Esc to play on", {w * 0.5f, h * 0.47f}, 54.f * unit, {0.85f, 0.9f, 1.f, 1.f},
               engine::TextAnchorPoint::MiddleCenter, engine::TextAlignment::Center, 0.f, true);
}

void ApplyDesktopKeys(engine::DesktopWindow& window, engine::InputState& input, KeyboardSteering& steering,
                      PauseToggle& pause, bool steer) {
    // Every press counts, so two within one frame cancel out.
    for (int n = window.TakeEscapePresses(); n > 0; --n)
        pause.Toggle();
    if (!steer || pause.Paused()) {
        steering.Release(input);
        return;
    }
    steering.Tick(window.SteeringKeys(), input, window.DrawableSize());
}

} // namespace carry
