#pragma once
// Event channels: the way one component tells any number of others that something happened without
// knowing who they are.
//
//   MyEventSystem::MyEvent<>                      raise carries nothing
//   MyEventSystem::MyEvent<int>                   raise carries one value
//   MyEventSystem::MyEvent<std::string, double>   raise carries two values
//
// Subscribing and unsubscribing (the same call shape on both sides):
//
//   OnMoneyChanged().AddListener(this, &Player::OnMoneyChanged);     // member operation on an object
//   OnMoneyChanged().RemoveListener(this, &Player::OnMoneyChanged);
//   OnLevelStart().AddListener(&ResetCounters);                       // free operation
//   OnLevelStart().RemoveListener(&ResetCounters);
//   OnTouchMove().AddListener(this, [this](engine::Vector2 d) { ... }); // callable under a key
//   OnTouchMove().RemoveListener(this);
//
// Identity. A listener is the same listener as another when it binds the same operation to the same
// object, however often it is built: `(this, &Player::OnMoneyChanged)` written again in OnDisable
// removes what OnEnable added. A free operation is identified by its address. A callable added under a
// key (any object address: usually `this`, or the address of a member when one object needs several
// callables on one channel) is identified by the key alone, so RemoveListener(key) removes the most
// recent callable added under that key, whatever callable it was. Member and free listeners never
// match a keyed one, even for the same address.
//
// A listener takes the payload by value or by const reference (`void OnMoneyChanged(BigInteger)` and
// `void OnMoneyChanged(const BigInteger&)` both fit MyEvent<BigInteger>); it cannot take it by
// non-const reference, so no listener can change what the next one receives. Return values are not
// allowed: a listener returns nothing.
//
// The listener list is immutable: every change builds a new list and swaps it in, so a raise walks the
// list it read when it began, and listeners may subscribe, unsubscribe or even destroy the channel's owner
// while being called. A listener that throws ends the raise; the exception reaches whoever raised the
// channel and the list is left as it was.
//
// Threads. Any thread may raise, subscribe or unsubscribe. The channel's own spin lock guards only the
// copy or swap of the list's shared pointer (a few instructions, nothing that allocates, frees or calls
// out), so a raise costs two uncontended atomic operations for the lock and one reference count each way.
// A change builds its new list outside the lock and swaps it in only if the list is still the one it was
// built from, otherwise it builds again: no change is lost.
//
// Static channels. MyEvent is constant-initialised (its constructor is constexpr), so a channel held
// in a namespace-scope, `inline static` or function-local static variable exists before any dynamic
// initialisation runs and can be subscribed to from other translation units' static initialisers:
//
//   class MoneySystem {
//   public:
//       static MyEventSystem::MyEvent<BigInteger>& OnMoneyChanged() { return _onMoneyChanged; }
//   private:
//       static constinit inline MyEventSystem::MyEvent<BigInteger> _onMoneyChanged;
//   };
//
// Channels are neither copyable nor movable: subscribers hold on to the channel they joined.
#include "engine/core/SpinLock.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace MyEventSystem {

template <class... Args> class Listener;
template <class... Args> class MyEvent;

namespace Detail {

template <class M> struct MemberClass;
template <class F, class C> struct MemberClass<F C::*> { using Type = C; };

template <class F> struct IsStdFunction : std::false_type {};
template <class Sig> struct IsStdFunction<std::function<Sig>> : std::true_type {};

// The listener type that fits an operation's own parameter list, for Bind.
template <class M> struct ListenerFor;
template <class C, class... P> struct ListenerFor<void (C::*)(P...)> {
    using Type = Listener<std::decay_t<P>...>;
};
template <class C, class... P> struct ListenerFor<void (C::*)(P...) const> {
    using Type = Listener<std::decay_t<P>...>;
};
template <class C, class... P> struct ListenerFor<void (C::*)(P...) noexcept> {
    using Type = Listener<std::decay_t<P>...>;
};
template <class C, class... P> struct ListenerFor<void (C::*)(P...) const noexcept> {
    using Type = Listener<std::decay_t<P>...>;
};

// A pointer to member function is two words on the ABIs we build for; the static_assert in
// Listener::StoreOperation catches one that differs.
inline constexpr std::size_t OperationSize = 2 * sizeof(void*);

} // namespace Detail

