// The item catalogue, level prices and box formations.
#include "engine/content/Prototype.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/math/FloatText.h"
#include "engine/math/Mathf.h"
#include "game/Framework/MyPrefs.h"
#include "game/Production/BoxFormation.h"
#include "game/Production/Item.h"
#include "game/Production/ItemAccess.h"
#include "game/Production/ItemManager.h"
#include "game/Production/ItemObject.h"
#include "game/Stacking/StackObject.h"
#include "game/Stacking/StackingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace engine;
using namespace stacking_testing;
using Wexa::Utilities::MyPrefs;

namespace {

// ---- level prices ------------------------------------------------------------------------------

TEST(LevelValues, ThreeAreasPerLevel) {
    struct Case {
        int level, a0, a1, a2;
    };
    // Each price is 10 x 1.5^(level + area), rounded only at the end. Level 1 gives 15, 22.5 and
    // 33.75, so 15, 22 and 34; multiplying the rounded 22 again would give 33. The last two prices
    // of a level are the first two of the next.
    const Case cases[] = {
        {0, 10, 15, 22}, // 22.5 rounds to 22, not 23
        {1, 15, 22, 34}, {2, 22, 34, 51}, {3, 34, 51, 76}, {4, 51, 76, 114},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemManager::LevelValues(c.level, 3), (std::vector<int>{c.a0, c.a1, c.a2}))
            << "level " << c.level;
}

// The expected value repeats the float multiplications one by one. They are exact up to 10 x
// 1.5^13; from then on each step may round. At the highest exponent here, 31, the price is about
// 2.9 million and neighbouring floats are 0.25 apart, so a power computed in another way could end
// up on a different whole number.
TEST(LevelValues, PowersAreBuiltInSinglePrecision) {
    for (int level = 0; level < 30; ++level) {
        float x = 10.f;
        for (int i = 0; i < level; ++i)
            x *= 1.5f;
        const auto values = ItemManager::LevelValues(level, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(values[static_cast<std::size_t>(i)], static_cast<int>(Mathf::RoundHalfToEven(x)))
                << level;
            x *= 1.5f;
        }
    }
}

TEST(LevelValues, OtherCountsAndPricesPastThe32BitRange) {
    // Two per level: the exponent does not grow with the level.
    EXPECT_EQ(ItemManager::LevelValues(7, 2), (std::vector<int>{10, 15}));
    // The starting exponent is level x (count - 2). Four areas at level 1 start at 1.5^2, so 22.5
    // becomes 22, followed by 33.75, 50.6 and 75.9 rounded. With two areas the factor is zero,
    // which is why level 7 above still starts at 10.
    EXPECT_EQ(ItemManager::LevelValues(1, 4), (std::vector<int>{22, 34, 51, 76}));
    EXPECT_TRUE(ItemManager::LevelValues(3, 0).empty());
    // From about level 48 on the prices stop at the largest 32-bit value instead of wrapping.
    const auto high = ItemManager::LevelValues(60, 3);
    // At level 60 the first price is already about 3.7e11. Converting a float outside the int
    // range is undefined in C++, so the limit has to be applied before the cast, not after it.
    for (int v : high)
        EXPECT_EQ(v, std::numeric_limits<int>::max());
    const auto huge = ItemManager::LevelValues(400, 3); // the float power overflows to infinity
    for (int v : huge)
        EXPECT_EQ(v, std::numeric_limits<int>::max());
}

// ---- catalogue --------------------------------------------------------------------------------

struct CatalogueTest : ::testing::Test {
    // Declared before the runner, so it is destroyed after it and the project outlives the runner
    // that uses its root.
    StackProject project{"[]", ItemManagerChild};
    std::unique_ptr<Headless> h;
    // The runner is created but not booted, which lets a test change the project's files first, as
    // the duplicate-key test does.
    void SetUp() override { h = MakeRunner(project.Root()); }
};

TEST_F(CatalogueTest, ItemsByKeyAndTheLevelFromTheStore) {
    h->Boot();
    auto* items = ItemManager::Instance();
    ASSERT_NE(items, nullptr);
    for (const char* key : {"Wood", "Metal", "Plastic", "Glass"}) {
        const Item* item = items->GetItem(key);
        ASSERT_NE(item, nullptr) << key;
        EXPECT_EQ(item->Key(), key);
        ASSERT_TRUE(item->TemplateObject());
        EXPECT_EQ(item->TemplateObject()->Path(), std::string("Templates/Items/") + key);
    }
    // The capture covers the failed lookup: an unknown key gives null and also an error that
    // quotes the key.
    LogCapture log;
    EXPECT_EQ(items->GetItem("Gold"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Gold\""));

    EXPECT_EQ(items->Level(), 0);
    EXPECT_EQ(items->GetLevelValues(3), (std::vector<int>{10, 15, 22}));
    // The level is read from the store at each call, so changing it takes effect at once, without
    // another boot.
    MyPrefs::SetInt("Level", 2);
    EXPECT_EQ(items->Level(), 2);
    EXPECT_EQ(items->GetLevelValues(3), (std::vector<int>{22, 34, 51}));
    EXPECT_EQ(CurrentFakeLevel(), 3) << "without a level manager the number follows the stored progress";
    // Adding one to the stored value would give -3 here; the level number does not fall below 1.
    MyPrefs::SetInt("Level", -4);
    EXPECT_EQ(CurrentFakeLevel(), 1);
}

TEST_F(CatalogueTest, LevelItemsAreTakenCyclically) {
    h->Boot();
    auto* items = ItemManager::Instance();
    ASSERT_NE(items, nullptr);
    // The level is not a parameter: the list depends on the stored value at the moment of the
    // call, so each SetInt below shifts the next result.
    const auto keys = [&](int perLevel) {
        std::vector<std::string> out;
        for (auto& i : items->GetLevelItems(perLevel))
            out.push_back(i->Key());
        return out;
    };
    EXPECT_EQ(keys(3), (std::vector<std::string>{"Wood", "Metal", "Plastic"}));
    MyPrefs::SetInt("Level", 1);
    EXPECT_EQ(keys(3), (std::vector<std::string>{"Glass", "Wood", "Metal"})) << "start (3 x 1) mod 4 = 3";
    MyPrefs::SetInt("Level", 2);
    // The start is (3 x 2) mod 4 = 2, the third entry, and the list wraps round after Glass.
    EXPECT_EQ(keys(3), (std::vector<std::string>{"Plastic", "Glass", "Wood"}));
    EXPECT_TRUE(keys(0).empty());
}

TEST_F(CatalogueTest, DuplicateKeysAreReportedAndTheFirstKept) {
    // The second asset repeats the key but has another title, so the title shows which of the two
    // was kept.
    project.Write(
        "Resources/KaldorBase/Items/Wood2.json",
        R"({"type": "Item", "key": "Wood", "templateObject": "Templates/Items/Wood", "title": "Again"})");
    project.Base(R"([{"name": "Items", "components": [{"type": "ItemManager",
        "items": ["KaldorBase/Items/Wood", "KaldorBase/Items/Wood2", "KaldorBase/Items/Metal"]}]}])");
    // The catalogue is built during the boot, so both the changed scene and the log capture have
    // to be in place before it.
    LogCapture log;
    h->Boot();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Wood\"")) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "KaldorBase/Items/Wood2")) << log.Text();
    ASSERT_NE(ItemManager::Instance()->GetItem("Wood"), nullptr);
    EXPECT_EQ(ItemManager::Instance()->GetItem("Wood")->Title(), "Wood Planks");
    // Metal stands after the duplicate in the list, so this shows that the duplicate is skipped
    // without dropping the entries behind it.
    EXPECT_NE(ItemManager::Instance()->GetItem("Metal"), nullptr);
}

