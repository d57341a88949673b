// Upgrade levels, costs, values, purchases and configuration errors; and the shipped assets.
#include "game/Upgrades/UpgradeSystem.h"
#include "engine/core/Log.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/Services/AnalyticsServices.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game_testing;
using Kaldor::Services::PublisherAnalyticsService;
using Kaldor::Services::ServiceEventCapture;
using Wexa::Utilities::MyPrefs;

namespace {

// Builds the text of one upgrade asset. The fields are pasted in raw right after the key's closing
// quote, so they must begin with a comma: "Zed" with `, "levelLimit": 2` gives `"key": "Zed",
// "levelLimit": 2}`.
std::string Asset(const std::string& key, const std::string& fields) {
    return R"({"type": "UpgradeData", "key": ")" + key + "\"" + fields + "}";
}

// Each test runs against a small project of its own whose two upgrades are written to disk before
// anything boots. A test may add more assets, then calls Boot, which registers them, and works
// through the static UpgradeSystem and MoneySystem. Members are destroyed in reverse order, after
// TearDown, so the game goes while the log capture and the project still exist.
struct UpgradeTest : GameStaticsTest {
    MiniProject project;
    LogCapture log;
    std::unique_ptr<Headless> h;
    std::vector<std::pair<std::string, double>> upgraded;

    void SetUp() override {
        GameStaticsTest::SetUp();
        project.Scenes({{"Empty", "[]"}});
        project.Base("[]");
        // The price at index n pays for the step from level n to n + 1: 100 buys level 2 and 250
        // buys level 3. Index 0 is only a filler because levels start at 1. With no baseValue or
        // increment given, the value equals the level.
        project.Write("Resources/KaldorBase/Upgrades/Limit.json",
                      Asset("Player_StackLimit", R"(, "levelLimit": 3, "prices": [0, 100, 250])"));
        // The value is 2.5 at level 1 and grows by 1 a level, so every level lands exactly on a
        // half.
        project.Write(
            "Resources/KaldorBase/Upgrades/Half.json",
            Asset("Half",
                  R"(, "baseValue": 2.5, "increment": 1, "levelLimit": 5, "prices": [0, 1, 1, 1, 1])"));
        UpgradeSystem::OnUpgraded().AddListener(this, &UpgradeTest::Upgraded);
    }
    void TearDown() override {
        // The event is static and outlives the fixture, so the listener must go before the object
        // it points to is destroyed.
        UpgradeSystem::OnUpgraded().RemoveListener(this, &UpgradeTest::Upgraded);
        GameStaticsTest::TearDown();
    }
    void Upgraded(const std::string& key, double value) { upgraded.emplace_back(key, value); }
    // Kept apart from SetUp so that a test can still write assets that the boot has to find.
    void Boot() {
        h = MakeGame(project.Root());
        h->Boot();
    }
};

TEST_F(UpgradeTest, NothingStoredIsLevelOne) {
    Boot();
    EXPECT_EQ(UpgradeSystem::UpgradeMap().size(), 2u);
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 1);
    EXPECT_DOUBLE_EQ(UpgradeSystem::GetValue("Player_StackLimit"), 1.0);
    EXPECT_DOUBLE_EQ(UpgradeSystem::GetCost("Player_StackLimit"), 100.0);
    EXPECT_TRUE(UpgradeSystem::CanUpgrade("Player_StackLimit"));
    EXPECT_FALSE(UpgradeSystem::CanPurchase("Player_StackLimit")) << "no money yet";
    UpgradeSystem::SetLevel("Player_StackLimit", 3);
    EXPECT_EQ(MyPrefs::GetInt("Player_StackLimit"), 3) << "stored under the key itself";
    EXPECT_DOUBLE_EQ(UpgradeSystem::GetValue("Player_StackLimit"), 3.0);
}

// Levels 1 and 3 are the telling ones: 2.5 gives 2 and 4.5 gives 4, where rounding halves up would
// give 3 and 5. Levels 2 and 4 come out the same either way.
TEST_F(UpgradeTest, ValuesRoundHalfToEven) {
    Boot();
    const std::pair<int, std::int64_t> cases[] = {{1, 2}, {2, 4}, {3, 4}, {4, 6}}; // 2.5, 3.5, 4.5, 5.5
    for (auto [level, expected] : cases) {
        UpgradeSystem::SetLevel("Half", level);
        EXPECT_EQ(UpgradeSystem::GetValueLong("Half"), expected) << "level " << level;
    }
}

