// Game state, the scene-load start, start modes, refusals and the money saves.
#include "game/GameFlow/GameManager.h"
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/SceneManager.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/EventManager.h"
#include "game/GameFlow/GameTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game_testing;
using State = GameManager::GameState;
using Wexa::Utilities::MyPrefs;

namespace {

/// Records the order of the hub's channels.
struct HubRecorder {
    // Holds names in the order raised, so comparing the whole vector checks order and duplicates
    // at once. Tests clear it to narrow the check to what follows.
    std::vector<std::string> calls;
    void Start() { calls.push_back("PlayStart"); }
    void Loaded() { calls.push_back("SceneLoaded"); }
    void End() { calls.push_back("PlayEnd"); }
    void Completed() { calls.push_back("Completed"); }
    void Succeeded() { calls.push_back("Succeeded"); }
    void Failed() { calls.push_back("Failed"); }
    void Loading() { calls.push_back("Loading"); }
    // Recording starts at construction, so tests build the recorder after Boot to leave out
    // whatever the boot raised.
    HubRecorder() {
        EventManager::OnLevelPlayStart().AddListener(this, &HubRecorder::Start);
        EventManager::OnSceneLoaded().AddListener(this, &HubRecorder::Loaded);
        EventManager::OnLevelPlayEnd().AddListener(this, &HubRecorder::End);
        EventManager::OnLevelCompleted().AddListener(this, &HubRecorder::Completed);
        EventManager::OnLevelSucceeded().AddListener(this, &HubRecorder::Succeeded);
        EventManager::OnLevelFailed().AddListener(this, &HubRecorder::Failed);
        EventManager::OnSceneLoading().AddListener(this, &HubRecorder::Loading);
    }
    // The channels are reached through static accessors and outlive this object, so every pair
    // added above has to be removed here. A pair left behind would call into a destroyed recorder.
    ~HubRecorder() {
        EventManager::OnLevelPlayStart().RemoveListener(this, &HubRecorder::Start);
        EventManager::OnSceneLoaded().RemoveListener(this, &HubRecorder::Loaded);
        EventManager::OnLevelPlayEnd().RemoveListener(this, &HubRecorder::End);
        EventManager::OnLevelCompleted().RemoveListener(this, &HubRecorder::Completed);
        EventManager::OnLevelSucceeded().RemoveListener(this, &HubRecorder::Succeeded);
        EventManager::OnLevelFailed().RemoveListener(this, &HubRecorder::Failed);
        EventManager::OnSceneLoading().RemoveListener(this, &HubRecorder::Loading);
    }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), what));
    }
};

// Matches the whole message, not a part of it, so a longer line that contains the text is not
// counted.
int CountLines(const LogCapture& log, const std::string& text) {
    int n = 0;
    for (const auto& l : log.Lines())
        if (l.message == text) ++n;
    return n;
}

// Members are destroyed in reverse order: the game goes first, while the log capture and the
// project folder still exist.
struct GameManagerTest : GameStaticsTest {
    MiniProject project;
    LogCapture log;
    std::unique_ptr<Headless> h;

    /// Two scenes; the second holds a level root (its Start raises the scene's start signal).
    void Boot(const std::string& mode) {
        project.Scenes({{"A", "[]"}, {"B", R"([{"name": "Level", "components": [{"type": "Level"}]}])"}});
        // The mode is spliced into the JSON as it stands, so it must be a plain word without
        // quotes.
        project.Base(
            R"([{"name": "GameManager", "components": [{"type": "GameManager", "startEventType": ")" + mode +
            R"("}]}])");
        // Scenes() writes its own Project.json without a frame rate, so this write has to come
        // after it. The 30 is there to differ from the 60 a test expects later.
        project.Write(
            "Project.json",
            R"({"productName": "Carry Factory", "scenes": ["Scenes/A", "Scenes/B"], "targetFrameRate": 30})");
        h = MakeGame(project.Root());
        h->Boot();
        h->Step();
    }
    void LoadB() {
        // Index 1 is B, by the order of the list in Boot. One step completes the load, but the
        // level's start signal needs another, which is why some tests step again.
        SceneManager::LoadScene(1);
        h->Step();
    }
};

TEST_F(GameManagerTest, ASceneLoadStartsTheLevelBeforeSceneLoadedIsRaised) {
    Boot("Auto");
    EXPECT_EQ(Application::TargetFrameRate(), 60) << "set at creation";
    HubRecorder hub;
    // Takes the state out of GameRunning first, so that the return to running can only come from
    // the load. The recorder is then cleared of the failure's own events.
    GameManager::Instance()->LevelFailed();
    EXPECT_EQ(GameManager::CurrentGameState(), State::LevelFailed);
    hub.calls.clear();
    LoadB();
    EXPECT_EQ(GameManager::CurrentGameState(), State::GameRunning);
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"PlayStart", "SceneLoaded"}));
    log.Clear();
    // The load has already started the level, so the Auto mode's answer to this signal is refused
    // with a log line instead of raising PlayStart again.
    h->Step(); // the level's start signal
    EXPECT_EQ(CountLines(log, "Can't 'LevelStarted' , GameState : GameRunning"), 1);
    EXPECT_EQ(hub.Count("PlayStart"), 1) << "the automatic start finds the level running";
}

TEST_F(GameManagerTest, ManualStartAfterALoadIsRefused) {
    Boot("Manual");
    LoadB();
    // Lets the level raise its start signal, which Manual mode must ignore. The count therefore
    // goes from 0 to 1 through ManualStart alone.
    h->Step();
    EXPECT_EQ(CountLines(log, "Can't 'LevelStarted' , GameState : GameRunning"), 0) << "no automatic attempt";
    GameManager::Instance()->ManualStart();
    EXPECT_EQ(CountLines(log, "Can't 'LevelStarted' , GameState : GameRunning"), 1);
}

