#pragma once
// The runtime: owns the scenes and their objects, the frame loop, time, input,
// application facts and the engine systems. One Engine is current at a time;
// the static facades (Time, Input, Application, SceneManager, Resources...) read it.
#include "engine/core/Application.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeId.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Transform;
class PreferenceStore;
class IPreferenceBackend;

struct EngineConfig {
    /// Folder holding Project.json, Scenes/, Templates/ and Resources/.
    std::filesystem::path contentRoot;
    /// Where the preference store and other saved files go; empty keeps the store in memory.
    std::filesystem::path dataDir;
    /// Overrides the store backend (tests share a memory backend across "restarts").
    std::shared_ptr<IPreferenceBackend> prefsBackend;
    RuntimePlatform platform = RuntimePlatform::Headless;
    int screenWidth = 1080;
    int screenHeight = 1920;
    float dpi = 440.f;
};

/// Functions run once by Boot(), before the first scene loads, in order of `order`.
struct StartupHook {
    std::string name;
    int order;
    std::function<void()> run;
};
std::vector<StartupHook>& StartupHooks();
namespace detail {
struct StartupHookRegistrar {
    StartupHookRegistrar(std::string name, int order, std::function<void()> f) {
        StartupHooks().push_back({std::move(name), order, std::move(f)});
    }
};
} // namespace detail
#define CF_STARTUP_HOOK(name, order, fn)                                                                     \
    static ::engine::detail::StartupHookRegistrar CF_CONCAT(cf_startup_hook_, __LINE__)(name, order, fn)

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current() { return s_current; }
    static Engine& Get();

    const EngineConfig& Config() const { return _config; }
    const std::filesystem::path& ContentRoot() const { return _config.contentRoot; }

    /// Runs the start-up hooks, then loads the first scene of the build list.
    void Boot(bool runStartupHooks = true);
    /// One frame of `unscaledDelta` seconds (clamped to Time's maximum).
    void Frame(float unscaledDelta);

    // Application notifications from the host.
    void NotifyPause(bool paused);
    void NotifyFocus(bool focused);
    /// Quit notifications, then the store is flushed. The host stops calling Frame.
    void NotifyQuit();
    bool QuitRequested() const { return _app.quitRequested; }
    /// True while the destructor tears the scenes down.
    bool ShuttingDown() const { return _shuttingDown; }

    TimeState& TimeData() { return _time; }
    InputState& InputData() { return _input; }
    ApplicationState& App() { return _app; }
    PreferenceStore& Prefs() { return *_prefs; }

    /// Every system, in priority order (the order each frame hook runs them in).
    const std::vector<std::unique_ptr<EngineSystem>>& Systems() const { return _systems; }
    /// The first system (in priority order) that is a T, or null. The answer for each T is looked up
    /// once per engine and then read by the type's number: services ask for their system on every call.
    template <class T>
    T* GetSystem() const {
        const TypeId id = TypeIdOf<T>();
        if (id < _systemByType.size() && _systemByType[id].known) return static_cast<T*>(_systemByType[id].system);
        return static_cast<T*>(FindSystem(id, [](EngineSystem* s) -> void* { return dynamic_cast<T*>(s); }));
    }

    // Scenes
    Scene* ActiveScene() const { return _activeScene.get(); }
    Scene* DontDestroyScene() const { return _dontDestroy.get(); }
    /// The scene new root objects join: the one being built during a load, else the active one.
    Scene* CreationScene() const { return _creationScene ? _creationScene : _activeScene.get(); }
    /// Objects kept out of every scene: no walk, search or scene load sees them, and they never
    /// wake (the built originals that pooled copies are cloned from). Destroyed with the engine.
    Scene* HoldingScene() const { return _holding.get(); }
    /// Sets the scene new root objects join (null: back to the usual one); returns the previous.
    Scene* SetCreationScene(Scene* scene) {
        Scene* previous = _creationScene;
        _creationScene = scene;
        return previous;
    }
    /// Root objects of every loaded scene, the kept-alive scene last.
    std::vector<GameObject*> AllRoots() const;
    /// Cameras enabled on active objects, in the order they became so (handles: a camera torn
    /// down without its OnDisable reads as empty). Camera keeps the list, so finding the main
    /// camera looks at a few cameras instead of walking every object for its tag.
    std::vector<Handle<Component>>& LiveCameras() { return _liveCameras; }
    /// Replaces the active scene now with one built by `build`: old objects are
    /// destroyed, new ones created and enabled, then `loaded` runs, before any Start.
    void SwitchScene(const std::string& name, const std::string& path, int buildIndex,
                     const std::function<bool()>& build);

    // Used by objects and components.
    void RegisterRoot(GameObject* go, Scene* scene);
    void UnregisterRoot(GameObject* go);
    void RequestDestroy(Object* o, float delay);
    void DestroyNow(Object* o);
    void ComponentBecameLive(Component* c);
    void ComponentLeftLive(Component* c);
    /// Runs the pending Start calls (also called by the host between steps).
    void RunPendingStarts();

    /// Content loading creates whole hierarchies before any Awake runs: between
    /// Begin and End, new objects and components wait; End wakes them in creation order.
    void BeginDeferredActivation();
    void EndDeferredActivation();
    bool ActivationDeferred() const { return _deferDepth > 0; }
    void ObjectCreatedDeferred(GameObject* go);
    /// Marks the objects created so far in this deferred load...
    std::size_t DeferredMark() const { return _deferred.size(); }
    /// ...and destroys, without callbacks, those created after the mark (a failed load).
    void DiscardDeferredSince(std::size_t mark);

    std::size_t LiveObjectCount() const { return _objectCount; }
    void ObjectCreated() { ++_objectCount; }
    void ObjectFreed() { --_objectCount; }
    std::uint64_t NextInstanceId() { return ++_nextId; }

