// The small rules behind the upgrade, offer and screen UI: canvas scaling and the safe area, the
// texts the widgets write, the free-upgrade report names, which runs keep the developer overlay,
// and the autopilot's default upgrade policy.
#include "engine/core/Application.h"
#include "game/Autopilot/UpgradePolicy.h"
#include "game/UI/EditorCanvas.h"
#include "game/Upgrades/OfferPopUp.h"
#include "game/Upgrades/UpgradeButton.h"
#include "game/Upgrades/UpgradeStation.h"
#include "game/Utilities/MyUI.h"

#include <gtest/gtest.h>

namespace {

using Wexa::Utilities::MyUI;

TEST(MyUITest, ScreensScaleByTheSmallerRatioOfTheirSizeToTheDesign) {
    struct Case {
        float w, h, factor;
    };
    const Case cases[] = {
        {1080, 1920, 1.f},
        {1440, 2560, 1.3333333f},
        {1080, 2400, 1.f} /* the width limits */,
        {1536, 2048, 1.0666667f} /* a tablet: the height limits */,
        {720, 1280, 0.6666667f},
        {1920, 1080, 0.5625f} /* a landscape window */,
        {0, 1920, 1.f} /* no screen yet */,
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MyUI::ScaleFactor(MyUI::ReferenceResolution, {c.w, c.h}), c.factor, 1e-5f)
            << c.w << "x" << c.h;
}

TEST(MyUITest, TheSafeAreaBecomesAnchorsOverTheCanvas) {
    engine::Vector2 min, max;
    // A 100-pixel notch at the top of a 1080 x 2340 screen.
    MyUI::SafeAreaAnchors({0, 0, 1080, 2240}, {1080, 2340}, min, max);
    EXPECT_EQ(min, engine::Vector2(0, 0));
    EXPECT_FLOAT_EQ(max.y, 2240.f / 2340.f);
    EXPECT_FLOAT_EQ(max.x, 1.f);
    // A home bar at the bottom and side insets.
    MyUI::SafeAreaAnchors({60, 80, 960, 1800}, {1080, 1920}, min, max);
    EXPECT_FLOAT_EQ(min.x, 60.f / 1080.f);
    EXPECT_FLOAT_EQ(min.y, 80.f / 1920.f);
    EXPECT_FLOAT_EQ(max.x, 1020.f / 1080.f);
    EXPECT_FLOAT_EQ(max.y, 1880.f / 1920.f);
    // An empty canvas: the whole rectangle, not a division by zero.
    MyUI::SafeAreaAnchors({0, 0, 10, 10}, {0, 0}, min, max);
    EXPECT_EQ(min, engine::Vector2(0, 0));
    EXPECT_EQ(max, engine::Vector2(1, 1));
}

TEST(UpgradeUiTexts, BadgeTimesStationPricesAndRewardedNames) {
    EXPECT_EQ(OfferPopUp::TimerText(75.f), "01:15");
    EXPECT_EQ(OfferPopUp::TimerText(27.4f), "00:27");
    EXPECT_EQ(OfferPopUp::TimerText(0.f), "00:00");
    EXPECT_EQ(OfferPopUp::TimerText(600.f), "10:00");
    EXPECT_EQ(UpgradeStation::PriceText(1500.0), "1500$");
    EXPECT_EQ(UpgradeStation::PriceText(12.5), "12.5$");
    const std::pair<const char*, const char*> names[] = {
        {"Player_StackSpeed", "Player_CollectSpeed"},
        {"Player_CollectionAreaSize", "Player_CollectRange"},
        {"Player_StackLimit", "Player_StackCapacity"},
        {"Machine_PreparationTime", "Machine_GenerationSpeed"},
        {"Machine_InputCapacity", "Machine_StackCapacity"},
        {"Something_Else", ""},
        {"", ""},
    };
    for (auto& [key, name] : names)
        EXPECT_EQ(UpgradeButton::RewardedName(key), name) << key;
}

TEST(EditorCanvasTest, OnlyADeveloperRunKeepsTheOverlayTheGameShips) {
    EXPECT_TRUE(EditorCanvas::Keeps(ShowType::OnlyEditor, true));
    EXPECT_FALSE(EditorCanvas::Keeps(ShowType::OnlyEditor, false));
    EXPECT_FALSE(EditorCanvas::Keeps(ShowType::None, true));
    EXPECT_TRUE(EditorCanvas::Keeps(ShowType::OnlyBuild, false));
    EXPECT_FALSE(EditorCanvas::Keeps(ShowType::OnlyBuild, true));
    EXPECT_TRUE(EditorCanvas::Keeps(ShowType::EditorAndBuild, false));
}

TEST(UpgradePolicyTest, TheDefaultBuysTheCheapestAffordableUpgrade) {
    using Autoplay::UpgradeOffer;
    Autoplay::CheapestAffordableUpgrade policy;
    struct Case {
        const char* what;
        std::vector<UpgradeOffer> offers;
        std::optional<std::size_t> choice;
    };
    const Case cases[] = {
        {"nothing offered", {}, std::nullopt},
        {"the cheapest of the affordable",
         {{"A", 3, false, 90, true}, {"B", 1, false, 60, true}, {"C", 2, false, 70, true}},
         1},
        {"a cheaper one that cannot be paid is passed over",
         {{"A", 1, false, 50, false}, {"B", 1, false, 80, true}},
         1},
        {"maxed ones never", {{"A", 10, true, 0, false}, {"B", 4, false, 500, false}}, std::nullopt},
        {"a tie goes to the first listed", {{"A", 1, false, 60, true}, {"B", 1, false, 60, true}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(policy.Choose(c.offers, BigInteger(1000)), c.choice) << c.what;
}

} // namespace
