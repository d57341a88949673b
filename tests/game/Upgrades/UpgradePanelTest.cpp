// The upgrade zones and panels of the shipped game, played through the character's position and
// taps on the screen: panels open and close with the zones, a paid level, a free level through a
// rewarded placement, and what a restart finds.
#include "tests/game/Upgrades/GameUiSupport.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/Money/MoneySystem.h"
#include "game/Services/AdPlacementView.h"
#include "game/Stacking/StackSystem.h"
#include "game/UI/GameCanvas.h"
#include "game/Upgrades/RewardedControl.h"
#include "game/Upgrades/UpgradeButton.h"
#include "game/Upgrades/UpgradeSystem.h"
#include "game/Utilities/NumericExtensions.h"

namespace {

using game_ui_testing::GameUiTest;

constexpr const char* Character = "GameCanvas/SafeArea/CharacterUpgrades";
const std::string CharacterBackground = std::string(Character) + "/Background";
const std::string BankBackground = "GameCanvas/SafeArea/BankUpgrades/Background";
constexpr const char* Bank = "GameCanvas/SafeArea/BankUpgrades";
const std::string Capacity = std::string(Character) + "/StackLimit/Card";

struct UpgradePanelTest : GameUiTest {
    std::string Text(const std::string& path) const {
        return h->Find(path)->GetComponent<engine::Text>()->text;
    }
    void EnterCharacterArea() { Stand(PositionOf("CharacterUpgradeArea")); }
    void EnterBankArea() { Stand(PositionOf("BankUpgradeArea")); }
    void LeaveAreas() { Stand({0, 0, 0}); }
};

TEST_F(UpgradePanelTest, EachAreaOpensItsPanelWhileThePlayerStandsInIt) {
    Launch();
    auto* canvas = GameCanvas::Instance();
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(Shown(CharacterBackground));
    EXPECT_FALSE(Shown(BankBackground));

    EnterCharacterArea();
    EXPECT_TRUE(canvas->IsPanelOpen(UpgradePanel::Character));
    EXPECT_TRUE(Shown(Capacity));
    LeaveAreas();
    EXPECT_FALSE(Shown(CharacterBackground));

    // Straight from one zone into the other: only the second panel shows.
    EnterCharacterArea();
    EnterBankArea();
    EXPECT_FALSE(Shown(CharacterBackground));
    EXPECT_TRUE(Shown(BankBackground));
    EXPECT_EQ(canvas->PanelButtons(UpgradePanel::Bank).size(), 2u);
    EXPECT_EQ(canvas->PanelButtons(UpgradePanel::Character).size(), 3u);
    LeaveAreas();
    EXPECT_FALSE(Shown(BankBackground));
}

TEST_F(UpgradePanelTest, ATapOnAnAffordableUpgradeBuysItAndARestartKeepsIt) {
    Launch();
    MoneySystem::EarnMoney(BigInteger(100));
    EnterCharacterArea();
    h->Step(6); // the buttons' refresh after the money change
    EXPECT_EQ(Text(Capacity + "/Level"), "LEVEL 1");
    EXPECT_EQ(Text(Capacity + "/Buy/Price"), "60");
    auto* buy = h->Find(Capacity)->GetComponent<engine::Button>();
    ASSERT_TRUE(buy->interactable);

    Tap(buy->gameObject());
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 2);
    EXPECT_EQ(MoneySystem::CurrentMoney(), BigInteger(40));
    EXPECT_EQ(Text(Capacity + "/Level"), "LEVEL 2");
    EXPECT_EQ(Text(Capacity + "/Buy/Price"), "85");
    EXPECT_EQ(Player::Instance()->Stack()->StackLimit(), 11) << "the player took the new capacity";
    h->Step(6);
    EXPECT_FALSE(buy->interactable) << "40 does not pay for 85";

    // A second tap with too little money changes nothing.
    Tap(buy->gameObject());
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 2);
    EXPECT_EQ(MoneySystem::CurrentMoney(), BigInteger(40));

    Launch();
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 2);
    EXPECT_EQ(MoneySystem::CurrentMoney(), BigInteger(40));
    EXPECT_EQ(Player::Instance()->Stack()->StackLimit(), 11);
    EnterCharacterArea();
    EXPECT_EQ(Text(Capacity + "/Level"), "LEVEL 2");
}

TEST_F(UpgradePanelTest, AnUnaffordableUpgradeIsOfferedForARewardedPlacementThatMustBeWatchedToTheEnd) {
    // No first minutes without rewarded offers here.
    Launch(R"({"RewardedFirstTime": 0})");
    EnterCharacterArea();
    const std::string free = Capacity + "/Free";
    EXPECT_FALSE(Shown(free)) << "not before the waiting time";
    h->StepSeconds(16.f); // "UpgradeRewardedFrequency" 15 s; the ad service loads meanwhile
    ASSERT_TRUE(Shown(free));

    // Closed early: skipped, nothing granted.
    Tap(h->Find(free));
    ASSERT_TRUE(Shown("GlobalCanvas/Placement")) << "the rewarded placement covers the screen";
    EXPECT_EQ(Text("GlobalCanvas/Placement/Countdown"), "Reward in 15");
    h->StepSeconds(3.f);
    EXPECT_EQ(Text("GlobalCanvas/Placement/Close/Label"), "SKIP");
    Tap(h->Find("GlobalCanvas/Placement/Close"));
    EXPECT_FALSE(Shown("GlobalCanvas/Placement"));
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 1);

    // Watched to the end: the level rises, the balance does not move.
    h->StepSeconds(3.f); // the next video loads
    ASSERT_TRUE(Shown(free));
    Tap(h->Find(free));
    ASSERT_TRUE(Shown("GlobalCanvas/Placement"));
    h->StepSeconds(15.5f);
    EXPECT_EQ(Text("GlobalCanvas/Placement/Countdown"), "Reward earned");
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 1) << "paid out when it closes";
    Tap(h->Find("GlobalCanvas/Placement/Close"));
    EXPECT_EQ(UpgradeSystem::GetLevel("Player_StackLimit"), 2);
    EXPECT_EQ(MoneySystem::CurrentMoney(), BigInteger(0));
    EXPECT_FALSE(Shown(free)) << "every free offer waits again after a payout";
}

} // namespace
