// The walkability map and route finding: routes go round obstacles without cutting their
// corners, end in the goal region, leave a blocked start, and straight walks are told apart from
// ones through an obstacle.
#include "game/Autopilot/NavGrid.h"
#include "game/Autopilot/Navigator.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <random>
#include <string>

using namespace Autoplay;

namespace {

// 20 x 20 units in half-unit cells, with a wall across the middle from x = -6 to x = 8.
NavGrid Walled() {
    NavGrid g({-10, -10}, {10, 10}, 0.5f);
    g.MarkFixed([](Vector2 c) { return c.y > -0.5f && c.y < 0.5f && c.x > -6.f && c.x < 8.f; });
    return g;
}

float Length(const std::vector<Vector2>& path) {
    float sum = 0.f;
    for (std::size_t i = 1; i < path.size(); ++i)
        sum += glm::distance(path[i - 1], path[i]);
    return sum;
}

auto Near(Vector2 target, float radius) {
    return [=](Vector2 c) { return glm::distance(c, target) <= radius; };
}
auto Towards(Vector2 target) {
    return [=](Vector2 p) { return glm::distance(p, target); };
}

TEST(NavGridTest, CellsAndBounds) {
    const NavGrid g({-10, -10}, {10, 10}, 0.5f);
    EXPECT_EQ(g.Width(), 40);
    EXPECT_EQ(g.Height(), 40);
    EXPECT_EQ(g.CenterOf(g.CellAt({0.1f, 0.1f})), Vector2(0.25f, 0.25f));
    EXPECT_EQ(g.CellAt({-50, 50}), (NavGrid::Cell{0, 39})) << "points outside are clamped";
    EXPECT_TRUE(g.Blocked(NavGrid::Cell{-1, 0})) << "off the map is blocked";
}

TEST(NavGridTest, RoutesGoRoundAWallByItsShorterEnd) {
    const NavGrid g = Walled();
    EXPECT_FALSE(g.LineFree({0, -5}, {0, 5}));
    EXPECT_TRUE(g.LineFree({-8, -5}, {-8, 5}));

    const auto path = g.FindPath({0, -5}, Near({0, 5}, 0.4f), Towards({0, 5}));
    ASSERT_TRUE(path);
    for (const Vector2 p : *path)
        EXPECT_FALSE(g.Blocked(p));
    for (std::size_t i = 1; i < path->size(); ++i)
        EXPECT_TRUE(g.LineFree((*path)[i - 1], (*path)[i])) << "no corner cut at step " << i;
    EXPECT_LT(path->back().x, 0.f) << "the west end is nearer";
    EXPECT_LE(glm::distance(path->back(), Vector2(0, 5)), 0.4f);
    EXPECT_LT(Length(*path), 20.f);
}

TEST(NavGridTest, NoRouteIntoASealedRoom) {
    NavGrid g({0, 0}, {10, 10}, 0.5f);
    g.MarkFixed([](Vector2 c) {
        const bool ring = (c.x > 5 && c.x < 6 && c.y > 5) || (c.y > 5 && c.y < 6 && c.x > 5);
        return ring;
    });
    EXPECT_FALSE(g.FindPath({1, 1}, Near({8, 8}, 0.5f), Towards({8, 8})));
    EXPECT_TRUE(g.FindPath({1, 1}, Near({2, 8}, 0.5f), Towards({2, 8})));
}

TEST(NavGridTest, ABlockedStartLeavesByTheNearestWayOut) {
    NavGrid g = Walled();
    const auto path = g.FindPath({7.6f, 0}, Near({9, 5}, 0.4f), Towards({9, 5}));
    ASSERT_TRUE(path);
    EXPECT_TRUE(g.Blocked(path->front()));
    EXPECT_FALSE(g.Blocked((*path)[1])) << "one step takes it out of the wall's east end";
}

TEST(NavGridTest, TemporaryObstaclesComeAndGo) {
    NavGrid g({0, 0}, {10, 10}, 0.5f);
    g.SetTemporary({{5, 5}}, 1.f);
    EXPECT_TRUE(g.Blocked(Vector2(5.2f, 5.2f)));
    EXPECT_FALSE(g.Blocked(Vector2(5, 6.6f)));
    EXPECT_FALSE(g.LineFree({5, 2}, {5, 8}));
    g.SetTemporary({}, 1.f);
    EXPECT_FALSE(g.Blocked(Vector2(5.2f, 5.2f)));
    EXPECT_TRUE(g.LineFree({5, 2}, {5, 8}));
}

// A straight walk as plainly stated: sample every quarter cell between the points and fail on any
// blocked cell other than the two end cells. The map's own test keeps answers, skips repeated
// cells and passes over open stretches by its counts of blocked cells; it must agree with this on
// every line, also after the map changed under kept answers and counts.
bool PlainLineFree(const NavGrid& g, Vector2 a, Vector2 b) {
    const NavGrid::Cell ca = g.CellAt(a), cb = g.CellAt(b);
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) / (g.CellSize() * 0.25f))));
    for (int i = 1; i < steps; ++i) {
        const NavGrid::Cell c = g.CellAt(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)));
        if (c == ca || c == cb) continue;
        if (g.Blocked(c)) return false;
    }
    return true;
}

