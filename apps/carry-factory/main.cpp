// carry-factory: the game in a desktop window.
#include "apps/carry-factory/DemoScene.h"
#include "apps/carry-factory/DesktopControls.h"
#include "apps/carry-factory/InputScript.h"
#include "apps/carry-factory/Screenshots.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/desktop/DesktopAudio.h"
#include "engine/backends/desktop/DesktopHaptics.h"
#include "engine/backends/desktop/DesktopWindow.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/StatsOverlay.h"
#include "engine/render/UiDraw.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/runtime/Headless.h"
#include "engine/scene/SceneManager.h"
#include "game/Autopilot/Autopilot.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace {

// Kept apart from the general failure code 1, so a script can tell a machine without a display
// from a real error.
constexpr int ExitNoDisplay = 2;
constexpr const char* NoDisplayLine =
    "carry-factory: no display available; run the headless autoplay instead: "
    "./build/release/apps/carry-autoplay/carry-autoplay --levels 3 --data /tmp/cf";

/// $XDG_DATA_HOME/carry-factory, else ~/.local/share/carry-factory.
fs::path DefaultDataDir() {
    // A variable that is set but empty counts as unset; otherwise the path would become relative
    // to the current folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "carry-factory";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "carry-factory";
    // Last resort when neither variable has a value: a folder under the directory the program was
    // started in.
    return fs::current_path() / "carry-factory-data";
}

// Reads "540x960" as 540, 'x' and 960, then requires that nothing but white space follows, so
// "540x960px" is refused. Both sides must lie between 64 and 16384; on false, w and h may already
// have been changed.
bool ParseSize(const std::string& s, int& w, int& h) {
    char x = 0, extra = 0;
    std::istringstream in(s);
    return (in >> w >> x >> h) && (x == 'x' || x == 'X') && !(in >> extra) && w >= 64 && h >= 64 &&
           w <= 16384 && h <= 16384;
}

