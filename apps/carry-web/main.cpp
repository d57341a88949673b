// carry-web: the game in a browser page (WebAssembly). The page (shell.html) shows
// the download progress, then this starts the engine on the page's canvas.
//
// What the page keeps, all in the origin's localStorage:
//   "CarryFactory.save"    the saved game (DocumentPreferenceBackend), written in the
//                          frame batch that changed it and flushed when the page hides;
//   "CarryFactory.events"  the latest analytics lines (at most EventLineCap lines).
// The remote configuration document is fetched by the page from beside it
// (remote-config.json); absent or damaged, the built-in defaults apply.
//
// Page address options: "?autoplay" hands the joystick to the game's autopilot
// (touch pointer 0, as on the desktop), "&speed=N" (1..8) runs game time N times
// faster than the page's frames (browser tests).
//
// Vibrations go to navigator.vibrate where the browser has it (WebHaptics).
#include "engine/audio/AudioSystem.h"
#include "engine/backends/web/WebAudio.h"
#include "engine/backends/web/WebHaptics.h"
#include "engine/backends/web/WebHost.h"
#include "engine/backends/web/WebStorage.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/haptics/Haptics.h"
#include "engine/prefs/DocumentPreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/DrawList.h"
#include "engine/render/StatsOverlay.h"
#include "engine/render/UiDraw.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/scene/SceneManager.h"
#include "game/Autopilot/Autopilot.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Money/MoneySystem.h"
#include "game/Services/RemoteConfigService.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* SaveSlot = "CarryFactory.save";
constexpr const char* EventsSlot = "CarryFactory.events";
constexpr std::size_t EventLineCap = 500;
constexpr const char* DataDir = "/data";
constexpr const char* ContentDir = "/content";

double NowMs() {
    return emscripten_get_now();
}

// clang-format off
EM_JS(void, cf_web_show_error, (const char* text), {
    if (Module.cfShowError) Module.cfShowError(UTF8ToString(text));
});
// clang-format on

/// The value of a page address option: 1 for a bare "?name", N for "name=N", 0 when absent.
// clang-format off
EM_JS(int, cf_web_query_int, (const char* name), {
    var p = new URLSearchParams(window.location.search);
    var n = UTF8ToString(name);
    if (!p.has(n)) return 0;
    var v = parseInt(p.get(n), 10);
    return isNaN(v) ? 1 : v;
});
// clang-format on

// clang-format off
EM_JS(void, cf_web_first_level_frame, (), {
    if (Module.cfFirstLevelFrame) Module.cfFirstLevelFrame();
});
// clang-format on

/// The text the page fetched from beside it, or nothing (absent, or not fetched).
// clang-format off
EM_JS(char*, cf_web_remote_config, (), {
    var t = Module.cfRemoteConfig;
    if (typeof t !== 'string') return 0;
    var n = lengthBytesUTF8(t) + 1;
    var p = _malloc(n);
    stringToUTF8(t, p, n);
    return p;
});
// clang-format on

/// The analytics lines of the service event log (in the in-memory data folder) are
/// copied to browser storage now and then, keeping the latest EventLineCap. A full
/// storage drops them, said once.
class EventLines {
public:
    explicit EventLines(std::shared_ptr<engine::IDocumentStorage> storage) : _storage(std::move(storage)) {}

    /// Puts the stored lines back into the log file, so new lines follow them.
    void Restore() {
        if (auto text = _storage->Read(EventsSlot)) {
            std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
            out << *text;
        }
    }

    void Save() {
        if (_dropped) return;
        std::ifstream in(Path(), std::ios::binary);
        if (!in) return;
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        in.close();
        const std::size_t first = lines.size() > EventLineCap ? lines.size() - EventLineCap : 0;
        std::string text;
        for (std::size_t i = first; i < lines.size(); ++i)
            text.append(lines[i]).push_back('\n');
        if (first > 0) { // the file in memory stays bounded too
            std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
            out << text;
        }
        if (text == _saved) return;
        if (_storage->Write(EventsSlot, text) == engine::IDocumentStorage::WriteResult::Ok) {
            _saved = std::move(text);
            return;
        }
        _dropped = true;
        engine::Log::Warning("Analytics lines are no longer kept: the browser storage refused them");
    }

private:
    static fs::path Path() { return fs::path(DataDir) / "events.jsonl"; }
    std::shared_ptr<engine::IDocumentStorage> _storage;
    std::string _saved;
    bool _dropped = false;
};

