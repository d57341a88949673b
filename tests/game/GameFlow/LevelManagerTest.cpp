// Level numbers from the stored progress, looping, level creation, milestones, reloads.
#include "game/GameFlow/LevelManager.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/EventManager.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/Services/AnalyticsServices.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game_testing;
using Kaldor::Services::AttributionService;
using Kaldor::Services::ServiceEventCapture;
using Wexa::Utilities::MyPrefs;

namespace {

// ---- the loop arithmetic --------------------------------------------------------------------

/// The walk over the list as the level loop is defined: step j uses template i; after the last
/// template the next index is `ignored`, and the pass count grows unless j is the last step.
LevelManager::LoopPosition Walk(int queue, int count, int ignored) {
    // The pass count starts at 1, so a position within the first run through the list reports loop
    // 1.
    int i = 0, loop = 1, index = 0;
    for (int j = 0; j <= queue; ++j) {
        index = i;
        if (i + 1 == count) {
            i = ignored;
            // With 5 templates and 2 ignored, queue 4 ends on the last template and gives index 4,
            // loop 1. Queue 5 goes one step further: i has become 2 and loop 2, so the result is
            // index 2, loop 2.
            if (j != queue) ++loop;
        } else {
            ++i;
        }
    }
    return {index, loop};
}

// Keeps ignored below count, the range in which the walk stays inside the list. A count of 1 is
// included: each step then ends a pass, so queue 3 gives index 0 and loop 4.
TEST(LevelLoop, ClosedFormMatchesTheWalkOverTheList) {
    for (int count = 1; count <= 6; ++count)
        for (int ignored = 0; ignored < count; ++ignored)
            for (int queue = 0; queue < 40; ++queue) {
                const auto expected = Walk(queue, count, ignored);
                const auto got = LevelManager::Locate(queue, count, ignored);
                EXPECT_EQ(got.levelIndex, expected.levelIndex) << count << "/" << ignored << "/" << queue;
                EXPECT_EQ(got.loopCount, expected.loopCount) << count << "/" << ignored << "/" << queue;
            }
}

TEST(LevelLoop, FiveTemplatesSkippingTwo) {
    struct Case {
        int queue, index, loop;
    };
    // The first pass covers queues 0 to 4. Later passes use only indices 2 to 4, three templates
    // each, so queues 5, 8 and 11 open passes 2, 3 and 4.
    const Case cases[] = {{0, 0, 1}, {4, 4, 1}, {5, 2, 2}, {6, 3, 2}, {7, 4, 2}, {8, 2, 3}, {11, 2, 4}};
    for (const auto& c : cases) {
        const auto p = LevelManager::Locate(c.queue, 5, 2);
        EXPECT_EQ(p.levelIndex, c.index) << "queue " << c.queue;
        EXPECT_EQ(p.loopCount, c.loop) << "queue " << c.queue;
    }
    // Skipping all but the last: every later level uses the last template.
    for (int q = 5; q < 12; ++q)
        EXPECT_EQ(LevelManager::Locate(q, 5, 4).levelIndex, 4);
}

// ---- in a scene ------------------------------------------------------------------------------

struct LevelManagerTest : GameStaticsTest {
    MiniProject project;
    LogCapture log;
    std::shared_ptr<MemoryPreferenceBackend> store = std::make_shared<MemoryPreferenceBackend>();
    std::unique_ptr<Headless> h;

    // The base class goes first, so the statics are reset before anything is set up. The game is
    // not booted here, which leaves each test free to replace the scene or the token file
    // beforehand.
    void SetUp() override {
        GameStaticsTest::SetUp();
        project.Levels(5);
        project.Base(StandardBase);
        project.Write(
            "Resources/KaldorBase/Services/Attribution.json",
            R"({"type": "AttributionSettings", "levelMilestoneTokens": ["aaaa10", "aaaa20", "aaaa30", "aaaa40", "aaaa50"]})");
        Scene(LevelManagerObject(5, 2, R"(, "milestoneEvents": "KaldorBase/Services/Attribution")"));
    }
    // Can also be called while the game runs: the next reload then builds the manager from the new
    // text.
    void Scene(const std::string& levelManager) { project.Scenes({{"Game", "[" + levelManager + "]"}}); }

