#pragma once
// The game's top-level state (waiting, running, succeeded, failed). Reacts to every scene load
// by starting the level, and saves the money balance on every pause, focus change and quit.
//
// Settings (content): `startEventType` ("Auto", "FirstTouch" or "Manual").
#include "engine/content/Registry.h"
#include "engine/math/Types.h"
#include "game/Framework/MyEvent.h"
#include "game/Framework/Singleton.h"

#include <cstdint>
#include <string_view>

class GameManager final : public PersistentSingletonNoParent<GameManager> {
public:
    CF_COMPONENT_NAME("GameManager")

    enum class GameState : std::int32_t {
        WaitingStart = 0,
        GameRunning = 1,
        LevelEnding = 2,
        LevelSucceeded = 3,
        LevelFailed = 4,
    };
    enum class StartEventType : std::int32_t { Auto = 0, FirstTouch = 1, Manual = 2 };

    StartEventType startEventType = StartEventType::Auto;

    static GameState CurrentGameState() { return _currentGameState; }
    static std::string_view GameStateName(GameState state);

    void ManualStart();
    /// Raises OnLevelPlayEnd; the state does not change.
    void StartLevelEnding();
    void LevelSucceeded();
    void LevelFailed();
    /// Raises OnSceneLoading; called right before a level scene load begins.
    void OnSceneLoading();

    /// The touch-began channel of the input system (first-touch start mode). The input layer
    /// installs it: `GameManager::SetTouchBeganChannel(&InputSystem::OnTouchBegan())`.
    static void SetTouchBeganChannel(MyEventSystem::MyEvent<engine::Vector2>* channel) {
        _touchBegan = channel;
    }

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    /// Back to WaitingStart, without the analytics subscriptions (registered process state).
    static void ResetState();
    static const bool _stateRegistered;
    void LevelStartAttempt();
    void SceneLoaded();
    void OnFirstTouch(engine::Vector2 position);
    void AutoStart();

    int _sceneLoadedListener = 0;
    static inline GameState _currentGameState = GameState::WaitingStart;
    static inline MyEventSystem::MyEvent<engine::Vector2>* _touchBegan = nullptr;
};
