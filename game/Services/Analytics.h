#pragma once
// Reports what the player does: level starts and completions, upgrades bought, offers spawned and
// rewarded payouts go to the publisher's analytics service (always with the level number the
// player sees); the social service is started and told of app activations. Every report is also
// one coloured line in the engine log.
#include "engine/math/Types.h"

#include <string>
#include <string_view>

class Analytics {
public:
    Analytics() = delete;

    static constexpr bool UseDebug = true;
    /// Colour of the log lines (opaque white unless changed).
    static engine::Color DebugColor() { return _debugColor; }
    static void SetDebugColor(const engine::Color& color) { _debugColor = color; }

    /// The level the player sees (LevelManager's FakeLevel), 0 outside a level scene.
    static int FakeLevel();

    /// Starts the social service and subscribes the level reports to the game's events. Once per
    /// run (a second call subscribes nothing twice).
    static void Initialize();
    static void LevelStarted();
    static void LevelCompleted();
    static void Upgrade(std::string_view eventName);
    static void Offer(std::string_view eventName);
    static void Rewarded(std::string_view eventName);

    static void InitCallback();
    static void OnHideGame(bool isGameShown);

    /// "<color=#RRGGBBAA>" + text + "</color>".
    static std::string ColorMarkup(std::string_view text, const engine::Color& color);

    /// Removes the level-report subscriptions so the next Initialize starts clean (tests).
    static void ResetForTests();

private:
    static void Report(std::string_view fullName);
    static void WriteLog(const std::string& line);

    static inline engine::Color _debugColor{1.f, 1.f, 1.f, 1.f};
    static inline bool _subscribed = false;
};
