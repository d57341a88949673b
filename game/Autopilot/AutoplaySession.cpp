/*
 * Plays levels through the autopilot on a headless game and tells how each went, or why it could
 * not be played. Start boots the game and waits for a playable level; PlayLevel then steps frames
 * until the level manager shows another level number or a limit is passed. Both explain an absent
 * level with WhatIsMissing, whose empty answer means playable. In Step the pilot looks and sends
 * its events before the game advances, so the view PlayLevel reads afterwards shows the state
 * before that frame.
 */
#include "game/Autopilot/AutoplaySession.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/runtime/Headless.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Input/JoystickInput.h"
#include "game/Money/MoneySystem.h"
#include "game/Production/Player.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

namespace Autoplay {

namespace {

/// What counts as something happening in a level; walking about does not.
struct Activity {
    // Of fills these fields by position, so their order here and there must stay the same.
    int stack = 0;
    std::size_t items = 0;
    int produced = 0;
    int money = 0;
    bool doorOpen = false;
    bool running = false;
    // Shows money spent or gained away from the pile, such as an upgrade bought, which the other
    // fields may miss.
    BigInteger total = 0;

    static Activity Of(const WorldView& v) {
        return {v.stackCount,   v.items.size(),           v.produced, v.moneyCount, v.doorOpen,
                v.levelRunning, MoneySystem::TotalMoney()};
    }
    friend bool operator==(const Activity&, const Activity&) = default;
};

std::string Seconds(double s) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << s;
    return out.str();
}

} // namespace

// The count comes first, then key and level pairs: {a, 2} and {b, 3} give "2 (a 2, b 3)", an empty
// list gives "0".
std::string UpgradesText(const std::vector<std::pair<std::string, int>>& upgrades) {
    std::string text = std::to_string(upgrades.size());
    if (upgrades.empty()) return text;
    text += " (";
    for (std::size_t i = 0; i < upgrades.size(); ++i)
        text += (i ? ", " : "") + upgrades[i].first + " " + std::to_string(upgrades[i].second);
    return text + ")";
}

AutoplaySession::AutoplaySession(engine::Headless& headless, Autopilot::Options options)
    : _headless(headless), _pilot(PointerOf(headless), options) {}

void AutoplaySession::Step() {
    _pilot.Tick(_headless.FrameTime());
    _headless.Step();
}

// Asked after each frame of PlayLevel, so it builds no strings. A check added to WhatIsMissing
// belongs here too, or the two would disagree about when a level is playable.
bool AutoplaySession::Playable() {
    // The checks of WhatIsMissing, without its words.
    const auto* manager = LevelManager::Instance();
    return manager && manager->LevelCount() != 0 && manager->CurrentLevel() && Player::Instance() &&
           Kaldor::Joystick::JoystickInput::Instance();
}

// Names the first thing missing; the order matters, since the later checks use the manager that
// the first one found.
std::string AutoplaySession::WhatIsMissing() {
    const auto* manager = LevelManager::Instance();
    if (!manager) return "the game scene has no LevelManager";
    if (manager->LevelCount() == 0) return "the LevelManager lists no levels";
    if (!manager->CurrentLevel())
        return "level " + std::to_string(manager->FakeLevel()) + " (template " +
               std::to_string(manager->LevelIndex() + 1) +
               " of the list) was not created; the log above names the file and field";
    if (!Player::Instance()) return "level " + std::to_string(manager->FakeLevel()) + " has no Player";
    if (!Kaldor::Joystick::JoystickInput::Instance()) return "the game scene has no joystick";
    return {};
}

std::string AutoplaySession::Describe(const WorldView& v, Task task) {
    std::ostringstream out;
    out << "doing " << TaskName(task) << "; produced " << v.produced << " of " << v.goal << "; "
        << v.items.size() << " items on the floor; stack " << v.stackCount << " of " << v.stackLimit;
    if (!v.stackKeys.empty()) {
        // Counts equal keys and sorts them by name: the stack b, a, b reads "1 a, 2 b".
        std::map<std::string, int> kinds;
        for (const auto& k : v.stackKeys)
            ++kinds[k];
        out << " (";
        bool first = true;
        for (const auto& [key, n] : kinds) {
            out << (first ? "" : ", ") << n << " " << key;
            first = false;
        }
        out << ")";
    }
    out << "; money pile " << v.moneyCount << "; door " << (v.doorOpen ? "open" : "locked");
    if (v.unloadZones.empty()) out << "; no unload zone";
    if (!v.hasMoneyArea) out << "; no money area";
    if (!v.hasDoor) out << "; no door";
    return out.str();
}