TEST(NavGridTest, StraightWalksAgreeWithPlainSamplingAsTheMapChanges) {
    NavGrid g({-10.3f, -7.9f}, {12.1f, 9.6f}, 0.5f);
    std::mt19937 rng(14);
    std::uniform_real_distribution<float> x(-12.f, 14.f), y(-9.f, 11.f), unit(0.f, 1.f);
    // Lines end inside and outside the map; some are asked again unchanged, some cross exactly
    // along cell edges.
    std::vector<std::pair<Vector2, Vector2>> lines;
    for (int i = 0; i < 300; ++i)
        lines.push_back({{x(rng), y(rng)}, {x(rng), y(rng)}});
    for (int i = 0; i < 20; ++i)
        lines.push_back(
            {{-10.3f + 0.5f * static_cast<float>(i), -7.9f}, {-10.3f + 0.5f * static_cast<float>(i), 9.6f}});
    lines.push_back({{1.f, 1.f}, {1.f, 1.f}});
    // Lines from inside a wall out into the open and back (the end cells are not tested), and long
    // ones along and across the walls.
    for (const float at : {1.6f, 2.f, 2.4f}) {
        lines.push_back({{at, -5.f}, {11.f, -5.5f}});
        lines.push_back({{-9.f, 6.f}, {at, 3.5f}});
        lines.push_back({{at, -7.5f}, {at, 9.f}});
    }
    // Walks from all round towards the same points, on the edge of a wall or inside one, or open:
    // the walks found stopped before towards a point are where the next ones are tried first.
    for (const Vector2 b :
         {Vector2(1.45f, 0.35f), Vector2(2.f, 3.5f), Vector2(-2.f, 3.1f), Vector2(5.2f, -3.f)})
        for (int k = 0; k < 24; ++k) {
            const float turn = 0.2618f * static_cast<float>(k);
            const float reach = k % 2 == 0 ? 6.f : 2.5f;
            lines.push_back({b + reach * Vector2(std::cos(turn), std::sin(turn)), b});
        }
    lines.push_back({{-10.f, -7.f}, {11.5f, 9.f}});
    lines.push_back({{11.5f, -7.5f}, {-10.f, 9.4f}});
    // Lines whose answers each change turns over; they are asked last before a change and first
    // after it, so an answer kept from before the change would show.
    const std::pair<Vector2, Vector2> watched[] = {{{0.f, 0.35f}, {6.f, 0.35f}},
                                                   {{-3.f, 0.35f}, {1.f, 0.35f}},
                                                   {{5.f, -6.f}, {5.f, 0.f}},
                                                   {{-8.f, -6.f}, {-8.f, 8.f}}};
    lines.insert(lines.begin(), std::begin(watched), std::end(watched));
    lines.insert(lines.end(), std::begin(watched), std::end(watched));

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"an empty map", [] {}},
        {"fixed walls",
         [&] {
             g.MarkFixed([](Vector2 c) { return std::abs(c.x - 2.f) < 0.6f || (c.y > 3.f && c.y < 4.f); });
         }},
        {"a pile of items",
         [&] {
             g.SetTemporary({{0.f, 0.f}, {5.f, -3.f}}, 1.2f);
         }},
        {"the same pile refreshed",
         [&] {
             const std::uint64_t before = g.Generation();
             g.SetTemporary({{5.f, -3.f}, {0.f, 0.f}}, 1.2f);
             EXPECT_EQ(g.Generation(), before) << "the same cells blocked: the kept answers hold";
         }},
        {"the pile picked up", [&] { g.SetTemporary({}, 1.2f); }},
        {"nothing to pick up, refreshed", [&] { g.SetTemporary({}, 1.2f); }},
        {"a gap opened in a wall",
         [&] {
             for (const float gx : {1.45f, 1.95f, 2.45f})
                 g.SetFixed(g.CellAt({gx, 0.35f}), false);
         }},
        {"and closed again",
         [&] {
             g.SetFixed(g.CellAt({1.95f, 0.35f}), true);
         }},
        {"walls rebuilt elsewhere",
         [&] { g.MarkFixed([](Vector2 c) { return c.x + c.y > 4.f && c.x + c.y < 5.f; }); }},
        {"random temporary cells",
         [&] {
             std::vector<Vector2> points;
             for (int i = 0; i < 40; ++i)
                 points.push_back({x(rng), y(rng)});
             g.SetTemporary(points, 0.3f + unit(rng));
         }},
    };
    for (const Change& c : changes) {
        c.apply();
        int blocked = 0;
        for (const auto& [a, b] : lines) {
            const bool expected = PlainLineFree(g, a, b);
            blocked += expected ? 0 : 1;
            for (int ask = 0; ask < 2; ++ask) // the second answer is the one kept
                ASSERT_EQ(g.LineFree(a, b), expected) << c.what << ", ask " << ask << ": (" << a.x << ", "
                                                      << a.y << ") to (" << b.x << ", " << b.y << ")";
        }
        if (std::string(c.what) != "an empty map" && std::string(c.what) != "the pile picked up" &&
            std::string(c.what) != "nothing to pick up, refreshed") {
            EXPECT_GT(blocked, 0) << c.what << ": some lines are blocked";
        }
    }
}

