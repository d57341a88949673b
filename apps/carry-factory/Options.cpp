/*
 * Turns the command line into a checked Options value, or into a message on stderr and an exit
 * code. ReadOptions declares the options, lets CLI11 fill them, then checks what CLI11 cannot:
 * sizes, combinations of options, output paths, the content folder and the scripted input. The
 * helpers report through Fail and return false, and the first failure ends the run. Checks that
 * touch the disk come after those on plain values.
 */
#include "apps/carry-factory/Options.h"

#include <CLI/CLI.hpp>

#include "engine/runtime/Headless.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace carry {

namespace {

// CLI11 lists its help by group, which keeps the developer switches apart from what a player
// needs.
constexpr const char* PlayerGroup = "Options";
constexpr const char* DeveloperGroup = "Developer options";

// Reading one more character after the height catches trailing text: "540x960" passes, "540x960px"
// does not. Each side must be 64 to 16384. The outputs may already be overwritten when this
// returns false, so use them only on success.
bool ParseSize(const std::string& s, int& w, int& h) {
    char x = 0, extra = 0;
    std::istringstream in(s);
    return (in >> w >> x >> h) && (x == 'x' || x == 'X') && !(in >> extra) && w >= 64 && h >= 64 &&
           w <= 16384 && h <= 16384;
}

// Returns false so that a check can report and fail in one statement.
bool Fail(const std::string& message) {
    std::fprintf(stderr, "carry-factory: %s\n", message.c_str());
    return false;
}

/// Where a PNG will go: its folder exists (created if needed) and a file can be written there.
/// Checked before the first frame, so a run that cannot deliver its picture stops at once.
bool CanWriteFile(const std::string& file, std::string& why) {
    const fs::path p(file);
    std::error_code ec;
    // An error here is not examined, because opening the file below then fails too and supplies
    // the reason.
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (fs::is_directory(p, ec)) {
        why = "it is a folder";
        return false;
    }
    const bool existed = fs::exists(p, ec);
    // Append mode tests for write access without emptying a picture that is already there.
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    std::fclose(f);
    // Removes the empty file the test has just created, but leaves an existing one alone. Folders
    // created above stay.
    if (!existed) fs::remove(p, ec);
    return true;
}

// Both sources may be given together: the script's events go in first, then the drag's.
bool ReadScript(const std::string& scriptFile, const std::string& drag, int dragStart, int dragFrames,
                std::vector<ScriptedEvent>& script) {
    std::string error;
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        // The stream alone is not enough of a test, since opening a folder as a file can succeed
        // on Linux.
        if (!in || !fs::is_regular_file(scriptFile)) return Fail("--script: cannot read " + scriptFile);
        std::stringstream text;
        text << in.rdbuf();
        if (!ParseInputScript(text.str(), scriptFile, script, &error)) return Fail(error);
    }
    if (!drag.empty() && !MakeDrag(drag, dragStart, dragFrames, script, &error)) return Fail(error);
    // MakeDrag appends without sorting, so the merged list is put in frame order here. On a shared
    // frame the script's events come before the drag's.
    std::stable_sort(script.begin(), script.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    return true;
}

bool ReadCaptures(const std::vector<std::string>& captures, std::multimap<long long, std::string>& out) {
    for (const std::string& c : captures) {
        // The split is at the first colon, so the file name may contain more of them: "60:a:b.png"
        // means frame 60 and file "a:b.png".
        const auto colon = c.find(':');
        long long f = -1;
        if (colon != std::string::npos) f = std::atoll(c.substr(0, colon).c_str());
        // atoll gives 0 for text that is not a number, so the test for a positive frame also
        // refuses "abc:x.png". The last condition refuses an empty file name, as in "60:".
        if (colon == std::string::npos || f <= 0 || colon + 1 >= c.size())
            return Fail("--capture: expected FRAME:FILE, got \"" + c + "\"");
        if (std::string why; !CanWriteFile(c.substr(colon + 1), why))
            return Fail("--capture: cannot write " + c.substr(colon + 1) + ": " + why);
        // The multimap allows several files for one frame.
        out.emplace(f, c.substr(colon + 1));
    }
    return true;
}

} // namespace

// An environment variable that is set but empty counts as unset, so it cannot turn the result into
// a path at the root. The folder is only named here, not created.
fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "carry-factory";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "carry-factory";
    return fs::current_path() / "carry-factory-data";
}

