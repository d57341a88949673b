/*
 * Checks a three-dimensional grid from its geometry up to its notifications. A box is laid out
 * from a centre and a pivot, nodes are created in a fixed order, and coordinates or world points
 * lead back to them. Neighbour links follow a fixed direction order, and that order also decides
 * how the breadth-first walk lists its cells. Setting a node's data tells the node's listeners
 * first and the grid's second. Most expectations compare whole sequences, so a change of order
 * fails them just as a missing cell does.
 */
#include "game/GridSystem/Grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace Kaldor::GridSystem;
using engine::Vector3;
using engine::Vector3Int;

namespace {

using D = DirectionFlag;

// The defaults give unit cells in a box centred on the origin, with straight links only. Every
// node's data starts at 0, which suits tests that look at positions and links alone.
std::unique_ptr<Grid<int>> MakeGrid(Vector3Int dims, bool canCrossMove = false, Vector3 cellSize = {1, 1, 1},
                                    Vector3 center = {0, 0, 0}, Vector3 pivot = {0.5f, 0.5f, 0.5f}) {
    return std::make_unique<Grid<int>>(
        dims, cellSize, center, pivot, [] { return 0; }, canCrossMove);
}

// Keeps the order of the nodes, so comparing the result with a list checks the sequence and not
// just the membership.
std::vector<Vector3Int> CoordinatesOf(const std::vector<GridNode<int>*>& nodes) {
    std::vector<Vector3Int> result;
    for (const auto* node : nodes)
        result.push_back(node->GridCoordinates());
    return result;
}

std::vector<DirectionFlag> DirectionsOf(const std::vector<Neighbor<int>>& neighbors) {
    std::vector<DirectionFlag> result;
    for (const auto& n : neighbors)
        result.push_back(n.Direction);
    return result;
}

// Compares each component within a few units of float precision. The failures are not fatal, so
// one run reports all the axes that are off.
void ExpectVector(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Layout

TEST(GridLayout, BoxAndCellCentresFollowCentreAndPivot) {
    // The centre is the point of the box that lies at the pivot fraction of its size: min = center
    // - pivot * size, start is half a cell further, max = min + size. In the uneven case the size
    // is (2, 6, 2), so min.x = 10 - 0.5 * 2 = 9, start.x = 9.25, and the probe at x = 3 sits at
    // 9.25 + 3 * 0.5 = 10.75.
    struct Case {
        const char* what;
        Vector3Int dims;
        Vector3 cellSize, center, pivot;
        Vector3 min, start, max;
        Vector3Int probe;
        Vector3 probeWorld;
    };
    const Case cases[] = {
        {"centred",
         {3, 1, 2},
         {1, 1, 1},
         {0, 0, 0},
         {0.5f, 0.5f, 0.5f},
         {-1.5f, -0.5f, -1},
         {-1, 0, -0.5f},
         {1.5f, 0.5f, 1},
         {2, 0, 1},
         {1, 0, 0.5f}},
        {"resting on the centre",
         {3, 1, 2},
         {1, 1, 1},
         {0, 0, 0},
         {0.5f, 0, 0.5f},
         {-1.5f, 0, -1},
         {-1, 0.5f, -0.5f},
         {1.5f, 1, 1},
         {2, 0, 1},
         {1, 0.5f, 0.5f}},
        {"minimum corner at the centre",
         {2, 2, 2},
         {1, 1, 1},
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {0.5f, 0.5f, 0.5f},
         {2, 2, 2},
         {1, 1, 1},
         {1.5f, 1.5f, 1.5f}},
        {"uneven cells away from the origin",
         {4, 3, 2},
         {0.5f, 2, 1},
         {10, 0, -4},
         {0.5f, 0, 0.5f},
         {9, 0, -5},
         {9.25f, 1, -4.5f},
         {11, 6, -3},
         {3, 2, 1},
         {10.75f, 5, -3.5f}},
    };
    for (const Case& c : cases) {
        Grid<int> grid(
            c.dims, c.cellSize, c.center, c.pivot, [] { return 0; }, false);
        ExpectVector(grid.Min(), c.min, std::string(c.what) + " min");
        ExpectVector(grid.StartPosition(), c.start, std::string(c.what) + " start");
        ExpectVector(grid.Max(), c.max, std::string(c.what) + " max");
        // Must stop the test on a missing node, because the next line dereferences it.
        ASSERT_NE(grid.GetNode(c.probe), nullptr) << c.what;
        ExpectVector(grid.GetNode(c.probe)->WorldPosition(), c.probeWorld, std::string(c.what) + " probe");
    }
}

TEST(GridLayout, EveryNodeSitsAtItsCellCentreAndIsFoundFromIt) {
    // Count, cell size, centre and pivot differ from axis to axis, so a mix-up of two axes can't
    // cancel out. The pivot's z of 1 puts the far side of the box on the centre: z runs from 3 - 4
    // * 2 = -5 to 3.
    const auto grid = MakeGrid({3, 2, 4}, false, {0.5f, 1.5f, 2}, {1, 2, 3}, {0.25f, 0, 1});
    for (GridNode<int>* node : grid->GetAllNodes()) {
        const Vector3Int c = node->GridCoordinates();
        const Vector3 expected = grid->StartPosition() + Vector3(0.5f * c.x, 1.5f * c.y, 2.f * c.z);
        ExpectVector(node->WorldPosition(), expected, "centre");
        EXPECT_EQ(grid->GetNode(c.x, c.y, c.z), node);
        // A full round trip: the node's own centre must lead back to the same node object, not
        // merely to one with equal coordinates.
        EXPECT_EQ(grid->GetNode(node->WorldPosition()), node);
        EXPECT_EQ(grid->GetGridCoordinate(node->WorldPosition()), c);
    }
}

TEST(GridLayout, NodesAreCreatedBottomLayerFirstRowByRowZFastest) {
    // Each node's data becomes the number of factory calls before it, which makes the creation
    // order readable afterwards. The position in the list is y * 4 + x * 2 + z for this size, so
    // (1, 1, 0) comes at 6.
    int created = 0;
    Grid<int> grid(
        {2, 2, 2}, {1, 1, 1}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, [&] { return created++; }, false);
    const std::vector<Vector3Int> expected = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1},
                                              {0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}};
    const auto nodes = grid.GetAllNodes();
    EXPECT_EQ(CoordinatesOf(nodes), expected);
    // The factory ran once per node, in the same order.
    ASSERT_EQ(created, 8);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->Data(), static_cast<int>(i));
}

