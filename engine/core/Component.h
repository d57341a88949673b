#pragma once
// Components are the behaviour attached to game objects. The engine calls their
// phase methods in one fixed order (see docs/engine.md, "Phases"):
//   creation -> Awake -> OnEnable -> Start -> { FixedUpdate, triggers } * n -> Update -> LateUpdate
//   ... OnDisable -> OnDestroy
// A component only pays for the phases it overrides: AddComponent<T> looks at
// which phase methods T declares and registers it for those alone.
#include "engine/core/Object.h"
#include "engine/core/TypeId.h"

#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Transform;
class Collider;
class Fields;

enum PhaseBits : unsigned {
    PhaseUpdate = 1u << 0,
    PhaseFixedUpdate = 1u << 1,
    PhaseLateUpdate = 1u << 2,
    PhaseStart = 1u << 3,
    PhaseTriggers = 1u << 4,
    PhaseApplication = 1u << 5,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;
    Component& operator=(const Component&) = delete;

    GameObject* gameObject() const { return _gameObject; }
    Transform* transform() const;
    const std::string& Name() const;
    const std::string& Tag() const;
    bool CompareTag(std::string_view tag) const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    /// Enabled, awake and on an object active in the hierarchy.
    bool IsActiveAndEnabled() const { return _live; }

    template <class T> T* GetComponent() const;

    /// The type name components are registered under (templates use it).
    virtual std::string_view TypeName() const { return "Component"; }
    /// Reads settings from template or scene content. Called before Awake.
    virtual void Serialize(Fields&) {}

    // Phase methods. Public so AddComponent<T> can see which ones T overrides.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    unsigned PhaseMask() const { return _phases; }
    /// The number of this component's most-derived type (see TypeId.h).
    TypeId DynamicTypeId() const {
        if (!_typeId) _typeId = detail::TypeIdFor(typeid(*this));
        return _typeId;
    }

    /// Constructs a component of type T, noting which phases T takes part in.
    template <class T, class... Args> static std::unique_ptr<T> Create(Args&&... args);

protected:
    /// A copy keeps the type and the enabled flag of `other` and nothing of its life: it belongs to
    /// no object, has not woken and takes part in no phase list until it is attached.
    Component(const Component& other)
        : Object(other), _phases(other._phases), _typeId(other._typeId), _enabled(other._enabled) {}

private:
    friend class GameObject;
    friend class Engine;

    GameObject* _gameObject = nullptr;
    unsigned _phases = 0;
    mutable TypeId _typeId = 0; // set by Create, or on first use for components made otherwise
    bool _enabled = true;
    bool _awoken = false;
    bool _live = false; // OnEnable called, OnDisable not yet
    bool _started = false;
    bool _startQueued = false;
    int _listIndex[3] = {-1, -1, -1}; // Update, FixedUpdate, LateUpdate
};

namespace detail {
template <class T> constexpr unsigned PhaseMaskOf() {
    unsigned m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= PhaseUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= PhaseFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= PhaseLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) m |= PhaseStart;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)> ||
                  !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider&)>)
        m |= PhaseTriggers;
    if constexpr (!std::is_same_v<decltype(&T::OnApplicationPause), void (Component::*)(bool)> ||
                  !std::is_same_v<decltype(&T::OnApplicationFocus), void (Component::*)(bool)> ||
                  !std::is_same_v<decltype(&T::OnApplicationQuit), void (Component::*)()>)
        m |= PhaseApplication;
    return m;
}
} // namespace detail

template <class T, class... Args> std::unique_ptr<T> Component::Create(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    static_cast<Component*>(c.get())->_phases = detail::PhaseMaskOf<T>();
    static_cast<Component*>(c.get())->_typeId = TypeIdOf<T>();
    return c;
}

/// `c` as a T (a component type or an interface a component implements), or null: what
/// dynamic_cast<T*>(c) gives, but read from a table after the first time for each pair of
/// types, so lookups in per-frame paths cost no type-name comparisons.
template <class T> T* ComponentAs(Component* c) {
    using U = std::remove_const_t<T>;
    if (!c) return nullptr;
    if constexpr (std::is_same_v<U, Component>) {
        return c;
    } else if constexpr (std::is_final_v<U> && std::is_base_of_v<Component, U>) {
        return c->DynamicTypeId() == TypeIdOf<U>() ? static_cast<U*>(c) : nullptr;
    } else {
        std::int32_t& slot = detail::CastTable::Slot(c->DynamicTypeId(), TypeIdOf<U>());
        if (slot == detail::CastTable::Unknown) {
            U* t = dynamic_cast<U*>(c);
            slot = t ? static_cast<std::int32_t>(reinterpret_cast<const char*>(t) -
                                                 reinterpret_cast<const char*>(c))
                     : detail::CastTable::NotA;
            return t;
        }
        if (slot == detail::CastTable::NotA) return nullptr;
        if constexpr (std::is_base_of_v<Component, U>)
            return static_cast<U*>(c);
        else
            return reinterpret_cast<U*>(reinterpret_cast<char*>(c) + slot);
    }
}
template <class T> const T* ComponentAs(const Component* c) {
    return ComponentAs<T>(const_cast<Component*>(c));
}

/// Declares the registered type name of a component class; put it in the class body.
#define CF_COMPONENT_NAME(Name)                                                                              \
    std::string_view TypeName() const override {                                                             \
        return Name;                                                                                         \
    }

} // namespace engine
