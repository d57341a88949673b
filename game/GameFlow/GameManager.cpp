/*
 * Takes a level from waiting to running to won or lost and announces each step through
 * EventManager. A scene load puts the state back to waiting and attempts the start; a Level's
 * start event, a first touch and ManualStart end in the same attempt, which passes only while
 * waiting. A result is accepted only while running. The state is static, so it outlives scenes and
 * the component itself. The manager also ties the analytics to the level events and has the money
 * saved when the application pauses, changes focus or quits.
 */
#include "game/GameFlow/GameManager.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "game/Framework/ProcessState.h"
#include "game/GameFlow/EventManager.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Money/MoneySystem.h"
#include "game/Services/Analytics.h"

CF_ENUM_NAMES(GameManager::StartEventType, {"Auto", GameManager::StartEventType::Auto},
              {"FirstTouch", GameManager::StartEventType::FirstTouch},
              {"Manual", GameManager::StartEventType::Manual});

namespace {

// Analytics sits below game flow: it reads the level and the earnings through this.
class GameAnalyticsContext final : public AnalyticsContext {
public:
    int FakeLevel() const override {
        const auto* levels = LevelManager::Instance();
        // 0 stands for no level manager; once its level loop is built, the number is at least 1.
        return levels ? levels->FakeLevel() : 0;
    }
    std::string TotalEarnings() const override { return MoneySystem::TotalMoney().str(); }
};

const GameAnalyticsContext analyticsContext;
// The comma expression runs SetContext during static initialisation and yields true for the
// constant. It must stay below analyticsContext, because objects in one source file are
// initialised from top to bottom.
[[maybe_unused]] const bool analyticsContextInstalled = (Analytics::SetContext(&analyticsContext), true);

} // namespace

std::string_view GameManager::GameStateName(GameState state) {
    switch (state) {
    case GameState::WaitingStart:
        return "WaitingStart";
    case GameState::GameRunning:
        return "GameRunning";
    case GameState::LevelEnding:
        return "LevelEnding";
    case GameState::LevelSucceeded:
        return "LevelSucceeded";
    case GameState::LevelFailed:
        return "LevelFailed";
    }
    // Reached only by a value outside the enum, such as an integer 7 cast to GameState.
    return "Unknown";
}

void GameManager::Serialize(engine::Fields& f) {
    f("startEventType", startEventType);
}

void GameManager::Awake() {
    PersistentSingletonNoParent<GameManager>::Awake();
    // Also runs on a duplicate, since the base's early return leaves only the base's Awake.
    engine::Application::SetTargetFrameRate(60);
}

void GameManager::OnEnable() {
    // A copy that is about to destroy itself must not answer scene loads: the level would start
    // (and be reported) twice.
    if (!IsRegisteredInstance()) return;
    // The lambda captures this, so the id is kept for OnDisable to remove the listener before the
    // object goes.
    _sceneLoadedListener = engine::SceneManager::AddSceneLoaded(
        [this](engine::Scene&, engine::LoadSceneMode) { SceneLoaded(); });
    EventManager::OnSceneMonoStart().AddListener(this, &GameManager::AutoStart);
}

void GameManager::OnDisable() {
    // 0 means no subscription, as on a duplicate that left OnEnable early.
    if (_sceneLoadedListener != 0) engine::SceneManager::RemoveSceneLoaded(_sceneLoadedListener);
    _sceneLoadedListener = 0;
    EventManager::OnSceneMonoStart().RemoveListener(this, &GameManager::AutoStart);
    // In first-touch mode a listener may still be waiting for its touch when the manager is
    // disabled.
    if (_touchBegan) _touchBegan->RemoveListener(this, &GameManager::OnFirstTouch);
}

void GameManager::ResetState() {
    _currentGameState = GameState::WaitingStart;
    EventManager::OnSceneLoaded().RemoveListener(&Analytics::LevelStarted);
    EventManager::OnLevelSucceeded().RemoveListener(&Analytics::LevelCompleted);
}

