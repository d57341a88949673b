#include "game/Autopilot/NavGrid.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace Autoplay {

namespace {

/// The cell coordinate of an offset from the map's corner, in cells, rounded down and clamped to
/// the map. Truncation differs from rounding down only below zero, where both clamp to 0.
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

Vector2 NavGrid::CenterOf(Cell c) const {
    return {_min.x + (static_cast<float>(c.x) + 0.5f) * _cell,
            _min.y + (static_cast<float>(c.y) + 0.5f) * _cell};
}

void NavGrid::MarkFixed(CallableRef<bool(Vector2)> blocked) {
    MarkFixed([&](Cell, Vector2 center) { return blocked(center); });
}

void NavGrid::MarkFixed(CallableRef<bool(Cell, Vector2)> blocked) {
    ++_generation;
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x) {
            std::uint8_t& cell = _cells[static_cast<std::size_t>(Index({x, y}))];
            cell = static_cast<std::uint8_t>((cell & ~FixedBit) |
                                             (blocked({x, y}, CenterOf({x, y})) ? FixedBit : 0));
        }
}

void NavGrid::SetFixed(Cell c, bool blocked) {
    if (!InBounds(c)) return;
    ++_generation;
    std::uint8_t& cell = _cells[static_cast<std::size_t>(Index(c))];
    cell = static_cast<std::uint8_t>((cell & ~FixedBit) | (blocked ? FixedBit : 0));
}

