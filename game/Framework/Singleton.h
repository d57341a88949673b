#pragma once
// The four bases of the game's long-lived managers. Each gives its concrete class T
// one static Instance(), filled when the component is created (Awake). A manager
// that overrides Awake calls the base's Awake first, so that it is registered (or
// its duplicate destroyed) before its own work runs.
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"


template <class T>
class StaticInstance : public engine::Component {
public:
    /// The registered instance, or null when there is none or its object was destroyed.
    static T* Instance() { return s_instance.Get(); }
    static bool HasInstance() { return s_instance.Get() != nullptr; }

    void Awake() override { s_instance = engine::Handle<T>(static_cast<T*>(this)); }
    void OnApplicationQuit() override {
        s_instance.Reset();
        engine::Object::Destroy(gameObject());
    }

protected:
    static void SetInstance(T* t) { s_instance = engine::Handle<T>(t); }

private:
    static inline engine::Handle<T> s_instance;
};

template <class T>
class Singleton : public StaticInstance<T> {
public:
    void Awake() override {
        if (StaticInstance<T>::HasInstance() && StaticInstance<T>::Instance() != static_cast<T*>(this)) {
            // The registered one stays; this copy goes at the end of the frame.
            engine::Object::Destroy(this->gameObject());
            return;
        }
        StaticInstance<T>::Awake();
    }

protected:
    /// True when this component is the registered instance (false on a duplicate
    /// that has asked for its own destruction).
    bool IsRegisteredInstance() const { return StaticInstance<T>::Instance() == static_cast<const T*>(this); }
};

template <class T>
class PersistentSingleton : public Singleton<T> {
public:
    void Awake() override {
        Singleton<T>::Awake();
        if (!this->IsRegisteredInstance()) return;
        // Only a root can be kept alive on its own; under a parent the object
        // survives with the root it sits under (the base object keeps itself).
        auto* root = this->transform()->Root()->gameObject();
        if (root == this->gameObject()) engine::Object::DontDestroyOnLoad(this->gameObject());
    }
};

template <class T>
class PersistentSingletonNoParent : public Singleton<T> {
public:
    void Awake() override {
        Singleton<T>::Awake();
        if (!this->IsRegisteredInstance()) return;
        this->transform()->SetParent(nullptr, true);
        engine::Object::DontDestroyOnLoad(this->gameObject());
    }
};
