#pragma once
// What a desktop player expects beyond the mouse: the steering keys (arrows, WASD) drive the
// on-screen joystick through the same pointer path a finger takes, and Escape pauses the game
// (again to resume) with a dimmed screen that says so.
#include "engine/core/Input.h"
#include "engine/math/Types.h"

namespace engine {
class Batch2D;
class DesktopWindow;
} // namespace engine

namespace carry {

/// Turns a held key direction into a virtual finger on the joystick: pressed low on the screen
/// (half across, 15% up, below the character) when a key goes down, dragged towards the
/// direction, released when the keys are let go. The joystick cannot tell it from a thumb.
class KeyboardSteering {
public:
    /// A touch id no real finger gets (the window hands out ids from 0 up).
    static constexpr int PointerId = 31;

    /// Feeds this frame's direction (screen x right, y up; zero when no key is held).
    void Tick(engine::Vector2 direction, engine::InputState& input, engine::Vector2Int screen);
    /// Lets go (focus lost, pause).
    void Release(engine::InputState& input);
    bool Held() const { return _held; }

private:
    bool _held = false;
    engine::Vector2 _anchor{0.f};
    engine::Vector2 _last{0.f};
};

/// Escape's pause: the game clock stands still (time scale 0) until Escape is pressed again.
class PauseToggle {
public:
    void Toggle();
    bool Paused() const { return _paused; }
    /// The dimmed screen with "Paused", drawn over everything while paused.
    void Draw(engine::Batch2D& batch, engine::Vector2Int screen) const;

private:
    bool _paused = false;
    float _scaleBefore = 1.f;
};

/// One frame of the desktop keys: Escape toggles the pause; the steering keys drive the
/// joystick unless `steer` is false (the autopilot has it) or the game is paused.
void ApplyDesktopKeys(engine::DesktopWindow& window, engine::InputState& input, KeyboardSteering& steering,
                      PauseToggle& pause, bool steer);

} // namespace carry
