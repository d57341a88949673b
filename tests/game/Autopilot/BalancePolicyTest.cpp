// The upgrade policies' choices, from hand-made shops and level summaries.
#include "game/Autopilot/BalancePolicy.h"

#include <gtest/gtest.h>

#include <string>

using namespace Autoplay;

namespace {

// Prices and values as the shipped upgrades have them at level 1.
ShoppingList Shop(int money) {
    ShoppingList shop;
    shop.money = money;
    shop.options = {
        {"Machine_InputCapacity", 1, 50, 6, 8},         {"Machine_PreparationTime", 1, 60, 2.0, 1.85},
        {"Player_CollectionAreaSize", 1, 40, 1.5, 1.7}, {"Player_StackLimit", 1, 60, 10, 13},
        {"Player_StackSpeed", 1, 45, 0.3, 0.275},
    };
    return shop;
}

// A level of 100 s with the time spent mostly on `what`.
LevelSummary MostlySpent(const std::string& what) {
    LevelSummary s;
    s.level = 3;
    s.seconds = 100;
    s.itemsCarried = 60;
    s.collectInterval = 0.3;
    s.collecting = what == "collecting" ? 70 : 20;
    s.unloading = what == "unloading" ? 70 : 10;
    s.waiting = what == "waiting" ? 70 : 2;
    s.takingMoney = 5;
    return s;
}

std::string Choice(const BalancePolicy& policy, const ShoppingList& shop) {
    return policy.Choose(shop).value_or("(nothing)");
}

TEST(BalancePolicyTest, EveryNameMakesItsPolicyAndNoOther) {
    for (const auto name : BalancePolicyNames()) {
        auto policy = MakeBalancePolicy(name);
        ASSERT_TRUE(policy) << name;
        EXPECT_EQ(policy->Name(), name);
    }
    EXPECT_FALSE(MakeBalancePolicy("Cheapest"));
    EXPECT_FALSE(MakeBalancePolicy(""));
    EXPECT_FALSE(MakeBalancePolicy("all"));
}

TEST(BalancePolicyTest, CheapestTakesTheLowestPriceItCanPayAndNothingBeyondTheBalance) {
    const auto cheapest = MakeBalancePolicy("cheapest");
    struct Case {
        int money;
        const char* expected;
    } cases[] = {
        {39, "(nothing)"},                 // one coin short of the cheapest
        {40, "Player_CollectionAreaSize"}, // exactly its price
        {1000, "Player_CollectionAreaSize"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Choice(*cheapest, Shop(c.money)), c.expected) << c.money;

    // A maxed upgrade is not in the shop: the next cheapest goes.
    ShoppingList shop = Shop(1000);
    shop.options.erase(shop.options.begin() + 2);
    EXPECT_EQ(Choice(*cheapest, shop), "Player_StackSpeed");
    EXPECT_EQ(Choice(*cheapest, ShoppingList{}), "(nothing)");
}

TEST(BalancePolicyTest, NoneNeverBuysAndOffersBuysLikeCheapest) {
    EXPECT_EQ(Choice(*MakeBalancePolicy("none"), Shop(100000)), "(nothing)");
    EXPECT_FALSE(MakeBalancePolicy("none")->BuysUpgrades());
    const auto offers = MakeBalancePolicy("offers");
    EXPECT_TRUE(offers->TakesBoosts());
    EXPECT_EQ(Choice(*offers, Shop(45)), "Player_CollectionAreaSize");
}

TEST(BalancePolicyTest, BestValueBuysWhatShortensTheLastLevelsSlowestPart) {
    struct Case {
        const char* spent;
        const char* expected;
    } cases[] = {
        {"waiting", "Machine_PreparationTime"},
        {"unloading", "Machine_InputCapacity"},
        {"collecting", "Player_StackLimit"},
    };
    for (const auto& c : cases) {
        auto policy = MakeBalancePolicy("best-value");
        policy->LevelPlayed(MostlySpent(c.spent));
        EXPECT_EQ(Choice(*policy, Shop(10000)), c.expected) << c.spent;
    }
}

TEST(BalancePolicyTest, BestValueSavesUpForItsChoiceAndStartsWithTheCheapest) {
    auto policy = MakeBalancePolicy("best-value");
    // Before any level was played there is nothing to weigh: the cheapest it can pay.
    EXPECT_EQ(Choice(*policy, Shop(45)), "Player_CollectionAreaSize");
    policy->LevelPlayed(MostlySpent("waiting"));
    // Machine speed costs 60: with 59 it waits rather than buy a cheaper, less useful upgrade.
    EXPECT_EQ(Choice(*policy, Shop(59)), "(nothing)");
    EXPECT_EQ(Choice(*policy, Shop(60)), "Machine_PreparationTime");
}

TEST(BalancePolicyTest, SavingsFollowTheTimeEachUpgradeTouches) {
    const LevelSummary s = MostlySpent("collecting");
    // 60 pick-ups of 0.3 s become 0.275 s: 1.5 s saved.
    EXPECT_NEAR(EstimatedSaving({"Player_StackSpeed", 1, 45, 0.3, 0.275}, s), 1.5, 1e-9);
    // Nothing known about other keys, and a level with no time in it saves nothing.
    EXPECT_EQ(EstimatedSaving({"Something_Else", 1, 10, 1, 2}, s), 0.0);
    EXPECT_EQ(EstimatedSaving({"Player_StackLimit", 1, 60, 10, 13}, LevelSummary{}), 0.0);
    // An upgrade that does not improve saves nothing (no negative savings).
    EXPECT_EQ(EstimatedSaving({"Player_StackLimit", 9, 60, 37, 37}, s), 0.0);
}

} // namespace