struct Game {
    engine::WebHost host;
    engine::WebAudio audio;
    std::shared_ptr<engine::WebLocalStorage> storage = std::make_shared<engine::WebLocalStorage>();
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<EventLines> events;
    std::unique_ptr<Autoplay::Autopilot> pilot;
    int speed = 1;
    engine::DrawList drawList;
    engine::Batch2D batch;
    engine::FrameTimer timer;
    std::string remoteConfig;
    bool haveRemoteConfig = false;
    long long frames = 0;
    bool firstLevelFrame = false;
    double sinceEventSave = 0.0;
    // Measurements the browser test reads (cf_web_status).
    double frameMsSum = 0.0;
    long long measuredFrames = 0;
    long long drawCallSum = 0;
    int lastDrawCalls = 0;

    bool Frame(double dt);
};

Game* g_game = nullptr;

bool Game::Frame(double dt) {
    if (host.QuitNotified()) return false;
    // A hidden page is paused: browsers mostly stop animation frames then, and where one
    // still comes the game does not move on behind the player's back.
    if (host.Hidden()) return true;
    const double start = NowMs();
    host.UpdateScreen();
    // Whole steps of at most a tenth of a second each, so a slow page or a fast
    // test speed never turns into one long physics jump.
    const double gameDt = std::min(dt, 0.1) * speed;
    const int steps = std::max(1, static_cast<int>(std::ceil(gameDt / (1.0 / 30.0) - 1e-9)));
    for (int i = 0; i < steps && !engine->QuitRequested(); ++i) {
        if (pilot) pilot->Tick(static_cast<float>(gameDt / steps));
        engine->Frame(static_cast<float>(gameDt / steps));
    }
    if (engine->QuitRequested()) {
        host.NotifyQuitOnce();
        return false;
    }
    const engine::Vector2Int size = host.DrawableSize();
    renderer->BeginFrame(size.x, size.y);
    engine::BuildDrawList(drawList);
    const float aspect = size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.f;
    renderer->DrawScene(drawList, engine::FindMainCameraView(aspect));
    batch.Begin(size.x, size.y);
    engine::DrawScreenCanvases(batch);
    renderer->DrawScreen(batch);
    renderer->EndFrame();
    ++frames;
    lastDrawCalls = renderer->Stats().drawCalls;

    const double spent = NowMs() - start;
    timer.Add(static_cast<float>(spent / 1000.0));
    if (frames > 10) {
        frameMsSum += spent;
        ++measuredFrames;
        drawCallSum += lastDrawCalls;
    }
    if (!firstLevelFrame && LevelManager::Instance()) {
        firstLevelFrame = true;
        cf_web_first_level_frame();
    }
    sinceEventSave += dt;
    if (sinceEventSave > 5.0) {
        sinceEventSave = 0.0;
        events->Save();
    }
    return true;
}

} // namespace

/// A JSON line of the game's state, for the page's tests and figures.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cf_web_status() {
    static std::string text;
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(4);
    Game* g = g_game;
    s << "{\"frames\":" << (g ? g->frames : 0);
    if (g) {
        const engine::GameObject* player = engine::GameObject::FindWithTag("Player");
        if (player) {
            const engine::Vector3 p = player->transform()->Position();
            s << ",\"player\":[" << p.x << ',' << p.y << ',' << p.z << ']';
        }
        if (auto* lm = LevelManager::Instance()) s << ",\"level\":" << lm->FakeLevel();
        s << ",\"money\":\"" << MoneySystem::CurrentMoney().str() << '"';
        s << ",\"screen\":[" << g->host.DrawableSize().x << ',' << g->host.DrawableSize().y << ']';
        s << ",\"pixelRatio\":" << g->host.PixelRatio();
        s << ",\"drawCalls\":" << g->lastDrawCalls;
        s << ",\"meanDrawCalls\":"
          << (g->measuredFrames ? static_cast<double>(g->drawCallSum) / static_cast<double>(g->measuredFrames)
                                : 0.0);
        s << ",\"meanFrameMs\":"
          << (g->measuredFrames ? g->frameMsSum / static_cast<double>(g->measuredFrames) : 0.0);
        s << ",\"audio\":\"" << g->audio.State() << "\",\"audioPeak\":" << g->audio.Peak();
        s << ",\"audibleFrames\":" << g->audio.AudibleFrames() << ",\"audioHeard\":" << g->audio.Heard();
        s << ",\"haptics\":\"" << engine::HapticsSystem::Backend().Name() << '"';
        s << ",\"hidden\":" << (g->host.Hidden() ? "true" : "false");
        s << ",\"saveMessages\":" << g->engine->Prefs().LoadMessages().size();
    }
    s << '}';
    text = s.str();
    return text.c_str();
}