bool WritePng(engine::Renderer& renderer, const std::string& file) {
    int w = 0, h = 0;
    const auto pixels = renderer.ReadPixels(w, h);
    if (fs::path(file).has_parent_path()) {
        // The error code is not looked at: if the folder could not be made, writing the file below
        // fails and reports it.
        std::error_code ec;
        fs::create_directories(fs::path(file).parent_path(), ec);
    }
    // Four bytes per pixel and no padding between rows, so a picture 540 pixels wide has a row
    // stride of 2160 bytes.
    if (!stbi_write_png(file.c_str(), w, h, 4, pixels.data(), w * 4)) {
        std::fprintf(stderr, "carry-factory: cannot write the screenshot %s\n", file.c_str());
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------
// Adapter points for parts of the game that plug into the window.
// ------------------------------------------------------------------------------

/// --autoplay: the game's autopilot plays through the joystick with touch events
/// (finger 0), which join the frame's input like the window's own. Its press point
/// sits low on the screen (half across, 15% up), below the character, which the camera
/// keeps a third of the way up, so the joystick's images never hide it; the autopilot
/// moves the point when other UI covers it.
std::unique_ptr<Autoplay::Autopilot> StartAutoplay(engine::Engine& engine, engine::Vector2Int screen) {
    // The three callbacks keep this raw pointer into the engine, so the autopilot that receives
    // them must be destroyed before the engine is. In main it is declared after the engine, which
    // ensures that.
    engine::InputState* input = &engine.InputData();
    Autoplay::PointerSink sink{[input](int id, engine::Vector2 p) {
                                   input->Push({engine::RawPointerEvent::Kind::Down, id, p});
                               },
                               [input](int id, engine::Vector2 p) {
                                   input->Push({engine::RawPointerEvent::Kind::Move, id, p});
                               },
                               [input](int id, engine::Vector2 p) {
                                   input->Push({engine::RawPointerEvent::Kind::Up, id, p});
                               }};
    Autoplay::Autopilot::Options options;
    // On a 540x960 drawable the press point is (270, 144), measured from the bottom left.
    options.anchor = {static_cast<float>(screen.x) * 0.5f, static_cast<float>(screen.y) * 0.15f};
    return std::make_unique<Autoplay::Autopilot>(std::move(sink), options);
}

/// The game's sound: the audio system's Mix fills the device buffer. The pull runs
/// on the audio thread, so it holds the system found on the main thread instead of
/// asking the engine there; Mix only reads the snapshot published at each frame's
/// end. The device is closed before the engine goes away.
engine::AudioPull GameAudioSource(engine::AudioSystem* system) {
    // The buffer holds frames times channels samples, so 512 frames in stereo are 1024 floats.
    // Without an audio system the whole buffer is zeroed, since the device plays whatever is left
    // in it.
    return [system](float* out, int frames, int channels, int rate) {
        if (system)
            system->Mix(out, frames, channels, rate);
        else
            std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.f);
    };
}

/// One line a smoke test can read: where the object tagged "Player" stands, in world units.
/// Returns whether there was one.
bool ReportPlayer(long long frame, const char* when, bool quietWhenMissing = false) {
    const engine::GameObject* player = engine::GameObject::FindWithTag("Player");
    if (player) {
        const engine::Vector3 p = player->transform()->Position();
        std::printf("carry-factory: player %s at frame %lld: %.4f %.4f %.4f\n", when, frame, p.x, p.y, p.z);
    } else if (!quietWhenMissing) {
        // The quiet form lets the main loop ask on every frame until the player exists without
        // printing a "none" line each time.
        std::printf("carry-factory: player %s at frame %lld: none\n", when, frame);
    }
    // Output to a pipe is buffered in blocks; flushing hands the line to a reading test at once,
    // even if the run ends badly later.
    std::fflush(stdout);
    return player != nullptr;
}

/// The closing report; a start that never came (no player all along) is reported as missing.
void ReportEnd(long long frame, bool startReported) {
    // In this case both lines carry the same closing frame number, so a reader finds a start and
    // an end line in every finished report.
    if (!startReported) ReportPlayer(frame, "start");
    ReportPlayer(frame, "end");
}

/// The screen UI: the scenes' canvases, drawn into the batch after the scene.
engine::UiDrawStats DrawScreenUI(engine::Batch2D& batch, bool demo) {
    const engine::UiDrawStats stats = engine::DrawScreenCanvases(batch);
    // The demo's UI joins the same batch after the canvases; the returned figures were taken
    // before it and cover the canvases alone.
    if (demo) carry::DrawDemoUI(batch);
    return stats;
}

/// --screenshots: the moment at every size, through the same screen UI drawing as the window.
bool WriteShots(engine::Engine& engine, engine::Renderer& renderer, engine::Batch2D& batch,
                const carry::ScreenshotSet& shots, bool demo) {
    std::string error;
    const bool ok = carry::WriteScreenshotSet(
        engine, renderer, batch, shots,
        [demo](engine::Batch2D& b) {
            DrawScreenUI(b, demo);
            return true;
        },
        [](engine::Renderer& r, const std::string& file) { return WritePng(r, file); }, &error);
    // The text is empty when the drawing worked but a file could not be written; WritePng has then
    // already named that file on stderr.
    if (!ok)
        std::fprintf(stderr, "carry-factory: --screenshots: %s\n",
                     error.empty() ? "a picture failed" : error.c_str());
    return ok;
}

/// --screenshots at the last frame, or at each of --moments.
bool WriteShotsAt(long long frame, long long last, const std::vector<long long>& moments,
                  engine::Engine& engine, engine::Renderer& renderer, engine::Batch2D& batch,
                  carry::ScreenshotSet shots, bool demo) {
    // True means that nothing failed, not that something was written. With 600 as the last frame,
    // frame 599 returns true at once and frame 600 draws the set.
    if (moments.empty()) return frame != last || WriteShots(engine, renderer, batch, shots, demo);
    if (std::find(moments.begin(), moments.end(), frame) == moments.end()) return true;
    // The set was passed by value, so the prefix changes only this copy and does not pile up from
    // one moment to the next. Frame 360 gives names such as f360-1080x1920.png.
    shots.prefix = std::string(1, 'f');
    shots.prefix += std::to_string(frame);
    shots.prefix += '-';
    return WriteShots(engine, renderer, batch, shots, demo);
}

} // namespace