void NavGrid::SetTemporary(const std::vector<Vector2>& points, float radius) {
    if (Empty() || (points.empty() && _temporaryCells == 0)) return;
    // The new cells are marked beside the old ones first, so a refresh that blocks what was
    // blocked before leaves the map, and the answers kept for it, as they are.
    constexpr std::uint8_t NewBit = 4;
    const int reach = static_cast<int>(std::ceil(radius / _cell)) + 1;
    for (const Vector2 p : points) {
        const Cell c = CellAt(p);
        for (int y = c.y - reach; y <= c.y + reach; ++y)
            for (int x = c.x - reach; x <= c.x + reach; ++x) {
                const Cell n{x, y};
                if (InBounds(n) && glm::distance(CenterOf(n), p) <= radius)
                    _cells[static_cast<std::size_t>(Index(n))] |= NewBit;
            }
    }
    // Bit 2 moves down to bit 1: (NewBit >> 1) == TemporaryBit.
    static_assert((NewBit >> 1) == TemporaryBit);
    std::uint8_t changed = 0;
    std::size_t temporary = 0;
    for (std::uint8_t& cell : _cells) {
        const auto now = static_cast<std::uint8_t>((cell & FixedBit) | ((cell & NewBit) >> 1));
        changed |= static_cast<std::uint8_t>(now ^ cell);
        temporary += (now & TemporaryBit) >> 1;
        cell = now;
    }
    _temporaryCells = temporary;
    if ((changed & (FixedBit | TemporaryBit)) != 0) ++_generation;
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

[[gnu::always_inline]] inline NavGrid::Cell NavGrid::SampleCell(Vector2 a, Vector2 d, int i,
                                                                int steps) const {
    const Vector2 p = a + d * (static_cast<float>(i) / static_cast<float>(steps));
    return {ClampedCell((p.x - _min.x) / _cell, _width - 1),
            ClampedCell((p.y - _min.y) / _cell, _height - 1)};
}

void NavGrid::CountBlocked() const {
    const std::size_t across = static_cast<std::size_t>(_width) + 1;
    _counts.assign(across * (static_cast<std::size_t>(_height) + 1), 0);
    for (int y = 0; y < _height; ++y) {
        const std::uint8_t* row =
            _cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(_width);
        const std::int32_t* above = _counts.data() + static_cast<std::size_t>(y) * across;
        std::int32_t* sums = _counts.data() + (static_cast<std::size_t>(y) + 1) * across;
        std::int32_t inRow = 0;
        for (int x = 0; x < _width; ++x) {
            inRow += row[x] != 0 ? 1 : 0;
            sums[x + 1] = above[x + 1] + inRow;
        }
    }
    _countsGeneration = _generation;
}

int NavGrid::BlockedIn(Cell lo, Cell hi) const {
    const std::size_t across = static_cast<std::size_t>(_width) + 1;
    const auto at = [&](int x, int y) {
        return _counts[static_cast<std::size_t>(y) * across + static_cast<std::size_t>(x)];
    };
    return at(hi.x + 1, hi.y + 1) - at(lo.x, hi.y + 1) - at(hi.x + 1, lo.y) + at(lo.x, lo.y);
}

int NavGrid::SamplesHit(Vector2 a, Vector2 d, int steps, int lo, int hi, Cell ca, Cell cb) const {
    // A sample's cell moves one way only along each axis as the sample index grows (every step of
    // its arithmetic is monotonic), so the samples lo..hi lie in the rectangle of the cells of
    // samples lo and hi. With no blocked cell in it but the end cells, none of them hits.
    const Cell first = SampleCell(a, d, lo, steps), last = SampleCell(a, d, hi, steps);
    const Cell min{std::min(first.x, last.x), std::min(first.y, last.y)};
    const Cell max{std::max(first.x, last.x), std::max(first.y, last.y)};
    const auto inside = [&](Cell c) { return c.x >= min.x && c.x <= max.x && c.y >= min.y && c.y <= max.y; };
    int blocked = BlockedIn(min, max);
    if (inside(ca) && Blocked(ca)) --blocked;
    if (!(cb == ca) && inside(cb) && Blocked(cb)) --blocked;
    if (blocked == 0) return -1;
    if (hi - lo < 16) {
        for (int i = lo; i <= hi; ++i) {
            const Cell c = SampleCell(a, d, i, steps);
            if (c == ca || c == cb) continue;
            if (_cells[static_cast<std::size_t>(Index(c))] != 0) return i;
        }
        return -1;
    }
    const int mid = lo + (hi - lo) / 2;
    const int hit = SamplesHit(a, d, steps, lo, mid, ca, cb);
    return hit >= 0 ? hit : SamplesHit(a, d, steps, mid + 1, hi, ca, cb);
}

bool NavGrid::LineFreeSampled(Vector2 a, Vector2 b) const {
    // Samples every quarter cell. Which cells count is fixed by exactly these sample points
    // (the same arithmetic as CellAt), so routes are followed the same way whatever the speed-ups:
    // a repeated cell is not looked up again, the cells are read from one array, and stretches
    // of samples over open floor are passed over by the blocked-cell counts.
    const Cell ca = CellAt(a), cb = CellAt(b);
    const float length = glm::distance(a, b);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / (_cell * 0.25f))));
    const Vector2 d = b - a;
    if (steps < 2) return true;
    if (_countsGeneration != _generation) {
        if (_sampledGeneration != _generation) {
            _sampledGeneration = _generation;
            _sampledSteps = 0;
        }
        _sampledSteps += static_cast<std::size_t>(steps);
        // Counting costs a few instructions a cell, a sample a few dozen.
        if (_sampledSteps * 8 >= _cells.size()) CountBlocked();
    }
    if (_countsGeneration == _generation) {
        // A walk towards the same point as one stopped before is mostly stopped by the same
        // obstacle, about as far along: the samples there are tried first. (Only the order of the
        // tests depends on it, not the answer.)
        StopHint* hint = nullptr;
        for (StopHint& h : _stops)
            if (h.used && SameBits(h.b, b)) hint = &h;
        if (hint) {
            // Outwards from the kept place, a sample at a time.
            const auto hits = [&](int i) {
                if (i < 1 || i > steps - 1) return false;
                const Cell c = SampleCell(a, d, i, steps);
                return !(c == ca) && !(c == cb) && _cells[static_cast<std::size_t>(Index(c))] != 0;
            };
            const int near = static_cast<int>(hint->along * static_cast<float>(steps));
            if (hits(near)) return false;
            for (int off = 1; off <= 8; ++off)
                if (hits(near + off) || hits(near - off)) return false;
        }
        const int hit = SamplesHit(a, d, steps, 1, steps - 1, ca, cb);
        if (hit < 0) return true;
        if (!hint) {
            hint = &_stops[_nextStop];
            _nextStop = (_nextStop + 1) % _stops.size();
            hint->b = b;
            hint->used = true;
        }
        hint->along = static_cast<float>(hit) / static_cast<float>(steps);
        return false;
    }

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