// An empty result means the caller should stop with exitCode, which is 0 after a request for help.
// The reason or the help text has been printed by then.
std::optional<Options> ReadOptions(int argc, char** argv, int& exitCode) {
    CLI::App cli{"Carry Factory: steer with the mouse (drag anywhere) or a touch screen."};
    Options o;
    std::string dataDir, windowSize = "540x960", scriptFile, drag;
    std::vector<std::string> captures;
    // By default the press falls on frame 20 and the drag ends on frame 50, so a run needs more
    // frames than that to show it finished.
    int dragStart = 20, dragFrames = 30;
    std::string shotFolder, shotSizes = "1080x1920,1242x2688,2048x2732", shotMoments;
    bool noUi = false;
    // A repeated option takes its last value, so wrappers (the smoke test) can override theirs.
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    cli.add_option("--data", dataDir, "Folder for the saved game (default: the user's data folder)")
        ->group(PlayerGroup);
    cli.add_option("--window", windowSize, "Window size WxH in window units")
        ->capture_default_str()
        ->group(PlayerGroup);
    cli.add_flag("--autoplay", o.autoplay, "Let the autopilot play")->group(PlayerGroup);
    cli.add_flag("--gles", o.es, "Use an OpenGL ES 3.0 context")->group(PlayerGroup);

    cli.add_option("--frames", o.frames, "Run this many frames (with a fixed 1/60 s step), then exit")
        ->group(DeveloperGroup);
    cli.add_option("--screenshot", o.screenshot, "Write a PNG of the frame after --frames frames, then exit")
        ->group(DeveloperGroup);
    // Overrides the last-value default set above, which would otherwise keep just one capture.
    cli.add_option("--capture", captures, "FRAME:FILE, write a PNG after that frame (repeatable)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group(DeveloperGroup);
    cli.add_option("--script", scriptFile, "Scripted pointer input (see apps/carry-factory/InputScript.h)")
        ->group(DeveloperGroup);
    cli.add_option("--drag", drag,
                   "Scripted drag x1,y1,x2,y2 in fractions of the window (origin bottom-left)")
        ->group(DeveloperGroup);
    cli.add_option("--drag-start", dragStart, "Frame of the drag's press")
        ->capture_default_str()
        ->group(DeveloperGroup);
    cli.add_option("--drag-frames", dragFrames, "Frames the drag takes to reach its end")
        ->capture_default_str()
        ->group(DeveloperGroup);
    cli.add_flag("--stats", o.stats, "Show frame time and draw calls")->group(DeveloperGroup);
    cli.add_flag("--no-frame-cap", o.noFrameCap, "Do not cap the frame rate (measurements)")
        ->group(DeveloperGroup);
    cli.add_flag("--report", o.report, "Print frame time and draw-call figures at exit")
        ->group(DeveloperGroup);
    cli.add_flag("--report-player", o.reportPlayer,
                 "Print the world position of the object tagged \"Player\" when the scripted input "
                 "starts (else at the first frame) and at the last frame")
        ->group(DeveloperGroup);
    cli.add_flag("--demo", o.forceDemo, "Show the demo scene instead of the game's scenes")
        ->group(DeveloperGroup);
    cli.add_flag("--dev", o.developer,
                 "Developer run: show the developer overlay (level time, next level, reset the game, money)")
        ->group(DeveloperGroup);
    cli.add_option("--demo-boxes", o.demoBoxes,
                   "Show the demo scene with a grid of this many boxes and coins (the renderer measurement)")
        ->group(DeveloperGroup);

    cli.add_option("--screenshots", shotFolder,
                   "Write the frame after --frames frames at every --sizes size into this folder, then exit")
        ->group(DeveloperGroup);
    cli.add_option("--sizes", shotSizes, "Sizes for --screenshots, WxH[,WxH...]")
        ->capture_default_str()
        ->group(DeveloperGroup);
    cli.add_flag("--no-ui", noUi, "--screenshots without the screen UI")->group(DeveloperGroup);
    cli.add_option(
           "--moments", shotMoments,
           "--screenshots after each of these frames F1,F2,... (files fF-WxH.png) instead of the last")
        ->group(DeveloperGroup);
    cli.add_flag("--verbose", o.verbose,
                 "Print the game's information lines too (not only warnings and errors)")
        ->group(DeveloperGroup);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports help through the same exception as errors; exit prints the matching text
        // and returns 0 for help, nonzero for a mistake.
        exitCode = cli.exit(e);
        return std::nullopt;
    }

    // Set once for all the checks below, so each early return already carries a failure code.
    exitCode = 1;
    if (!ParseSize(windowSize, o.windowWidth, o.windowHeight)) {
        Fail("--window: expected WxH (for example 540x960), got \"" + windowSize + "\"");
        return std::nullopt;
    }
    if (o.frames < 0) {
        Fail("--frames: expected 0 (run until closed) or more, got " + std::to_string(o.frames));
        return std::nullopt;
    }
    // Zero frames means running until the window is closed, so there would be no last frame to
    // write.
    if ((!o.screenshot.empty() || !shotFolder.empty()) && o.frames <= 0) {
        Fail("--screenshot and --screenshots need --frames N (N > 0)");
        return std::nullopt;
    }
    o.shots = ScreenshotSet{shotFolder, {}, !noUi, {}};
    std::string sizeError;
    // The sizes and moments are parsed only when a folder is given. The moments are reached only
    // if the sizes were good, so sizeError holds the reason of the one that failed.
    if (!shotFolder.empty() && (!ParseSizes(shotSizes, o.shots.sizes, &sizeError) ||
                                (!shotMoments.empty() && !ParseFrames(shotMoments, o.moments, &sizeError)))) {
        Fail(sizeError);
        return std::nullopt;
    }
    // This check can create folders, so it waits until the plain values have passed.
    if (std::string why; !o.screenshot.empty() && !CanWriteFile(o.screenshot, why)) {
        Fail("--screenshot: cannot write " + o.screenshot + ": " + why);
        return std::nullopt;
    }
    if (!fs::is_regular_file(engine::DefaultContentRoot() / "Project.json")) {
        Fail(engine::DefaultContentRoot().string() + " is not a content folder: it has no Project.json");
        return std::nullopt;
    }
    // Both helpers have already printed their reason. Captures are not looked at, and no folders
    // are made for them, when the script is bad.
    if (!ReadScript(scriptFile, drag, dragStart, dragFrames, o.script) || !ReadCaptures(captures, o.capture))
        return std::nullopt;
    o.dataDir = dataDir.empty() ? DefaultDataDir() : fs::path(dataDir);
    // Reached only when every check has passed.
    exitCode = 0;
    return o;
}

} // namespace carry