TEST_F(CatalogueTest, MalformedItemAssetsNameTheFileAndField) {
    struct Case {
        const char* itemJson;
        const char* templateJson; // written to Templates/Items/Bad when set
        const char* message;
    };
    // The first three cases need no template file of their own, and the next three vary the
    // template under one fixed path. The last adds a field the item type does not know, which must
    // be reported rather than ignored. Messages are matched as fragments, so the rest of the
    // wording is free.
    const Case cases[] = {
        {R"({"type": "Item", "key": "", "templateObject": "Templates/Items/Wood"})", nullptr,
         "key: must not be empty"},
        {R"({"type": "Item", "key": "Bad"})", nullptr, "templateObject: must name"},
        {R"({"type": "Item", "key": "Bad", "templateObject": "Templates/Items/Nope"})", nullptr,
         "Templates/Items/Nope"},
        {R"({"type": "Item", "key": "Bad", "templateObject": "Templates/Items/Bad"})",
         R"({"name": "Bad", "components": [{"type": "ItemObject"}]})", "has no StackObject"},
        {R"({"type": "Item", "key": "Bad", "templateObject": "Templates/Items/Bad"})",
         R"({"name": "Bad", "components": [{"type": "StackObject", "stackKey": "Bad"}]})",
         "has no ItemObject"},
        {R"({"type": "Item", "key": "Bad", "templateObject": "Templates/Items/Bad"})",
         R"({"name": "Bad", "components": [{"type": "ItemObject"}, {"type": "StackObject", "stackKey": "Wood"}]})",
         "stackKey \"Wood\" differs from the item key \"Bad\""},
        {R"({"type": "Item", "key": "Bad", "templateObject": "Templates/Items/Wood", "price": 3})", nullptr,
         "price"},
    };
    h->Boot();
    for (const auto& c : cases) {
        project.Write("Resources/KaldorBase/Items/Bad.json", c.itemJson);
        // A template from an earlier pass stays on disk, but the cases without one name another
        // template or none, so it cannot affect them.
        if (c.templateJson) project.Write("Templates/Items/Bad.json", c.templateJson);
        // Every pass writes to the same asset path, so without clearing the cache a load could be
        // answered from an earlier case.
        Resources::ClearCache();
        // A new capture for each pass keeps a message from an earlier case from satisfying this
        // one.
        LogCapture log;
        EXPECT_EQ(Resources::Load<Item>("KaldorBase/Items/Bad"), nullptr) << c.itemJson;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.itemJson << "\n" << log.Text();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Items/Bad.json")) << log.Text();
    }
}

