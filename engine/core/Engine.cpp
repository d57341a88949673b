/*
 * Runs the whole life of the engine: it builds the systems and scenes, drives each frame, and
 * wakes, starts and destroys objects and components. A component goes from waking to the queue of
 * pending starts, and joins the per-phase lists that a frame walks only once its start has run.
 * Destruction is normally queued and carried out near the end of the frame, while teardown and
 * scene switches destroy at once. Callbacks may create, disable or destroy almost anything, so
 * loops here work by index, on moved-out batches or through handles that turn null when their
 * object dies.
 */
#include "engine/core/Engine.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"

#include <algorithm>
#include <cassert>

namespace engine {

Engine* Engine::s_current = nullptr;

// The list lives inside the function, so it is built on the first call. Registrations made during
// static initialisation in other source files therefore work whatever order those files are
// initialised in.
std::vector<SystemRegistration>& SystemRegistry() {
    static std::vector<SystemRegistration> r;
    return r;
}

std::vector<StartupHook>& StartupHooks() {
    static std::vector<StartupHook> h;
    return h;
}

Engine& Engine::Get() {
    assert(s_current && "no Engine is running");
    return *s_current;
}

namespace {
// These numbers index _lists, _listNulls, ListBits and Component::_listIndex alike, so the order
// must stay the same in all of them.
constexpr int ListUpdate = 0, ListFixed = 1, ListLate = 2;
constexpr unsigned ListBits[3] = {PhaseUpdate, PhaseFixedUpdate, PhaseLateUpdate};
} // namespace

// The order matters: the current engine, the scenes and the preferences are set up before the
// first system factory runs, so a system can use them while it is being built.
Engine::Engine(EngineConfig config) : _config(std::move(config)) {
    if (s_current) Log::Warning("A second Engine was created; it replaces the current one");
    s_current = this;
    _app.platform = _config.platform;
    _app.screenWidth = _config.screenWidth;
    _app.screenHeight = _config.screenHeight;
    _app.dpi = _config.dpi;
    _app.safeArea = Rect{0, 0, float(_config.screenWidth), float(_config.screenHeight)};
    _app.persistentDataPath = _config.dataDir.string();

    _activeScene = std::make_unique<Scene>();
    _activeScene->_name = "Untitled";
    _activeScene->_loaded = true;
    _dontDestroy = std::make_unique<Scene>();
    _dontDestroy->_name = "DontDestroyOnLoad";
    _dontDestroy->_loaded = true;
    _holding = std::make_unique<Scene>();
    _holding->_name = "Holding";

    // A backend given in the config wins. Otherwise one is made only when there is a data
    // directory; with neither, the store is handed a null backend.
    std::shared_ptr<IPreferenceBackend> backend = _config.prefsBackend;
    if (!backend && !_config.dataDir.empty()) {
        if (auto& factory = PersistentPreferenceBackend())
            backend = factory(_config.dataDir);
        else
            Log::Warning("No persistent preference store is linked; saved values last only this run");
    }
    _prefs = std::make_unique<PreferenceStore>(std::move(backend));
    PlayerPrefs::SetCurrent(_prefs.get());

    // Works on a sorted copy and leaves the registry as it was. The stable sort keeps registration
    // order among equal priorities, and the hook lists filled below inherit the same order.
    auto regs = SystemRegistry();
    std::stable_sort(regs.begin(), regs.end(), [](auto& a, auto& b) { return a.priority < b.priority; });
    for (auto& r : regs) {
        _systems.push_back(r.factory(*this));
        // A system built earlier may have asked for this one before it existed.
        ForgetSystemLookups();
        EngineSystem* s = _systems.back().get();
        if (r.hooks & HookFrameBegin) _frameBegin.push_back(s);
        if (r.hooks & HookFixedStep) _fixedStep.push_back(s);
        if (r.hooks & HookUpdate) _update.push_back(s);
        if (r.hooks & HookLateUpdate) _lateUpdate.push_back(s);
        if (r.hooks & HookFrameEnd) _frameEnd.push_back(s);
    }
}

// Objects go first, while every system still exists to hear of it. Systems are then shut down and
// freed in reverse order of creation, and the preferences go last so that values saved during
// shutdown are still flushed.
Engine::~Engine() {
    _shuttingDown = true;
    s_current = this;
    for (Scene* scene : {_activeScene.get(), _dontDestroy.get(), _holding.get()}) {
        while (!scene->_roots.empty()) DestroyNow(scene->_roots.back());
    }
    for (auto it = _systems.rbegin(); it != _systems.rend(); ++it) (*it)->OnShutdown();
    // The hook lists hold raw pointers to the systems, so they are emptied before the systems are
    // freed.
    for (auto* list : {&_frameBegin, &_fixedStep, &_update, &_lateUpdate, &_frameEnd}) list->clear();
    while (!_systems.empty()) {
        // A system's destructor may look up the ones still here, never the ones gone.
        ForgetSystemLookups();
        _systems.pop_back();
    }
    ForgetSystemLookups();
    _prefs.reset(); // flushes
    if (s_current == this) s_current = nullptr;
}

// Only the first call counts. Booting with runStartupHooks false also uses it up, so a later call
// with true runs no hooks.
void Engine::Boot(bool runStartupHooks) {
    if (_booted) return;
    _booted = true;
    if (!runStartupHooks) return;
    auto hooks = StartupHooks();
    std::stable_sort(hooks.begin(), hooks.end(), [](auto& a, auto& b) { return a.order < b.order; });
    for (auto& h : hooks) h.run();
}

// Asks each system in creation order through `as`; the first match wins. The answer is stored
// under the type id even when it is null, which is why the stored lookups must be forgotten
// whenever a system is added or removed. The table grows to fit: id 7 with 5 entries resizes it to
// 8.
void* Engine::FindSystem(TypeId id, void* (*as)(EngineSystem*)) const {
    void* found = nullptr;
    for (auto& s : _systems)
        if ((found = as(s.get()))) break;
    if (id >= _systemByType.size()) _systemByType.resize(id + 1);
    _systemByType[id] = {found, true};
    return found;
}

// Active scene first, then the objects kept across scenes. Objects in the holding scene are left
// out, so application notifications do not reach them. The result is a copy and does not follow
// later changes.
std::vector<GameObject*> Engine::AllRoots() const {
    std::vector<GameObject*> out(_activeScene->_roots);
    out.insert(out.end(), _dontDestroy->_roots.begin(), _dontDestroy->_roots.end());
    return out;
}

void Engine::RegisterRoot(GameObject* go, Scene* scene) {
    go->_scene = scene;
    if (scene) scene->_roots.push_back(go);
}

// Searches from the back because teardown destroys the last root first, which is then found at
// once. `std::next(it).base()` is the forward iterator to the same element that `it` names.
void Engine::UnregisterRoot(GameObject* go) {
    if (!go->_scene) return;
    auto& r = go->_scene->_roots;
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (*it == go) {
            r.erase(std::next(it).base());
            return;
        }
}

// ---- activation ---------------------------------------------------------------

void Engine::BeginDeferredActivation() { ++_deferDepth; }

// Pairs may nest; only the outermost end wakes anything. The list is moved out first, so an Awake
// that opens and closes its own pair fills a fresh list instead of the one being walked. Objects
// destroyed by an earlier Awake are skipped through their handles.
void Engine::EndDeferredActivation() {
    if (--_deferDepth > 0) return;
    auto batch = std::move(_deferred);
    _deferred.clear();
    for (auto& h : batch)
        if (auto* go = h.Get()) WakeObject(go);
}

void Engine::ObjectCreatedDeferred(GameObject* go) { _deferred.emplace_back(go); }

// Undoes a failed or unwanted build: `mark` is the length of the list before it began. With mark 3
// and 5 entries, entries 4 and 3 are destroyed, newest first, and 3 remain. Components that never
// woke get no OnDisable or OnDestroy. The `min` keeps the resize from adding empty handles.
void Engine::DiscardDeferredSince(std::size_t mark) {
    for (std::size_t i = _deferred.size(); i > mark; --i)
        if (auto* go = _deferred[i - 1].Get()) DestroyNow(go);
    _deferred.resize(std::min(mark, _deferred.size()));
}

// Each component gets Awake and then OnEnable before the next one is looked at. The size is read
// again every round, so components added by an Awake are woken too, and waking stops as soon as a
// callback makes the object inactive. Children are not visited.
void Engine::WakeObject(GameObject* go) {
    for (std::size_t i = 0; i < go->_components.size(); ++i) {
        if (!go->ActiveInHierarchy()) return;
        Component* c = go->_components[i].get();
        if (!c->_awoken) {
            c->_awoken = true;
            c->Awake();
            // Compares pointers without reading `c`, since its own Awake may have removed it.
            if (i >= go->_components.size() || go->_components[i].get() != c) continue;
        }
        if (c->_enabled && !c->_live && go->ActiveInHierarchy()) ComponentBecameLive(c);
    }
}

// On its first time live, a component that needs a start is only queued; RunPendingStarts adds it
// to the phase lists, so no Update comes before Start. Once started, enabling it again puts it
// straight back in the lists.
void Engine::ComponentBecameLive(Component* c) {
    c->_live = true;
    c->OnEnable();
    if (!c->_live || !IsAlive(c)) return;
    constexpr unsigned needsStart = PhaseStart | PhaseUpdate | PhaseFixedUpdate | PhaseLateUpdate;
    if (!c->_started) {
        // With neither Start nor a per-frame phase there is nothing to wait for, so it counts as
        // started without passing through the queue.
        if ((c->_phases & needsStart) == 0) {
            c->_started = true;
        } else if (!c->_startQueued) {
            c->_startQueued = true;
            _pendingStart.emplace_back(c);
        }
        return;
    }
    for (int w = 0; w < 3; ++w)
        if (c->_phases & ListBits[w]) AddToList(c, w);
}

// The flag and the lists are cleared before OnDisable, so the callback already sees a component
// that is not live. A queued start is left in the queue; RunPendingStarts drops it if the
// component is still not live.
void Engine::ComponentLeftLive(Component* c) {
    c->_live = false;
    for (int w = 0; w < 3; ++w) RemoveFromList(c, w);
    c->OnDisable();
}

void Engine::AddToList(Component* c, int w) {
    if (c->_listIndex[w] >= 0) return;
    c->_listIndex[w] = static_cast<int>(_lists[w].size());
    _lists[w].push_back(c);
}

// Leaves a null in place of the entry instead of erasing it, because RunList may be walking this
// list and the other components' stored indexes must stay right. CompactList closes the gaps
// later.
void Engine::RemoveFromList(Component* c, int w) {
    const int i = c->_listIndex[w];
    if (i < 0) return;
    _lists[w][static_cast<std::size_t>(i)] = nullptr;
    c->_listIndex[w] = -1;
    ++_listNulls[w];
}

void Engine::RunPendingStarts() {
    if (_pendingStart.empty()) return;
    // One batch: components enabled by these Start calls wait for the next start point.
    auto batch = std::move(_pendingStart);
    _pendingStart.clear();
    for (auto& h : batch) {
        Component* c = h.Get();
        if (!c) continue;
        // Cleared before the checks below, so a component disabled ahead of its start can be
        // queued again when it is next enabled.
        c->_startQueued = false;
        if (!c->_live || c->_started) continue;
        c->_started = true;
        if (c->_phases & PhaseStart) c->Start();
        if (!IsAlive(c) || !c->_live) continue;
        for (int w = 0; w < 3; ++w)
            if (c->_phases & ListBits[w]) AddToList(c, w);
    }
}

// The length is fixed up front: components added during the walk wait for the next one. Entries
// are read by index because adding may move the list's storage, and those removed meanwhile show
// up as null.
void Engine::RunList(int w) {
    auto& list = _lists[w];
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c) continue;
        switch (w) {
        case ListUpdate: c->Update(); break;
        case ListFixed: c->FixedUpdate(); break;
        default: c->LateUpdate(); break;
        }
    }
    if (_listNulls[w] != 0) CompactList(w);
}