    /// Boots with stored progress already in place.
    LevelManager* Boot(std::optional<int> storedLevel = {}, std::optional<int> storedLastLevel = {}) {
        h = MakeGame(project.Root(), store);
        // Progress is stored before Boot because the manager works out its level while the scene
        // loads. "Level" counts completed levels from zero, so a stored 5 shows level 6.
        if (storedLevel) MyPrefs::SetInt("Level", *storedLevel);
        if (storedLastLevel) MyPrefs::SetInt("LastLevel", *storedLastLevel);
        h->Boot();
        return LevelManager::Instance();
    }
    /// Steps until the scene has reloaded (a new manager registered).
    LevelManager* Reloaded(LevelManager* old) {
        // By handle: the new manager may be built where the old one was freed.
        const engine::Handle<LevelManager> before(old);
        // The handle turns false once the old manager is destroyed. Running out of steps records a
        // failure but does not stop the test, so the caller still gets whatever instance is
        // registered.
        EXPECT_TRUE(h->RunUntil([&] { return LevelManager::Instance() && !before; }, 30));
        return LevelManager::Instance();
    }
};

TEST_F(LevelManagerTest, FirstRunPlaysTheFirstTemplate) {
    // With nothing stored, progress counts as 0: queue 0, level 1, first template. The boot itself
    // writes LastLevel.
    auto* m = Boot();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Queue(), 0);
    EXPECT_EQ(m->FakeLevel(), 1);
    EXPECT_EQ(m->LevelIndex(), 0);
    EXPECT_EQ(m->RealLevel(), 1);
    EXPECT_EQ(m->LoopCount(), 1);
    EXPECT_EQ(m->LevelCount(), 5);
    EXPECT_EQ(m->IgnoredLevels(), 2);
    EXPECT_EQ(MyPrefs::GetInt("LastLevel"), 1);
    ASSERT_NE(h->Find("L1"), nullptr);
    EXPECT_EQ(h->Find("L1")->transform()->Parent(), nullptr) << "created at the scene root";
    EXPECT_TRUE(AdManager::Instance()->IsLevelActive()) << "the ad manager was told";
}

TEST_F(LevelManagerTest, StoredProgressPicksTheTemplateAfterLooping) {
    // Queue 5 is the first step after the five templates. The second pass starts past the two
    // ignored ones at index 2, which is L3; RealLevel is that index plus one.
    auto* m = Boot(5);
    EXPECT_EQ(m->FakeLevel(), 6);
    EXPECT_EQ(m->LevelIndex(), 2);
    EXPECT_EQ(m->RealLevel(), 3);
    EXPECT_EQ(m->LoopCount(), 2);
    EXPECT_NE(h->Find("L3"), nullptr);
    EXPECT_EQ(h->Find("L1"), nullptr);
}

TEST_F(LevelManagerTest, NextLevelStoresRaisesAndReloadsOnce) {
    // Starts on the last template of the first pass, so completing it also covers the wrap from
    // index 4, loop 1 to index 2, loop 2.
    auto* m = Boot(4);
    EXPECT_EQ(m->LevelIndex(), 4);
    EXPECT_EQ(m->LoopCount(), 1);
    std::vector<std::string> calls;
    // Only the address matters: it is the listener key by which the lambdas are removed again.
    // They capture locals, so they must not stay subscribed after the test.
    int key = 0;
    EventManager::OnLevelCompleted().AddListener(&key, [&] { calls.push_back("Completed"); });
    EventManager::OnLevelSucceeded().AddListener(&key, [&] { calls.push_back("Succeeded"); });
    EventManager::OnSceneLoading().AddListener(&key, [&] { calls.push_back("Loading"); });
    m->NextLevel();
    // If this call counted too, each event would appear twice and the stored level would be 6
    // instead of 5.
    m->NextLevel(); // a second tap before the reload
    EventManager::OnLevelCompleted().RemoveListener(&key);
    EventManager::OnLevelSucceeded().RemoveListener(&key);
    EventManager::OnSceneLoading().RemoveListener(&key);
    EXPECT_EQ(calls, (std::vector<std::string>{"Completed", "Succeeded", "Loading"}));
    EXPECT_EQ(MyPrefs::GetInt("Level"), 5);
    EXPECT_EQ(GameManager::CurrentGameState(), GameManager::GameState::GameRunning) << "no state change";
    auto* next = Reloaded(m);
    EXPECT_EQ(next->FakeLevel(), 6);
    EXPECT_EQ(next->LevelIndex(), 2);
    EXPECT_EQ(next->LoopCount(), 2);
}

