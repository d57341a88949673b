#pragma once
// The static hub of the game-wide moments: scene loads, level start and end, currencies.
// The channels exist from static initialisation for the whole process.
#include "game/Framework/MyEvent.h"

#include <cstdint>

// The currencies are listed in game/Production/CurrencyManager.h; the channel needs only the type.
enum class Currency : std::int32_t;

class EventManager {
public:
    EventManager() = delete;

    /// The level's `Level` component has started (every level scene).
    static MyEventSystem::MyEvent<>& OnSceneMonoStart() { return _onSceneMonoStart; }
    /// After every scene load, once the level has started.
    static MyEventSystem::MyEvent<>& OnSceneLoaded() { return _onSceneLoaded; }
    static MyEventSystem::MyEvent<>& OnLevelPlayStart() { return _onLevelPlayStart; }
    static MyEventSystem::MyEvent<>& OnLevelPlayEnd() { return _onLevelPlayEnd; }
    static MyEventSystem::MyEvent<>& OnLevelCompleted() { return _onLevelCompleted; }
    static MyEventSystem::MyEvent<>& OnLevelSucceeded() { return _onLevelSucceeded; }
    static MyEventSystem::MyEvent<>& OnLevelFailed() { return _onLevelFailed; }
    /// Just before a level scene load begins.
    static MyEventSystem::MyEvent<>& OnSceneLoading() { return _onSceneLoading; }
    static MyEventSystem::MyEvent<Currency>& OnCurrencyChanged() { return _onCurrencyChanged; }

private:
    static constinit inline MyEventSystem::MyEvent<> _onSceneMonoStart;
    static constinit inline MyEventSystem::MyEvent<> _onSceneLoaded;
    static constinit inline MyEventSystem::MyEvent<> _onLevelPlayStart;
    static constinit inline MyEventSystem::MyEvent<> _onLevelPlayEnd;
    static constinit inline MyEventSystem::MyEvent<> _onLevelCompleted;
    static constinit inline MyEventSystem::MyEvent<> _onLevelSucceeded;
    static constinit inline MyEventSystem::MyEvent<> _onLevelFailed;
    static constinit inline MyEventSystem::MyEvent<> _onSceneLoading;
    static constinit inline MyEventSystem::MyEvent<Currency> _onCurrencyChanged;
};