/// A callable with identity, as held in a channel's list. Built from a member operation on an object,
/// a free operation, or a callable under a key; a default-built (or null) listener is empty.
template <class... Args> class Listener {
public:
    constexpr Listener() noexcept = default;
    constexpr Listener(std::nullptr_t) noexcept {}

    /// A free operation. Identity: its address.
    template <class F>
    requires std::is_function_v<F> && std::is_invocable_r_v<void, F*, const Args&...> &&
        std::is_void_v<std::invoke_result_t<F*, const Args&...>>
        Listener(F* function)
    noexcept {
        if (function == nullptr) return;
        StoreOperation(function);
        _call = &CallFunction<F*>;
    }

    /// A member operation bound to a receiver. Identity: the receiver's address and the operation.
    template <class Obj, class M>
    requires std::is_member_function_pointer_v<M> && std::is_invocable_v<M, Obj*, const Args&...> &&
        std::is_void_v<std::invoke_result_t<M, Obj*, const Args&...>>
        Listener(Obj* receiver, M method)
    noexcept {
        if (receiver == nullptr || method == nullptr) return;
        using Class = typename Detail::MemberClass<M>::Type;
        using Target = std::conditional_t<std::is_const_v<Obj>, const Class, Class>;
        // Identity and calls use the receiver as the class that declares the operation, so a derived
        // object subscribed through a base-class operation is the same receiver on every spelling.
        Target* target = receiver;
        _target = const_cast<void*>(static_cast<const void*>(target));
        StoreOperation(method);
        _call = &CallMember<Target, M>;
    }

    /// Any callable (a lambda, a std::function) under a key address. Identity: the key alone. A null
    /// key or an empty std::function makes an empty listener.
    template <class K, class F>
    requires(!std::is_function_v<K>) &&
        (!std::is_member_pointer_v<std::decay_t<F>>)&&std::is_invocable_v<const std::decay_t<F>&,
                                                                          const Args&...>&& std::
            is_void_v<std::invoke_result_t<const std::decay_t<F>&, const Args&...>> Listener(const K* key,
                                                                                             F&& callable) {
        using Callable = std::decay_t<F>;
        if (key == nullptr) return;
        if constexpr (std::is_pointer_v<Callable> || Detail::IsStdFunction<Callable>::value) {
            if (!callable) return;
        }
        _target = const_cast<void*>(static_cast<const void*>(key));
        _callable = std::make_shared<const Callable>(std::forward<F>(callable));
        _call = &CallKeyed<Callable>;
    }

    explicit operator bool() const noexcept { return _call != nullptr; }

    /// Calls the listener; an empty listener does nothing.
    void operator()(const Args&... args) const {
        if (_call != nullptr) _call(*this, args...);
    }

    friend bool operator==(const Listener& a, const Listener& b) noexcept {
        if (a._call == nullptr || b._call == nullptr) return a._call == nullptr && b._call == nullptr;
        if (a._target != b._target) return false;
        const bool aKeyed = a._operationType == nullptr;
        const bool bKeyed = b._operationType == nullptr;
        if (aKeyed || bKeyed) return aKeyed && bKeyed;
        return *a._operationType == *b._operationType && a._sameOperation(a, b);
    }

private:
    friend class MyEvent<Args...>;

    using Call = void (*)(const Listener&, const Args&...);

    bool HasKey(const void* key) const noexcept {
        return _call != nullptr && _operationType == nullptr && _target == key;
    }

    template <class Op> void StoreOperation(Op op) noexcept {
        static_assert(sizeof(Op) <= Detail::OperationSize, "operation pointer larger than expected");
        static_assert(std::is_trivially_copyable_v<Op>);
        std::memcpy(_operation, &op, sizeof(Op));
        _operationType = &typeid(Op);
        _sameOperation = &SameOperation<Op>;
    }

    template <class Op> static Op LoadOperation(const Listener& l) noexcept {
        Op op;
        std::memcpy(&op, l._operation, sizeof(Op));
        return op;
    }

    template <class Op> static bool SameOperation(const Listener& a, const Listener& b) noexcept {
        return LoadOperation<Op>(a) == LoadOperation<Op>(b);
    }

    template <class Fn> static void CallFunction(const Listener& self, const Args&... args) {
        LoadOperation<Fn>(self)(args...);
    }

    template <class Target, class M> static void CallMember(const Listener& self, const Args&... args) {
        std::invoke(LoadOperation<M>(self), static_cast<Target*>(self._target), args...);
    }

    template <class Callable> static void CallKeyed(const Listener& self, const Args&... args) {
        std::invoke(*static_cast<const Callable*>(self._callable.get()), args...);
    }

    Call _call = nullptr;
    void* _target = nullptr;                        // receiver or key; null for a free operation
    const std::type_info* _operationType = nullptr; // null for a keyed callable
    bool (*_sameOperation)(const Listener&, const Listener&) noexcept = nullptr;
    alignas(void*) unsigned char _operation[Detail::OperationSize] = {};
    std::shared_ptr<const void> _callable; // keyed callables only
};

/// A listener for a member operation, typed after the operation's own parameters:
/// `auto onCount = MyEventSystem::Bind(this, &Hud::OnCount);` gives a Listener<int> for
/// `void Hud::OnCount(int)`. Two Binds of the same operation on the same object compare equal.
template <class Obj, class M>
requires std::is_member_function_pointer_v<M>
auto Bind(Obj* receiver, M method) noexcept {
    using Result = typename Detail::ListenerFor<M>::Type;
    return Result(receiver, method);
}