void Engine::CompactList(int w) {
    auto& list = _lists[w];
    // Every frame walks the gaps; closing them walks the list once. Closing once the gaps are an
    // eighth of the list keeps both small, whether the list holds a few dozen entries or thousands.
    if (_listNulls[w] == 0 || _listNulls[w] * 8 < list.size()) return;
    // With 100 entries, 12 gaps are left alone (96 < 100) and 13 are closed (104). Entries keep
    // their relative order, and each stored index is updated as its entry moves.
    std::size_t j = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        list[i]->_listIndex[w] = static_cast<int>(j);
        list[j++] = list[i];
    }
    list.resize(j);
    _listNulls[w] = 0;
}

// ---- frame ----------------------------------------------------------------------

void Engine::Frame(float unscaledDelta) {
    s_current = this;
    if (unscaledDelta < 0.f) unscaledDelta = 0.f;
    auto& t = _time;
    // A long hitch is cut to maximumDeltaTime for game time, while realtimeSinceStartup takes the
    // full delta. With a maximum of 0.1, a time scale of 2 and a delta of 0.5, deltaTime is 0.2,
    // unscaledTime grows by 0.1 and real time by 0.5.
    const float clamped = std::min(unscaledDelta, t.maximumDeltaTime);
    t.unscaledDeltaTime = clamped;
    t.deltaTime = clamped * t.timeScale;
    t.time += t.deltaTime;
    t.unscaledTime += clamped;
    t.realtimeSinceStartup += unscaledDelta;
    ++t.frameCount;

    _input.BeginFrame();
    for (auto* s : _frameBegin) s->OnFrameBegin();
    if (!_pendingStart.empty()) RunPendingStarts();

    // Unspent time carries over: a step of 0.02 and a deltaTime of 0.05 give two steps and leave
    // 0.01. The small tolerance keeps rounding from delaying a step that is due; it can leave the
    // accumulator just below zero, which is reset after the loop. A step of zero or less runs
    // none.
    _fixedAccumulator += t.deltaTime;
    const double step = t.fixedDeltaTime;
    while (step > 0.0 && _fixedAccumulator + 1e-7 >= step) {
        _fixedAccumulator -= step;
        t.inFixedStep = true;
        t.fixedTime += step;
        // Checked before every step, so components enabled during one fixed step can take part in
        // the next within the same frame.
        if (!_pendingStart.empty()) RunPendingStarts();
        RunList(ListFixed);
        for (auto* s : _fixedStep) s->OnFixedStep(static_cast<float>(step));
        t.inFixedStep = false;
    }
    if (_fixedAccumulator < 0.0) _fixedAccumulator = 0.0;

    if (!_pendingStart.empty()) RunPendingStarts();
    RunList(ListUpdate);
    for (auto* s : _update) s->OnUpdate(t.deltaTime);
    RunList(ListLate);
    for (auto* s : _lateUpdate) s->OnLateUpdate(t.deltaTime);

    // Objects whose destruction was requested stay in place through the update phases, and are
    // gone before the frame-end hooks run.
    ProcessDestroyQueue();
    for (auto* s : _frameEnd) s->OnFrameEnd();
    _prefs->EndFrame();
}