bool AutoplaySession::IsOffTheMap(const WorldView& view) const {
    // On the way out the character walks through the door and past the map's edge.
    if (!view.levelRunning || view.doorOpen) return false;
    const NavGrid& grid = _pilot.Nav().Grid();
    // Without a grid there are no bounds to compare with.
    if (grid.Empty()) return false;
    const Vector2 p = view.playerPosition;
    const Vector2 lo = grid.Min();
    // The far corner is the near one plus the grid's size: 40 by 60 cells of 0.5 from (-10, -15)
    // end at (10, 15), so with the slack x may run from -15 to 15.
    const Vector2 hi =
        lo + Vector2(static_cast<float>(grid.Width()), static_cast<float>(grid.Height())) * grid.CellSize();
    constexpr float slack = 5.f; // a character pushed a little past the edge walks back
    // Written as "not inside" so that a NaN position, for which each comparison is false, counts
    // as off the map.
    return !(p.x >= lo.x - slack && p.y >= lo.y - slack && p.x <= hi.x + slack && p.y <= hi.y + slack);
}

std::string AutoplaySession::OffTheMap(const WorldView& view) const {
    if (!IsOffTheMap(view)) return {};
    const NavGrid& grid = _pilot.Nav().Grid();
    const Vector2 p = view.playerPosition;
    const Vector2 lo = grid.Min();
    const Vector2 hi =
        lo + Vector2(static_cast<float>(grid.Width()), static_cast<float>(grid.Height())) * grid.CellSize();
    // The bounds are printed without the slack. Huge coordinates could exceed the buffer; snprintf
    // then cuts the text and still terminates it.
    char text[200];
    std::snprintf(text, sizeof text, "the player at (%.1f, %.1f) is outside the level's floor (%.1f..%.1f, %.1f..%.1f)",
                  p.x, p.y, lo.x, hi.x, lo.y, hi.y);
    return text;
}

// Each call adds another sink and nothing here removes it, so whatever `beforeLine` refers to must
// live as long as lines are logged.
void AutoplaySession::LogToStderr(bool verbose, std::function<void()> beforeLine) {
    engine::Log::SetConsoleEnabled(false);
    engine::Log::AddSink([verbose, beforeLine = std::move(beforeLine)](const engine::LogLine& l) {
        if (l.level == engine::LogLevel::Info && !verbose) return;
        // Runs only for lines that pass the filter above, just before they are printed.
        if (beforeLine) beforeLine();
        const char* kind = l.level == engine::LogLevel::Error     ? "error: "
                           : l.level == engine::LogLevel::Warning ? "warning: "
                                                                  : "";
        std::fprintf(stderr, "%s%s\n", kind, l.message.c_str());
    });
}

// False when there is no manager or its list is empty: those may still change, so Start goes on
// waiting.
bool AutoplaySession::LevelCannotAppear() {
    // The level manager creates its level as it wakes: a manager without one will not get one
    // until the scene loads again.
    const auto* manager = LevelManager::Instance();
    return manager && manager->LevelCount() > 0 && !manager->CurrentLevel();
}

bool AutoplaySession::Start(std::string* errorOut, const Limits& limits) {
    std::string unused;
    std::string& error = errorOut ? *errorOut : unused;
    _headless.Boot();
    // Rounds down to whole frames: 10.1 s at 0.25 s a frame gives 40.
    const int frames = static_cast<int>(limits.loadSeconds / _headless.FrameTime());
    // Steps the game without the pilot, so no pointer events are sent while loading. It also ends
    // early when waiting is pointless, hence the second look at WhatIsMissing.
    _headless.RunUntil([] { return WhatIsMissing().empty() || LevelCannotAppear(); }, frames);
    if (WhatIsMissing().empty()) return true;
    const auto* manager = LevelManager::Instance();
    if (LevelCannotAppear())
        error = "level " + std::to_string(manager->FakeLevel()) + " cannot be played: " + WhatIsMissing();
    else
        error = "no level became playable within " + Seconds(limits.loadSeconds) + " s: " + WhatIsMissing();
    return false;
}

