#include "game/Autopilot/NavGrid.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace Autoplay {

NavGrid::NavGrid(Vector2 min, Vector2 max, float cellSize)
    : _min(min), _cell(cellSize > 0.f ? cellSize : 1.f) {
    _width = std::max(0, static_cast<int>(std::ceil((max.x - min.x) / _cell)));
    _height = std::max(0, static_cast<int>(std::ceil((max.y - min.y) / _cell)));
    _fixed.assign(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height), 0);
    _temporary = _fixed;
}

NavGrid::Cell NavGrid::CellAt(Vector2 p) const {
    const int x = static_cast<int>(std::floor((p.x - _min.x) / _cell));
    const int y = static_cast<int>(std::floor((p.y - _min.y) / _cell));
    return {std::clamp(x, 0, std::max(0, _width - 1)), std::clamp(y, 0, std::max(0, _height - 1))};
}

Vector2 NavGrid::CenterOf(Cell c) const {
    return {_min.x + (static_cast<float>(c.x) + 0.5f) * _cell,
            _min.y + (static_cast<float>(c.y) + 0.5f) * _cell};
}

void NavGrid::MarkFixed(const std::function<bool(Vector2)>& blocked) {
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x)
            _fixed[Index({x, y})] = blocked(CenterOf({x, y})) ? 1 : 0;
}

void NavGrid::SetFixed(Cell c, bool blocked) {
    if (InBounds(c)) _fixed[Index(c)] = blocked ? 1 : 0;
}

void NavGrid::SetTemporary(const std::vector<Vector2>& points, float radius) {
    std::fill(_temporary.begin(), _temporary.end(), 0);
    if (Empty()) return;
    const int reach = static_cast<int>(std::ceil(radius / _cell)) + 1;
    for (const Vector2 p : points) {
        const Cell c = CellAt(p);
        for (int y = c.y - reach; y <= c.y + reach; ++y)
            for (int x = c.x - reach; x <= c.x + reach; ++x) {
                const Cell n{x, y};
                if (InBounds(n) && glm::distance(CenterOf(n), p) <= radius) _temporary[Index(n)] = 1;
            }
    }
}

bool NavGrid::Blocked(Cell c) const {
    if (!InBounds(c)) return true;
    const int i = Index(c);
    return _fixed[i] != 0 || _temporary[i] != 0;
}

bool NavGrid::LineFree(Vector2 a, Vector2 b) const {
    if (Empty()) return true;
    const Cell ca = CellAt(a), cb = CellAt(b);
    const float length = glm::distance(a, b);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / (_cell * 0.25f))));
    for (int i = 1; i < steps; ++i) {
        const Vector2 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
        const Cell c = CellAt(p);
        if (c == ca || c == cb) continue;
        if (Blocked(c)) return false;
    }
    return true;
}

std::optional<Vector2> NavGrid::NearestFree(Vector2 p) const {
    std::optional<Vector2> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x) {
            if (Blocked(Cell{x, y})) continue;
            const Vector2 c = CenterOf({x, y});
            const float d = glm::distance(c, p);
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

std::optional<std::vector<Vector2>> NavGrid::FindPath(Vector2 from, const std::function<bool(Vector2)>& goal,
                                                      const std::function<float(Vector2)>& heuristic,
                                                      int maxExpanded) const {
    if (Empty()) return std::nullopt;
    const std::size_t count = _fixed.size();
    std::vector<float> cost(count, std::numeric_limits<float>::max());
    std::vector<int> parent(count, -1);
    std::vector<std::uint8_t> closed(count, 0);

    struct Open {
        float f;
        int index;
        bool operator>(const Open& o) const { return f > o.f || (f == o.f && index > o.index); }
    };
    std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;

    const Cell start = CellAt(from);
    const int startIndex = Index(start);
    cost[startIndex] = 0.f;
    open.push({heuristic(CenterOf(start)), startIndex});

    // Leaving a blocked start is allowed, at a price that makes the shortest way out win.
    constexpr float BlockedPenalty = 20.f;
    static constexpr int Dx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int Dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};

    int expanded = 0;
    while (!open.empty()) {
        const Open top = open.top();
        open.pop();
        if (closed[top.index]) continue;
        closed[top.index] = 1;
        const Cell c{top.index % _width, top.index / _width};
        const bool here = Blocked(c);
        if (!here && goal(CenterOf(c))) {
            std::vector<Vector2> path;
            for (int i = top.index; i != -1; i = parent[i])
                path.push_back(CenterOf({i % _width, i / _width}));
            std::reverse(path.begin(), path.end());
            return path;
        }
        if (++expanded > maxExpanded) break;
        for (int k = 0; k < 8; ++k) {
            const Cell n{c.x + Dx[k], c.y + Dy[k]};
            if (!InBounds(n)) continue;
            const bool blocked = Blocked(n);
            if (blocked && !here) continue; // never walk into an obstacle
            if (k >= 4 && !here && (Blocked(Cell{c.x + Dx[k], c.y}) || Blocked(Cell{c.x, c.y + Dy[k]})))
                continue; // no cutting past a corner
            const int ni = Index(n);
            if (closed[ni]) continue;
            const float step = (k >= 4 ? 1.41421356f : 1.f) * _cell * (blocked ? BlockedPenalty : 1.f);
            const float g = cost[top.index] + step;
            if (g < cost[ni]) {
                cost[ni] = g;
                parent[ni] = top.index;
                open.push({g + heuristic(CenterOf(n)), ni});
            }
        }
    }
    return std::nullopt;
}

} // namespace Autoplay
