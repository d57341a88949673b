#include "game/Autopilot/Steering.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace Autoplay {

namespace {
// Walk this much deeper into a zone than the margin that counts as inside, so the character
// stops well within it rather than on the line.
constexpr float ZoneOvershoot = 0.25f;
} // namespace

void Steering::Reset() {
    _arrived = true;
    _stuckInARow = 0;
    _windowTime = 0.f;
    _detourLeft = 0.f;
}

bool Steering::Reached(Vector2 position, const Intent& intent) {
    if (!intent.move) return true;
    if (intent.zone) return intent.zone->Contains(position, intent.zoneMargin);
    return glm::distance(position, intent.target) <= intent.arriveRadius;
}

Vector2 Steering::Aim(Vector2 position, const Intent& intent) {
    if (intent.zone) return intent.zone->Nearest(position, intent.zoneMargin + ZoneOvershoot);
    return intent.target;
}

Vector2 Steering::Push(Vector2 position, const Intent& intent, Vector2 waypoint, float dt) {
    _justStuck = false;
    if (Reached(position, intent)) {
        Reset();
        return Vector2(0.f);
    }
    if (_arrived) {
        // Setting off: start a fresh headway window.
        _arrived = false;
        _windowStart = position;
        _windowTime = 0.f;
    }

    const Vector2 offset = waypoint - position;
    const float distance = glm::length(offset);
    if (distance < 1e-4f) return Vector2(0.f);
    const Vector2 direction = offset / distance;
    const float toGoal = glm::distance(position, Aim(position, intent));

    if (_detourLeft > 0.f) {
        _detourLeft -= dt;
        if (_detourLeft <= 0.f) {
            _windowStart = position;
            _windowTime = 0.f;
        }
        return _detourDirection;
    }

    _windowTime += dt;
    if (_windowTime >= _settings.stuckSeconds) {
        const bool stuck = glm::distance(position, _windowStart) < _settings.stuckDistance;
        _windowStart = position;
        _windowTime = 0.f;
        if (stuck) {
            // Alternate sides, each try of the journey longer than the last, so an obstacle that
            // one side does not clear gets the other, and a wide one a long enough walk along it.
            const float side = (_detours % 2 == 0) ? 1.f : -1.f;
            _detourDirection = Vector2(-direction.y, direction.x) * side;
            _detourLeft = _settings.detourSeconds * static_cast<float>(1 + _stuckInARow);
            ++_detours;
            ++_stuckInARow;
            _justStuck = true;
            return _detourDirection;
        }
    }

    const float strength = std::clamp(toGoal / _settings.slowDistance, _settings.minStrength, 1.f);
    return direction * strength;
}

} // namespace Autoplay
