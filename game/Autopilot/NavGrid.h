#pragma once
// A walkability map of a level's floor: square cells, each free or blocked for the character's
// centre (obstacles are grown by the character's radius when the map is filled). It finds short
// routes between floor points with A* over the eight neighbours of a cell, and tells whether a
// straight walk between two points stays on free cells, so a route can be followed corner to
// corner instead of cell by cell.
//
// Two kinds of blocking: fixed obstacles (machines, walls, door posts), marked once per level, and
// temporary ones (item piles that shrink as they are picked up), cleared and marked again whenever
// the caller likes.
#include "engine/math/Types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Autoplay {

using engine::Vector2;

class NavGrid {
public:
    NavGrid() = default;
    /// A map of `min`..`max` (floor x, z) in cells of `cellSize`.
    NavGrid(Vector2 min, Vector2 max, float cellSize);

    bool Empty() const { return _width == 0 || _height == 0; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    float CellSize() const { return _cell; }
    Vector2 Min() const { return _min; }

    struct Cell {
        int x = 0, y = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    bool InBounds(Cell c) const { return c.x >= 0 && c.y >= 0 && c.x < _width && c.y < _height; }
    /// The cell holding a point (clamped to the map).
    Cell CellAt(Vector2 p) const;
    Vector2 CenterOf(Cell c) const;

    /// Fixed obstacles: `blocked(centre)` decides for every cell.
    void MarkFixed(const std::function<bool(Vector2 center)>& blocked);
    void SetFixed(Cell c, bool blocked);
    /// Temporary obstacles: forgets them all, then blocks the cells whose centres lie within
    /// `radius` of each point.
    void SetTemporary(const std::vector<Vector2>& points, float radius);
    bool Blocked(Cell c) const;
    bool Blocked(Vector2 p) const { return Blocked(CellAt(p)); }

    /// Whether a straight walk from `a` to `b` crosses only free cells (the cells of `a` and `b`
    /// themselves are not tested, so a route may start or end on the edge of an obstacle).
    bool LineFree(Vector2 a, Vector2 b) const;

    /// A route from `from` to a free cell that satisfies `goal`, as cell centres ending at that
    /// cell; `heuristic` estimates the remaining distance from a point (never more than the real
    /// one). Nothing when no such cell can be reached. A start on a blocked cell leaves through
    /// its nearest free neighbourhood.
    std::optional<std::vector<Vector2>> FindPath(Vector2 from,
                                                 const std::function<bool(Vector2 center)>& goal,
                                                 const std::function<float(Vector2 p)>& heuristic,
                                                 int maxExpanded = 200000) const;
    /// The free cell nearest to `p` (its centre), or nothing on a fully blocked map.
    std::optional<Vector2> NearestFree(Vector2 p) const;

private:
    int Index(Cell c) const { return c.y * _width + c.x; }

    Vector2 _min{0.f};
    float _cell = 1.f;
    int _width = 0, _height = 0;
    std::vector<std::uint8_t> _fixed;
    std::vector<std::uint8_t> _temporary;
};

} // namespace Autoplay