private:
    void ProcessDestroyQueue();
    void FreeObject(GameObject* go);
    void DestroyObjectTree(GameObject* go);
    void DestroyComponent(Component* c);
    void AddToList(Component* c, int which);
    void RemoveFromList(Component* c, int which);
    void RunList(int which);
    void WakeObject(GameObject* go);
    void DisableTree(GameObject* go);
    void DestroyCallbacks(GameObject* go);
    /// Marks `go` and its components dead, then marks and frees each child's subtree in turn;
    /// `go` itself is left for the caller to free, childless.
    void FreeTreeBelow(GameObject* go);
    void CompactList(int which);
    void SendApplication(const std::function<void(Component&)>& f);
    /// GetSystem's search, remembered for type `id`.
    void* FindSystem(TypeId id, void* (*as)(EngineSystem*)) const;
    /// Forgets every remembered system lookup (the list of systems is changing).
    void ForgetSystemLookups() const { _systemByType.clear(); }

    static Engine* s_current;
    EngineConfig _config;
    TimeState _time;
    InputState _input;
    ApplicationState _app;
    std::unique_ptr<PreferenceStore> _prefs;
    std::vector<std::unique_ptr<EngineSystem>> _systems;
    /// The systems each frame hook calls, in priority order: only those that define the hook.
    std::vector<EngineSystem*> _frameBegin, _fixedStep, _update, _lateUpdate, _frameEnd;
    struct SystemSlot {
        void* system = nullptr; // a T* for the type of this slot's number
        bool known = false;
    };
    mutable std::vector<SystemSlot> _systemByType; // by TypeIdOf<T>()

    std::unique_ptr<Scene> _activeScene;
    std::unique_ptr<Scene> _dontDestroy;
    std::vector<Handle<Component>> _liveCameras;
    std::unique_ptr<Scene> _holding;

    std::vector<Component*> _lists[3]; // Update, FixedUpdate, LateUpdate
    std::size_t _listNulls[3] = {0, 0, 0};
    std::vector<Handle<Component>> _pendingStart;

    std::vector<Handle<Object>> _destroyQueue;
    struct Delayed {
        double time;
        Handle<Object> object;
    };
    std::vector<Delayed> _delayedDestroy;

    int _deferDepth = 0;
    std::vector<Handle<GameObject>> _deferred;
    Scene* _creationScene = nullptr; // where new roots go while a scene is being built

    double _fixedAccumulator = 0.0;
    std::size_t _objectCount = 0;
    std::uint64_t _nextId = 0;
    bool _booted = false;
    bool _shuttingDown = false;
};

} // namespace engine
