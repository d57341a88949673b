// The game from a fresh install: start scene, game scene, first level, next level.
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/SceneManager.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/GameManager.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/GameFlow/Level.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Production/CurrencyManager.h"
#include "game/Services/ControllerImpressions.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game_testing;
using Kaldor::Services::PublisherAnalyticsService;
using Kaldor::Services::ServiceEventCapture;
using Wexa::Utilities::MyPrefs;

namespace {

struct GameBoot : ::testing::Test {
    void SetUp() override { ResetGameStatics(); }
    void TearDown() override { ResetGameStatics(); }
};

bool InGameScene() {
    auto* scene = SceneManager::GetActiveScene();
    return scene && scene->Name() == "Game" && LevelManager::Instance() != nullptr;
}

TEST_F(GameBoot, FreshInstallReachesLevelOneAndNextLevelComesBackAtLevelTwo) {
    ServiceEventCapture events;
    LogCapture log;
    auto h = MakeGame(DefaultContentRoot());
    h->Boot();

    // The base object and its managers exist before the start scene's objects.
    ASSERT_NE(h->Find("Base"), nullptr);
    EXPECT_NE(GameManager::Instance(), nullptr);
    EXPECT_NE(AdManager::Instance(), nullptr);
    EXPECT_NE(CurrencyManager::Instance(), nullptr);
    EXPECT_NE(ControllerImpressions::Instance(), nullptr);
    EXPECT_EQ(AdManager::Instance()->AppKey(), "a7e3b904c");
    EXPECT_EQ(UpgradeSystem::UpgradeMap().size(), 5u);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Start");

    ASSERT_TRUE(h->RunUntil(InGameScene, 120)) << "the start loader reaches the game scene";
    auto* levels = LevelManager::Instance();
    EXPECT_EQ(levels->FakeLevel(), 1);
    EXPECT_EQ(levels->Queue(), 0);
    EXPECT_EQ(levels->LevelIndex(), 0);
    EXPECT_EQ(levels->RealLevel(), 1);
    EXPECT_EQ(levels->LoopCount(), 1);
    ASSERT_NE(levels->CurrentLevel(), nullptr);
    EXPECT_EQ(levels->CurrentLevel()->Name(), "Level1");
    EXPECT_EQ(GameManager::CurrentGameState(), GameManager::GameState::GameRunning);
    EXPECT_EQ(MyPrefs::GetInt("LastLevel"), 1);
    EXPECT_TRUE(AdManager::Instance()->IsLevelActive());

    // The events of a level start: one report with the level and the total earned.
    const auto started = events.Of(PublisherAnalyticsService::ServiceId);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].name, "LevelStarted");
    EXPECT_EQ(started[0].level, 1);
    EXPECT_EQ(started[0].Parameter("totalEarnings"), "0");
    EXPECT_TRUE(log.Contains("LevelStarted - level: 1, (totalEarnings: 0)"));
    h->Step(); // the level's Start: the scene's start signal finds the level running
    EXPECT_TRUE(log.Contains("Can't 'LevelStarted' , GameState : GameRunning"));
    EXPECT_NE(Leveling::Level::Instance(), nullptr);

    events.Clear();
    // By handle: the new manager may be built where the old one was freed.
    const engine::Handle<LevelManager> first(levels);
    levels->NextLevel();
    EXPECT_EQ(MyPrefs::GetInt("Level"), 1);
    ASSERT_TRUE(h->RunUntil([&] { return InGameScene() && LevelManager::Instance() && !first; }, 60));
    EXPECT_EQ(LevelManager::Instance()->FakeLevel(), 2);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel()->Name(), "Level2");
    EXPECT_EQ(MyPrefs::GetInt("LastLevel"), 2);
    EXPECT_EQ(GameManager::CurrentGameState(), GameManager::GameState::GameRunning);
    EXPECT_EQ(events.Names(PublisherAnalyticsService::ServiceId),
              (std::vector<std::string>{"LevelCompleted", "LevelStarted"}));
    const auto reports = events.Of(PublisherAnalyticsService::ServiceId);
    EXPECT_EQ(reports[0].level, 1) << "completion carries the level just finished";
    EXPECT_EQ(reports[1].level, 2);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
}

