#pragma once
// Whole levels played by the autopilot on a headless runner: boot the game, play the running
// level until the next one is running, and report what it took (game time, money earned). A level
// that cannot be completed ends the play with a message saying why: nothing has happened for too
// long (no item picked up or fed, nothing produced, no money moved), the level ran over its time
// limit, or the level lacks what play needs.
//
//   engine::Headless h(options);
//   Autoplay::AutoplaySession session(h);
//   std::string error;
//   if (!session.Start(&error)) ...;
//   auto outcome = session.PlayLevel();
//   if (!outcome.completed) std::cerr << outcome.failure;
#include "game/Autopilot/Autopilot.h"
#include "game/Utilities/BigInteger.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Headless;
}

namespace Autoplay {

struct LevelReport {
    /// The level's shown number.
    int level = 0;
    /// Game time from the level's first frame to the first frame of the next level.
    double seconds = 0.0;
    long long frames = 0;
    /// Money earned while it ran (the balance's lifetime total, before and after).
    BigInteger money = 0;
    /// Productions counted and the goal, as the level last showed them.
    int produced = 0;
    int goal = 0;
    /// Every level gained while it ran, in order: the upgrade's key and the level reached.
    std::vector<std::pair<std::string, int>> upgrades;
};

/// "0", or "2 (Player_StackLimit 2, Player_StackSpeed 2)".
std::string UpgradesText(const std::vector<std::pair<std::string, int>>& upgrades);

/// A snapshot for progress lines.
struct PlayProgress {
    int level = 0;
    double seconds = 0.0;
    int produced = 0;
    int goal = 0;
    Task task = Task::Idle;
    BigInteger money = 0;
};

class AutoplaySession {
public:
    struct Limits {
        /// A level taking longer than this (game seconds) cannot be completed.
        double maxLevelSeconds = 3600.0;
        /// Nothing picked up, fed, produced or collected for this long: stuck.
        double stallSeconds = 180.0;
        /// How long the game may take to show a playable level (at boot and between levels).
        double loadSeconds = 60.0;
    };
    struct Hooks {
        /// Called every `progressSeconds` of game time.
        std::function<void(const PlayProgress&)> onProgress;
        double progressSeconds = 1.0;
        /// Called after every frame.
        std::function<void()> onFrame;
    };
    struct Outcome {
        bool completed = false;
        LevelReport report;
        /// Why the level could not be completed (empty when it was).
        std::string failure;
    };

    explicit AutoplaySession(engine::Headless& headless, Autopilot::Options options = {});

    /// Boots the game and steps until a level is playable; false with `*error` set otherwise.
    bool Start(std::string* error, const Limits& limits);
    bool Start(std::string* error) { return Start(error, Limits{}); }
    /// Plays the running level until the next one is playable.
    Outcome PlayLevel(const Limits& limits, const Hooks& hooks);
    Outcome PlayLevel() { return PlayLevel(Limits{}, Hooks{}); }
    /// Plays until `done` holds (checked before every frame) or `maxFrames` ran; returns whether
    /// it held. For tests that stop mid-level.
    bool PlayUntil(const std::function<bool()>& done, long long maxFrames);

    Autopilot& Pilot() { return _pilot; }
    engine::Headless& Runner() { return _headless; }
    /// One frame with the autopilot at the controls.
    void Step();

    /// Why no level is playable right now, in words (empty when one is).
    static std::string WhatIsMissing();
    /// Whether a level is playable right now (WhatIsMissing is empty).
    static bool Playable();
    /// The game scene is there but its level could not be created (its content is wrong).
    static bool LevelCannotAppear();
    /// A one-line account of the level's state, for failure messages.
    static std::string Describe(const WorldView& view, Task task);

    /// The command-line tools' log: the game's warnings and errors (and its informational lines
    /// when `verbose`) go to stderr as "warning: ..." and "error: ...", after `beforeLine` (which
    /// may take a progress line off the screen first).
    static void LogToStderr(bool verbose, std::function<void()> beforeLine = {});

private:
    /// Why the player can reach nothing (it stands off the level's map), or empty.
    std::string OffTheMap(const WorldView& view) const;
    bool IsOffTheMap(const WorldView& view) const;

    engine::Headless& _headless;
    Autopilot _pilot;
};

} // namespace Autoplay