TEST_F(UpgradeTest, BuyingWithExactlyTheCostSpendsItAll) {
    Boot();
    ServiceEventCapture events;
    MoneySystem::EarnMoney(100);
    ASSERT_TRUE(UpgradeSystem::CanPurchase("Player_StackLimit"));
    UpgradeSystem::Upgrade("Player_StackLimit");
    EXPECT_EQ(MoneySystem::CurrentMoney(), 0);
    EXPECT_EQ(MyPrefs::GetString("CurrentMoney"), "0") << "the spend saved the money";
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 2);
    // Listeners are told the value reached after the purchase, not the one before it.
    EXPECT_EQ(upgraded, (std::vector<std::pair<std::string, double>>{{"Player_StackLimit", 2.0}}));
    EXPECT_EQ(events.Names(PublisherAnalyticsService::ServiceId),
              (std::vector<std::string>{"Upgrade_Player_StackLimit"}));
}

// Upgrade makes the affordability check itself, so calling it without asking CanPurchase first is
// harmless: no level, event or report results.
TEST_F(UpgradeTest, OneBelowTheCostChangesNothing) {
    Boot();
    ServiceEventCapture events;
    MoneySystem::EarnMoney(99);
    EXPECT_FALSE(UpgradeSystem::CanPurchase("Player_StackLimit"));
    UpgradeSystem::Upgrade("Player_StackLimit");
    EXPECT_EQ(MoneySystem::CurrentMoney(), 99);
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 1);
    EXPECT_TRUE(upgraded.empty());
    EXPECT_TRUE(events.Events().empty());
}

// The balance is far above any listed price, so the level limit alone is what refuses here.
TEST_F(UpgradeTest, TheLastLevelCannotBeBought) {
    Boot();
    MoneySystem::EarnMoney(10000);
    UpgradeSystem::SetLevel("Player_StackLimit", 3);
    EXPECT_FALSE(UpgradeSystem::CanUpgrade("Player_StackLimit"));
    EXPECT_FALSE(UpgradeSystem::CanPurchase("Player_StackLimit"));
    UpgradeSystem::Upgrade("Player_StackLimit");
    EXPECT_EQ(MoneySystem::CurrentMoney(), 10000);
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 3);
}

// NoMoneyUpgrade goes from 3 to 4 although levelLimit is 3, and the value follows to 4.0. A caller
// that wants the limit kept has to ask CanUpgrade first.
TEST_F(UpgradeTest, AFreeUpgradeTakesNoMoneyAndNoLimit) {
    Boot();
    ServiceEventCapture events;
    MoneySystem::EarnMoney(500);
    UpgradeSystem::SetLevel("Player_StackLimit", 3);
    UpgradeSystem::NoMoneyUpgrade("Player_StackLimit");
    EXPECT_EQ(MoneySystem::CurrentMoney(), 500);
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 4);
    EXPECT_EQ(upgraded, (std::vector<std::pair<std::string, double>>{{"Player_StackLimit", 4.0}}));
    EXPECT_TRUE(events.Events().empty()) << "no upgrade report for a rewarded level";
}

TEST_F(UpgradeTest, AnUnknownKeyIsReportedOnceAndDoesNothing) {
    Boot();
    MoneySystem::EarnMoney(500);
    EXPECT_FALSE(UpgradeSystem::CanUpgrade("Nope"));
    EXPECT_FALSE(UpgradeSystem::CanPurchase("Nope"));
    EXPECT_EQ(UpgradeSystem::GetCost("Nope"), 0.0);
    EXPECT_EQ(UpgradeSystem::GetValue("Nope"), 0.0);
    UpgradeSystem::Upgrade("Nope");
    UpgradeSystem::NoMoneyUpgrade("Nope");
    EXPECT_EQ(MoneySystem::CurrentMoney(), 500);
    EXPECT_FALSE(MyPrefs::GetInt("Nope", 0)) << "no level stored for it";
    EXPECT_TRUE(upgraded.empty());
    // Six calls above use the unknown key, yet one error is logged. The count also shows that
    // booting the two fixture assets logs none.
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no upgrade has the key \"Nope\""));
}

TEST_F(UpgradeTest, ADuplicateKeyKeepsTheFirstAndTheRestStillRegister) {
    project.Write("Resources/KaldorBase/Upgrades/LimitCopy.json",
                  Asset("Player_StackLimit", R"(, "levelLimit": 9, "prices": [0, 1, 1, 1, 1, 1, 1, 1, 1])"));
    // Zed follows the duplicate both by name and by time of writing, so finding it registered
    // shows that loading goes on after the error.
    project.Write("Resources/KaldorBase/Upgrades/Zed.json",
                  Asset("Zed", R"(, "levelLimit": 2, "prices": [0, 5])"));
    Boot();
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "\"KaldorBase/Upgrades/LimitCopy\" uses the key \"Player_StackLimit\" "
                             "of \"KaldorBase/Upgrades/Limit\""));
    EXPECT_EQ(UpgradeSystem::UpgradeMap().at("Player_StackLimit")->levelLimit, 3);
    EXPECT_EQ(UpgradeSystem::UpgradeMap().count("Zed"), 1u);
}

