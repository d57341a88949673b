#include "game/Autopilot/NavGrid.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Autoplay {

namespace {

/// The cell coordinate of an offset from the map's corner, in cells, clamped to the map: what
/// CellAt computes with floor. Truncation differs from floor only below zero, where both clamp to 0.
inline int ClampedCell(float v, int last) {
    return std::clamp(static_cast<int>(v), 0, last);
}

bool SameBits(Vector2 a, Vector2 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

NavGrid::NavGrid(Vector2 min, Vector2 max, float cellSize)
    : _min(min), _cell(cellSize > 0.f ? cellSize : 1.f) {
    _width = std::max(0, static_cast<int>(std::ceil((max.x - min.x) / _cell)));
    _height = std::max(0, static_cast<int>(std::ceil((max.y - min.y) / _cell)));
    _cells.assign(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height), 0);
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

void NavGrid::MarkFixed(CallableRef<bool(Vector2)> blocked) {
    ++_generation;
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x) {
            std::uint8_t& cell = _cells[static_cast<std::size_t>(Index({x, y}))];
            cell = static_cast<std::uint8_t>((cell & ~FixedBit) | (blocked(CenterOf({x, y})) ? FixedBit : 0));
        }
}

void NavGrid::SetFixed(Cell c, bool blocked) {
    if (!InBounds(c)) return;
    ++_generation;
    std::uint8_t& cell = _cells[static_cast<std::size_t>(Index(c))];
    cell = static_cast<std::uint8_t>((cell & ~FixedBit) | (blocked ? FixedBit : 0));
}

void NavGrid::SetTemporary(const std::vector<Vector2>& points, float radius) {
    ++_generation;
    for (std::uint8_t& cell : _cells)
        cell &= static_cast<std::uint8_t>(~TemporaryBit);
    if (Empty()) return;
    const int reach = static_cast<int>(std::ceil(radius / _cell)) + 1;
    for (const Vector2 p : points) {
        const Cell c = CellAt(p);
        for (int y = c.y - reach; y <= c.y + reach; ++y)
            for (int x = c.x - reach; x <= c.x + reach; ++x) {
                const Cell n{x, y};
                if (InBounds(n) && glm::distance(CenterOf(n), p) <= radius)
                    _cells[static_cast<std::size_t>(Index(n))] |= TemporaryBit;
            }
    }
}

bool NavGrid::LineFree(Vector2 a, Vector2 b) const {
    if (Empty()) return true;
    for (const LineAnswer& known : _lines)
        if (known.generation == _generation && SameBits(known.a, a) && SameBits(known.b, b))
            return known.free;
    const bool free = LineFreeSampled(a, b);
    _lines[_nextLine] = {a, b, _generation, free};
    _nextLine = (_nextLine + 1) % _lines.size();
    return free;
}

bool NavGrid::LineFreeSampled(Vector2 a, Vector2 b) const {
    // Samples every quarter cell. Which cells count is fixed by exactly these sample points
    // (the same arithmetic as CellAt), so routes are followed the same way whatever the speed-ups:
    // a repeated cell is not looked up again, and the cells are read from one array.
    const Cell ca = CellAt(a), cb = CellAt(b);
    const float length = glm::distance(a, b);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / (_cell * 0.25f))));
    const Vector2 d = b - a;
    const int maxX = _width - 1, maxY = _height - 1;
    int last = -1;
    for (int i = 1; i < steps; ++i) {
        const Vector2 p = a + d * (static_cast<float>(i) / static_cast<float>(steps));
        const int x = ClampedCell((p.x - _min.x) / _cell, maxX);
        const int y = ClampedCell((p.y - _min.y) / _cell, maxY);
        const int index = y * _width + x;
        if (index == last) continue;
        last = index;
        if ((x == ca.x && y == ca.y) || (x == cb.x && y == cb.y)) continue;
        if (_cells[static_cast<std::size_t>(index)] != 0) return false;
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

std::optional<std::vector<Vector2>> NavGrid::FindPath(Vector2 from, CallableRef<bool(Vector2)> goal,
                                                      CallableRef<float(Vector2)> heuristic,
                                                      int maxExpanded) const {
    if (Empty()) return std::nullopt;
    const std::size_t count = _cells.size();
    Scratch& s = _scratch;
    if (s.seen.size() != count) {
        s.cost.assign(count, 0.f);
        s.parent.assign(count, -1);
        s.seen.assign(count, 0);
        s.closed.assign(count, 0);
        s.search = 0;
    }
    if (++s.search == 0) { // wrapped: forget every old mark
        std::fill(s.seen.begin(), s.seen.end(), 0);
        std::fill(s.closed.begin(), s.closed.end(), 0);
        s.search = 1;
    }
    const std::uint32_t search = s.search;
    const auto costOf = [&](int i) {
        return s.seen[static_cast<std::size_t>(i)] == search ? s.cost[static_cast<std::size_t>(i)]
                                                             : std::numeric_limits<float>::max();
    };
    const auto reach = [&](int i, float g, int from) {
        s.seen[static_cast<std::size_t>(i)] = search;
        s.cost[static_cast<std::size_t>(i)] = g;
        s.parent[static_cast<std::size_t>(i)] = from;
    };

    // A binary heap, smallest f first, ties to the smaller index.
    using Open = Scratch::Open;
    const auto later = [](const Open& x, const Open& y) {
        return x.f > y.f || (x.f == y.f && x.index > y.index);
    };
    std::vector<Open>& open = s.open;
    open.clear();
    const auto push = [&](Open o) {
        open.push_back(o);
        std::push_heap(open.begin(), open.end(), later);
    };

    const Cell start = CellAt(from);
    const int startIndex = Index(start);
    reach(startIndex, 0.f, -1);
    push({heuristic(CenterOf(start)), startIndex});

    // Leaving a blocked start is allowed, at a price that makes the shortest way out win.
    constexpr float BlockedPenalty = 20.f;
    static constexpr int Dx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int Dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};

    int expanded = 0;
    while (!open.empty()) {
        const Open top = open.front();
        std::pop_heap(open.begin(), open.end(), later);
        open.pop_back();
        if (s.closed[static_cast<std::size_t>(top.index)] == search) continue;
        s.closed[static_cast<std::size_t>(top.index)] = search;
        const Cell c{top.index % _width, top.index / _width};
        const bool here = Blocked(c);
        if (!here && goal(CenterOf(c))) {
            std::vector<Vector2> path;
            for (int i = top.index; i != -1; i = s.parent[static_cast<std::size_t>(i)])
                path.push_back(CenterOf({i % _width, i / _width}));
            std::reverse(path.begin(), path.end());
            return path;
        }
        if (++expanded > maxExpanded) break;
        const float g0 = s.cost[static_cast<std::size_t>(top.index)];
        const std::uint8_t* cells = _cells.data();
        for (int k = 0; k < 8; ++k) {
            const Cell n{c.x + Dx[k], c.y + Dy[k]};
            if (!InBounds(n)) continue;
            // In bounds, as are the two cells beside a diagonal step (they share its row or column).
            const int ni = top.index + Dy[k] * _width + Dx[k];
            const bool blocked = cells[ni] != 0;
            if (blocked && !here) continue; // never walk into an obstacle
            if (k >= 4 && !here && (cells[top.index + Dx[k]] != 0 || cells[top.index + Dy[k] * _width] != 0))
                continue; // no cutting past a corner
            if (s.closed[static_cast<std::size_t>(ni)] == search) continue;
            const float step = (k >= 4 ? 1.41421356f : 1.f) * _cell * (blocked ? BlockedPenalty : 1.f);
            const float g = g0 + step;
            if (g < costOf(ni)) {
                reach(ni, g, top.index);
                push({g + heuristic(CenterOf(n)), ni});
            }
        }
    }
    return std::nullopt;
}

} // namespace Autoplay
