#pragma once
// Engine systems are the services that run alongside components at fixed points
// of the frame (physics, tweens, the scheduler, UI events, audio...). Each one is
// registered once with CF_REGISTER_SYSTEM and created for every Engine, in order
// of its priority (lower first) within each hook.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Engine;
class GameObject;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// After the frame's input is read, before any component runs.
    virtual void OnFrameBegin() {}
    /// After the FixedUpdate calls of one physics step.
    virtual void OnFixedStep(float /*dt*/) {}
    /// After the Update calls of the frame.
    virtual void OnUpdate(float /*dt*/) {}
    /// After the LateUpdate calls of the frame.
    virtual void OnLateUpdate(float /*dt*/) {}
    /// After deferred destruction, at the very end of the frame.
    virtual void OnFrameEnd() {}
    /// When a hierarchy is about to be freed, for its root only (handles to it
    /// and its children are still valid).
    virtual void OnObjectDestroyed(GameObject&) {}
    /// Before the objects of a scene that is being replaced are destroyed.
    virtual void OnSceneUnloading() {}
    /// The engine is shutting down; objects are already gone.
    virtual void OnShutdown() {}
};

/// The frame hooks a system type defines itself, one bit each (see SystemHooksOf).
enum SystemHookBits : unsigned {
    HookFrameBegin = 1u << 0,
    HookFixedStep = 1u << 1,
    HookUpdate = 1u << 2,
    HookLateUpdate = 1u << 3,
    HookFrameEnd = 1u << 4,
    HookAll = (1u << 5) - 1,
};

struct SystemRegistration {
    std::string name;
    int priority;
    std::function<std::unique_ptr<EngineSystem>(Engine&)> factory;
    /// Frame hooks the engine calls on this system; the others are the empty defaults.
    unsigned hooks = HookAll;
};

std::vector<SystemRegistration>& SystemRegistry();

namespace detail {
struct SystemRegistrar {
    SystemRegistrar(std::string name, int priority, std::function<std::unique_ptr<EngineSystem>(Engine&)> f,
                    unsigned hooks = HookAll) {
        SystemRegistry().push_back({std::move(name), priority, std::move(f), hooks});
    }
};

/// The frame hooks T (or a base between it and EngineSystem) overrides. A frame runs the
/// hooks of every system five or six times, and most systems define one or two of them.
template <class T> constexpr unsigned SystemHooksOf() {
    unsigned m = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnFrameBegin), void (EngineSystem::*)()>) m |= HookFrameBegin;
    if constexpr (!std::is_same_v<decltype(&T::OnFixedStep), void (EngineSystem::*)(float)>) m |= HookFixedStep;
    if constexpr (!std::is_same_v<decltype(&T::OnUpdate), void (EngineSystem::*)(float)>) m |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), void (EngineSystem::*)(float)>) m |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnFrameEnd), void (EngineSystem::*)()>) m |= HookFrameEnd;
    return m;
}
} // namespace detail

#define CF_CONCAT_INNER(a, b) a##b
#define CF_CONCAT(a, b) CF_CONCAT_INNER(a, b)

/// Registers system type T (constructible from Engine&) at a priority.
#define CF_REGISTER_SYSTEM(T, priority)                                                                      \
    static ::engine::detail::SystemRegistrar CF_CONCAT(cf_system_registrar_, __LINE__)(                      \
        #T, priority, [](::engine::Engine& e) { return std::unique_ptr<::engine::EngineSystem>(new T(e)); }, \
        ::engine::detail::SystemHooksOf<T>())

} // namespace engine