TEST(NavGridTest, ARouteSearchLeavesNothingBehindForTheNext) {
    // The same map searched many times (kept scratch) and a map searched for the first time agree.
    const auto build = [] {
        NavGrid g = Walled();
        g.SetTemporary({{-7.f, 3.f}, {4.f, -4.f}}, 1.f);
        return g;
    };
    NavGrid searched = build();
    const Vector2 starts[] = {{0, -5}, {7.6f, 0}, {-9, 9}, {9, -9}, {0, 5}, {-7.f, 3.f}};
    const Vector2 goals[] = {{0, 5}, {9, 5}, {9, -9}, {-9, 9}, {0, -5}, {5, 5}};
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < std::size(starts); ++i) {
            const auto kept = searched.FindPath(starts[i], Near(goals[i], 0.4f), Towards(goals[i]));
            const NavGrid first = build();
            const auto fresh = first.FindPath(starts[i], Near(goals[i], 0.4f), Towards(goals[i]));
            ASSERT_EQ(kept.has_value(), fresh.has_value()) << "round " << round << ", route " << i;
            if (kept) {
                EXPECT_EQ(*kept, *fresh) << "round " << round << ", route " << i;
            }
        }
    // A search cut short by its budget leaves marks behind; the next full one must not see them.
    EXPECT_FALSE(searched.FindPath({0, -5}, Near({0, 5}, 0.4f), Towards({0, 5}), 10));
    const NavGrid first = build();
    EXPECT_EQ(searched.FindPath({0, -5}, Near({0, 5}, 0.4f), Towards({0, 5})),
              first.FindPath({0, -5}, Near({0, 5}, 0.4f), Towards({0, 5})));
}