// As a static member, this initialiser has access to the private ResetState.
const bool GameManager::_stateRegistered = ProcessState::Register("GameManager", &GameManager::ResetState);

void GameManager::Start() {
    if (!IsRegisteredInstance()) return;
    Analytics::Initialize();
    // Once per run however often the game manager starts.
    EventManager::OnSceneLoaded().RemoveListener(&Analytics::LevelStarted);
    EventManager::OnSceneLoaded().AddListener(&Analytics::LevelStarted);
    EventManager::OnLevelSucceeded().RemoveListener(&Analytics::LevelCompleted);
    EventManager::OnLevelSucceeded().AddListener(&Analytics::LevelCompleted);
}

void GameManager::LevelStartAttempt() {
    if (_currentGameState != GameState::WaitingStart) {
        engine::Log::Info("Can't 'LevelStarted' , GameState : " +
                          std::string(GameStateName(_currentGameState)));
        return;
    }
    // Set before the event, so listeners already read GameRunning and a further attempt is
    // refused.
    _currentGameState = GameState::GameRunning;
    EventManager::OnLevelPlayStart().Invoke();
}

void GameManager::SceneLoaded() {
    // The static state still holds the last level's outcome. Without this step, a load after
    // LevelSucceeded would have its start refused.
    _currentGameState = GameState::WaitingStart;
    if (startEventType == StartEventType::FirstTouch) {
        if (_touchBegan)
            _touchBegan->AddListener(this, &GameManager::OnFirstTouch);
        else
            engine::Log::Warning("GameManager: first-touch start mode, but no touch channel is installed");
    }
    LevelStartAttempt();
    // Comes after the attempt, so listeners of OnLevelPlayStart run before
    // Analytics::LevelStarted.
    EventManager::OnSceneLoaded().Invoke();
}

void GameManager::OnFirstTouch(engine::Vector2) {
    // One touch is enough; the listener is added again by the next scene load in this mode.
    if (_touchBegan) _touchBegan->RemoveListener(this, &GameManager::OnFirstTouch);
    if (startEventType == StartEventType::FirstTouch) LevelStartAttempt();
}

void GameManager::AutoStart() {
    if (startEventType == StartEventType::Auto) LevelStartAttempt();
}

void GameManager::ManualStart() {
    LevelStartAttempt();
}

void GameManager::StartLevelEnding() {
    EventManager::OnLevelPlayEnd().Invoke();
}

void GameManager::LevelSucceeded() {
    if (_currentGameState != GameState::GameRunning) {
        engine::Log::Info("Can't 'LevelSucceeded' , GameState : " +
                          std::string(GameStateName(_currentGameState)));
        return;
    }
    // Leaving GameRunning first means a second result, won or lost, is refused until another level
    // runs.
    _currentGameState = GameState::LevelSucceeded;
    // OnLevelCompleted goes out for both outcomes and comes before the event that names the
    // outcome.
    EventManager::OnLevelCompleted().Invoke();
    EventManager::OnLevelSucceeded().Invoke();
}

void GameManager::LevelFailed() {
    if (_currentGameState != GameState::GameRunning) {
        engine::Log::Info("Can't 'LevelFailed' , GameState : " +
                          std::string(GameStateName(_currentGameState)));
        return;
    }
    _currentGameState = GameState::LevelFailed;
    EventManager::OnLevelCompleted().Invoke();
    // Analytics::LevelCompleted listens to OnLevelSucceeded, so a loss does not reach it from
    // here.
    EventManager::OnLevelFailed().Invoke();
}

void GameManager::OnSceneLoading() {
    EventManager::OnSceneLoading().Invoke();
}

// The flag is ignored: the balance is saved on leaving and again on coming back.
void GameManager::OnApplicationPause(bool) {
    MoneySystem::Save();
}

void GameManager::OnApplicationFocus(bool) {
    MoneySystem::Save();
}

// Replaces the base's quit step: the manager keeps its instance and its object to the end.
void GameManager::OnApplicationQuit() {
    MoneySystem::Save();
}

CF_REGISTER_COMPONENT(GameManager);