TEST_F(LevelManagerTest, RetryAndPreviousReload) {
    // Stored 2 is level 3. A retry leaves the stored value alone, and PreviousLevel lowers it by
    // one. Each reload destroys the manager, so m has to be taken anew before the next call.
    auto* m = Boot(2);
    m->RetryLevel();
    m = Reloaded(m);
    EXPECT_EQ(m->FakeLevel(), 3);
    m->PreviousLevel();
    m = Reloaded(m);
    EXPECT_EQ(m->FakeLevel(), 2);
    EXPECT_EQ(MyPrefs::GetInt("LastLevel"), 2) << "follows the level shown, also downwards";
    m->PreviousLevel();
    m = Reloaded(m);
    // The stored level is already 0 here and must stay there instead of becoming -1, while the
    // scene still reloads.
    m->PreviousLevel(); // at level 1
    m = Reloaded(m);
    EXPECT_EQ(MyPrefs::GetInt("Level"), 0);
    EXPECT_EQ(m->FakeLevel(), 1);
}

TEST_F(LevelManagerTest, MilestonesAreSentOnTheWayUp) {
    ServiceEventCapture events;
    // LastLevel 9 matches the level booted, so the boot is no climb. Completing level 9 shows 10,
    // above the last one, and sends the first token.
    auto* m = Boot(8, 9); // level 9
    m->NextLevel();
    m = Reloaded(m);
    EXPECT_EQ(m->FakeLevel(), 10);
    EXPECT_EQ(events.Names(AttributionService::ServiceId), (std::vector<std::string>{"aaaa10"}));
    m->RetryLevel();
    m = Reloaded(m);
    EXPECT_EQ(events.Count(AttributionService::ServiceId, "aaaa10"), 1) << "a retry sends nothing";

    // From 21 back to 19, then completing 19 reaches 20 again.
    MyPrefs::SetInt("Level", 20);
    // Jumping from 10 to 21 passes 20 without sending its token. Going down, LastLevel follows to
    // 20 and then 19, so completing 19 is a climb to 20 and sends it once.
    m->RetryLevel();
    m = Reloaded(m);
    EXPECT_EQ(m->FakeLevel(), 21);
    m->PreviousLevel();
    m = Reloaded(m);
    m->PreviousLevel();
    m = Reloaded(m);
    EXPECT_EQ(m->FakeLevel(), 19);
    m->NextLevel();
    m = Reloaded(m);
    EXPECT_EQ(events.Count(AttributionService::ServiceId, "aaaa20"), 1);
    // Stored 49 shows level 50. Levels 30 and 40 are skipped on the way, and their tokens are not
    // sent afterwards.
    MyPrefs::SetInt("Level", 49);
    m->RetryLevel();
    m = Reloaded(m);
    EXPECT_EQ(events.Names(AttributionService::ServiceId),
              (std::vector<std::string>{"aaaa10", "aaaa20", "aaaa50"}));
}