namespace {

// The route search's eight directions: four straight steps, then four diagonal ones.
constexpr int StepDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int StepDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};

/// A key that orders like (f, index): f's bits turned so that unsigned order is float order
/// (-0 counts as 0, as the float comparison has it), above the index.
inline std::uint64_t OpenKey(float f, int index) {
    const float plain = f + 0.f; // -0 + 0 is +0
    std::uint32_t bits = 0;
    std::memcpy(&bits, &plain, sizeof bits);
    bits = (bits & 0x80000000u) != 0 ? ~bits : (bits | 0x80000000u);
    return (static_cast<std::uint64_t>(bits) << 32) | static_cast<std::uint32_t>(index);
}

// Buckets beyond the last one share it (searches reaching such costs are rare).
constexpr std::size_t MaxBuckets = std::size_t{1} << 14;

} // namespace

void NavGrid::OpenCells::Reset(float span) {
    for (std::size_t b = _lowest; b <= _highest && b < _buckets.size(); ++b)
        _buckets[b].clear();
    _perSpan = 1.f / span;
    _lowest = MaxBuckets; // none yet: the first key sets it
    _highest = 0;
    _size = 0;
    _heaped = false;
}

void NavGrid::OpenCells::Grow(std::size_t bucket) {
    _buckets.resize(bucket + 1);
}

[[gnu::always_inline]] inline void NavGrid::OpenCells::Push(float f, std::uint64_t key) {
    // Monotonic in f: a smaller f never lands in a later bucket. Below 0 (and not a number) is
    // the first bucket, where the keys still order exactly.
    const float at = std::min(f * _perSpan, static_cast<float>(MaxBuckets - 1));
    const std::size_t b = at >= 0.f ? static_cast<std::size_t>(at) : 0;
    if (b >= _buckets.size()) [[unlikely]]
        Grow(b);
    std::vector<std::uint64_t>& bucket = _buckets[b];
    bucket.push_back(key);
    ++_size;
    if (b > _lowest) {
        if (b > _highest) _highest = b;
        return;
    }
    if (b < _lowest) {
        // The lower bucket was empty: it is the first now (the old one is looked at afresh when
        // the search gets back to it).
        if (_lowest == MaxBuckets) _highest = b;
        _lowest = b;
        _heaped = false;
    } else if (_heaped) {
        std::push_heap(bucket.begin(), bucket.end(), std::greater<>());
    } else if (bucket.size() > SmallBucket) {
        std::make_heap(bucket.begin(), bucket.end(), std::greater<>());
        _heaped = true;
    }
}

[[gnu::always_inline]] inline std::uint64_t NavGrid::OpenCells::Pop() {
    std::vector<std::uint64_t>* bucket = &_buckets[_lowest];
    if (bucket->empty()) {
        do
            bucket = &_buckets[++_lowest];
        while (bucket->empty());
        _heaped = bucket->size() > SmallBucket;
        if (_heaped) std::make_heap(bucket->begin(), bucket->end(), std::greater<>());
    }
    --_size;
    if (_heaped) {
        std::pop_heap(bucket->begin(), bucket->end(), std::greater<>());
        const std::uint64_t key = bucket->back();
        bucket->pop_back();
        return key;
    }
    // A few keys: the smallest found by looking at each.
    std::uint64_t* keys = bucket->data();
    const std::size_t n = bucket->size();
    std::size_t least = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (keys[i] < keys[least]) least = i;
    const std::uint64_t key = keys[least];
    keys[least] = keys[n - 1];
    bucket->pop_back();
    return key;
}

