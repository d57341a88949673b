// The money pile's point grid: layout, lowest-layer-first filling, freeing after a collection.
#include "game/Production/MoneyFormation.h"
#include "ProductionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

using namespace engine;
using production_testing::ProductionFixture;

namespace {

// Exercises the point grid directly, without a money area: Make creates a formation, Init or
// SetLimit lays the grid, GetPoint hands a point to a key, and RemoveAll gives all taken points
// back. The first tests pin down layout, order and limits with worked numbers. The last one runs
// scripts of steps on the formation and on ReferenceFormation side by side, and compares the free
// and used lists after every step, so a change to the filling order shows at the step where it
// begins.
struct MoneyFormationTest : ProductionFixture {
    // The formation only uses items as keys, so any distinct addresses serve.
    std::array<char, 64> keys{};
    // The result is an address and nothing more: it must not be dereferenced, and i has to stay
    // within 0 to 63.
    ItemObject* Key(int i) { return reinterpret_cast<ItemObject*>(&keys[static_cast<std::size_t>(i)]); }

    MoneyFormation* Make(Vector2Int gridSize, Vector3 anchor = {0, 0, 0}) {
        auto* go = new GameObject("MoneyFormation");
        go->transform()->SetPosition(anchor);
        auto* f = go->AddComponent<MoneyFormation>();
        // The grid size is set before the caller runs Init, which lays the grid from it. Its x
        // counts columns along x, its y counts rows along z.
        f->gridSize = gridSize;
        return f;
    }
};

TEST_F(MoneyFormationTest, TenThousandPointsOnAThreeByTwoFootprint) {
    Start();
    auto* f = Make({3, 2});
    f->Init({0.5f, 0.2f, 0.5f}, 10000);
    // 10000 / 6 is 1666.67, rounded up to 1667 whole layers, and 1667 x 6 = 10002 points. The last
    // two exist in the grid but are not handed out.
    EXPECT_EQ(f->Points().size(), 10002u) << "1667 layers of six";
    EXPECT_EQ(f->Points().back().coordinates, Vector3Int(2, 1666, 1));
    EXPECT_EQ(f->EmptyNodes().size(), 10000u) << "only the first 10000 points of the grid order are usable";
    // A cell is the item's size plus 0.35 on each axis: 0.5 becomes 0.85 and 0.2 becomes 0.55.
    EXPECT_EQ(f->CellSize(), Vector3(0.85f, 0.55f, 0.85f));

    for (int i = 0; i < 6; ++i) {
        const MoneyFormation::Point* p = f->GetPoint(Key(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(f->NodeOf(Key(i)), p);
        EXPECT_EQ(p->coordinates.y, 0) << "object " << i;
    }
    f->GetPoint(Key(6));
    EXPECT_EQ(f->NodeOf(Key(6))->coordinates, Vector3Int(0, 1, 0)) << "the seventh starts layer 1";
}

TEST_F(MoneyFormationTest, PointsAreCentredOnTheAnchorAndRestOnIt) {
    Start();
    auto* f = Make({2, 2}, {10, 1, -4});
    f->Init({1.f, 0.5f, 1.f}, 8);
    // Cells of 1.35 x 0.85 x 1.35: the first point is half a cell in from the footprint's corner.
    const MoneyFormation::Point* first = f->GetPoint(Key(0));
    ASSERT_NE(first, nullptr);
    // Two cells of 1.35 make a footprint 2.7 wide, reaching 1.35 to each side of the anchor. The
    // first centre lies half a cell inward, at -1.35 + 0.675 = -0.675.
    EXPECT_NEAR(first->position.x, 10.f - 0.675f, 1e-5f);
    // Height is not centred: the lowest layer stands on the anchor, so its centre is half a cell
    // of 0.85 above it.
    EXPECT_NEAR(first->position.y, 1.f + 0.425f, 1e-5f);
    EXPECT_NEAR(first->position.z, -4.f - 0.675f, 1e-5f);
    // Along z fastest, then x, then up a layer.
    EXPECT_NEAR(f->GetPoint(Key(1))->position.z, -4.f + 0.675f, 1e-5f);
    const MoneyFormation::Point* third = f->GetPoint(Key(2));
    EXPECT_NEAR(third->position.x, 10.f + 0.675f, 1e-5f);
    EXPECT_NEAR(third->position.z, -4.f - 0.675f, 1e-5f);
    // Takes the fourth and last point of layer 0, so that the next one opens layer 1, a full cell
    // of 0.85 higher.
    f->GetPoint(Key(3));
    EXPECT_NEAR(f->GetPoint(Key(4))->position.y, 1.f + 0.425f + 0.85f, 1e-5f);
}

TEST_F(MoneyFormationTest, FreedPointsAreTakenAgainInTheOrderTheyWereFirstTaken) {
    Start();
    // Two points per layer, so the three taken below fill layer 0 and begin layer 1. The order is
    // thus checked across a layer boundary.
    auto* f = Make({2, 1});
    f->Init({1, 1, 1}, 6);
    std::vector<const MoneyFormation::Point*> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(f->GetPoint(Key(i)));
    f->RemoveAll();
    EXPECT_TRUE(f->UsedNodes().empty());
    // The collection also forgets which key held which point, so an old key finds nothing.
    EXPECT_EQ(f->NodeOf(Key(0)), nullptr);
    ASSERT_EQ(f->EmptyNodes().size(), 6u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f->EmptyNodes()[static_cast<std::size_t>(i)], first[static_cast<std::size_t>(i)]);

    // Other keys than in the first round: the order has to come from the list, not from who asks.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f->GetPoint(Key(10 + i)), first[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(f->NodeOf(Key(12))->coordinates.y, 1);
}

TEST_F(MoneyFormationTest, AFullFormationGivesNoPoint) {
    Start();
    // One cell per layer with a limit of 2 gives two points, one above the other.
    auto* f = Make({1, 1});
    f->Init({1, 1, 1}, 2);
    EXPECT_TRUE(f->HasRoom());
    EXPECT_NE(f->GetPoint(Key(0)), nullptr);
    EXPECT_NE(f->GetPoint(Key(1)), nullptr);
    EXPECT_FALSE(f->HasRoom());
    EXPECT_EQ(f->GetPoint(Key(2)), nullptr);
    // A refused request must leave no trace, or a later lookup would find a point for an object
    // that never got one.
    EXPECT_EQ(f->NodeOf(Key(2)), nullptr);
}

TEST_F(MoneyFormationTest, DestroyingTheFormationTakesThePileAlong) {
    auto& h = Start();
    auto* f = Make({2, 2});
    f->Init({1, 1, 1}, 100);
    Handle<Transform> holder(f->PileHolder());
    ASSERT_TRUE(holder);
    auto* coin = new GameObject("Coin");
    coin->transform()->SetParent(holder.Get(), true);
    Handle<GameObject> coinHandle(coin);
    // A new limit lays a new grid even while something hangs on the old holder. The handles are
    // read only after a step, once the destruction has gone through.
    f->SetLimit(50);
    h.Step();
    EXPECT_FALSE(holder) << "a new grid gets a new holder";
    EXPECT_FALSE(coinHandle) << "what hung on the old one went with it";
    // Fetched again, because the handle above still refers to the holder that was replaced.
    Handle<Transform> second(f->PileHolder());
    Object::Destroy(f->gameObject());
    h.Step();
    EXPECT_FALSE(second) << "the pile does not outlive its formation";
}

} // namespace

namespace {

// What the formation promises, written the plain way: a free list in which a taken point is the
// first of the lowest layer, and a collection puts the taken points in front in the order taken.
struct ReferenceFormation {
    std::vector<Vector3Int> grid; // every point, grid order
    std::vector<int> free;        // list order
    std::vector<int> used;        // order taken

    void SetLimit(int limit, int columns, int rows) {
        grid.clear();
        free.clear();
        used.clear();
        const int perLayer = columns * rows;
        // Rounds up to whole layers: limit 10 with six per layer gives (10 + 5) / 6 = 2 layers.
        // The test for perLayer comes first, so a grid without columns or rows gives no layers
        // instead of a division by zero.
        const int layers = perLayer > 0 && limit > 0 ? (limit + perLayer - 1) / perLayer : 0;
        // The nesting sets the grid order: z runs fastest, then x, then the layer. The indices in
        // the free and used lists count in this order.
        for (int y = 0; y < layers; ++y)
            for (int x = 0; x < columns; ++x)
                for (int z = 0; z < rows; ++z)
                    grid.emplace_back(x, y, z);
        // With limit 10 and twelve grid points only indices 0 to 9 become free. The minimum
        // matters for an empty grid, where the limit is 5 but there is no point to list.
        for (int i = 0; i < std::min(limit, static_cast<int>(grid.size())); ++i)
            free.push_back(i);
    }
    std::optional<Vector3Int> Take() {
        if (free.empty()) return std::nullopt;
        auto best = free.begin();
        // The strict comparison keeps the earliest of several points on the same layer, so list
        // order decides between equals.
        for (auto it = free.begin(); it != free.end(); ++it)
            if (grid[static_cast<std::size_t>(*it)].y < grid[static_cast<std::size_t>(*best)].y) best = it;
        // The index is copied out first, because erasing makes the iterator invalid.
        const int point = *best;
        free.erase(best);
        used.push_back(point);
        return grid[static_cast<std::size_t>(point)];
    }
    void RemoveAll() {
        // Inserted as one block, so the taken points keep the order they were taken in and come
        // before those never used.
        free.insert(free.begin(), used.begin(), used.end());
        used.clear();
    }
};

// A script of steps: a number n > 0 takes n points, 0 collects, a negative -k lays a new grid
// with limit k.
struct FormationScript {
    const char* name;
    Vector2Int gridSize;
    int limit;
    std::vector<int> steps;
};

TEST_F(MoneyFormationTest, HandsOutAndTakesBackPointsInTheOrderOfAPlainFreeList) {
    // Each script aims at one boundary. The first asks for 21 points of 20, so the last request
    // must fail; in the fifth, -5 lays a grid of five while seven points are out, and -13 a larger
    // one later.
    const FormationScript scripts[] = {
        {"fill to the last point, then one more", {2, 3}, 20, {21}},
        {"collect a part layer and refill past it", {2, 2}, 12, {6, 0, 9, 0, 12}},
        {"collections on top of collections", {3, 1}, 9, {2, 0, 1, 0, 4, 0, 2, 3, 0, 9}},
        {"collect with nothing taken", {2, 2}, 8, {0, 3, 0, 0, 5}},
        {"a smaller grid while money is out, then a larger one", {2, 2}, 10, {7, -5, 3, 0, 6, -13, 14}},
        {"a limit that is not a whole layer", {3, 2}, 10, {4, 0, 10, 0, 11}},
        {"an empty grid", {0, 2}, 5, {1, 0, 1}},
    };
    Start();
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        auto* f = Make(script.gridSize);
        f->Init({1, 1, 1}, script.limit);
        ReferenceFormation ref;
        ref.SetLimit(script.limit, std::max(0, script.gridSize.x), std::max(0, script.gridSize.y));
        int key = 0;
        // Compares coordinates, since the reference holds indices and the formation pointers.
        // Whole lists are compared in order, so a misplaced point is found even if the next
        // request would still come out right.
        auto same = [&](int step) {
            std::vector<Vector3Int> empty, expectedEmpty, used, expectedUsed;
            for (const auto* p : f->EmptyNodes())
                empty.push_back(p->coordinates);
            for (int i : ref.free)
                expectedEmpty.push_back(ref.grid[static_cast<std::size_t>(i)]);
            for (const auto* p : f->UsedNodes())
                used.push_back(p->coordinates);
            for (int i : ref.used)
                expectedUsed.push_back(ref.grid[static_cast<std::size_t>(i)]);
            EXPECT_EQ(empty, expectedEmpty) << "free list after step " << step;
            EXPECT_EQ(used, expectedUsed) << "used list after step " << step;
            EXPECT_EQ(f->HasRoom(), !ref.free.empty()) << "after step " << step;
        };
        for (std::size_t s = 0; s < script.steps.size(); ++s) {
            const int step = script.steps[s];
            if (step > 0) {
                for (int i = 0; i < step; ++i) {
                    const auto expected = ref.Take();
                    // The remainder keeps the index inside the 64 keys. The longest script makes
                    // 30 requests, so no key repeats within a script; one that made more than 64
                    // would reuse keys.
                    const MoneyFormation::Point* p = f->GetPoint(Key(key % 64));
                    ASSERT_EQ(p != nullptr, expected.has_value()) << "step " << s << ", point " << i;
                    if (p) {
                        EXPECT_EQ(p->coordinates, *expected) << "step " << s << ", point " << i;
                        EXPECT_EQ(f->NodeOf(Key(key % 64)), p);
                    }
                    // Counts refused requests too, so every request in a script uses a key of its
                    // own.
                    ++key;
                }
            } else if (step == 0) {
                f->RemoveAll();
                ref.RemoveAll();
            } else {
                // The sign only marks the kind of step, so it is taken off again: -5 means limit
                // 5.
                f->SetLimit(-step);
                ref.SetLimit(-step, std::max(0, script.gridSize.x), std::max(0, script.gridSize.y));
            }
            same(static_cast<int>(s));
        }
        // No frame runs in this loop, so the formation is removed at once rather than left to the
        // end of a frame, and the next script starts without it.
        Object::DestroyImmediate(f->gameObject());
    }
}

} // namespace
