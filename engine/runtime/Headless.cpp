/*
 * Runs an Engine without a window, one fixed-length frame at a time. The constructor turns the
 * options into an EngineConfig, Boot starts the engine and loads build scene 0, and the stepping
 * calls all end in Engine::Frame. Touch and mouse calls only push raw pointer events into the
 * engine's input data, so a step has to follow before game code can react.
 */
#include "engine/runtime/Headless.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"

#include <cstdlib>

namespace engine {

std::filesystem::path DefaultContentRoot() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("CF_CONTENT_DIR"); env && *env) return env;
#ifdef CF_CONTENT_DIR
    return CF_CONTENT_DIR;
#else
    return "content";
#endif
}

Headless::Headless(HeadlessOptions options) : _options(std::move(options)) {
    EngineConfig c;
    c.contentRoot = _options.contentRoot.empty() ? DefaultContentRoot() : _options.contentRoot;
    c.dataDir = _options.dataDir;
    c.prefsBackend = _options.prefsBackend;
    c.platform = RuntimePlatform::Headless;
    c.screenWidth = _options.screenWidth;
    c.screenHeight = _options.screenHeight;
    c.dpi = _options.dpi;
    _engine = std::make_unique<Engine>(std::move(c));
}

Headless::~Headless() = default;

void Headless::Boot() {
    _engine->Boot(_options.runStartupHooks);
    if (SceneManager::SceneCountInBuildSettings() > 0) SceneManager::LoadSceneNow(0);
}

bool Headless::LoadScene(std::string_view name) {
    const int i = SceneManager::BuildIndexOf(name);
    if (i < 0) {
        Log::Error("Scene '" + std::string(name) + "' is not in the build list");
        return false;
    }
    return SceneManager::LoadSceneNow(i);
}

void Headless::Step(int frames) {
    for (int i = 0; i < frames; ++i) _engine->Frame(_options.frameTime);
}

void Headless::StepSeconds(float seconds) {
    // Rounds to the nearest whole frame: at 1/60 s, 0.99 s gives 59.4 + 0.5, cut to 59 frames.
    const int frames = static_cast<int>(seconds / _options.frameTime + 0.5f);
    Step(frames);
}

// The condition is tested before each step and once after the last, so one that already holds
// costs no frame.
bool Headless::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}

void Headless::TouchDown(int id, Vector2 p) {
    _lastTouch[id] = p;
    _engine->InputData().Push({RawPointerEvent::Kind::Down, id, p});
}
void Headless::TouchMove(int id, Vector2 p) {
    _lastTouch[id] = p;
    _engine->InputData().Push({RawPointerEvent::Kind::Move, id, p});
}
void Headless::TouchUp(int id, Vector2 p) {
    _lastTouch.erase(id);
    _engine->InputData().Push({RawPointerEvent::Kind::Up, id, p});
}
void Headless::TouchUp(int id) {
    // An id without a recorded touch is lifted at the zero position.
    auto it = _lastTouch.find(id);
    TouchUp(id, it == _lastTouch.end() ? Vector2(0.f) : it->second);
}
void Headless::MouseDown(Vector2 p) { _engine->InputData().Push({RawPointerEvent::Kind::Down, MousePointerId, p}); }
void Headless::MouseMove(Vector2 p) { _engine->InputData().Push({RawPointerEvent::Kind::Move, MousePointerId, p}); }
void Headless::MouseUp(Vector2 p) { _engine->InputData().Push({RawPointerEvent::Kind::Up, MousePointerId, p}); }

void Headless::Quit() { _engine->NotifyQuit(); }

GameObject* Headless::Find(std::string_view nameOrPath) const { return GameObject::Find(nameOrPath); }

} // namespace engine
