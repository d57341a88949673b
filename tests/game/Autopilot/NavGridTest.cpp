// The walkability map and route finding: routes go round obstacles without cutting their
// corners, end in the goal region, leave a blocked start, and straight walks are told apart from
// ones through an obstacle.
#include "game/Autopilot/NavGrid.h"
#include "game/Autopilot/Navigator.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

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
