#include "game/Autopilot/Navigator.h"

#include "game/Autopilot/Steering.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace Autoplay {

namespace {
// A goal that moved less than this is the same goal.
constexpr float GoalTolerance = 0.3f;
} // namespace

void Navigator::SetGrid(NavGrid grid) {
    _grid = std::move(grid);
    _hasGoal = false;
    _route.clear();
    _next = 0;
}

bool Navigator::SameGoal(const Intent& intent) const {
    if (!_hasGoal || intent.task != _goal.task || intent.zone.has_value() != _goal.zone.has_value())
        return false;
    if (intent.zone)
        return glm::distance(intent.zone->center, _goal.zone->center) < GoalTolerance &&
               glm::distance(intent.zone->halfSize, _goal.zone->halfSize) < GoalTolerance;
    return glm::distance(intent.target, _goal.target) < GoalTolerance;
}

void Navigator::Plan(Vector2 position, const Intent& intent) {
    ++_plans;
    _route.clear();
    _next = 0;
    std::optional<std::vector<Vector2>> path;
    if (intent.zone) {
        const FloorRect zone = *intent.zone;
        const float margin = intent.zoneMargin;
        path = _grid.FindPath(
            position, [&](Vector2 c) { return zone.Contains(c, margin); },
            [&](Vector2 p) { return glm::distance(p, zone.Nearest(p, margin)); });
    } else {
        const Vector2 target = intent.target;
        // A goal smaller than a cell may hold no cell centre; the last stretch is walked straight.
        const float radius = std::max(intent.arriveRadius, _grid.CellSize() * 0.75f);
        path = _grid.FindPath(
            position, [&](Vector2 c) { return glm::distance(c, target) <= radius; },
            [&](Vector2 p) { return std::max(0.f, glm::distance(p, target) - radius); });
    }
    if (!path) {
        // Nothing free within reach of the goal (an item inside its pile): the free cells nearest
        // to it, a cell or two further out, do as well; the last stretch is walked straight.
        const Vector2 aim = Steering::Aim(position, intent);
        const auto nearest = _grid.NearestFree(aim);
        if (nearest) {
            const float reach = glm::distance(*nearest, aim) + _grid.CellSize();
            path = _grid.FindPath(
                position, [&](Vector2 c) { return glm::distance(c, aim) <= reach; },
                [&](Vector2 p) { return std::max(0.f, glm::distance(p, aim) - reach); });
        }
    }
    _found = path.has_value();
    if (path) _route = std::move(*path);
}

Vector2 Navigator::Waypoint(Vector2 position, const Intent& intent, float dt) {
    const Vector2 aim = Steering::Aim(position, intent);
    if (_grid.Empty() || !intent.move) return aim;

    if (!SameGoal(intent)) {
        _goal = intent;
        _hasGoal = true;
        _replanIn = 0.f;
    }
    _replanIn -= dt;

    // In plain sight: straight there, no route needed.
    if (!_grid.Blocked(aim) && _grid.LineFree(position, aim)) { // the cheap test first
        _route.clear();
        _found = true;
        return aim;
    }
    if (_replanIn <= 0.f) {
        Plan(position, intent);
        _replanIn = ReplanSeconds;
    }
    if (_route.empty()) return aim; // no way found: head straight and let the detours try

    // Cut corners: head for the furthest route point that can be walked to in a straight line.
    while (_next + 1 < _route.size() && _grid.LineFree(position, _route[_next + 1]))
        ++_next;
    if (_next + 1 == _route.size() && glm::distance(position, _route[_next]) < _grid.CellSize() * 0.5f)
        return aim;
    return _route[_next];
}

} // namespace Autoplay
