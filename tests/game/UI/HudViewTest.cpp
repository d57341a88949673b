// The screen readouts show the level number, and the game canvas's counter follows the balance.
#include "engine/content/Resources.h"
#include "engine/runtime/Headless.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Money/MoneySystem.h"
#include "game/UI/GameCanvas.h"
#include "game/UI/HudView.h"
#include "game/Utilities/NumericExtensions.h"
#include "tests/game/GameFlow/GameTestSupport.h"

#include <gtest/gtest.h>

using namespace game_testing;

// Boots the shipped content, waits for the progress canvas and reads its level label, then earns
// money and compares the game canvas's counter with the short form of the current balance.
TEST(HudView, ShowsTheLevelAndTheShortBalance) {
    ResetGameStatics();
    auto h = MakeGame(engine::DefaultContentRoot());
    h->Boot();
    ASSERT_TRUE(h->RunUntil([] { return engine::GameObject::Find("ProgressCanvas") != nullptr; }, 600));
    h->Step(2);
    auto* hud = engine::GameObject::Find("ProgressCanvas")->GetComponent<HudView>();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->levelText->text, "Level 1");
    // The money counter is the game canvas's.
    EXPECT_FALSE(hud->moneyText);
    auto* canvas = GameCanvas::Instance();
    ASSERT_NE(canvas, nullptr);
    // No step follows the earning, so the counter has to be rewritten within this call and not in
    // a later frame. The amount is above a thousand because smaller balances would not show the
    // shortening with its K.
    MoneySystem::EarnMoney(BigInteger(1500));
    EXPECT_EQ(canvas->moneyText->text, Kaldor::Extensions::NumericExtensions::ShortenNumber(MoneySystem::CurrentMoney()));
    EXPECT_NE(canvas->moneyText->text.find('K'), std::string::npos) << canvas->moneyText->text;
    ResetGameStatics();
}