/// A listener for a free operation, typed after its parameters.
template <class... P> Listener<std::decay_t<P>...> Bind(void (*function)(P...)) noexcept {
    return Listener<std::decay_t<P>...>(function);
}

/// An event channel: an ordered list of listeners, all called on every raise.
template <class... Args> class MyEvent {
public:
    using ListenerType = Listener<Args...>;

    constexpr MyEvent() noexcept = default;
    MyEvent(const MyEvent&) = delete;
    MyEvent& operator=(const MyEvent&) = delete;
    ~MyEvent() = default;

    /// Appends the listener. Duplicates are kept (and called once per occurrence); an empty listener
    /// is ignored.
    void AddListener(const ListenerType& listener) {
        if (!listener) return;
        Update([&listener](const ListPtr& current) -> ListPtr {
            auto next = std::make_shared<List>();
            next->reserve((current ? current->size() : 0) + 1);
            if (current) next->assign(current->begin(), current->end());
            next->push_back(listener);
            return next;
        });
    }

    /// Removes the last occurrence of the listener, keeping the order of the rest. Absent or empty
    /// listeners change nothing.
    void RemoveListener(const ListenerType& listener) {
        if (!listener) return;
        RemoveLast([&listener](const ListenerType& l) { return l == listener; });
    }

    template <class Obj, class M>
    requires std::is_member_function_pointer_v<M> && std::is_constructible_v<ListenerType, Obj*, M>
    void AddListener(Obj* receiver, M method) { AddListener(ListenerType(receiver, method)); }

    template <class Obj, class M>
    requires std::is_member_function_pointer_v<M> && std::is_constructible_v<ListenerType, Obj*, M>
    void RemoveListener(Obj* receiver, M method) { RemoveListener(ListenerType(receiver, method)); }

    /// Adds a callable under a key address; RemoveListener(key) takes it off again.
    template <class K, class F>
    requires(!std::is_member_pointer_v<std::decay_t<F>>) &&
        std::is_constructible_v<ListenerType, const K*, F> void AddListener(const K* key, F&& callable) {
        AddListener(ListenerType(key, std::forward<F>(callable)));
    }

    /// Removes the most recent callable added under the key (member and free listeners are not
    /// affected, even when the key is their receiver).
    template <class K>
    requires(!std::is_function_v<K>) void RemoveListener(const K* key) {
        if (key == nullptr) return;
        const void* address = key;
        RemoveLast([address](const ListenerType& l) { return l.HasKey(address); });
    }

    /// Calls every listener of the current list in the order they were added, each with the same
    /// payload. Listeners added or removed meanwhile take effect from the next raise.
    void Invoke(const Args&... args) {
        // One read of the list: this raise owns it, so neither changes to the list nor the channel's
        // destruction by a listener affect the walk below.
        const ListPtr list = Read();
        if (!list) return;
        for (const ListenerType& listener : *list)
            listener._call(listener, args...);
    }

private:
    using List = std::vector<ListenerType>;
    // An empty list is held as null, so a fresh channel needs no allocation and is constant-initialised.
    using ListPtr = std::shared_ptr<const List>;

    ListPtr Read() const {
        std::lock_guard lock(_lock);
        return _listeners;
    }

    template <class Build> void Update(Build build) {
        ListPtr current = Read();
        for (;;) {
            ListPtr next = build(current);
            if (next == current) return;
            ListPtr seen;
            {
                // Nothing under the lock may free a list: freeing destroys listeners, and a
                // listener's destructor may use this channel.
                std::lock_guard lock(_lock);
                if (_listeners == current) {
                    // `next` takes the old list out of the lock, to be let go of below.
                    _listeners.swap(next);
                    return;
                }
                seen = _listeners;
            }
            // Another change came first: build again from the list it left.
            current = std::move(seen);
        }
    }

    template <class Match> void RemoveLast(Match match) {
        Update([&match](const ListPtr& current) -> ListPtr {
            if (!current) return current;
            for (std::size_t i = current->size(); i-- > 0;) {
                if (!match((*current)[i])) continue;
                if (current->size() == 1) return nullptr;
                auto next = std::make_shared<List>();
                next->reserve(current->size() - 1);
                next->insert(next->end(), current->begin(),
                             current->begin() + static_cast<std::ptrdiff_t>(i));
                next->insert(next->end(), current->begin() + static_cast<std::ptrdiff_t>(i) + 1,
                             current->end());
                return next;
            }
            return current;
        });
    }

    ListPtr _listeners; // read and swapped only under _lock
    mutable engine::SpinLock _lock;
};

} // namespace MyEventSystem