TEST(GridLayout, GetAllNodesHandsOutACopy) {
    const auto grid = MakeGrid({2, 1, 1});
    auto nodes = grid->GetAllNodes();
    // Emptying the returned vector must leave the grid's own list alone; the grid still reports
    // both nodes.
    nodes.clear();
    EXPECT_EQ(grid->GetAllNodes().size(), 2u);
    const auto single = MakeGrid({1, 1, 1});
    EXPECT_EQ(single->GetAllNodes().size(), 1u);
}

// A zero dimension is a valid, empty grid: the factory never runs and lookups return null. A
// negative dimension and an empty factory are refused with an exception, the latter even when
// everything else is valid.
TEST(GridLayout, GridsWithoutNodesAndInvalidArguments) {
    int calls = 0;
    Grid<int> empty(
        {0, 3, 3}, {1, 1, 1}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, [&] { return ++calls; }, true);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(empty.GetAllNodes().empty());
    EXPECT_EQ(empty.GetNode(0, 0, 0), nullptr);
    std::mt19937 rng(1);
    // With no nodes there is no index range to draw from, so the answer is null.
    EXPECT_EQ(empty.GetRandomNode(rng), nullptr);

    EXPECT_THROW(MakeGrid({2, -1, 2}), std::invalid_argument);
    EXPECT_THROW(Grid<int>({1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, std::function<int()>{}, false),
                 std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------------
// Lookups

TEST(GridLookup, CoordinatesInsideAndOutside) {
    const auto grid = MakeGrid({3, 1, 2});
    struct Case {
        Vector3Int c;
        bool inside;
    };
    // Each axis is tried one past its end and at -1. The axes have to be checked one by one: (0,
    // 0, 2) would fall on position 2 of the creation order, which belongs to (1, 0, 0), so a check
    // of a flat index alone would let it through.
    const Case cases[] = {{{0, 0, 0}, true},  {{2, 0, 1}, true},   {{3, 0, 0}, false},  {{0, 1, 0}, false},
                          {{0, 0, 2}, false}, {{-1, 0, 0}, false}, {{0, -1, 0}, false}, {{0, 0, -1}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(grid->IsCoordinateInGrid(c.c), c.inside) << c.c.x << "," << c.c.y << "," << c.c.z;
        EXPECT_EQ(grid->IsCoordinateInGrid(c.c.x, c.c.y, c.c.z), c.inside);
        EXPECT_EQ(grid->GetNode(c.c) != nullptr, c.inside);
        EXPECT_EQ(grid->GetNode(c.c.x, c.c.y, c.c.z) != nullptr, c.inside);
    }
}

TEST(GridLookup, WorldPointsRoundToTheNearestCellWithHalvesToEven) {
    // Start (0, 0, 0) and unit cells, so a point's x is its distance from the start in cells.
    const auto grid = MakeGrid({4, 1, 1}, false, {1, 1, 1}, {2, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
    // Four unit cells around x = 2 put the minimum corner at the origin and the first cell centre
    // half a cell further. Offsets such as 2.5 stay exact in float when added to it, so the halves
    // below are real ties.
    ASSERT_EQ(grid->StartPosition(), Vector3(0.5f, 0.5f, 0.5f));
    struct Case {
        float cellsFromStart;
        int x;
    };
    // Ties go to the even cell: 0.5 gives 0, while 1.5 and 2.5 both give 2. The results 4 and -1
    // lie outside the four cells, since GetGridCoordinate doesn't clamp.
    const Case cases[] = {{-0.5f, 0}, {0.5f, 0},  {1.5f, 2},    {2.5f, 2}, {3.5f, 4},
                          {0.49f, 0}, {0.51f, 1}, {-0.51f, -1}, {2.7f, 3}};
    for (const Case& c : cases) {
        const Vector3 point = grid->StartPosition() + Vector3(c.cellsFromStart, 0, 0);
        EXPECT_EQ(grid->GetGridCoordinate(point), Vector3Int(c.x, 0, 0)) << c.cellsFromStart;
        // For cells outside the grid both sides are null, so the comparison covers those cases
        // too.
        EXPECT_EQ(grid->GetNode(point), grid->GetNode(c.x, 0, 0)) << c.cellsFromStart;
    }
}

// Converting a float that is NaN or beyond the range of int is undefined in C++, so these points
// have to be turned away before they become coordinates. One bad axis is enough to find nothing.
TEST(GridLookup, FarAwayAndNonFinitePointsFindNothing) {
    const auto grid = MakeGrid({2, 2, 2});
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3 points[] = {
        {1e30f, 0, 0}, {0, -1e30f, 0}, {inf, 0, 0}, {0, 0, -inf}, {std::nanf(""), 0, 0}};
    for (const Vector3& p : points)
        EXPECT_EQ(grid->GetNode(p), nullptr) << p.x << "," << p.y << "," << p.z;
}

// ---------------------------------------------------------------------------------------------------
// Neighbours

TEST(GridNeighbors, CornerCellWithAndWithoutDiagonals) {
    const auto straight = MakeGrid({3, 3, 3}, false);
    // Directions that would leave the grid are left out of the list rather than entered with a
    // null node, so three of the six remain.
    EXPECT_EQ(DirectionsOf(straight->GetNode(0, 0, 0)->Neighbors()),
              (std::vector<D>{D::Right, D::Forward, D::Up}));

    const auto crossing = MakeGrid({3, 3, 3}, true);
    const auto& neighbors = crossing->GetNode(0, 0, 0)->Neighbors();
    // A corner cell touches seven others. The one reached by y and z alone isn't linked, which
    // leaves three straight and three diagonal links.
    EXPECT_EQ(DirectionsOf(neighbors), (std::vector<D>{D::Right, D::Forward, D::Up, D::Right | D::Forward,
                                                       D::Right | D::Up, D::Right | D::Up | D::Forward}));
    for (const auto& n : neighbors)
        EXPECT_NE(n.GridNode, crossing->GetNode(0, 1, 1)); // y-z diagonal
    // The stored direction and the stored node must agree: stepping by the flag from the cell
    // leads to that node.
    for (const auto& n : neighbors)
        EXPECT_EQ(n.GridNode, crossing->GetNode(Vector3Int(0, 0, 0) + StepOf(n.Direction)));
}

TEST(GridNeighbors, InnerCellListsAllDirectionsInTheirOrder) {
    const std::vector<D> straightOrder = {D::Left, D::Right, D::Forward, D::Back, D::Up, D::Down};
    // Written as raw flag sums to pin the numeric values as well as the order. Bit 2 is Left and
    // bit 1 is Right: the first eight all contain Left, the last eight Right, so 18 = 2 + 16 is
    // Left with Forward and 17 = 1 + 16 is Right with Forward.
    const std::vector<D> diagonalOrder = {
        static_cast<D>(18), static_cast<D>(34), static_cast<D>(6),  static_cast<D>(10),
        static_cast<D>(22), static_cast<D>(26), static_cast<D>(38), static_cast<D>(42),
        static_cast<D>(17), static_cast<D>(33), static_cast<D>(5),  static_cast<D>(9),
        static_cast<D>(21), static_cast<D>(25), static_cast<D>(37), static_cast<D>(41)};

    const auto straight = MakeGrid({3, 3, 3}, false);
    EXPECT_EQ(DirectionsOf(straight->GetNeighbors({1, 1, 1})), straightOrder);

    std::vector<D> all = straightOrder;
    all.insert(all.end(), diagonalOrder.begin(), diagonalOrder.end());
    const auto crossing = MakeGrid({3, 3, 3}, true);
    const auto neighbors = crossing->GetNeighbors({1, 1, 1});
    // Straight links come first, diagonals after them: 6 + 16 = 22 of the 26 surrounding cells.
    EXPECT_EQ(DirectionsOf(neighbors), all);
    for (const auto& n : neighbors) {
        const Vector3Int step = StepOf(n.Direction);
        EXPECT_EQ(n.GridNode, crossing->GetNode(Vector3Int(1, 1, 1) + step));
        // The four diagonals that stay in the y-z plane are never linked.
        if (step.y != 0 && step.z != 0) {
            EXPECT_NE(step.x, 0);
        }
    }
}

TEST(GridNeighbors, StepsOfCombinedDirections) {
    // Built without diagonal links, yet the diagonal cases below find their node. The lookup adds
    // up the steps of the flags and goes by coordinates, not by the neighbour list.
    const auto grid = MakeGrid({3, 3, 3});
    struct Case {
        DirectionFlag flags;
        Vector3Int from;
        bool found;
        Vector3Int to;
    };
    const Case cases[] = {
        {D::Left | D::Forward, {1, 1, 1}, true, {0, 1, 2}},
        {D::Right | D::Up | D::Back, {1, 1, 1}, true, {2, 2, 0}},
        {D::Right | D::Left, {1, 1, 1}, true, {1, 1, 1}}, // opposite steps cancel
        {D::None, {2, 0, 1}, true, {2, 0, 1}},
        {D::Down, {1, 0, 1}, false, {}},
        {D::Right | D::Forward, {2, 2, 2}, false, {}},
    };
    for (const Case& c : cases) {
        GridNode<int>* node = grid->GetNodeFromNeighborDirection(c.from, c.flags);
        // The fatal form keeps the block below from using a null node when one was expected.
        ASSERT_EQ(node != nullptr, c.found) << static_cast<int>(c.flags);
        if (c.found) {
            EXPECT_EQ(node->GridCoordinates(), c.to) << static_cast<int>(c.flags);
        }
    }
    EXPECT_EQ(static_cast<int>(D::Left | D::Forward), 18);
    EXPECT_EQ(StepOf(D::Left | D::Forward), Vector3Int(-1, 0, 1));
}

TEST(GridNeighbors, AllNeighborsAreReachedBreadthFirst) {
    struct Case {
        const char* what;
        Vector3Int dims;
        Vector3Int from;
        std::vector<Vector3Int> expected;
    };
    // The start cell is not part of the result, and each round follows the direction order. In the
    // square, (0, 0, 0) adds Right (1, 0, 0) and Forward (0, 0, 1); then (1, 0, 0) adds (1, 0, 1),
    // which isn't added again from (0, 0, 1).
    const Case cases[] = {
        {"single cell", {1, 1, 1}, {0, 0, 0}, {}},
        {"row", {3, 1, 1}, {0, 0, 0}, {{1, 0, 0}, {2, 0, 0}}},
        {"row from the middle", {3, 1, 1}, {1, 0, 0}, {{0, 0, 0}, {2, 0, 0}}},
        {"square", {2, 1, 2}, {0, 0, 0}, {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}}},
        {"column and row", {2, 2, 1}, {1, 1, 0}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const auto grid = MakeGrid(c.dims);
        EXPECT_EQ(CoordinatesOf(grid->GetAllNeighbors(grid->GetNode(c.from))), c.expected) << c.what;
    }
    const auto grid = MakeGrid({3, 3, 3}, true);
    EXPECT_TRUE(grid->GetAllNeighbors(nullptr).empty());
    // Every other cell is reached exactly once.
    const auto reached = grid->GetAllNeighbors(grid->GetNode(1, 1, 1));
    // 27 cells less the start. The four y-z diagonals of the centre have no direct link to it and
    // are reached by way of other cells. The set then rules out repeats.
    EXPECT_EQ(reached.size(), 26u);
    EXPECT_EQ(std::set<GridNode<int>*>(reached.begin(), reached.end()).size(), 26u);
}

// ---------------------------------------------------------------------------------------------------
// Values and notifications

TEST(GridNodeData, SettingDataNotifiesTheNodeThenTheGrid) {
    Grid<std::string> grid(
        {2, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, [] { return std::string(); }, false);
    GridNode<std::string>* node = grid.GetNode(1, 0, 0);
    std::vector<std::string> log;
    // The addresses of these two variables serve as listener keys; their values are never read.
    int nodeKey = 0, gridKey = 0;
    node->OnChanged().AddListener(&nodeKey, [&] { log.push_back("node:" + node->Data()); });
    grid.OnNodeChanged().AddListener(&gridKey, [&](GridNode<std::string>* changed) {
        log.push_back("grid:" + changed->Data() + "@" + std::to_string(changed->GridCoordinates().x));
    });

    node->SetData("coin");
    // The node listener already sees the new data, and the grid listener learns from its argument
    // which node changed.
    EXPECT_EQ(log, (std::vector<std::string>{"node:coin", "grid:coin@1"}));

    // The plain properties raise nothing.
    log.clear();
    // These setters change the node alone. (5, 5, 5) lies outside this 2 x 1 x 1 grid and is
    // stored as given, without a range check.
    node->SetGridCoordinates({5, 5, 5});
    node->SetWorldPosition({1, 2, 3});
    node->SetNeighbors({});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(node->GridCoordinates(), Vector3Int(5, 5, 5));
    EXPECT_TRUE(node->Neighbors().empty());
}

TEST(GridNodeData, AStandaloneNodeNotifiesOnlyItself) {
    // A null grid is allowed: SetData then has only the node's own listeners to tell. Init raises
    // nothing, which is why the count below is 1 and not 2.
    GridNode<int> node(nullptr, 1);
    int calls = 0;
    node.OnChanged().AddListener(&calls, [&] { ++calls; });
    node.Init({1, 2, 3}, {4, 5, 6}, {Neighbor<int>(&node, D::Up)});
    node.SetData(7);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node.Data(), 7);
    ASSERT_EQ(node.Neighbors().size(), 1u);
    EXPECT_EQ(node.Neighbors()[0], Neighbor<int>(&node, D::Up));
}

// ---------------------------------------------------------------------------------------------------
// Random picks

TEST(GridRandom, RandomNodesCoverTheGridAndPositionsStayInTheBox) {
    const auto grid = MakeGrid({2, 3, 2}, false, {1, 0.5f, 2}, {3, 0, 1}, {0.5f, 0, 0.5f});
    std::mt19937 rng(12345);
    std::set<GridNode<int>*> seen;
    // With twelve nodes, 2000 even draws miss one with a chance of about (11/12)^2000, which is
    // practically zero; the fixed seed starts each run from the same state.
    for (int i = 0; i < 2000; ++i) {
        GridNode<int>* node = grid->GetRandomNode(rng);
        ASSERT_NE(node, nullptr);
        seen.insert(node);
    }
    EXPECT_EQ(seen.size(), 12u);

    for (int i = 0; i < 2000; ++i) {
        const Vector3 p = grid->GetRandomPosition(rng);
        for (int axis = 0; axis < 3; ++axis) {
            // The box runs from (2, 0, -1) to (4, 1.5, 3). Both ends are accepted, since rounding
            // may produce the upper one.
            EXPECT_GE(p[axis], grid->Min()[axis]);
            EXPECT_LE(p[axis], grid->Max()[axis]);
        }
    }
    // Without a generator of the caller's, the grid's own is used.
    EXPECT_NE(grid->GetRandomNode(), nullptr);
    const Vector3 p = grid->GetRandomPosition();
    EXPECT_TRUE(p.x >= grid->Min().x && p.x <= grid->Max().x);
}

TEST(GridRandom, AFlatBoxGivesItsOnlyValueOnThatAxis) {
    // A cell height of 0 makes the box flat, so Min().y and Max().y are both 4 whatever the pivot
    // is. The random range must cope with equal ends.
    const auto grid = MakeGrid({2, 1, 2}, false, {1, 0, 1}, {0, 4, 0}, {0.5f, 0.5f, 0.5f});
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i)
        EXPECT_FLOAT_EQ(grid->GetRandomPosition(rng).y, 4.f);
}