// Asks `done` before each step and once after the last: with `maxFrames` 3 it steps at most 3
// times and asks at most 4 times, and with 0 it still asks once.
bool AutoplaySession::PlayUntil(const std::function<bool()>& done, long long maxFrames) {
    for (long long i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}

// Sets `completed` only when the level number changes; the other ways out fill `failure` and
// return the report as far as it got.
AutoplaySession::Outcome AutoplaySession::PlayLevel(const Limits& limits, const Hooks& hooks) {
    Outcome outcome;
    const double dt = _headless.FrameTime();
    LevelReport& report = outcome.report;
    if (!WhatIsMissing().empty()) {
        const auto* manager = LevelManager::Instance();
        outcome.failure =
            (manager ? "level " + std::to_string(manager->FakeLevel()) : std::string("the game")) +
            " cannot be played: " + WhatIsMissing();
        return outcome;
    }
    const int level = SceneProbe::CurrentLevelNumber();
    report.level = level;
    const BigInteger totalBefore = MoneySystem::TotalMoney();
    auto fail = [&](const std::string& why) {
        outcome.failure = "level " + std::to_string(level) + " cannot be completed: " + why;
        return outcome;
    };

    // Levels gained, whoever bought them (the autopilot's taps, a station, a rewarded ad).
    struct Recorder {
        std::vector<std::pair<std::string, int>>* into;
        // Reads the level at the moment of the event, so a key upgraded twice gets two entries.
        void Upgraded(const std::string& key, double) { into->emplace_back(key, UpgradeSystem::GetLevel(key)); }
    } recorder{&report.upgrades};
    UpgradeSystem::OnUpgraded().AddListener(&recorder, &Recorder::Upgraded);
    // Removes the listener on every return, failures included. Declared after `recorder`, it is
    // destroyed first; otherwise the event would keep a pointer to a dead local.
    struct Unsubscribe {
        Recorder* r;
        ~Unsubscribe() { UpgradeSystem::OnUpgraded().RemoveListener(r, &Recorder::Upgraded); }
    } unsubscribe{&recorder};

    Activity last;
    double quietSince = 0.0;
    double nextProgress = 0.0;
    // Negative means no gap is running, as game time starts at 0.
    double missingSince = -1.0;
    for (;;) {
        // Game time, not wall time; multiplying the frame count avoids adding up rounding errors.
        const double t = static_cast<double>(report.frames) * dt;
        // Done once the scene has loaded again for the next level (playable or not: that is the
        // next level's business).
        if (const auto* manager = LevelManager::Instance(); manager && manager->FakeLevel() != level) break;

        Step();
        ++report.frames;
        if (hooks.onFrame) hooks.onFrame();

        const WorldView& view = _pilot.View();
        // Fails at once instead of waiting for the stall limit.
        if (IsOffTheMap(view)) return fail("cannot reach anything: " + OffTheMap(view));
        // After the step the next level may already be loaded; its counts must not overwrite the
        // last ones of this level.
        if (view.levelRunning && SceneProbe::CurrentLevelNumber() == level) {
            report.produced = view.produced;
            report.goal = view.goal;
        }
        const Activity a = Activity::Of(view);
        if (!(a == last)) {
            last = a;
            quietSince = t;
        }
        if (hooks.onProgress && t >= nextProgress) {
            hooks.onProgress({level, t, report.produced, report.goal, _pilot.CurrentTask(),
                              MoneySystem::TotalMoney() - totalBefore});
            // Counted from this call, not from a fixed grid: with 1 s between reports and frames
            // of 0.4 s they come at 0, 1.2 and 2.4 s.
            nextProgress = t + hooks.progressSeconds;
        }

        // While the scene reloads no level runs, for a moment only.
        if (!Playable()) {
            if (missingSince < 0.0) missingSince = t;
            if (t - missingSince > limits.loadSeconds)
                return fail("no playable level for " + Seconds(limits.loadSeconds) +
                            " s: " + WhatIsMissing());
        } else {
            // Separate gaps do not add up: 3 s and later 4 s both pass a limit of 5 s.
            missingSince = -1.0;
        }
        // Walking does not reset the quiet time, so a character pacing without result ends here.
        if (t - quietSince > limits.stallSeconds)
            return fail("nothing happened for " + Seconds(limits.stallSeconds) + " s of game time (" +
                        Describe(view, _pilot.CurrentTask()) + ")");
        // Catches a level where things keep happening, so the stall limit is not reached, but
        // which does not end.
        if (t > limits.maxLevelSeconds)
            return fail("still running after " + Seconds(limits.maxLevelSeconds) + " s of game time (" +
                        Describe(view, _pilot.CurrentTask()) + ")");
    }
    report.seconds = static_cast<double>(report.frames) * dt;
    // The net change: from 100, earning 80 and spending 30 reports 50. This and the seconds are
    // filled only on completion.
    report.money = MoneySystem::TotalMoney() - totalBefore;
    outcome.completed = true;
    return outcome;
}

} // namespace Autoplay