// ---- destruction ----------------------------------------------------------------

void Engine::RequestDestroy(Object* o, float delay) {
    if (!IsAlive(o)) return;
    // The delay counts in scaled game time, so it stands still while the time scale is zero. The
    // object is not marked yet, and an immediate request can still overtake it.
    if (delay > 0.f) {
        _delayedDestroy.push_back({_time.time + delay, Handle<Object>(o)});
        return;
    }
    if (o->_destroyRequested) return;
    o->_destroyRequested = true;
    _destroyQueue.emplace_back(o);
}

void Engine::ProcessDestroyQueue() {
    if (!_delayedDestroy.empty()) {
        for (auto it = _delayedDestroy.begin(); it != _delayedDestroy.end();) {
            if (it->time <= _time.time + 1e-9) {
                // The flag keeps an object out of the queue when it was already requested, for
                // example by two delays that fall due together.
                if (auto* o = it->object.Get(); o && !o->_destroyRequested) {
                    o->_destroyRequested = true;
                    _destroyQueue.push_back(it->object);
                }
                it = _delayedDestroy.erase(it);
            } else {
                ++it;
            }
        }
    }
    // OnDestroy may ask for more destruction: keep going until the queue is dry.
    while (!_destroyQueue.empty()) {
        auto batch = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (auto& h : batch)
            if (auto* o = h.Get()) DestroyNow(o);
    }
}

