#include "apps/carry-factory/RunLoop.h"

#include "apps/carry-factory/DemoScene.h"
#include "apps/carry-factory/DesktopControls.h"
#include "apps/carry-factory/Report.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/desktop/DesktopAudio.h"
#include "engine/backends/desktop/DesktopHaptics.h"
#include "engine/backends/desktop/DesktopWindow.h"
#include "engine/backends/sqlite/SqlitePreferenceBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/DrawList.h"
#include "engine/render/StatsOverlay.h"
#include "engine/render/UiDraw.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/runtime/Headless.h"
#include "engine/scene/SceneManager.h"
#include "game/Autopilot/Autopilot.h"
#include "game/Framework/DeveloperMode.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace carry {

namespace {

constexpr int ExitNoDisplay = 2;
constexpr int ExitSaveInUse = 3;

/// A line the player must not miss, on a dark strip across the top of the screen.
void DrawWarning(engine::Batch2D& batch, const std::string& text, int width, int height) {
    const float size = std::max(14.f, static_cast<float>(height) / 60.f);
    const float w = static_cast<float>(width), top = static_cast<float>(height);
    const float strip = size * 5.f;
    batch.FillRect({0.f, top - strip, w, strip}, {0.f, 0.f, 0.f, 0.8f});
    batch.Text(text, {size * 0.5f, top - size * 0.5f}, size, {1.f, 0.85f, 0.3f, 1.f},
               engine::TextAnchor::UpperLeft, engine::TextAlignment::Left, w - size);
}
constexpr const char* NoDisplayLine =
    "carry-factory: no display available; run the headless autoplay instead: "
    "./build/release/apps/carry-autoplay/carry-autoplay --levels 3 --data /tmp/cf";

bool WritePng(engine::Renderer& renderer, const std::string& file) {
    int w = 0, h = 0;
    const auto pixels = renderer.ReadPixels(w, h);
    if (fs::path(file).has_parent_path()) {
        std::error_code ec;
        fs::create_directories(fs::path(file).parent_path(), ec);
    }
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
    Autoplay::PointerSink sink = Autoplay::PointerOf(engine.InputData());
    Autoplay::Autopilot::Options options;
    options.anchor = {static_cast<float>(screen.x) * 0.5f, static_cast<float>(screen.y) * 0.15f};
    return std::make_unique<Autoplay::Autopilot>(std::move(sink), options);
}

/// The game's sound: the audio system's Mix fills the device buffer. The pull runs
/// on the audio thread, so it holds the system found on the main thread instead of
/// asking the engine there; Mix only reads the snapshot published at each frame's
/// end. The device is closed before the engine goes away.
engine::AudioPull GameAudioSource(engine::AudioSystem* system) {
    return [system](float* out, int frames, int channels, int rate) {
        if (system)
            system->Mix(out, frames, channels, rate);
        else
            std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.f);
    };
}

/// The screen UI: the scenes' canvases, drawn into the batch after the scene.
engine::UiDrawStats DrawScreenUI(engine::Batch2D& batch, bool demo) {
    const engine::UiDrawStats stats = engine::DrawScreenCanvases(batch);
    if (demo) carry::DrawDemoUI(batch);
    return stats;
}

/// --screenshots: the moment at every size, through the same screen UI drawing as the window.
bool WriteShots(engine::Engine& engine, engine::Renderer& renderer, engine::Batch2D& batch,
                const ScreenshotSet& shots, bool demo) {
    std::string error;
    const bool ok = WriteScreenshotSet(
        engine, renderer, batch, shots,
        [demo](engine::Batch2D& b) {
            DrawScreenUI(b, demo);
            return true;
        },
        [](engine::Renderer& r, const std::string& file) { return WritePng(r, file); }, &error);
    if (!ok)
        std::fprintf(stderr, "carry-factory: --screenshots: %s\n",
                     error.empty() ? "a picture failed" : error.c_str());
    return ok;
}

