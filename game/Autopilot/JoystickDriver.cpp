#include "game/Autopilot/JoystickDriver.h"

#include <glm/geometric.hpp>

namespace Autoplay {

void JoystickDriver::Release() {
    if (!_pressed) return;
    if (_sink.up) _sink.up(_settings.pointerId, _finger);
    _pressed = false;
}

void JoystickDriver::Apply(Vector2 push, bool joystickHeld) {
    if (glm::length(push) < 1e-6f) {
        Release();
        return;
    }
    if (_pressed && !joystickHeld) {
        // Every call comes a frame after the last, so the joystick has seen our press by now: it
        // refused it or let go of the finger (an ad froze it). Lift it and press anew next time.
        Release();
        return;
    }
    if (!_pressed) {
        _pressed = true;
        _pressPoint = _anchor;
        _finger = _anchor;
        ++_presses;
        if (_sink.down) _sink.down(_settings.pointerId, _anchor);
    }
    const Vector2 to = _pressPoint + push * _radius;
    if (glm::distance(to, _finger) > _settings.resendPixels) {
        _finger = to;
        if (_sink.move) _sink.move(_settings.pointerId, to);
    }
}

} // namespace Autoplay
