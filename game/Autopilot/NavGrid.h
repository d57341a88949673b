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
//
// Queries keep scratch space and recent answers inside the map, so one map is asked from one thread
// at a time (each autopilot owns its own).
#include "engine/math/Types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace Autoplay {

using engine::Vector2;

/// A borrowed callable: what a map query calls back for every cell it looks at, without the
/// copy and the allocation a std::function may make. It refers to the callable, so it lives
/// no longer than the call it is passed to.
template <class Signature> class CallableRef;
template <class R, class... Args> class CallableRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, CallableRef> && std::is_invocable_r_v<R, F&, Args...>)
        CallableRef(F&& f) // NOLINT(google-explicit-constructor): passed like a std::function
        : _object(const_cast<void*>(static_cast<const void*>(&f))), _call([](void* o, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
          }) {}
    R operator()(Args... args) const { return _call(_object, std::forward<Args>(args)...); }

private:
    void* _object;
    R (*_call)(void*, Args...);
};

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
    Cell CellAt(Vector2 p) const {
        // Rounded down, and clamped: below zero, truncation clamps to 0 as well.
        return {std::clamp(static_cast<int>((p.x - _min.x) / _cell), 0, std::max(0, _width - 1)),
                std::clamp(static_cast<int>((p.y - _min.y) / _cell), 0, std::max(0, _height - 1))};
    }
    Vector2 CenterOf(Cell c) const;

    /// Fixed obstacles: `blocked(centre)` decides for every cell.
    void MarkFixed(CallableRef<bool(Vector2 center)> blocked);
    /// The same, told each cell too (row by row, x growing along a row).
    void MarkFixed(CallableRef<bool(Cell cell, Vector2 center)> blocked);
    void SetFixed(Cell c, bool blocked);
    /// Temporary obstacles: forgets them all, then blocks the cells whose centres lie within
    /// `radius` of each point. A refresh that blocks the same cells as before changes nothing
    /// (the generation stays).
    void SetTemporary(const std::vector<Vector2>& points, float radius);
    bool Blocked(Cell c) const { return !InBounds(c) || _cells[static_cast<std::size_t>(Index(c))] != 0; }
    bool Blocked(Vector2 p) const { return Blocked(CellAt(p)); }

    /// Whether a straight walk from `a` to `b` crosses only free cells (the cells of `a` and `b`
    /// themselves are not tested, so a route may start or end on the edge of an obstacle).
    bool LineFree(Vector2 a, Vector2 b) const;

    /// A route from `from` to a free cell that satisfies `goal`, as cell centres ending at that
    /// cell; `heuristic` estimates the remaining distance from a point (never more than the real
    /// one). Nothing when no such cell can be reached. A start on a blocked cell leaves through
    /// its nearest free neighbourhood.
    std::optional<std::vector<Vector2>> FindPath(Vector2 from, CallableRef<bool(Vector2 center)> goal,
                                                 CallableRef<float(Vector2 p)> heuristic,
                                                 int maxExpanded = 200000) const;
    /// The free cell nearest to `p` (its centre), or nothing on a fully blocked map.
    std::optional<Vector2> NearestFree(Vector2 p) const;

    /// Grows whenever a cell's blocking changes (answers kept from before are stale then).
    std::uint64_t Generation() const { return _generation; }

