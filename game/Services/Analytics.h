#pragma once
// Reports what the player does: level starts and completions, upgrades bought, offers spawned and
// rewarded payouts go to the publisher's analytics service (always with the level number the
// player sees); the social service is started and told of app activations. Every report is also
// one coloured line in the engine log.
#include "engine/math/Types.h"

#include <string>
#include <string_view>

/// What the reports read from the game above this folder: the level the player sees and the
/// money ever earned. Game flow installs the real one at start-up; without it, level 0 and "0".
class AnalyticsContext {
public:
    virtual ~AnalyticsContext() = default;
    virtual int FakeLevel() const { return 0; }
    virtual std::string TotalEarnings() const { return "0"; }
};

class Analytics {
public:
    Analytics() = delete;

    static constexpr bool UseDebug = true;
    /// Colour of the log lines (opaque white unless changed).
    static engine::Color DebugColor() { return _debugColor; }
    static void SetDebugColor(const engine::Color& color) { _debugColor = color; }

    /// The context the reports read; null puts back the one that knows no game.
    static void SetContext(const AnalyticsContext* context);
    /// The level the player sees (LevelManager's FakeLevel), 0 outside a level scene.
    static int FakeLevel();

    /// Starts the social service (a second call only reports an activation). Game flow hooks the
    /// level reports below to its level moments.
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

    /// The log colour back to white (tests).
    static void ResetForTests();

private:
    static void Report(std::string_view fullName);
    static void WriteLog(const std::string& line);

    static inline engine::Color _debugColor{1.f, 1.f, 1.f, 1.f};
    static constinit inline const AnalyticsContext* _context = nullptr;
};