void Engine::DestroyNow(Object* o) {
    if (!IsAlive(o)) return;
    if (auto* go = dynamic_cast<GameObject*>(o))
        DestroyObjectTree(go);
    else if (auto* c = dynamic_cast<Component*>(o))
        DestroyComponent(c);
}

// Runs OnDisable from the parent down. It is a separate walk from DestroyCallbacks, so the whole
// tree is disabled before the first OnDestroy.
void Engine::DisableTree(GameObject* go) {
    for (std::size_t i = 0; i < go->_components.size(); ++i)
        if (go->_components[i]->_live) ComponentLeftLive(go->_components[i].get());
    // By index: callbacks may change the hierarchy, and copying every child list
    // would make destroying a large tree cost twice its size in allocations.
    auto& children = go->_transform->_children;
    for (std::size_t i = 0; i < children.size(); ++i) DisableTree(children[i]->gameObject());
}

void Engine::DestroyCallbacks(GameObject* go) {
    for (std::size_t i = 0; i < go->_components.size(); ++i) {
        Component* c = go->_components[i].get();
        // OnDestroy pairs with Awake: a component that never woke does not get it.
        if (c->_awoken && c != go->_transform) c->OnDestroy();
    }
    auto& children = go->_transform->_children;
    for (std::size_t i = 0; i < children.size(); ++i) DestroyCallbacks(children[i]->gameObject());
}

