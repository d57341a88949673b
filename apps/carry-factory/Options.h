#pragma once
// The command line of carry-factory, read and checked in one place: first what a player sets (where
// the game is saved, the window, the autopilot), then what developers and the smoke test set
// (fixed frames, screenshots, scripted input, figures, the demo scene). `--help` lists them in that
// order.
#include "apps/carry-factory/InputScript.h"
#include "apps/carry-factory/Screenshots.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace carry {

struct Options {
    // The player's.
    std::filesystem::path dataDir; ///< the saved game's folder (the user's data folder unless given)
    int windowWidth = 540;
    int windowHeight = 960;
    bool autoplay = false; ///< the game's autopilot plays
    bool es = false;       ///< an OpenGL ES 3.0 context

    // The developer's.
    int frames = 0;                                ///< with a fixed 1/60 s step, then exit (0: until closed)
    std::string screenshot;                        ///< PNG of the frame after `frames` frames
    std::multimap<long long, std::string> capture; ///< frame -> PNG file
    ScreenshotSet shots;                           ///< --screenshots (no folder: none)
    std::vector<long long> moments;                ///< frames of --screenshots (empty: the last)
    std::vector<ScriptedEvent> script;             ///< scripted pointer input, by frame
    bool stats = false;                            ///< frame time and draw calls on screen
    bool noFrameCap = false;
    bool report = false;       ///< frame figures at exit
    bool reportPlayer = false; ///< the player's position at the start of the input and at the end
    bool forceDemo = false;
    int demoBoxes = 0;
    bool verbose = false; ///< information lines on the terminal, not only warnings and errors
    bool developer = false; ///< the developer overlay (next level, reset, money)
};

/// Reads and checks the command line. Nothing when the program stops here (after --help, or a bad
/// option, reported on stderr); `exitCode` then holds the code to return.
std::optional<Options> ReadOptions(int argc, char** argv, int& exitCode);

/// $XDG_DATA_HOME/carry-factory, else ~/.local/share/carry-factory.
std::filesystem::path DefaultDataDir();

} // namespace carry