/// --screenshots at the last frame, or at each of --moments.
bool WriteShotsAt(long long frame, long long last, const std::vector<long long>& moments,
                  engine::Engine& engine, engine::Renderer& renderer, engine::Batch2D& batch,
                  ScreenshotSet shots, bool demo) {
    if (moments.empty()) return frame != last || WriteShots(engine, renderer, batch, shots, demo);
    if (std::find(moments.begin(), moments.end(), frame) == moments.end()) return true;
    shots.prefix = std::string(1, 'f');
    shots.prefix += std::to_string(frame);
    shots.prefix += '-';
    return WriteShots(engine, renderer, batch, shots, demo);
}

} // namespace

int RunGame(const Options& options) {
    // The terminal gets what needs attention; the information lines are for whoever asks.
    engine::Log::SetConsoleLevel(options.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
    std::string error;
    engine::DesktopWindow window;
    engine::DesktopWindowOptions wo;
    wo.width = options.windowWidth;
    wo.height = options.windowHeight;
    wo.es = options.es;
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

    const fs::path& data = options.dataDir;
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) {
        std::fprintf(stderr, "carry-factory: cannot use the data folder %s: %s\n", data.string().c_str(),
                     ec.message().c_str());
        return 1;
    }

    const engine::Vector2Int drawable = window.DrawableSize();
    engine::EngineConfig config;
    config.contentRoot = engine::DefaultContentRoot();
    config.dataDir = data;
    config.platform = engine::RuntimePlatform::Desktop;
    config.screenWidth = drawable.x;
    config.screenHeight = drawable.y;
    if (const float dpi = window.Dpi(); dpi > 0.f) config.dpi = dpi;

    int exitCode = 0;
    {
        engine::Engine engine(config);
        // A saved game that cannot be used: another copy plays on it (two copies would overwrite
        // each other), or it cannot be written (the player must know that nothing is kept).
        std::string noSaveLine;
        if (auto* sqlite = dynamic_cast<engine::SqlitePreferenceBackend*>(&engine.Prefs().Backend());
            sqlite && sqlite->InUseElsewhere()) {
            std::fprintf(stderr, "carry-factory: the saved game in %s is in use by another running copy of the "
                                 "game; close that one first\n",
                         data.string().c_str());
            return ExitSaveInUse;
        }
        if (!engine.Prefs().Backend().Available()) {
            noSaveLine = "Progress is NOT being saved: " +
                         (engine.Prefs().LoadMessages().empty() ? std::string("the saved game cannot be opened")
                                                                : engine.Prefs().LoadMessages().front());
            std::fprintf(stderr, "carry-factory: %s\n", noSaveLine.c_str());
        }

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

        DeveloperMode::Set(options.developer);
        engine.Boot();
        const bool demo = options.forceDemo || options.demoBoxes > 0 ||
                          engine::SceneManager::SceneCountInBuildSettings() == 0;
        if (!demo)
            engine::SceneManager::LoadSceneNow(0);
        else
            BuildDemoScene(options.demoBoxes);
        std::unique_ptr<Autoplay::Autopilot> pilot;
        if (options.autoplay) pilot = StartAutoplay(engine, drawable);

        engine::DesktopAudio audio;
        if (audio.Open(&error))
            audio.SetSource(GameAudioSource(engine.GetSystem<engine::AudioSystem>()));
        else
            engine::Log::Warning("No sound: " + error);

        engine::DrawList drawList;
        engine::Batch2D batch;
        batch.SetFont(&renderer->Font());
        engine::FrameTimer timer;
        FrameFigures figures;
        const bool fixedStep = options.frames > 0;
        std::size_t nextScripted = 0;
        double last = window.Now();
        // The player is reported just before the first scripted press reaches the
        // engine; without one (the autopilot plays), from the first frame it exists.
        long long reportFrame = 0;
        for (const auto& e : options.script)
            if (e.action == ScriptedEvent::Action::Down) {
                reportFrame = std::max(1LL, e.frame);
                break;
            }
        bool startReported = false;
        KeyboardSteering steering;
        PauseToggle pause;

        for (long long frame = 1;; ++frame) {
            const double frameStart = window.Now();
            if (options.reportPlayer && !startReported) {
                if (reportFrame == 0) {
                    startReported = ReportPlayer(frame, "start", true);
                } else if (frame == reportFrame) {
                    ReportPlayer(frame, "start");
                    startReported = true;
                }
            }
            // Scripted input goes in as window events, so it takes the same path as a real mouse.
            while (nextScripted < options.script.size() && options.script[nextScripted].frame <= frame) {
                const auto& e = options.script[nextScripted++];
                const engine::Vector2Int ws = window.WindowSize();
                const engine::Vector2 at(e.at.x * static_cast<float>(ws.x),
                                         (1.f - e.at.y) * static_cast<float>(ws.y));
                using A = engine::DesktopWindow::MouseAction;
                window.InjectMouse(e.action == ScriptedEvent::Action::Down        ? A::Down
                                   : e.action == carry::ScriptedEvent::Action::Up ? A::Up
                                                                                  : A::Move,
                                   at);
            }
            if (!window.PumpEvents(engine)) {
                if (options.reportPlayer) ReportPlayerAtEnd(frame - 1, startReported);
                break;
            }
            audio.SetMuted(window.Paused());
            ApplyDesktopKeys(window, engine.InputData(), steering, pause, !pilot);

            const double now = window.Now();
            const float dt = fixedStep ? 1.f / 60.f : static_cast<float>(now - last);
            last = now;
            if (pilot) pilot->Tick(dt); // its touches go into this frame
            const double t0 = window.Now();
            engine.Frame(dt);
            const double t1 = window.Now();
            if (engine.QuitRequested()) {
                if (options.reportPlayer)
                    ReportPlayerAtEnd(frame, startReported); // before the quit tears the level down
                window.NotifyQuitOnce(engine);
                break;
            }

            const engine::Vector2Int size = window.DrawableSize();
            renderer->BeginFrame(size.x, size.y);
            engine::BuildDrawList(drawList);
            const double t2 = window.Now();
            const float aspect = size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.f;
            renderer->DrawScene(drawList, engine::FindMainCameraView(aspect));
            batch.Begin(size.x, size.y);
            const double u0 = window.Now();
            DrawScreenUI(batch, demo);
            const double uiSeconds = window.Now() - u0;
            pause.Draw(batch, size);
            if (options.stats) engine::DrawStatsOverlay(batch, timer, renderer->Stats());
            if (!noSaveLine.empty()) DrawWarning(batch, noSaveLine, size.x, size.y);
            renderer->DrawScreen(batch);
            renderer->EndFrame();

            for (auto [it, end] = options.capture.equal_range(frame); it != end; ++it)
                if (!WritePng(*renderer, it->second)) exitCode = 1;
            if (!options.screenshot.empty() && frame == options.frames &&
                !WritePng(*renderer, options.screenshot))
                exitCode = 1;
            if (!options.shots.folder.empty() && !WriteShotsAt(frame, options.frames, options.moments, engine,
                                                               *renderer, batch, options.shots, demo))
                exitCode = 1;
            const double t3 = window.Now();
            window.Swap();
            const double t4 = window.Now();

            const double spent = window.Now() - frameStart;
            timer.Add(static_cast<float>(spent));
            figures.Add(frame, spent, renderer->Stats().drawCalls,
                        {.engine = t1 - t0,
                         .drawList = t2 - t1,
                         .drawing = t3 - t2,
                         .swap = t4 - t3,
                         .uiBatch = uiSeconds});
            if (options.frames > 0 && frame >= options.frames) {
                if (options.reportPlayer)
                    ReportPlayerAtEnd(frame, startReported); // before the quit tears the level down
                window.NotifyQuitOnce(engine);
                break;
            }
            // Paused (minimised or hidden): a slow trickle of frames, sound off.
            const int cap =
                window.Paused() ? 10 : (options.noFrameCap ? 0 : engine::Application::TargetFrameRate());
            window.WaitForNextFrame(cap);
        }

        if (options.report) figures.Print(window.DrawableSize(), renderer->Stats());
        audio.Close();
    }
    return exitCode;
}

} // namespace carry
