// carry-autoplay: the autopilot plays levels of the game headless, on the saved game in a folder,
// as fast as the machine goes. One line per completed level on stdout:
//
//   level 1: 131.4 s, money 1080, upgrades 2 (Player_StackLimit 2, Player_StackSpeed 2)
//
// (the level's number, the game time it took, the money earned, the upgrades bought with the level
// each reached), a progress line on stderr while
// it plays, and a non-zero exit with the reason when a level cannot be completed.
#include "engine/prefs/PreferenceStore.h"
#include "engine/runtime/Headless.h"
#include "game/Autopilot/AutoplaySession.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int ExitCannotComplete = 1;
constexpr int ExitBadSetup = 2;
/// The saved game cannot be used (in use by another copy, unwritable, from a newer version):
/// playing on would either lose the run or, worse, play from level 1 over an intact save.
constexpr int ExitNoSave = 3;

/// A whole number in [low, high], said plainly when it is not one.
CLI::Validator WholeNumberIn(long long low, long long high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            long long v = 0;
            const char* end = text.data() + text.size();
            const auto r = std::from_chars(text.data(), end, v);
            if (r.ec != std::errc() || r.ptr != end || v < low || v > high)
                return "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                       ", got \"" + text + "\"";
            return {};
        },
        "", "");
}

/// A finite number in [low, high] (NaN and infinities are refused).
CLI::Validator NumberIn(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            double v = 0;
            const char* end = text.data() + text.size();
            const auto r = std::from_chars(text.data(), end, v);
            if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < low || v > high) {
                char range[80];
                std::snprintf(range, sizeof range, "%g to %g", low, high);
                return std::string("expected a number from ") + range + ", got \"" + text + "\"";
            }
            return {};
        },
        "", "");
}

/// The progress line on stderr: rewritten in place on a terminal, an occasional line otherwise.
class ProgressLine {
public:
    ProgressLine() : _terminal(::isatty(STDERR_FILENO) != 0), _last(std::chrono::steady_clock::now()) {}

    void Show(const Autoplay::PlayProgress& p) {
        const auto now = std::chrono::steady_clock::now();
        const auto every = _terminal ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5000);
        if (now - _last < every) return;
        _last = now;
        char line[200];
        std::snprintf(line, sizeof line, "level %d: %.0f s, produced %d of %d, money %s, %s", p.level,
                      p.seconds, p.produced, p.goal, p.money.str().c_str(),
                      std::string(Autoplay::TaskName(p.task)).c_str());
        if (_terminal) {
            std::fprintf(stderr, "\r\033[K%s", line);
            _open = true;
        } else {
            std::fprintf(stderr, "%s\n", line);
        }
        std::fflush(stderr);
    }
    /// Takes the line off the screen before other output.
    void Clear() {
        if (!_open) return;
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        _open = false;
    }