// A route search as plainly stated: a binary heap of (f, cell index), smallest first; eight
// steps, straight ones a cell long and diagonal ones 1.41421356 cells; out of a free cell only
// onto a free one and never past a blocked corner; out of a blocked cell anywhere on the map at
// 20 times the length. The map's own search keeps its steps per cell and its open cells in
// buckets; it must give the same route (or none) for every map, goal and heuristic.
std::optional<std::vector<Vector2>> PlainFindPath(const NavGrid& g, Vector2 from,
                                                  const std::function<bool(Vector2)>& goal,
                                                  const std::function<float(Vector2)>& heuristic,
                                                  int maxExpanded) {
    const int w = g.Width(), h = g.Height();
    const auto blocked = [&](int x, int y) { return g.Blocked(NavGrid::Cell{x, y}); };
    std::vector<float> cost(static_cast<std::size_t>(w * h), std::numeric_limits<float>::max());
    std::vector<int> parent(cost.size(), -1);
    std::vector<bool> closed(cost.size(), false);
    using Open = std::pair<float, int>;
    std::priority_queue<Open, std::vector<Open>, std::greater<>> open;
    const NavGrid::Cell start = g.CellAt(from);
    cost[static_cast<std::size_t>(start.y * w + start.x)] = 0.f;
    open.push({heuristic(g.CenterOf(start)), start.y * w + start.x});
    const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    int expanded = 0;
    while (!open.empty()) {
        const int i = open.top().second;
        open.pop();
        if (closed[static_cast<std::size_t>(i)]) continue;
        closed[static_cast<std::size_t>(i)] = true;
        const int x = i % w, y = i / w;
        const bool here = blocked(x, y);
        if (!here && goal(g.CenterOf({x, y}))) {
            std::vector<Vector2> path;
            for (int at = i; at != -1; at = parent[static_cast<std::size_t>(at)])
                path.insert(path.begin(), g.CenterOf({at % w, at / w}));
            return path;
        }
        if (++expanded > maxExpanded) break;
        for (int k = 0; k < 8; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (!g.InBounds({nx, ny})) continue;
            const bool there = blocked(nx, ny);
            if (!here && (there || (k >= 4 && (blocked(nx, y) || blocked(x, ny))))) continue;
            const int n = ny * w + nx;
            if (closed[static_cast<std::size_t>(n)]) continue;
            const float step = (k < 4 ? 1.f : 1.41421356f) * g.CellSize();
            const float cost2 = cost[static_cast<std::size_t>(i)] + step * (there ? 20.f : 1.f);
            if (cost2 < cost[static_cast<std::size_t>(n)]) {
                cost[static_cast<std::size_t>(n)] = cost2;
                parent[static_cast<std::size_t>(n)] = i;
                open.push({cost2 + heuristic(g.CenterOf({nx, ny})), n});
            }
        }
    }
    return std::nullopt;
}