TEST_F(GameManagerTest, FirstTouchModeTriesOnceForEachLoadAtTheNextTouch) {
    MyEventSystem::MyEvent<Vector2> touchBegan;
    // Set before Boot because the boot's scene load already subscribes to this channel.
    GameManager::SetTouchBeganChannel(&touchBegan);
    Boot("FirstTouch");
    // Uses up the boot's subscription. Left in place, it would add to the one from LoadB, and the
    // next touch would log two refusals instead of one.
    touchBegan.Invoke({10, 10}); // the boot's own scene load subscribed once
    LoadB();
    log.Clear();
    touchBegan.Invoke({10, 10});
    EXPECT_EQ(CountLines(log, "Can't 'LevelStarted' , GameState : GameRunning"), 1);
    touchBegan.Invoke({10, 10});
    EXPECT_EQ(CountLines(log, "Can't 'LevelStarted' , GameState : GameRunning"), 1)
        << "a second touch does nothing";

    LoadB();
    LoadB(); // two loads without a touch: subscribed twice
    log.Clear();
    touchBegan.Invoke({10, 10});
    EXPECT_EQ(CountLines(log, "Can't 'LevelStarted' , GameState : GameRunning"), 2);
    touchBegan.Invoke({10, 10});
    EXPECT_EQ(CountLines(log, "Can't 'LevelStarted' , GameState : GameRunning"), 2)
        << "both subscriptions removed";
    // Destroys the manager while the local channel is still alive, so the touch after it would
    // reach a freed object if a subscription remained.
    h.reset();
    touchBegan.Invoke({10, 10}); // nothing left subscribed to a destroyed manager
}

TEST_F(GameManagerTest, SuccessAndFailureEndOnlyARunningLevel) {
    Boot("Auto");
    LoadB();
    HubRecorder hub;
    auto* game = GameManager::Instance();
    // Of these five calls, the first raises PlayEnd and leaves the level running, and the first
    // success raises Completed and Succeeded. The failure and the second success are refused with
    // a log line each. The last call raises PlayEnd again although the level is over, which makes
    // four entries.
    game->StartLevelEnding();
    EXPECT_EQ(GameManager::CurrentGameState(), State::GameRunning) << "ending changes no state";
    game->LevelSucceeded();
    game->LevelFailed();
    game->LevelSucceeded();
    game->StartLevelEnding();
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"PlayEnd", "Completed", "Succeeded", "PlayEnd"}));
    EXPECT_EQ(GameManager::CurrentGameState(), State::LevelSucceeded);
    EXPECT_EQ(CountLines(log, "Can't 'LevelFailed' , GameState : LevelSucceeded"), 1);
    EXPECT_EQ(CountLines(log, "Can't 'LevelSucceeded' , GameState : LevelSucceeded"), 1);

    // The load sets the state back to running, so the failure is accepted this time. The manager
    // outlives the load, so the pointer stays valid. Completed is raised for a failure too, ahead
    // of Failed.
    LoadB();
    hub.calls.clear();
    game->LevelFailed();
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"Completed", "Failed"}));
    game->OnSceneLoading();
    EXPECT_EQ(hub.calls.back(), "Loading");
}

TEST_F(GameManagerTest, PauseFocusAndQuitEachSaveTheMoney) {
    Boot("Auto");
    // The fallback "none" tells a missing key apart from a stored amount.
    const auto stored = [] { return MyPrefs::GetString(MoneySystem::CurrentMoneyTag, "none"); };
    MoneySystem::EarnMoney(100);
    EXPECT_EQ(stored(), "100") << "an earn is saved at once";
    // A balance changed in memory only (SetCurrentMoney does not save) reaches the store at each
    // of these moments.
    MoneySystem::SetCurrentMoney(101);
    // Each moment gets a balance not used before, so a match shows that this very call saved it.
    // Resuming and regaining focus must save as well as their opposites.
    h->Pause(true);
    EXPECT_EQ(stored(), "101");
    MoneySystem::SetCurrentMoney(105);
    h->Pause(false);
    EXPECT_EQ(stored(), "105");
    MoneySystem::SetCurrentMoney(110);
    h->Focus(false);
    EXPECT_EQ(stored(), "110");
    MoneySystem::SetCurrentMoney(115);
    h->Focus(true);
    EXPECT_EQ(stored(), "115");
    MoneySystem::SetCurrentMoney(120);
    h->Quit();
    EXPECT_EQ(stored(), "120");
    // The total still holds the 100 earned: setting the balance directly, up to 120, does not
    // count as earning.
    EXPECT_EQ(MyPrefs::GetString(MoneySystem::TotalMoneyTag), "100");
    h->Step();
    EXPECT_TRUE(GameManager::HasInstance()) << "the game manager keeps itself at quit";
}

TEST_F(GameManagerTest, ACopyInALaterSceneDoesNotAnswerSceneLoads) {
    Boot("Auto");
    // Replaces B after the boot but before its first load, which picks up the new content. This B
    // has no level root, only a second manager.
    project.Write("Scenes/B.json",
                  R"({"objects": [{"name": "GM2", "components": [{"type": "GameManager"}]}]})");
    HubRecorder hub;
    auto* first = GameManager::Instance();
    LoadB();
    h->Step();
    EXPECT_EQ(GameManager::Instance(), first);
    // A second manager that answered the load would show up here as repeated entries. By now the
    // copy's object is gone and the first instance is still registered.
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"PlayStart", "SceneLoaded"}));
    EXPECT_EQ(h->Find("GM2"), nullptr);
}

} // namespace
