#pragma once
// Turns an intent into a joystick push: a floor direction whose length is the push strength (0 to
// 1), the same value the joystick publishes. It pushes towards the next corner of the route (or
// straight at the goal), eases off close to the goal so the character does not circle it, and
// lets go on arrival. A character that makes no
// headway while pushed (an obstacle the route did not know of) is sent sideways for a moment, to
// the left and to the right in turn and longer each time, to slide round it.
#include "game/Autopilot/AutopilotBrain.h"
#include "game/Autopilot/WorldView.h"

namespace Autoplay {

class Steering {
public:
    struct Settings {
        /// Within this distance of the target the push eases off.
        float slowDistance = 1.5f;
        /// The weakest push used while moving; it must stay above the controller's standing
        /// threshold (0.25 by default).
        float minStrength = 0.4f;
        /// Pushed for this long while moving less than stuckDistance: stuck.
        float stuckSeconds = 0.8f;
        float stuckDistance = 0.3f;
        /// How long a sideways detour lasts.
        float detourSeconds = 0.6f;
    };

    Steering() = default;
    explicit Steering(Settings settings) : _settings(settings) {}

    /// The push for this frame, `dt` seconds after the last call, heading for `waypoint` (a corner
    /// of the route to the intent's goal).
    Vector2 Push(Vector2 position, const Intent& intent, Vector2 waypoint, float dt);
    /// The same, heading straight for the goal.
    Vector2 Push(Vector2 position, const Intent& intent, float dt) {
        return Push(position, intent, Aim(position, intent), dt);
    }
    /// Whether the last call started a sideways detour (the route is worth planning again).
    bool JustGotStuck() const { return _justStuck; }
    /// Whether the last call found the intent reached (or had nowhere to go).
    bool Arrived() const { return _arrived; }
    /// Detours taken so far.
    int Detours() const { return _detours; }
    void Reset();

    /// Whether `position` fulfils the intent.
    static bool Reached(Vector2 position, const Intent& intent);
    /// Where to walk for the intent: the target, or the nearest point well inside the zone.
    static Vector2 Aim(Vector2 position, const Intent& intent);

private:
    Settings _settings;
    bool _arrived = true;
    Vector2 _windowStart{0.f};
    float _windowTime = 0.f;
    float _detourLeft = 0.f;
    Vector2 _detourDirection{0.f};
    int _detours = 0;
    int _stuckInARow = 0;
    bool _justStuck = false;
};

} // namespace Autoplay