private:
    int Index(Cell c) const { return c.y * _width + c.x; }
    bool LineFreeSampled(Vector2 a, Vector2 b) const;
    /// The cell of the straight walk's sample `i` of `steps` from `a` along `d`.
    Cell SampleCell(Vector2 a, Vector2 d, int i, int steps) const;
    /// A sample of `lo`..`hi` of the walk that lands on a blocked cell other than `ca` and `cb`, or -1.
    int SamplesHit(Vector2 a, Vector2 d, int steps, int lo, int hi, Cell ca, Cell cb) const;
    /// Blocked cells in the rectangle of cells `lo`..`hi` (both included), from the counts.
    int BlockedIn(Cell lo, Cell hi) const;
    void CountBlocked() const;

    // Per cell: bit 0 a fixed obstacle, bit 1 a temporary one; any bit blocks.
    static constexpr std::uint8_t FixedBit = 1;
    static constexpr std::uint8_t TemporaryBit = 2;

    Vector2 _min{0.f};
    float _cell = 1.f;
    int _width = 0, _height = 0;
    std::vector<std::uint8_t> _cells;
    std::size_t _temporaryCells = 0; // cells with the temporary bit
    std::uint64_t _generation = 1;

    // The last straight-walk answers. The character often stands still (unloading, waiting for a
    // machine, buying) and asks the same walks frame after frame while the map stays the same.
    struct LineAnswer {
        Vector2 a{0.f}, b{0.f};
        std::uint64_t generation = 0; // 0: empty
        bool free = false;
    };
    mutable std::array<LineAnswer, 4> _lines{};
    mutable std::size_t _nextLine = 0;

    // Blocked cells counted over every rectangle from the map's corner ((width + 1) x (height + 1)
    // sums), so a straight walk over open floor is answered by one look at the rectangle its samples
    // span. Counted at the generation in `_countsGeneration` (0: never), once the walks sampled at
    // this generation have cost about as much as counting does.
    mutable std::vector<std::int32_t> _counts;
    mutable std::uint64_t _countsGeneration = 0;
    mutable std::uint64_t _sampledGeneration = 0;
    mutable std::size_t _sampledSteps = 0;

    // Where the last walks found blocked towards a point were stopped (the sample's fraction of the
    // way). The character walks on towards the same corner or goal while the same obstacle stands
    // in the way, so a kept place is where the next walk there is tried first.
    struct StopHint {
        Vector2 b{0.f};
        float along = 0.f;
        bool used = false;
    };
    mutable std::array<StopHint, 4> _stops{};
    mutable std::size_t _nextStop = 0;

    /// The steps a route may take out of a cell, one bit per neighbour direction (the order of
    /// FindPath's directions): onto the map, and out of a free cell only onto a free one without
    /// cutting past a blocked corner.
    std::uint8_t StepsOutOf(Cell c) const;

    /// The route search's open cells, smallest (f, cell index) first. They are kept as keys that
    /// order like that pair (f's bits made to sort as unsigned numbers, above the index); two
    /// equal keys are the same cell at the same f, so any queue that hands out the smallest key
    /// first pops in the one order a plain heap does. The keys are spread over buckets by f (a
    /// bucket holds a fixed span of f, so every key of a lower bucket is smaller), and only the
    /// lowest bucket in use is looked into: most cells go into a later bucket at the cost of an
    /// append, and the first bucket holds few.
    class OpenCells {
    public:
        /// Empties the queue for a search with buckets `span` wide.
        void Reset(float span);
        bool Empty() const { return _size == 0; }
        void Push(float f, std::uint64_t key);
        /// The smallest key (not on an empty queue).
        std::uint64_t Pop();

    private:
        [[gnu::noinline]] void Grow(std::size_t bucket);

        std::vector<std::vector<std::uint64_t>> _buckets;
        float _perSpan = 1.f;
        std::size_t _lowest = 0;  // the first bucket in use; the ones below it are empty
        std::size_t _highest = 0; // no key above this bucket
        std::size_t _size = 0;
        // The first bucket is in heap order once it holds more than a few keys; with fewer, the
        // smallest is found by looking at each.
        static constexpr std::size_t SmallBucket = 16;
        bool _heaped = false;
    };

    // Route search scratch, kept between searches so a search neither allocates nor clears
    // the whole map: a cell's cost and parent count only when its mark is the current search's.
    struct Scratch {
        std::vector<float> cost;
        std::vector<int> parent;
        std::vector<std::uint32_t> seen;   // search number that reached the cell
        std::vector<std::uint32_t> closed; // search number that closed the cell
        std::uint32_t search = 0;
        OpenCells open;
        // Each cell's StepsOutOf, worked out as searches first reach it (0: not yet; bit 8 set
        // once known), for the map as it was at `stepsGeneration`.
        std::vector<std::uint16_t> steps;
        std::uint64_t stepsGeneration = 0;
    };
    mutable Scratch _scratch;
};

} // namespace Autoplay
