#pragma once
// Picks the point to walk towards for an intent: the goal itself when the way there is clear,
// otherwise the next corner of a route found on the level's walkability map. Routes are planned
// again when the goal changes, when the caller says the map changed or the character got stuck,
// and every second while a goal stays (item piles shrink as they are picked up).
#include "game/Autopilot/AutopilotBrain.h"
#include "game/Autopilot/NavGrid.h"

#include <vector>

namespace Autoplay {

class Navigator {
public:
    /// Seconds between plans while the goal stays the same.
    static constexpr float ReplanSeconds = 1.f;

    void SetGrid(NavGrid grid);
    NavGrid& Grid() { return _grid; }
    const NavGrid& Grid() const { return _grid; }

    /// Where to head now for the intent, `dt` seconds after the last call.
    Vector2 Waypoint(Vector2 position, const Intent& intent, float dt);
    /// Plan again at the next call.
    void Invalidate() { _replanIn = 0.f; }

    /// The route being followed (empty while the goal is in plain sight).
    const std::vector<Vector2>& Route() const { return _route; }
    /// False when the last plan found no way to the goal.
    bool LastPlanFound() const { return _found; }
    int Plans() const { return _plans; }

private:
    bool SameGoal(const Intent& intent) const;
    void Plan(Vector2 position, const Intent& intent);

    NavGrid _grid;
    Intent _goal;
    bool _hasGoal = false;
    float _replanIn = 0.f;
    std::vector<Vector2> _route;
    std::size_t _next = 0;
    bool _found = true;
    int _plans = 0;
};

} // namespace Autoplay