TEST(NavGridTest, RoutesAgreeWithAPlainSearchAsTheMapChanges) {
    // One map searched again and again (its kept steps per cell must follow every change), with
    // heuristics that spread f thinly, tie everything, push every cost past the last bucket or
    // go below zero.
    NavGrid g({-6.3f, -5.1f}, {7.9f, 6.2f}, 0.5f);
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> x(-7.f, 8.5f), y(-6.f, 7.f);
    struct Heuristic {
        const char* what;
        std::function<float(Vector2 p, Vector2 target)> estimate;
    };
    const Heuristic heuristics[] = {
        {"distance", [](Vector2 p, Vector2 t) { return glm::distance(p, t); }},
        {"none (every f a cost, many ties)", [](Vector2, Vector2) { return 0.f; }},
        {"below zero", [](Vector2 p, Vector2 t) { return 0.5f * glm::distance(p, t) - 3.f; }},
        {"beyond the last bucket", [](Vector2 p, Vector2 t) { return 1.0e6f + glm::distance(p, t); }},
        {"a coarse grid of values", [](Vector2 p, Vector2 t) { return std::floor(glm::distance(p, t)); }},
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"an empty map", [] {}},
        {"walls with a gap",
         [&] {
             g.MarkFixed([](Vector2 c) { return std::abs(c.x - 1.f) < 0.6f && std::abs(c.y - 2.f) > 0.8f; });
         }},
        {"a pile on the gap",
         [&] {
             g.SetTemporary({{1.f, 2.f}}, 0.9f);
         }},
        {"the pile gone", [&] { g.SetTemporary({}, 0.9f); }},
        {"a cell of the wall opened",
         [&] {
             g.SetFixed(g.CellAt({1.1f, -3.f}), false);
         }},
        {"scattered blocks",
         [&] {
             std::bernoulli_distribution block(0.3);
             g.MarkFixed([&](Vector2) { return block(rng); });
         }},
        {"random piles",
         [&] {
             std::vector<Vector2> points;
             for (int i = 0; i < 12; ++i)
                 points.push_back({x(rng), y(rng)});
             g.SetTemporary(points, 0.7f);
         }},
        {"a sealed room round the middle",
         [&] {
             g.SetTemporary({}, 0.7f);
             g.MarkFixed([](Vector2 c) {
                 const float ring = std::max(std::abs(c.x), std::abs(c.y));
                 return ring > 2.f && ring < 2.6f;
             });
         }},
    };
    int routes = 0, none = 0;
    for (const Change& change : changes) {
        change.apply();
        for (int query = 0; query < 12; ++query) {
            const Vector2 from{x(rng), y(rng)}, target{x(rng), y(rng)};
            const float radius = query % 3 == 0 ? 0.2f : 0.8f;
            const int budget = query % 4 == 3 ? 40 : 200000;
            const std::function<bool(Vector2)> goal = Near(target, radius);
            for (const Heuristic& h : heuristics) {
                const std::function<float(Vector2)> heuristic = [&](Vector2 p) {
                    return h.estimate(p, target);
                };
                const auto expected = PlainFindPath(g, from, goal, heuristic, budget);
                const auto found = g.FindPath(from, goal, heuristic, budget);
                ASSERT_EQ(found.has_value(), expected.has_value())
                    << change.what << ", query " << query << ", heuristic " << h.what;
                if (expected) {
                    ASSERT_EQ(*found, *expected)
                        << change.what << ", query " << query << ", heuristic " << h.what;
                    ++routes;
                } else {
                    ++none;
                }
            }
        }
    }
    EXPECT_GT(routes, 0);
    EXPECT_GT(none, 0) << "some goals are out of reach or past the budget";
}

TEST(NavigatorTest, HeadsStraightWhenClearAndForARouteCornerOtherwise) {
    Navigator n;
    n.SetGrid(Walled());
    Intent clear;
    clear.task = Task::Collect;
    clear.move = true;
    clear.target = {-8, 5};
    clear.arriveRadius = 0.5f;
    EXPECT_EQ(n.Waypoint({-8, -5}, clear, 0.02f), Vector2(-8, 5));
    EXPECT_TRUE(n.Route().empty());

    Intent blocked = clear;
    blocked.target = {0, 5};
    const Vector2 w = n.Waypoint({0, -5}, blocked, 0.02f);
    ASSERT_FALSE(n.Route().empty());
    EXPECT_TRUE(n.Grid().LineFree({0, -5}, w)) << "the corner is in plain sight";
    EXPECT_LT(w.x, -5.f) << "round the west end";
    EXPECT_LT(w.y, 0.f);

    // The same goal is not planned again every frame.
    const int plans = n.Plans();
    n.Waypoint({0, -5}, blocked, 0.02f);
    EXPECT_EQ(n.Plans(), plans);
    n.Invalidate();
    n.Waypoint({0, -5}, blocked, 0.02f);
    EXPECT_EQ(n.Plans(), plans + 1);
}

} // namespace