// Checks the whole command line before opening anything, so a bad option ends the program without
// a window appearing. It then opens the window, builds the engine, renderer, scene and sound in an
// inner block, and runs the frame loop there. Each turn of the loop feeds input, advances the
// engine, draws, writes any pictures due, presents and then waits for the frame cap.
int main(int argc, char** argv) {
    CLI::App cli{"Carry Factory: steer with the mouse (drag anywhere) or a touch screen."};
    std::string dataDir, windowSize = "540x960", screenshot, scriptFile, drag;
    std::vector<std::string> captures;
    int frames = 0, dragStart = 20, dragFrames = 30, demoBoxes = 0;
    std::string shotFolder, shotSizes = "1080x1920,1242x2688,2048x2732", shotMoments;
    bool noUi = false;
    bool autoplay = false, stats = false, es = false, noCap = false, report = false, reportPlayer = false,
         forceDemo = false, verbose = false;
    // A repeated option takes its last value, so wrappers (the smoke test) can override theirs.
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.add_option("--data", dataDir, "Folder for the saved game (default: the user's data folder)");
    cli.add_option("--window", windowSize, "Window size WxH in window units")->capture_default_str();
    cli.add_option("--screenshot", screenshot, "Write a PNG of the frame after --frames frames, then exit");
    cli.add_option("--frames", frames, "Run this many frames (with a fixed 1/60 s step), then exit");
    // This option overrides the take-last default set above; with that default, only the final
    // --capture of several would survive.
    cli.add_option("--capture", captures, "FRAME:FILE, write a PNG after that frame (repeatable)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli.add_flag("--autoplay", autoplay, "Let the autopilot play");
    cli.add_flag("--stats", stats, "Show frame time and draw calls");
    cli.add_option("--script", scriptFile, "Scripted pointer input (see apps/carry-factory/InputScript.h)");
    cli.add_option("--drag", drag,
                   "Scripted drag x1,y1,x2,y2 in fractions of the window (origin bottom-left)");
    cli.add_option("--drag-start", dragStart, "Frame of the drag's press")->capture_default_str();
    cli.add_option("--drag-frames", dragFrames, "Frames the drag takes to reach its end")
        ->capture_default_str();
    cli.add_flag("--gles", es, "Use an OpenGL ES 3.0 context");
    cli.add_flag("--no-frame-cap", noCap, "Do not cap the frame rate (measurements)");
    cli.add_flag("--report", report, "Print frame time and draw-call figures at exit");
    cli.add_flag("--report-player", reportPlayer,
                 "Print the world position of the object tagged \"Player\" when the scripted input "
                 "starts (else at the first frame) and at the last frame");
    cli.add_flag("--demo", forceDemo, "Show the demo scene instead of the game's scenes");
    cli.add_option("--demo-boxes", demoBoxes,
                   "Show the demo scene with a grid of this many boxes and coins (the renderer measurement)");
    cli.add_option("--screenshots", shotFolder,
                   "Write the frame after --frames frames at every --sizes size into this folder, then exit");
    cli.add_option("--sizes", shotSizes, "Sizes for --screenshots, WxH[,WxH...]")->capture_default_str();
    cli.add_flag("--no-ui", noUi, "--screenshots without the screen UI");
    cli.add_option(
        "--moments", shotMoments,
        "--screenshots after each of these frames F1,F2,... (files fF-WxH.png) instead of the last");
    cli.add_flag("--verbose", verbose,
                 "Print the game's information lines too (not only warnings and errors)");
    // The macro returns from main by itself after --help or a parse error, so the code below sees
    // only options that parsed.
    CLI11_PARSE(cli, argc, argv);
    // The terminal gets what needs attention; the information lines are for whoever asks.
    engine::Log::SetConsoleLevel(verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);

    int winW = 0, winH = 0;
    if (!ParseSize(windowSize, winW, winH)) {
        std::fprintf(stderr, "carry-factory: --window: expected WxH (for example 540x960), got \"%s\"\n",
                     windowSize.c_str());
        return 1;
    }
    // Both pictures are tied to the last frame, and frames count from 1. With a count of 0 no
    // frame would ever match and the run would go on until closed.
    if ((!screenshot.empty() || !shotFolder.empty()) && frames <= 0) {
        std::fprintf(stderr, "carry-factory: --screenshot and --screenshots need --frames N (N > 0)\n");
        return 1;
    }
    carry::ScreenshotSet shots{shotFolder, {}, !noUi, {}};
    std::string sizeError;
    std::vector<long long> moments;
    // The two lists are parsed only when a folder was given. The moments are read only after the
    // sizes passed, so the shared error text belongs to whichever check failed.
    if (!shotFolder.empty() &&
        (!carry::ParseSizes(shotSizes, shots.sizes, &sizeError) ||
         (!shotMoments.empty() && !carry::ParseFrames(shotMoments, moments, &sizeError)))) {
        std::fprintf(stderr, "carry-factory: %s\n", sizeError.c_str());
        return 1;
    }

    std::vector<carry::ScriptedEvent> script;
    std::string error;
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        if (!in) {
            std::fprintf(stderr, "carry-factory: --script: cannot read %s\n", scriptFile.c_str());
            return 1;
        }
        // The whole file is read into memory first, because the parser takes text; the file name
        // goes along as a separate argument.
        std::stringstream text;
        text << in.rdbuf();
        if (!carry::ParseInputScript(text.str(), scriptFile, script, &error)) {
            std::fprintf(stderr, "carry-factory: %s\n", error.c_str());
            return 1;
        }
    }
    if (!drag.empty() && !carry::MakeDrag(drag, dragStart, dragFrames, script, &error)) {
        std::fprintf(stderr, "carry-factory: %s\n", error.c_str());
        return 1;
    }
    // The loop walks the script with one index that only moves forward, so an event out of order
    // would be delivered late. The sort is stable because events of the same frame, such as a
    // press and a move, must keep their order.
    std::stable_sort(script.begin(), script.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    std::multimap<long long, std::string> captureAt;
    for (const std::string& c : captures) {
        // Only the first colon splits, so "600:shots/a.png" gives frame 600 and the file
        // shots/a.png, and any later colon stays in the file name.
        const auto colon = c.find(':');
        long long f = -1;
        // atoll returns 0 for text that does not start with a number, so "abc:a.png" is refused by
        // the same test as frame 0.
        if (colon != std::string::npos) f = std::atoll(c.substr(0, colon).c_str());
        if (colon == std::string::npos || f <= 0 || colon + 1 >= c.size()) {
            std::fprintf(stderr, "carry-factory: --capture: expected FRAME:FILE, got \"%s\"\n", c.c_str());
            return 1;
        }
        // A multimap keeps several files for one frame; a plain map would drop all but the first.
        captureAt.emplace(f, c.substr(colon + 1));
    }

    // Declared outside the engine's block so that it outlives the engine and the renderer, whose
    // graphics resources need the window's context while they are released.
    engine::DesktopWindow window;
    engine::DesktopWindowOptions wo;
    wo.width = winW;
    wo.height = winH;
    wo.es = es;
    switch (window.Open(wo, &error)) {
    case engine::WindowOpenResult::Ok:
        break;
    case engine::WindowOpenResult::NoDisplay:
        std::puts(NoDisplayLine);
        return ExitNoDisplay;
    case engine::WindowOpenResult::Failed:
        std::fprintf(stderr, "carry-factory: %s\n", error.c_str());
        return 1;
    }

    const fs::path data = dataDir.empty() ? DefaultDataDir() : fs::path(dataDir);
    std::error_code ec;
    // The return value is false for a folder that already exists, which is fine here, so only the
    // error code tells a real failure.
    fs::create_directories(data, ec);
    if (ec) {
        std::fprintf(stderr, "carry-factory: cannot use the data folder %s: %s\n", data.string().c_str(),
                     ec.message().c_str());
        return 1;
    }

    // The engine is given the size that can actually be drawn rather than the one asked for with
    // --window, matching what the renderer is given on each frame.
    const engine::Vector2Int drawable = window.DrawableSize();
    engine::EngineConfig config;
    config.contentRoot = engine::DefaultContentRoot();
    config.dataDir = data;
    config.platform = engine::RuntimePlatform::Desktop;
    config.screenWidth = drawable.x;
    config.screenHeight = drawable.y;
    // Without a usable figure from the window, the configuration keeps its own default.
    if (const float dpi = window.Dpi(); dpi > 0.f) config.dpi = dpi;

    // A picture that cannot be written sets this to 1 but does not stop the run, so the remaining
    // frames and reports still come out.
    int exitCode = 0;
    {
        // The closing brace of this block destroys everything in reverse order of declaration:
        // sound, batch and autopilot go before the renderer, and the engine goes last, all while
        // the window is still open.
        engine::Engine engine(config);

        // The renderer is told which kind of context the window reports having, not which one the
        // command line asked for.
        auto renderer = engine::CreateGLRenderer({.es = window.IsES()});
        if (!renderer->Initialize({.contentRoot = config.contentRoot, .fontFile = {}}, &error)) {
            std::fprintf(stderr, "carry-factory: the renderer cannot start: %s\n", error.c_str());
            return 1;
        }

        // Haptics: a controller's rumble when one is plugged in; otherwise none, said once here.
        auto haptics = std::make_shared<engine::DesktopHaptics>();
        if (haptics->Open(&error))
            engine.GetSystem<engine::HapticsSystem>()->Use(haptics);
        else
            engine::Log::Info("No haptics: " + error + "; vibrations are dropped");

        engine.Boot();
        // The demo also stands in when the build has no scenes, since there would be no scene 0 to
        // load.
        const bool demo =
            forceDemo || demoBoxes > 0 || engine::SceneManager::SceneCountInBuildSettings() == 0;
        if (!demo)
            engine::SceneManager::LoadSceneNow(0);
        else
            carry::BuildDemoScene(demoBoxes);
        std::unique_ptr<Autoplay::Autopilot> pilot;
        if (autoplay) pilot = StartAutoplay(engine, drawable);

        engine::DesktopAudio audio;
        if (audio.Open(&error))
            audio.SetSource(GameAudioSource(engine.GetSystem<engine::AudioSystem>()));
        else
            engine::Log::Warning("No sound: " + error);

        engine::DrawList drawList;
        engine::Batch2D batch;
        // The batch is given the address of the renderer's font; the renderer is declared earlier
        // and therefore outlives the batch.
        batch.SetFont(&renderer->Font());
        engine::FrameTimer timer;
        // Measured over every frame after the first few (shader and mesh set-up).
        double measuredSeconds = 0.0;
        long long measuredFrames = 0;
        long long drawCallSum = 0;
        // Engine frame, draw list, drawing (scene, UI and submission), swap, and the UI batch alone.
        double stageSeconds[5] = {0, 0, 0, 0, 0};
        double uiSeconds = 0.0;
        // With a frame count given, game time no longer depends on the machine's speed: 600 frames
        // are 10 seconds of play however long they take to draw.
        const bool fixedStep = frames > 0;
        std::size_t nextScripted = 0;
        double last = window.Now();
        // The player is reported just before the first scripted press reaches the
        // engine; without one (the autopilot plays), from the first frame it exists.
        long long reportFrame = 0;
        for (const auto& e : script)
            if (e.action == carry::ScriptedEvent::Action::Down) {
                // The script is sorted, so the first press found is the earliest. A press scripted
                // for frame 0 is delivered in frame 1, hence the lower limit; the value 0 is left
                // to mean that there is no press.
                reportFrame = std::max(1LL, e.frame);
                break;
            }
        bool startReported = false;
        carry::KeyboardSteering steering;
        carry::PauseToggle pause;

        for (long long frame = 1;; ++frame) {
            const double frameStart = window.Now();
            if (reportPlayer && !startReported) {
                if (reportFrame == 0) {
                    // Stays false until a player is found, so the search is repeated on the next
                    // frame.
                    startReported = ReportPlayer(frame, "start", true);
                } else if (frame == reportFrame) {
                    // Counts as reported even when no player was there, because the "none" line
                    // has then been printed and the closing report must not print a second start.
                    ReportPlayer(frame, "start");
                    startReported = true;
                }
            }
            // Scripted input goes in as window events, so it takes the same path as a real mouse.
            while (nextScripted < script.size() && script[nextScripted].frame <= frame) {
                // Every event due by now is taken in the same turn, so a press and a move on one
                // frame both reach the engine before it advances.
                const auto& e = script[nextScripted++];
                const engine::Vector2Int ws = window.WindowSize();
                // Scripts use fractions with the origin at the bottom left, while window
                // coordinates run downwards from the top. In a 540x960 window, (0.5, 0.15) becomes
                // (270, 816).
                const engine::Vector2 at(e.at.x * static_cast<float>(ws.x),
                                         (1.f - e.at.y) * static_cast<float>(ws.y));
                using A = engine::DesktopWindow::MouseAction;
                window.InjectMouse(e.action == carry::ScriptedEvent::Action::Down ? A::Down
                                   : e.action == carry::ScriptedEvent::Action::Up ? A::Up
                                                                                  : A::Move,
                                   at);
            }
            if (!window.PumpEvents(engine)) {
                // The engine has not advanced in this turn, so the last completed frame is the
                // previous one.
                if (reportPlayer) ReportEnd(frame - 1, startReported);
                break;
            }
            audio.SetMuted(window.Paused());
            carry::ApplyDesktopKeys(window, engine.InputData(), steering, pause, !pilot);

            const double now = window.Now();
            // The measured step runs from this point in the previous turn to this point now, so it
            // includes the drawing and waiting in between. On the first frame it counts from just
            // before the loop.
            const float dt = fixedStep ? 1.f / 60.f : static_cast<float>(now - last);
            last = now;
            if (pilot) pilot->Tick(dt); // its touches go into this frame
            const double t0 = window.Now();
            engine.Frame(dt);
            const double t1 = window.Now();
            // Asked right after the engine's frame: a quit ends the run before drawing, so this
            // frame is neither captured nor measured.
            if (engine.QuitRequested()) {
                if (reportPlayer) ReportEnd(frame, startReported); // before the quit tears the level down
                window.NotifyQuitOnce(engine);
                break;
            }

            const engine::Vector2Int size = window.DrawableSize();
            renderer->BeginFrame(size.x, size.y);
            engine::BuildDrawList(drawList);
            const double t2 = window.Now();
            // The drawable can have no height, for example while minimised; a ratio of 1 avoids
            // dividing by zero.
            const float aspect = size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.f;
            renderer->DrawScene(drawList, engine::FindMainCameraView(aspect));
            batch.Begin(size.x, size.y);
            const double u0 = window.Now();
            DrawScreenUI(batch, demo);
            // Covers the canvases and the demo UI only; the pause drawing, the statistics and the
            // submission count towards the drawing stage, which also contains this time.
            uiSeconds = window.Now() - u0;
            pause.Draw(batch, size);
            if (stats) engine::DrawStatsOverlay(batch, timer, renderer->Stats());
            renderer->DrawScreen(batch);
            renderer->EndFrame();

            // Pictures are read before the swap, because OpenGL leaves the back buffer's content
            // undefined afterwards.
            for (auto [it, end] = captureAt.equal_range(frame); it != end; ++it)
                if (!WritePng(*renderer, it->second)) exitCode = 1;
            if (!screenshot.empty() && frame == frames && !WritePng(*renderer, screenshot)) exitCode = 1;
            // Must come after the window's own pictures: it draws other sizes with the same
            // renderer and restarts the same batch, so a later read would no longer be sure to
            // find the window's frame.
            if (!shots.folder.empty() &&
                !WriteShotsAt(frame, frames, moments, engine, *renderer, batch, shots, demo))
                exitCode = 1;
            const double t3 = window.Now();
            window.Swap();
            const double t4 = window.Now();

            // Taken before the wait for the frame cap, so the figures show the cost of a frame and
            // not the pause that follows it.
            const double spent = window.Now() - frameStart;
            timer.Add(static_cast<float>(spent));
            // The first ten frames carry one-time set-up and would distort the averages; a run of
            // ten frames or fewer therefore prints no figures.
            if (frame > 10) {
                measuredSeconds += spent;
                ++measuredFrames;
                drawCallSum += renderer->Stats().drawCalls;
                stageSeconds[0] += t1 - t0;
                stageSeconds[1] += t2 - t1;
                stageSeconds[2] += t3 - t2;
                stageSeconds[3] += t4 - t3;
                stageSeconds[4] += uiSeconds;
            }
            // A count of 0 means no limit, so the first half of the test keeps an ordinary game
            // running.
            if (frames > 0 && frame >= frames) {
                if (reportPlayer) ReportEnd(frame, startReported); // before the quit tears the level down
                window.NotifyQuitOnce(engine);
                break;
            }
            // Paused (minimised or hidden): a slow trickle of frames, sound off.
            const int cap = window.Paused() ? 10 : (noCap ? 0 : engine::Application::TargetFrameRate());
            // The paused rate of 10 wins even over --no-frame-cap, so a hidden window does not run
            // flat out.
            window.WaitForNextFrame(cap);
        }

        if (report && measuredFrames > 0) {
            // For example, 4.72 s over 590 frames is 8 ms per frame, printed as 125 fps. The test
            // above keeps the frame count from being a zero divisor.
            const double ms = measuredSeconds / static_cast<double>(measuredFrames) * 1000.0;
            const engine::Vector2Int size = window.DrawableSize();
            std::printf("carry-factory: %dx%d, %lld frames measured: %.2f ms per frame (%.1f fps), "
                        "%.1f draw calls, %d mesh instances, %d triangles\n",
                        size.x, size.y, measuredFrames, ms, 1000.0 / ms,
                        static_cast<double>(drawCallSum) / static_cast<double>(measuredFrames),
                        renderer->Stats().meshInstances, renderer->Stats().triangles);
            // Frames in thousands turn a sum of seconds straight into milliseconds per frame: 1.18
            // s over 590 frames is 1.18 / 0.59 = 2 ms.
            const double n = static_cast<double>(measuredFrames) / 1000.0;
            std::printf(
                "carry-factory: per frame: engine %.2f ms, draw list %.2f ms, drawing %.2f ms (screen UI "
                "batch %.3f ms, %d screen quads), swap %.2f ms\n",
                stageSeconds[0] / n, stageSeconds[1] / n, stageSeconds[2] / n, stageSeconds[4] / n,
                renderer->Stats().screenQuads, stageSeconds[3] / n);
        }
        // The audio thread's callback holds a raw pointer to the engine's audio system, so it has
        // to stop before the block ends and the engine is destroyed.
        audio.Close();
    }
    return exitCode;
}