private:
    bool _terminal;
    bool _open = false;
    std::chrono::steady_clock::time_point _last;
};

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"carry-autoplay: the autopilot plays levels of Carry Factory headless, on the saved game "
                 "in DIR, as fast as the machine allows."};
    int levels = 1;
    std::string dataDir, contentDir;
    double frameTime = 1.0 / 60.0;
    double maxLevelSeconds = 3600.0, stallSeconds = 180.0;
    bool verbose = false;
    bool noUpgrades = false;
    bool offers = false;
    cli.add_option("--levels", levels, "Number of levels to play")->required()->check(WholeNumberIn(1, 100000));
    cli.add_option("--data", dataDir, "Folder of the saved game (created, with a fresh game, when missing)")
        ->required();
    cli.add_option("--content", contentDir, "Content folder (default: the game's own)");
    cli.add_option("--frame-time", frameTime, "Game seconds per frame")
        ->capture_default_str()
        ->check(NumberIn(0.001, 0.1));
    cli.add_option("--max-level-seconds", maxLevelSeconds,
                   "Game seconds after which a level counts as impossible")
        ->capture_default_str()
        ->check(NumberIn(1, 1e7));
    cli.add_option("--stall-seconds", stallSeconds,
                   "Game seconds without any pick-up, feed, production or money after which a level "
                   "counts as impossible")
        ->capture_default_str()
        ->check(NumberIn(1, 1e7));
    cli.add_flag("--verbose", verbose, "Show the game's informational log lines too");
    cli.add_flag("--no-upgrades", noUpgrades,
                 "Buy no upgrades (by default the autopilot buys the cheapest affordable one whenever it "
                 "passes an upgrade zone)");
    cli.add_flag("--offers", offers,
                 "Also take the in-world boost offers and quick sell, watching their rewarded ads (off by "
                 "default)");
    CLI11_PARSE(cli, argc, argv);

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir)) {
        std::fprintf(stderr, "carry-autoplay: cannot use %s as the data folder: %s\n", dataDir.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return ExitBadSetup;
    }

    // The game's log goes through here, so it never lands in the middle of the progress line.
    ProgressLine progress;
    Autoplay::AutoplaySession::LogToStderr(verbose, [&] { progress.Clear(); });

    engine::HeadlessOptions options;
    if (!contentDir.empty()) options.contentRoot = contentDir;
    {
        const fs::path root = contentDir.empty() ? engine::DefaultContentRoot() : fs::path(contentDir);
        if (!fs::is_regular_file(root / "Project.json", ec)) {
            std::fprintf(stderr, "carry-autoplay: %s is not a content folder: it has no Project.json\n",
                         root.string().c_str());
            return ExitBadSetup;
        }
    }
    options.dataDir = dataDir;
    options.frameTime = static_cast<float>(frameTime);
    engine::Headless headless(options);
    if (!headless.GetEngine().Prefs().Backend().Available()) {
        // The store has said why on stderr already; say what it means for this run.
        progress.Clear();
        std::fprintf(stderr, "carry-autoplay: the saved game in %s cannot be used, so nothing would be "
                             "saved; not playing\n", dataDir.c_str());
        return ExitNoSave;
    }
    Autoplay::Autopilot::Options pilotOptions;
    if (noUpgrades) pilotOptions.upgradePolicy = nullptr;
    pilotOptions.takeOffers = offers;
    Autoplay::AutoplaySession session(headless, pilotOptions);

    Autoplay::AutoplaySession::Limits limits;
    limits.maxLevelSeconds = maxLevelSeconds;
    limits.stallSeconds = stallSeconds;
    std::string error;
    if (!session.Start(&error, limits)) {
        progress.Clear();
        std::fprintf(stderr, "carry-autoplay: %s\n", error.c_str());
        headless.Quit();
        return ExitBadSetup;
    }

    Autoplay::AutoplaySession::Hooks hooks;
    hooks.onProgress = [&](const Autoplay::PlayProgress& p) { progress.Show(p); };
    const auto started = std::chrono::steady_clock::now();
    double gameSeconds = 0.0;
    for (int i = 0; i < levels; ++i) {
        const auto outcome = session.PlayLevel(limits, hooks);
        progress.Clear();
        if (!outcome.completed) {
            std::fprintf(stderr, "carry-autoplay: %s\n", outcome.failure.c_str());
            headless.Quit();
            return ExitCannotComplete;
        }
        const auto& r = outcome.report;
        gameSeconds += r.seconds;
        std::printf("level %d: %.1f s, money %s, upgrades %s\n", r.level, r.seconds, r.money.str().c_str(),
                    Autoplay::UpgradesText(r.upgrades).c_str());
        std::fflush(stdout);
    }
    headless.Quit();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "carry-autoplay: %d level%s in %.1f s of game time (%.1f s of real time)\n", levels,
                 levels == 1 ? "" : "s", gameSeconds, wall);
    return 0;
}