TEST_F(LevelManagerTest, AMilestoneWithoutTokensIsReported) {
    // Leaves out the milestoneEvents entry that SetUp's scene has, so the manager has no tokens to
    // draw on.
    Scene(LevelManagerObject(5, 2));
    ServiceEventCapture events;
    // Level 10 with a LastLevel of 0 counts as a climb, so the milestone is due during the boot
    // itself.
    Boot(9, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no attribution token for level 10"));
    EXPECT_TRUE(events.Of(AttributionService::ServiceId).empty());
}

TEST_F(LevelManagerTest, MalformedTokensAreAContentError) {
    // The bad token has the right length, six characters, and fails only on its capitals and
    // hyphen. The index in the error counts from zero, so [1] is the second token.
    project.Write(
        "Resources/KaldorBase/Services/Attribution.json",
        R"({"type": "AttributionSettings", "levelMilestoneTokens": ["aaaa10", "AB-123", "aaaa30", "aaaa40", "aaaa50"]})");
    Boot();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "levelMilestoneTokens[1]")) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"AB-123\" is not six lowercase letters and digits"));
}

TEST_F(LevelManagerTest, EmptyListCreatesNothing) {
    // The component has no levels entry at all. The stored 3 then has no effect: the numbers stay
    // at 0, no level is created and the ad manager hears of none.
    Scene(R"({"name": "LevelManager", "components": [{"type": "LevelManager"}]})");
    auto* m = Boot(3);
    EXPECT_EQ(m->FakeLevel(), 0);
    EXPECT_EQ(m->Queue(), 0);
    EXPECT_EQ(m->LoopCount(), 0);
    EXPECT_EQ(m->CurrentLevel(), nullptr);
    EXPECT_FALSE(AdManager::Instance()->IsLevelActive());
}

TEST_F(LevelManagerTest, TestOverrideChoosesTheTemplate) {
    // Stored 6 would pick index 3, which is L4, while startLevel 3 counts from one and means L3.
    // The two differ, so the name checked further down shows which of them was used.
    Scene(LevelManagerObject(5, 2, R"(, "isEditor": true, "selectLevel": false, "startLevel": 3)"));
    auto* m = Boot(6);
    EXPECT_EQ(m->state, "Editor");
    EXPECT_EQ(m->CurrentLevel(), nullptr) << "override on, selection off: nothing";
    EXPECT_EQ(m->FakeLevel(), 7) << "the progress values are still computed";
    EXPECT_EQ(m->LevelIndex(), 3);

    Scene(LevelManagerObject(5, 2, R"(, "isEditor": true, "selectLevel": true, "startLevel": 3)"));
    // A retry keeps the progress and reloads the scene, which is how the rewritten settings reach
    // a new manager.
    m->RetryLevel();
    m = Reloaded(m);
    ASSERT_NE(m->CurrentLevel(), nullptr);
    EXPECT_EQ(m->CurrentLevel()->Name(), "L3");

    Scene(LevelManagerObject(5, 2, R"(, "isEditor": true, "selectLevel": true, "startLevel": 9)"));
    m->RetryLevel();
    m = Reloaded(m);
    EXPECT_EQ(m->CurrentLevel(), nullptr) << "a start level past the list creates nothing";
}

TEST_F(LevelManagerTest, AnIgnoredCountOutsideTheListIsClampedAndReported) {
    // Ignoring all 5 templates would leave none to repeat, so the count is cut to 4. Queue 7 is
    // past the first pass and lands on the only template left in the loop, index 4.
    Scene(LevelManagerObject(5, 5));
    auto* m = Boot(7);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "loopIgnoredLevelsCount 5 is outside 0..4"));
    EXPECT_EQ(m->IgnoredLevels(), 4);
    EXPECT_EQ(m->LevelIndex(), 4);
}

TEST_F(LevelManagerTest, ACorruptStoredLevelPlaysTheFirstLevel) {
    // A negative progress is reported and treated as none, so the level shown is 1, not -2.
    auto* m = Boot(-3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the stored \"Level\" is -3"));
    EXPECT_EQ(m->FakeLevel(), 1);
}

} // namespace