TEST_F(UpgradeTest, AShortPriceTableIsReportedAndTheMissingLevelsCannotBeBought) {
    project.Write("Resources/KaldorBase/Upgrades/Short.json",
                  Asset("Short", R"(, "levelLimit": 4, "prices": [0, 10])"));
    // Written out by hand because Asset always puts a key in.
    project.Write("Resources/KaldorBase/Upgrades/NoKey.json", R"({"type": "UpgradeData", "prices": [0]})");
    Boot();
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "\"KaldorBase/Upgrades/Short\" has 2 prices but levelLimit 4 needs 4"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"KaldorBase/Upgrades/NoKey\" has no \"key\""));
    MoneySystem::EarnMoney(1000);
    UpgradeSystem::Upgrade("Short");
    EXPECT_EQ(UpgradeSystem::GetLevel("Short"), 2);
    // At level 2 of 4 the limit still allows a step, but the table ends at index 1. CanUpgrade
    // looks at the limit only; CanPurchase also needs a price.
    EXPECT_TRUE(UpgradeSystem::CanUpgrade("Short"));
    EXPECT_FALSE(UpgradeSystem::CanPurchase("Short"));
    // A cost of 0 here means that there is no price, not that the level is free, so GetCost alone
    // can't decide whether to sell.
    EXPECT_EQ(UpgradeSystem::GetCost("Short"), 0.0);
    UpgradeSystem::Upgrade("Short");
    EXPECT_EQ(UpgradeSystem::GetLevel("Short"), 2);
    // Only the first step was paid: 1000 - 10 = 990.
    EXPECT_EQ(MoneySystem::CurrentMoney(), 990);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "has no usable price for level 2 of \"Short\""));
}

// At level 0 the lookup would land on the filler price of 0, which any balance covers, so levels
// below one must be refused before the price is compared.
TEST_F(UpgradeTest, AStoredLevelBelowOneCannotBuyWithTheUnusedFirstPrice) {
    Boot();
    MoneySystem::EarnMoney(1000);
    UpgradeSystem::SetLevel("Player_StackLimit", 0);
    EXPECT_FALSE(UpgradeSystem::CanPurchase("Player_StackLimit"));
    UpgradeSystem::Upgrade("Player_StackLimit");
    EXPECT_EQ(MoneySystem::CurrentMoney(), 1000);
}

TEST_F(UpgradeTest, ASecondBootRegistersAfresh) {
    Boot();
    // The first game is destroyed before the second is made. Boot's assignment alone would build
    // the new one while the old one still lived.
    h.reset();
    Boot();
    EXPECT_EQ(UpgradeSystem::UpgradeMap().size(), 2u);
    // Entries left in the static map would make the same assets look like duplicates of
    // themselves.
    EXPECT_FALSE(log.Contains(LogLevel::Error, "uses the key"));
}

// ---- the shipped upgrade assets ------------------------------------------------------------

TEST(ShippedUpgrades, FiveKeysWithFullIncreasingPriceTablesAndUsableValues) {
    // This test has no fixture, so it clears the static game state itself, before and after.
    ResetGameStatics();
    UseRemoteValues("{}");
    LogCapture log;
    auto h = MakeGame(DefaultContentRoot());
    h->Boot();
    const char* keys[] = {"Player_StackSpeed", "Player_StackLimit", "Player_CollectionAreaSize",
                          "Machine_InputCapacity", "Machine_PreparationTime"};
    ASSERT_EQ(UpgradeSystem::UpgradeMap().size(), 5u);
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        ASSERT_EQ(UpgradeSystem::UpgradeMap().count(key), 1u);
        const auto& data = *UpgradeSystem::UpgradeMap().at(key);
        // Stops here on a short table, since the loop below reads prices up to index levelLimit -
        // 1.
        ASSERT_GE(data.prices.size(), static_cast<std::size_t>(data.levelLimit));
        // Starts at 2 so that the unused price at index 0 is never compared. With a limit of 4 it
        // checks price 2 against 1 and price 3 against 2.
        for (int level = 2; level < data.levelLimit; ++level)
            EXPECT_GT(data.GetPrice(level), data.GetPrice(level - 1));
        for (int level = 1; level <= data.levelLimit; ++level)
            EXPECT_GT(data.GetValue(level), 0.0);
        // maxValue is stored separately in the asset, so a change to the base value, increment or
        // limit must be matched there.
        EXPECT_NEAR(data.GetValue(data.levelLimit), data.maxValue, 1e-9) << "the authoring aid agrees";
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
    ResetGameStatics();
}

} // namespace
