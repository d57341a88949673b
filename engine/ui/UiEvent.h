#pragma once
// Events of UI widgets (a button's click, a slider's new value). Code adds
// listeners; content binds calls to methods of components in the same scene:
//
//   {"type": "Button", "onClick": [{"target": {"ref": "/GameCanvas"}, "method": "GameCanvas.OpenSettings"}]}
//
// A method is made callable from content with, in the component's .cpp file:
//   CF_REGISTER_UI_METHOD(GameCanvas, OpenSettings);
// It may take no arguments or the event's own (a slider's float, a toggle's
// bool). Content calls run first, then the code listeners, in the order added.
#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

/// Content-registered methods with one argument list, by name ("Type.Method").
template <class... Args> class UiMethodTable {
public:
    using Call = std::function<void(GameObject& target, Args... args)>;
    static std::map<std::string, Call, std::less<>>& Map() {
        static std::map<std::string, Call, std::less<>> m;
        return m;
    }
    static const Call* Find(std::string_view name) {
        auto& m = Map();
        auto it = m.find(name);
        return it == m.end() ? nullptr : &it->second;
    }
};

namespace detail {
template <class M> struct UiMemberArgs;
template <class C, class... A> struct UiMemberArgs<void (C::*)(A...)> {
    using Class = C;
    template <template <class...> class T> using Apply = T<std::decay_t<A>...>;
};
template <class C, class... A>
struct UiMemberArgs<void (C::*)(A...) const> : UiMemberArgs<void (C::*)(A...)> {};

template <class T, class Table, class M> struct UiMethodBinder;
template <class T, class... A, class M> struct UiMethodBinder<T, UiMethodTable<A...>, M> {
    static bool Bind(std::string name, M method) {
        auto& map = UiMethodTable<A...>::Map();
        if (map.count(name)) {
            Log::Warning("UI method " + name + " is registered twice; the later one is kept");
        }
        map[name] = [method, name](GameObject& go, A... args) {
            T* c = go.GetComponent<T>();
            if (!c) {
                Log::Error("UI call " + name + ": object '" + go.Name() + "' has no " +
                           name.substr(0, name.find('.')) + " component");
                return;
            }
            (c->*method)(args...);
        };
        return true;
    }
};
} // namespace detail

/// Registers `method` of component type T under "ShortTypeName.methodName".
template <class T, class M>
bool RegisterUiMethod(std::string_view typeName, std::string_view methodName, M method) {
    using Args = detail::UiMemberArgs<M>;
    using Table = typename Args::template Apply<UiMethodTable>;
    std::string name = std::string(ShortTypeName(typeName)) + "." + std::string(methodName);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return detail::UiMethodBinder<T, Table, M>::Bind(std::move(name), method);
}

#define CF_REGISTER_UI_METHOD(T, Method)                                                                     \
    static const bool CF_CONCAT(cf_ui_method_registrar_, __LINE__) =                                         \
        ::engine::RegisterUiMethod<T>(#T, #Method, &T::Method)

/// One call bound in content: a method of a component on the target object.
class UiCall {
public:
    UiCall() = default;
    UiCall(GameObject* target, std::string method)
        : _target(std::make_shared<Handle<GameObject>>(target)), _method(std::move(method)) {}

    GameObject* Target() const { return _target->Get(); }
    const std::string& Method() const { return _method; }

private:
    template <class T, class Enable> friend struct FieldCodec;
    // Shared with the reference resolution that runs once the whole hierarchy is
    // built, so that it writes into live memory even when a template override has
    // replaced this call in the meantime.
    std::shared_ptr<Handle<GameObject>> _target = std::make_shared<Handle<GameObject>>();
    std::string _method;
};

template <class... Args> class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    /// Adds a listener; the id removes it again.
    int AddListener(Listener listener) {
        const int id = ++_nextId;
        _listeners.push_back({id, std::move(listener)});
        return id;
    }
    void RemoveListener(int id) {
        std::erase_if(_listeners, [id](const Entry& e) { return e.id == id; });
    }
    /// Removes the code listeners; calls bound in content stay.
    void RemoveAllListeners() { _listeners.clear(); }
    std::size_t ListenerCount() const { return _listeners.size(); }

    /// Content calls, then listeners. A listener added while the event runs waits
    /// for the next invocation; one removed while it runs is not called.
    void Invoke(Args... args) {
        for (const UiCall& call : persistentCalls)
            InvokeCall(call, args...);
        if (_listeners.empty()) return;
        const auto snapshot = _listeners;
        for (const Entry& e : snapshot) {
            const bool stillThere = std::any_of(_listeners.begin(), _listeners.end(),
                                                [&](const Entry& x) { return x.id == e.id; });
            if (stillThere) e.fn(args...);
        }
    }

    /// True when content may name `method` for this event.
    static bool Accepts(std::string_view method) {
        return UiMethodTable<Args...>::Find(method) != nullptr || UiMethodTable<>::Find(method) != nullptr;
    }

    std::vector<UiCall> persistentCalls;

private:
    struct Entry {
        int id;
        Listener fn;
    };
    static void InvokeCall(const UiCall& call, Args... args) {
        GameObject* go = call.Target();
        if (!go) {
            Log::Warning("UI call " + call.Method() + ": its target object is gone");
            return;
        }
        if (const auto* f = UiMethodTable<Args...>::Find(call.Method())) {
            (*f)(*go, args...);
        } else if (const auto* g = UiMethodTable<>::Find(call.Method())) {
            (*g)(*go);
        } else {
            Log::Error("UI call " + call.Method() + ": no such UI method is registered");
        }
    }

    std::vector<Entry> _listeners;
    int _nextId = 0;
};

/// Content form: [{"target": {"ref": "Path/To/Object"}, "method": "Type.Method"}, ...]
template <class... Args> struct FieldCodec<UiEvent<Args...>> {
    static void Read(const Json& j, UiEvent<Args...>& v, Fields& f, const std::string& p) {
        if (!j.is_array()) ThrowFieldError(f, p, "an array of calls", j);
        std::vector<UiCall> calls(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::string at = p + "[" + std::to_string(i) + "]";
            const Json& e = j[i];
            if (!e.is_object())
                ThrowFieldError(f, at, "a call {\"target\": {\"ref\": ...}, \"method\": ...}", e);
            Fields inner(e, at, f.Context(), f.Scope());
            inner("method", calls[i]._method);
            inner.CheckUnknown({"target"});
            const std::string& method = calls[i]._method;
            if (method.empty()) f.Fail(at + ".method", "a call needs a \"method\" (\"Type.Method\")");
            if (!UiEvent<Args...>::Accepts(method))
                f.Fail(at + ".method", "no UI method \"" + method +
                                           "\" with these arguments is registered (CF_REGISTER_UI_METHOD)");
            std::optional<std::string> path;
            if (auto t = e.find("target"); t != e.end()) path = detail::ReadRefPath(*t, f, at + ".target");
            if (!path) f.Fail(at + ".target", "a call needs a \"target\" object reference");
            f.Context().Defer(nullptr, [cell = calls[i]._target, scope = f.Scope(),
                                            file = f.Context().file, where = at + ".target", path = *path]() {
                GameObject* go = scope.Resolve(path);
                if (!go) throw ContentError(file + ": " + where + ": no object at \"" + path + "\"");
                *cell = Handle<GameObject>(go);
            });
        }
        v.persistentCalls = std::move(calls);
    }
};

} // namespace engine