TEST_F(GameBoot, ProgressSurvivesARestart) {
    LogCapture quiet;
    auto store = std::make_shared<MemoryPreferenceBackend>();
    {
        auto h = MakeGame(DefaultContentRoot(), store);
        h->Boot();
        ASSERT_TRUE(h->RunUntil(InGameScene, 120));
        MoneySystem::EarnMoney(500);
        LevelManager::Instance()->NextLevel();
        h->Step(5);
        h->Quit();
    }
    ResetGameStatics();
    auto h = MakeGame(DefaultContentRoot(), store);
    h->Boot();
    ASSERT_TRUE(h->RunUntil(InGameScene, 120));
    EXPECT_EQ(LevelManager::Instance()->FakeLevel(), 2);
    EXPECT_EQ(MoneySystem::CurrentMoney(), 500) << "the quit saved the money";
    EXPECT_FALSE(AdManager::Instance()->FirstTimeUser());
}

/// Bytes of keys and values in the store, as a browser's storage would count them roughly.
std::size_t StoredBytes(const MemoryPreferenceBackend& store) {
    std::size_t bytes = 0;
    for (const auto& [key, value] : store.Entries())
        bytes += key.size() +
                 (std::holds_alternative<std::string>(value) ? std::get<std::string>(value).size() : 4);
    return bytes;
}

TEST_F(GameBoot, ASaveStaysSmallHoweverManyLevelsArePlayed) {
    LogCapture quiet;
    auto store = std::make_shared<MemoryPreferenceBackend>();
    auto h = MakeGame(DefaultContentRoot(), store);
    h->Boot();
    ASSERT_TRUE(h->RunUntil(InGameScene, 120));
    for (int played = 1; played <= 100; ++played) {
        h->Step(); // the level's Start
        auto* levels = LevelManager::Instance();
        const int level = levels->FakeLevel();
        ASSERT_EQ(level, played);
        // What playing a level leaves behind, in the game's key scheme: the picked-up slots of
        // its piles, the machines' inputs, the stack and the produced count.
        for (int slot = 0; slot < 400; ++slot)
            MyPrefs::SetInt(
                std::to_string(level) + "MetalAreaMetal1(" + std::to_string(slot) + ".0, 0.0, 0.0)", 1);
        MyPrefs::SetInt(std::to_string(level) + "_Metal_Metal", 12);
        MyPrefs::SetInt(std::to_string(level) + "collectedItems", 30);
        MyPrefs::SetString("PlayerStack" + std::to_string(level), R"({"data":[{"key":"Metal","price":10}]})");
        // By handle: the next level's manager may be built where this one was freed.
        const engine::Handle<LevelManager> before(levels);
        levels->NextLevel();
        ASSERT_TRUE(h->RunUntil([&] { return InGameScene() && !before; }, 60)) << "level " << level;
    }
    h->Step();
    PlayerPrefs::Save();
    EXPECT_LT(StoredBytes(*store), 64u * 1024u);
    // The last level completed keeps its values (a step back replays it as it was); those
    // before it went when the level after them was completed.
    const auto stored = [](const std::string& key) { return PlayerPrefs::HasKey(MyPrefs::GetKey(key)); };
    EXPECT_TRUE(stored("100collectedItems"));
    EXPECT_TRUE(stored("100MetalAreaMetal1(0.0, 0.0, 0.0)"));
    EXPECT_TRUE(stored("PlayerStack100"));
    for (const char* gone :
         {"99collectedItems", "1collectedItems", "10_Metal_Metal", "1MetalAreaMetal1(0.0, 0.0, 0.0)",
          "99MetalAreaMetal1(399.0, 0.0, 0.0)", "PlayerStack99", "PlayerStack1"})
        EXPECT_FALSE(stored(gone)) << gone;
    EXPECT_EQ(MyPrefs::GetInt("Level"), 100) << "the progress itself stays";
}

} // namespace