// ---- box formations ---------------------------------------------------------------------------

struct FormationTest : ::testing::Test {
    StackProject project;
    // Initialised from the project's root, so the project has to be declared above it.
    std::unique_ptr<Headless> h = MakeRunner(project.Root());
    BoxFormation* formation = nullptr;
    void SetUp() override {
        h->Boot();
        formation = (new GameObject("Formation"))->AddComponent<BoxFormation>();
    }
};

TEST_F(FormationTest, DefaultAlignmentTwoByTwoByTwo) {
    // Size 1 plus gap 1 spaces the centres 2 apart. Along x and z the whole extent is 2 + 1 = 3,
    // so the first centre lies at -1.5 + 0.5 = -1. Along y the box stands on the origin and starts
    // at 0.5.
    const auto points = formation->BoxFormationPoints({2, 2, 2}, {1, 1, 1}, 1.f);
    ASSERT_EQ(points.size(), 8u);
    // The slots run with z fastest, then y, then x, so slot (x, y, z) has the index 4x + 2y + z.
    // Code that walks the points by index depends on this order.
    const Vector3 grid[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                            {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    for (std::size_t n = 0; n < 8; ++n) {
        EXPECT_EQ(points[n].gridPoint, grid[n]) << n;
        const Vector3 expected{grid[n].x * 2.f - 1.f, grid[n].y * 2.f + 0.5f, grid[n].z * 2.f - 1.f};
        EXPECT_EQ(points[n].position, expected) << n;
    }
}

TEST_F(FormationTest, AlignmentsPutTheNamedFaceAtTheOrigin) {
    struct Case {
        BoxFormation::AlignmentX x;
        BoxFormation::AlignmentY y;
        BoxFormation::AlignmentZ z;
        Vector3 first, last; // positions of slots (0,0,0) and (1,1,1)
    };
    using X = BoxFormation::AlignmentX;
    using Y = BoxFormation::AlignmentY;
    using Z = BoxFormation::AlignmentZ;
    // The extent is 3 on each axis. Left puts the box on 0 to 3 with centres at 0.5 and 2.5, and
    // Right mirrors this to -2.5 and -0.5. Top hangs the box below the origin, Back extends it
    // towards positive z and Front towards negative z.
    const Case cases[] = {
        {X::Middle, Y::Bottom, Z::Middle, {-1, 0.5f, -1}, {1, 2.5f, 1}},
        {X::Left, Y::Bottom, Z::Middle, {0.5f, 0.5f, -1}, {2.5f, 2.5f, 1}},
        {X::Right, Y::Top, Z::Back, {-2.5f, -2.5f, 0.5f}, {-0.5f, -0.5f, 2.5f}},
        {X::Middle, Y::Middle, Z::Front, {-1, -1, -2.5f}, {1, 1, -0.5f}},
    };
    // The alignment fields are read at each call, so one formation serves all cases; each pass
    // sets all three and nothing carries over.
    for (const auto& c : cases) {
        formation->alignmentX = c.x;
        formation->alignmentY = c.y;
        formation->alignmentZ = c.z;
        const auto points = formation->BoxFormationPoints({2, 2, 2}, {1, 1, 1}, 1.f);
        ASSERT_EQ(points.size(), 8u);
        EXPECT_EQ(points.front().position, c.first);
        EXPECT_EQ(points.back().position, c.last);
    }
}

TEST_F(FormationTest, SizesGapsAndSingleRows) {
    // One item along an axis: the extent is the object size alone, centred on the origin.
    const auto one = formation->BoxFormationPoints({1, 1, 1}, {0.6f, 0.3f, 0.6f}, 0.2f);
    ASSERT_EQ(one.size(), 1u);
    // A gap lies only between items. With one item the 0.2 is not added, and the centre is at half
    // the height, 0.3 / 2 = 0.15.
    EXPECT_EQ(one[0].position, Vector3(0, 0.15f, 0));
    // Three along x with a 0.2 gap: spaced 0.8 apart, centred.
    const auto row = formation->BoxFormationPoints({3, 1, 1}, {0.6f, 0.3f, 0.6f}, 0.2f);
    ASSERT_EQ(row.size(), 3u);
    // Neither 0.6 nor 0.2 is exact in binary, so the positions are compared with a tolerance here,
    // unlike the whole and half values above.
    EXPECT_NEAR(row[0].position.x, -0.8f, 1e-6f);
    EXPECT_NEAR(row[1].position.x, 0.f, 1e-6f);
    EXPECT_NEAR(row[2].position.x, 0.8f, 1e-6f);
    // A zero along one axis empties the entire box, whatever the other two counts are.
    EXPECT_TRUE(formation->BoxFormationPoints({0, 2, 2}, {1, 1, 1}, 1.f).empty());
}

TEST_F(FormationTest, NoisePushesEverySlotEquallyOnAllAxes) {
    formation->noise = 0.5f;
    const auto points = formation->BoxFormationPoints({2, 1, 2}, {1, 1, 1}, 0.3f);
    // The plain layout is taken with the strength back at zero, so the two results differ by the
    // noise alone.
    formation->noise = 0.f;
    const auto plain = formation->BoxFormationPoints({2, 1, 2}, {1, 1, 1}, 0.3f);
    ASSERT_EQ(points.size(), plain.size());
    for (std::size_t n = 0; n < points.size(); ++n) {
        // The sample uses x and z of the undisturbed position and leaves out the height, so slots
        // above one another get the same push.
        const float v = Mathf::PerlinNoise(plain[n].position.x, plain[n].position.z) * 0.5f;
        EXPECT_EQ(points[n].position, plain[n].position + Vector3(v, v, v)) << n;
        // Noise moves the position but not the grid point, so the slot's text stays the same
        // whatever the strength.
        EXPECT_EQ(points[n].gridPoint, plain[n].gridPoint);
    }
    EXPECT_EQ(formation->GetNoise({3, 7, 4}), Vector3(0.f)) << "no noise strength, no offset";
}

TEST(PointText, OneDecimalPlaceEachInParentheses) {
    EXPECT_EQ((Point{{0, 1, 2}, {}}).GridPointText(), "(0.0, 1.0, 2.0)");
    EXPECT_EQ((Point{{10, 0, 3}, {}}).GridPointText(), "(10.0, 0.0, 3.0)");
    EXPECT_EQ((Point{{1, 2, 3}, {0.5f, 0, 0}}), (Point{{1, 2, 3}, {0.5f, 0, 0}}));
    // Equality is exact, with no tolerance: a millionth on one axis already makes two points
    // different.
    EXPECT_NE((Point{{1, 2, 3}, {0.5f, 0, 0}}), (Point{{1, 2, 3}, {0.5f, 0, 1e-6f}}));
}

// Slot keys in saves are made of this text: whole numbers take a shorter way than the general
// formatter, and every value must come out exactly as the general formatter writes it.
TEST(PointText, EveryValueReadsAsTheGeneralOneDecimalText) {
    const float inf = std::numeric_limits<float>::infinity();
    // The values sit where a shortcut for whole numbers can go wrong: negative zero, 16777216
    // (2^24, past which floats skip odd numbers), 4e9 beyond 32-bit integers, 1e20 beyond 64-bit
    // ones, and the infinities and NaN, which have no integer form. Small negatives such as -0.04
    // test the sign after rounding.
    const float values[] = {0.f,    -0.f,     1.f,        -1.f,         7.f,         -12.f,       123456.f,
                            -9999.f, 16777216.f, 16777218.f, 999999936.f, 1e9f,        -1e9f,       4e9f,
                            1e20f,  0.5f,     -0.5f,      0.05f,        -0.04f,      2.45f,       0.25f,
                            1e-8f,  -1e-8f,   3.5f,       -7.75f,       1e-45f,      inf,         -inf,
                            std::numeric_limits<float>::quiet_NaN()};
    for (float v : values) {
        const std::string one = engine::FixedFloatText(v, 1);
        // The last coordinate is always negative zero. It compares equal to zero yet must keep its
        // minus sign, so testing for zero with == is not enough to choose the text.
        EXPECT_EQ((Point{{v, 0, -0.f}, {}}).GridPointText(), "(" + one + ", 0.0, -0.0)") << one;
        EXPECT_EQ((Point{{2, v, 3}, {}}).GridPointText(), "(2.0, " + one + ", 3.0)") << one;
    }
}

} // namespace

namespace {

// ---- the item templates of the game --------------------------------------------------------------

// Machines size their slots from the item's settings: read from a build of the template until the
// item has been copied, then from the original its copies are cloned from. Both give the same size.
TEST_F(CatalogueTest, SlotSizesAreTheSameBeforeAndAfterTheItemIsCopied) {
    h->Boot();
    const auto* items = ItemManager::Instance();
    // Without a minimum count an empty catalogue would skip the loop and the test would pass
    // having checked nothing.
    ASSERT_GE(items->items.size(), 3u);
    for (const auto& item : items->items) {
        SCOPED_TRACE(item->Key());
        const auto& t = item->TemplateObject();
        ASSERT_TRUE(t);
        // Measured before this test makes any copy of the item, so the size comes from a build of
        // the template; the second call below reads the original instead.
        const engine::Vector3 built = ProductionItems::SlotSizeOf(*item);
        EXPECT_GT(built.y, 0.f);
        ASSERT_NE(engine::InstantiateCopy(t), nullptr);
        ASSERT_NE(engine::FindCopyOriginal(*t), nullptr) << "an item's template is cloned and self-contained";
        const engine::Vector3 fromOriginal = ProductionItems::SlotSizeOf(*item);
        // The bytes are compared rather than the values, so a difference in the last bit, or
        // between 0 and -0, also fails.
        EXPECT_EQ(std::memcmp(&built, &fromOriginal, sizeof built), 0)
            << built.x << "," << built.y << "," << built.z << " vs " << fromOriginal.x << "," << fromOriginal.y
            << "," << fromOriginal.z;
        EXPECT_EQ(engine::CheckBuilds(*t), "");
    }
}

TEST_F(CatalogueTest, EveryItemTemplateIsAPickableStackableItemOfItsKind) {
    h->Boot();
    const auto* items = ItemManager::Instance();
    ASSERT_GE(items->items.size(), 3u);
    for (const auto& item : items->items) {
        auto* go = Instantiate(*item->TemplateObject());
        ASSERT_NE(go, nullptr) << item->Key();
        auto* io = go->GetComponent<ItemObject>();
        auto* so = go->GetComponent<Kaldor::Stacking::StackObject>();
        ASSERT_NE(io, nullptr) << item->Key();
        ASSERT_NE(so, nullptr) << item->Key();
        // The pointers are compared, so the template must refer to the very asset in the
        // catalogue, not to another one with equal contents.
        EXPECT_EQ(io->Item(), item.get()) << "the template names its own catalogue entry";
        EXPECT_EQ(so->StackKey(), item->Key());
        ASSERT_TRUE(io->col) << item->Key();
        EXPECT_TRUE(io->col->Enabled());
        EXPECT_EQ(go->Layer(), 8) << "items sit on the item layer";
        // The collider is held by its general type; the cast gives null for any other shape, and
        // only a box has the size compared below.
        const auto* box = dynamic_cast<const BoxCollider*>(io->col.Get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Size(), so->StackSize()) << item->Key() << ": the collider matches the item's extent";
        EXPECT_GT(so->ObjectSize().y, 0.f);
    }
}

TEST_F(CatalogueTest, PricesAndSlotsOfAnItemObject) {
    h->Boot();
    // The 45 degree turn is given so that a later reset of the rotation would show; with no turn,
    // keeping it and clearing it would look alike.
    auto* go = Instantiate(*ItemManager::Instance()->GetItem("Metal")->TemplateObject(), Vector3(0, 0, 0),
                           Mathf::Euler(0, 45, 0));
    auto* io = go->GetComponent<ItemObject>();
    auto* parent = new GameObject("Pile");
    parent->transform()->SetPosition({10, 0, 0});
    const Point slot{{1, 0, 1}, {0.8f, 0.12f, 0.8f}};
    // Init sets the price, slot, parent and local position in one call. The slot's position counts
    // from the parent: with the pile at x = 10 the item ends up at 10.8 in the world, while its
    // local x is 0.8.
    io->Init(slot, parent->transform(), 34);
    EXPECT_EQ(io->Price(), 34);
    EXPECT_EQ(io->Point(), slot);
    EXPECT_EQ(go->transform()->Parent(), parent->transform());
    EXPECT_EQ(go->transform()->LocalPosition(), slot.position);
    EXPECT_LT(Mathf::Angle(go->transform()->Rotation(), Mathf::Euler(0, 45, 0)), 1e-3f)
        << "rotation as instantiated";
    EXPECT_TRUE(io->col->Enabled());
    // The two ways to set a price differ: Init leaves the collider on, while SetPrice also
    // switches it off.
    io->SetPrice(51);
    EXPECT_EQ(io->Price(), 51);
    EXPECT_FALSE(io->col->Enabled()) << "a priced-on-restore item cannot be picked up";
    io->StackItem(); // not lying in a spawn point: nothing else happens
    EXPECT_EQ(go->transform()->Parent(), parent->transform());
}

} // namespace
