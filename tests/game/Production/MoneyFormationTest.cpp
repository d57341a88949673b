// The money pile's point grid: layout, lowest-layer-first filling, freeing after a collection.
#include "game/Production/MoneyFormation.h"
#include "ProductionTestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace engine;
using production_testing::ProductionFixture;

namespace {

struct MoneyFormationTest : ProductionFixture {
    // The formation only uses items as keys, so any distinct addresses serve.
    std::array<char, 64> keys{};
    ItemObject* Key(int i) { return reinterpret_cast<ItemObject*>(&keys[static_cast<std::size_t>(i)]); }

    MoneyFormation* Make(Vector2Int gridSize, Vector3 anchor = {0, 0, 0}) {
        auto* go = new GameObject("MoneyFormation");
        go->transform()->SetPosition(anchor);
        auto* f = go->AddComponent<MoneyFormation>();
        f->gridSize = gridSize;
        return f;
    }
};

TEST_F(MoneyFormationTest, TenThousandPointsOnAThreeByTwoFootprint) {
    Start();
    auto* f = Make({3, 2});
    f->Init({0.5f, 0.2f, 0.5f}, 10000);
    EXPECT_EQ(f->Points().size(), 10002u) << "1667 layers of six";
    EXPECT_EQ(f->Points().back().coordinates, Vector3Int(2, 1666, 1));
    EXPECT_EQ(f->EmptyNodes().size(), 10000u) << "only the first 10000 points of the grid order are usable";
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
    EXPECT_NEAR(first->position.x, 10.f - 0.675f, 1e-5f);
    EXPECT_NEAR(first->position.y, 1.f + 0.425f, 1e-5f);
    EXPECT_NEAR(first->position.z, -4.f - 0.675f, 1e-5f);
    // Along z fastest, then x, then up a layer.
    EXPECT_NEAR(f->GetPoint(Key(1))->position.z, -4.f + 0.675f, 1e-5f);
    const MoneyFormation::Point* third = f->GetPoint(Key(2));
    EXPECT_NEAR(third->position.x, 10.f + 0.675f, 1e-5f);
    EXPECT_NEAR(third->position.z, -4.f - 0.675f, 1e-5f);
    f->GetPoint(Key(3));
    EXPECT_NEAR(f->GetPoint(Key(4))->position.y, 1.f + 0.425f + 0.85f, 1e-5f);
}

TEST_F(MoneyFormationTest, FreedPointsAreTakenAgainInTheOrderTheyWereFirstTaken) {
    Start();
    auto* f = Make({2, 1});
    f->Init({1, 1, 1}, 6);
    std::vector<const MoneyFormation::Point*> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(f->GetPoint(Key(i)));
    f->RemoveAll();
    EXPECT_TRUE(f->UsedNodes().empty());
    EXPECT_EQ(f->NodeOf(Key(0)), nullptr);
    ASSERT_EQ(f->EmptyNodes().size(), 6u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f->EmptyNodes()[static_cast<std::size_t>(i)], first[static_cast<std::size_t>(i)]);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f->GetPoint(Key(10 + i)), first[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(f->NodeOf(Key(12))->coordinates.y, 1);
}

TEST_F(MoneyFormationTest, AFullFormationGivesNoPoint) {
    Start();
    auto* f = Make({1, 1});
    f->Init({1, 1, 1}, 2);
    EXPECT_TRUE(f->HasRoom());
    EXPECT_NE(f->GetPoint(Key(0)), nullptr);
    EXPECT_NE(f->GetPoint(Key(1)), nullptr);
    EXPECT_FALSE(f->HasRoom());
    EXPECT_EQ(f->GetPoint(Key(2)), nullptr);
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
    f->SetLimit(50);
    h.Step();
    EXPECT_FALSE(holder) << "a new grid gets a new holder";
    EXPECT_FALSE(coinHandle) << "what hung on the old one went with it";
    Handle<Transform> second(f->PileHolder());
    Object::Destroy(f->gameObject());
    h.Step();
    EXPECT_FALSE(second) << "the pile does not outlive its formation";
}

} // namespace
