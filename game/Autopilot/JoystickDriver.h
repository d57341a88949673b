#pragma once
// Plays a joystick push as a finger would: press on the touch area, drag away from the press
// point by the push times the joystick's radius, release to stand. A push (x, y) is a drag of
// (x, y) x radius pixels, which the joystick reads back as the direction (x, y).
//
// The finger goes down at an anchor point that the caller chooses clear of other screen UI. When
// the joystick lets go of the finger on its own (an ad froze it), the driver lifts it and presses
// again at the next push.
#include "engine/math/Types.h"

#include <functional>

namespace Autoplay {

using engine::Vector2;

/// Where pointer events go: the headless runner in a game, a recorder in tests.
struct PointerSink {
    std::function<void(int id, Vector2 position)> down;
    std::function<void(int id, Vector2 position)> move;
    std::function<void(int id, Vector2 position)> up;
};

class JoystickDriver {
public:
    struct Settings {
        /// The touch (finger) id used.
        int pointerId = 0;
        /// A drag smaller than this (pixels) from the last one is not sent.
        float resendPixels = 0.5f;
    };

    explicit JoystickDriver(PointerSink sink) : _sink(std::move(sink)) {}
    JoystickDriver(PointerSink sink, Settings settings) : _sink(std::move(sink)), _settings(settings) {}

    /// Press point (screen pixels) and drag radius for the next presses.
    void SetAnchor(Vector2 anchor) { _anchor = anchor; }
    void SetRadius(float radius) { _radius = radius; }
    Vector2 Anchor() const { return _anchor; }
    float Radius() const { return _radius; }

    /// Sends this frame's events for `push` (length 0 to 1; zero releases). Call once per frame,
    /// before the frame runs; `joystickHeld` tells whether the joystick follows our finger now.
    void Apply(Vector2 push, bool joystickHeld);
    /// Lifts the finger if it is down.
    void Release();

    bool IsPressed() const { return _pressed; }
    /// Where the finger is now (valid while pressed).
    Vector2 FingerPosition() const { return _finger; }
    int Presses() const { return _presses; }

private:
    PointerSink _sink;
    Settings _settings;
    Vector2 _anchor{540.f, 640.f};
    float _radius = 100.f;
    bool _pressed = false;
    Vector2 _pressPoint{0.f};
    Vector2 _finger{0.f};
    int _presses = 0;
};

} // namespace Autoplay
