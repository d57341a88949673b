#pragma once
// The headless runner: an Engine without a window, stepped with a fixed frame
// time, with injected touches and mouse. Tests, the autopilot and the balance
// tools stand on it.
//
//   engine::Headless h({.contentRoot = engine::DefaultContentRoot()});
//   h.Boot();                 // start-up hooks, then the first scene of the build
//   h.Step(60);               // one second at 60 frames per second
//   h.TouchDown(0, {540, 400}); h.Step(); h.TouchMove(0, {540, 600}); h.Step(); h.TouchUp(0);
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

struct HeadlessOptions {
    std::filesystem::path contentRoot;
    /// Saved store folder; empty keeps the store in memory (see prefsBackend).
    std::filesystem::path dataDir;
    std::shared_ptr<IPreferenceBackend> prefsBackend;
    float frameTime = 1.f / 60.f;
    int screenWidth = 1080;
    int screenHeight = 1920;
    float dpi = 440.f;
    bool runStartupHooks = true;
};

/// content/ of this source tree, or $CF_CONTENT_DIR when set.
std::filesystem::path DefaultContentRoot();

class Headless {
public:
    explicit Headless(HeadlessOptions options);
    ~Headless();

    Engine& GetEngine() { return *_engine; }
    /// Runs the start-up hooks, then loads build scene 0 (when the build has scenes).
    void Boot();
    /// Loads a scene of the build list now, by name or path.
    bool LoadScene(std::string_view name);

    void Step(int frames = 1);
    void StepSeconds(float seconds);
    /// Steps until `done` holds or `maxFrames` frames ran; returns whether it held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);

    // Pointer input: touches have ids 0 and up. Events take effect next frame.
    void TouchDown(int id, Vector2 position);
    void TouchMove(int id, Vector2 position);
    void TouchUp(int id, Vector2 position);
    void TouchUp(int id);
    void MouseDown(Vector2 position);
    void MouseMove(Vector2 position);
    void MouseUp(Vector2 position);

    void Pause(bool paused) { _engine->NotifyPause(paused); }
    void Focus(bool focused) { _engine->NotifyFocus(focused); }
    void Quit();

    GameObject* Find(std::string_view nameOrPath) const;
    float FrameTime() const { return _options.frameTime; }

private:
    HeadlessOptions _options;
    std::unique_ptr<Engine> _engine;
    std::map<int, Vector2> _lastTouch;
};

} // namespace engine