/// Flushes the save (the page test uses it before closing a tab the way a browser would).
extern "C" EMSCRIPTEN_KEEPALIVE int cf_web_flush() {
    return g_game && g_game->engine->Prefs().Flush() ? 1 : 0;
}

int main() {
    static Game game;
    g_game = &game;
    std::string error;
    if (!game.host.Open("#canvas", &error)) {
        cf_web_show_error(("Carry Factory needs WebGL2: " + error).c_str());
        return 1;
    }

    std::error_code ec;
    fs::create_directories(DataDir, ec);
    game.events = std::make_unique<EventLines>(game.storage);
    game.events->Restore();

    if (char* text = cf_web_remote_config()) {
        game.remoteConfig = text;
        std::free(text);
        game.haveRemoteConfig = true;
        // The service reads the document afresh at every lookup and falls back to the
        // defaults on its own when the text is damaged.
        Kaldor::Services::RemoteConfigService::SetDocumentSource(
            {[] { return std::optional<std::string>(g_game->remoteConfig); },
             "remote-config.json (beside the page)"});
    }

    engine::EngineConfig config;
    config.contentRoot = ContentDir;
    config.dataDir = DataDir;
    config.platform = engine::RuntimePlatform::WebGL;
    config.prefsBackend = std::make_shared<engine::DocumentPreferenceBackend>(game.storage, SaveSlot);
    game.engine = std::make_unique<engine::Engine>(config);
    game.host.Attach(*game.engine);

    game.renderer = engine::CreateGLRenderer({.es = true});
    if (!game.renderer->Initialize({.contentRoot = config.contentRoot, .fontFile = {}}, &error)) {
        cf_web_show_error(("The renderer cannot start: " + error).c_str());
        return 1;
    }
    game.batch.SetFont(&game.renderer->Font());

    // Installed even where the browser has no vibrate call: it asks at every pulse, and
    // drops the pulse when there is none.
    auto haptics = std::make_shared<engine::WebHaptics>();
    if (!haptics->Available()) engine::Log::Info("No haptics: this browser has no navigator.vibrate");
    game.engine->GetSystem<engine::HapticsSystem>()->Use(std::move(haptics));

    game.engine->Boot();
    engine::SceneManager::LoadSceneNow(0);

    game.speed = std::clamp(cf_web_query_int("speed"), 1, 8);
    if (cf_web_query_int("autoplay")) {
        Autoplay::PointerSink sink = Autoplay::PointerOf(game.engine->InputData());
        Autoplay::Autopilot::Options options;
        const engine::Vector2Int screen = game.host.DrawableSize();
        options.anchor = {static_cast<float>(screen.x) * 0.5f, static_cast<float>(screen.y) / 3.f};
        game.pilot = std::make_unique<Autoplay::Autopilot>(std::move(sink), options);
    }

    engine::AudioSystem* mixer = game.engine->GetSystem<engine::AudioSystem>();
    game.audio.Open([mixer](float* out, int frames, int channels, int rate) {
        if (mixer) mixer->Mix(out, frames, channels, rate);
    });
    game.host.onVisibility = [](bool hidden) {
        g_game->audio.SetMuted(hidden);
        if (hidden) {
            g_game->engine->Prefs().Flush();
            g_game->events->Save();
        }
    };
    game.host.onQuit = [] {
        g_game->engine->Prefs().Flush();
        g_game->events->Save();
    };
    game.host.RunFrames([](double dt) { return g_game->Frame(dt); });
    return 0;
}
