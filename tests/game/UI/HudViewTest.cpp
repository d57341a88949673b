// The screen readouts follow the balance and show the level number.
#include "engine/content/Resources.h"
#include "engine/runtime/Headless.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Production/MoneySystem.h"
#include "game/UI/HudView.h"
#include "game/Utilities/NumericExtensions.h"
#include "tests/game/GameFlow/GameTestSupport.h"

#include <gtest/gtest.h>

using namespace game_testing;

TEST(HudView, ShowsTheLevelAndTheShortBalance) {
    ResetGameStatics();
    auto h = MakeGame(engine::DefaultContentRoot());
    h->Boot();
    ASSERT_TRUE(h->RunUntil([] { return engine::GameObject::Find("ProgressCanvas") != nullptr; }, 600));
    h->Step(2);
    auto* hud = engine::GameObject::Find("ProgressCanvas")->GetComponent<HudView>();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->levelText->text, "Level 1");
    MoneySystem::EarnMoney(BigInteger(1500));
    EXPECT_EQ(hud->moneyText->text, Kaldor::Extensions::NumericExtensions::ShortenNumber(MoneySystem::CurrentMoney()));
    EXPECT_NE(hud->moneyText->text.find('K'), std::string::npos) << hud->moneyText->text;
    ResetGameStatics();
}