void Engine::FreeTreeBelow(GameObject* go) {
    // One walk that marks and frees, rather than a walk marking the whole tree and another freeing
    // it: tearing down a scene with thousands of objects is bound by fetching each one from memory,
    // and a second walk fetched it all again. Every callback has run by now; what remains is the
    // objects' own destructors, which see their object, its components and its ancestors dead.
    go->_destroyRequested = true;
    for (auto& c : go->_components) {
        c->_destroyRequested = true;
        c->MarkDead();
    }
    go->MarkDead();
    auto& children = go->_transform->_children;
    for (Transform* child : children) {
        GameObject* below = child->gameObject();
        FreeTreeBelow(below);
        child->_parent = nullptr;
        delete below;
    }
    children.clear();
}

// Callbacks come first, while the tree is whole; then the systems are told, the object is unlinked
// from its parent or scene, and the memory is freed. The handle is checked after each round of
// callbacks because one of them may already have destroyed this object.
void Engine::DestroyObjectTree(GameObject* go) {
    Handle<GameObject> h(go);
    go->_destroyRequested = true;
    DisableTree(go);
    if (!h) return;
    DestroyCallbacks(go);
    if (!h) return;
    // Systems hear only of the top object, while its children are still attached and alive.
    for (auto& s : _systems) s->OnObjectDestroyed(*go);
    go->NoteTreeChanged();
    if (auto* p = go->_transform->_parent) {
        p->RemoveChild(go->_transform);
        go->_transform->_parent = nullptr;
    } else {
        UnregisterRoot(go);
    }
    FreeTreeBelow(go);
    delete go;
}