std::uint8_t NavGrid::StepsOutOf(Cell c) const {
    const int index = Index(c);
    const bool here = _cells[static_cast<std::size_t>(index)] != 0;
    std::uint8_t steps = 0;
    for (int k = 0; k < 8; ++k) {
        if (!InBounds({c.x + StepDx[k], c.y + StepDy[k]})) continue;
        if (!here) {
            // In bounds, as are the two cells beside a diagonal step (they share its row or column).
            if (_cells[static_cast<std::size_t>(index + StepDy[k] * _width + StepDx[k])] != 0)
                continue; // never walk into an obstacle
            if (k >= 4 && (_cells[static_cast<std::size_t>(index + StepDx[k])] != 0 ||
                           _cells[static_cast<std::size_t>(index + StepDy[k] * _width)] != 0))
                continue; // no cutting past a corner
        }
        steps = static_cast<std::uint8_t>(steps | (1u << k));
    }
    return steps;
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
    if (s.stepsGeneration != _generation || s.steps.size() != count) {
        s.steps.assign(count, 0);
        s.stepsGeneration = _generation;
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

    // Smallest f first, ties to the smaller index.
    OpenCells& open = s.open;
    open.Reset(_cell * (1.f / 16.f));

    const Cell start = CellAt(from);
    const int startIndex = Index(start);
    reach(startIndex, 0.f, -1);
    const float f0 = heuristic(CenterOf(start));
    open.Push(f0, OpenKey(f0, startIndex));

    // Leaving a blocked start is allowed, at a price that makes the shortest way out win.
    constexpr float BlockedPenalty = 20.f;

    // The same steps for every cell: offsets into the array, and the step lengths exactly as
    // (diagonal or straight factor * cell size) * (blocked penalty or 1) gives them.
    const int w = _width;
    const int offset[8] = {1, -1, w, -w, w + 1, -w + 1, w - 1, -w - 1};
    const float straight = 1.f * _cell, diagonal = 1.41421356f * _cell;
    const float stepOf[8][2] = {
        {straight * 1.f, straight * BlockedPenalty}, {straight * 1.f, straight * BlockedPenalty},
        {straight * 1.f, straight * BlockedPenalty}, {straight * 1.f, straight * BlockedPenalty},
        {diagonal * 1.f, diagonal * BlockedPenalty}, {diagonal * 1.f, diagonal * BlockedPenalty},
        {diagonal * 1.f, diagonal * BlockedPenalty}, {diagonal * 1.f, diagonal * BlockedPenalty}};
    const std::uint8_t* cells = _cells.data();
    std::uint32_t* closed = s.closed.data();
    std::uint16_t* known = s.steps.data();

    int expanded = 0;
    while (!open.Empty()) {
        const int index = static_cast<int>(static_cast<std::uint32_t>(open.Pop()));
        if (closed[index] == search) continue;
        closed[index] = search;
        const Cell c{index % _width, index / _width};
        const bool here = cells[index] != 0;
        if (!here && goal(CenterOf(c))) {
            std::vector<Vector2> path;
            for (int i = index; i != -1; i = s.parent[static_cast<std::size_t>(i)])
                path.push_back(CenterOf({i % _width, i / _width}));
            std::reverse(path.begin(), path.end());
            return path;
        }
        if (++expanded > maxExpanded) break;
        const float g0 = s.cost[static_cast<std::size_t>(index)];
        if (known[index] == 0) known[index] = static_cast<std::uint16_t>(0x100u | StepsOutOf(c));
        // Out of a free cell every step lands on a free cell; out of a blocked one it may not.
        for (unsigned steps = known[index] & 0xFFu; steps != 0; steps &= steps - 1) {
            const int k = std::countr_zero(steps);
            const int ni = index + offset[k];
            if (closed[ni] == search) continue;
            const float g = g0 + stepOf[k][here && cells[ni] != 0 ? 1 : 0];
            if (g < costOf(ni)) {
                reach(ni, g, index);
                const float f = g + heuristic(CenterOf({c.x + StepDx[k], c.y + StepDy[k]}));
                open.Push(f, OpenKey(f, ni));
            }
        }
    }
    return std::nullopt;
}

} // namespace Autoplay