void Engine::DestroyComponent(Component* c) {
    GameObject* go = c->gameObject();
    if (c == go->transform()) {
        Log::Error("A Transform cannot be destroyed on its own; destroy '" + go->Name() + "' instead");
        // The Transform lives on, so the mark left by the request is taken back.
        c->_destroyRequested = false;
        return;
    }
    Handle<Component> h(c);
    if (c->_live) ComponentLeftLive(c);
    if (h && c->_awoken) c->OnDestroy();
    if (!h) return;
    // Does nothing for lists the component is not in, but catches one it was put back into by a
    // callback; RunList must not meet a freed pointer.
    for (int w = 0; w < 3; ++w) RemoveFromList(c, w);
    c->MarkDead();
    go->NoteTreeChanged();
    auto& comps = go->_components;
    for (auto it = comps.begin(); it != comps.end(); ++it)
        if (it->get() == c) {
            comps.erase(it);
            break;
        }
}

// ---- scenes ---------------------------------------------------------------------

void Engine::SwitchScene(const std::string& name, const std::string& path, int buildIndex,
                         const std::function<bool()>& build) {
    // Systems are told while the old scene's objects still exist.
    for (auto& s : _systems) s->OnSceneUnloading();
    auto old = std::move(_activeScene);
    while (!old->_roots.empty()) DestroyNow(old->_roots.back());
    old->_loaded = false;

    _activeScene = std::make_unique<Scene>();
    _activeScene->_name = name;
    _activeScene->_path = path;
    _activeScene->_buildIndex = buildIndex;
    _creationScene = _activeScene.get();
    // Holds back every Awake until the whole scene is built, so objects can find each other
    // whatever their order in the content. The creation scene is reset before they wake.
    BeginDeferredActivation();
    const bool ok = build();
    _creationScene = nullptr;
    EndDeferredActivation();
    // Set even when the build failed: whatever was built stays as the active scene, and the error
    // is only logged.
    _activeScene->_loaded = true;
    if (!ok) Log::Error("Scene '" + name + "' loaded with errors (" + path + ")");
}

// ---- application notifications ---------------------------------------------------

void Engine::SendApplication(const std::function<void(Component&)>& f) {
    // Receivers are collected before the first call, since a callback may change the hierarchy;
    // the handles skip those destroyed on the way. The walk is depth first, and pushing in reverse
    // makes roots and children come off the stack in their own order. Inactive objects are skipped
    // with everything below them, but a disabled component that has woken is still told.
    std::vector<Handle<Component>> targets;
    std::vector<GameObject*> stack;
    for (auto* r : AllRoots()) stack.push_back(r);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        if (!go->ActiveInHierarchy()) continue;
        for (auto& c : go->_components)
            if ((c->_phases & PhaseApplication) && c->_awoken) targets.emplace_back(c.get());
        auto& ch = go->_transform->_children;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    for (auto& h : targets)
        if (auto* c = h.Get()) f(*c);
}

void Engine::NotifyPause(bool paused) {
    s_current = this;
    _app.isPaused = paused;
    SendApplication([paused](Component& c) { c.OnApplicationPause(paused); });
    // A paused app may be killed without notice: make what it saved durable now.
    if (paused) _prefs->Flush();
}

void Engine::NotifyFocus(bool focused) {
    s_current = this;
    _app.isFocused = focused;
    SendApplication([focused](Component& c) { c.OnApplicationFocus(focused); });
}

// Components are told before the flush, so what they save in OnApplicationQuit is written too.
void Engine::NotifyQuit() {
    s_current = this;
    _app.quitRequested = true;
    SendApplication([](Component& c) { c.OnApplicationQuit(); });
    _prefs->Flush();
}

} // namespace engine
