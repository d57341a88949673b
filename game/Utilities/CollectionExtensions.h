#pragma once
// List and dictionary helpers. Lists are any random-access container (std::vector, std::array,
// std::deque...); dictionaries any map with insert_or_assign. Random draws come from the engine's
// process-wide generator (engine::Random).
#include "engine/core/Object.h"
#include "engine/math/Random.h"

#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace Kaldor::Extensions {

namespace Detail {

template <class T> struct IsHandle : std::false_type {};
template <class T> struct IsHandle<engine::Handle<T>> : std::true_type {};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

/// Whether a sequence element counts as present: engine objects when alive, pointers and
/// smart pointers when not null, optionals when they hold a value, every other value always.
template <class T> bool IsPresent(const T& e) {
    if constexpr (IsHandle<T>::value) {
        return e.Get() != nullptr;
    } else if constexpr (std::is_pointer_v<T>) {
        if constexpr (std::is_base_of_v<engine::Object, std::remove_cv_t<std::remove_pointer_t<T>>>)
            return engine::IsAlive(e);
        else
            return e != nullptr;
    } else if constexpr (IsOptional<T>::value) {
        return e.has_value();
    } else if constexpr (std::is_constructible_v<bool, const T&> && requires { e == nullptr; }) {
        return static_cast<bool>(e);
    } else {
        return true;
    }
}

/// The present elements of a container, found as the view is walked. It refers to a container
/// given by reference and owns one given as a temporary. (Hand-written: the web toolchain's
/// standard library has no std::views::filter.)
template <class Range> class PresentView {
    static constexpr bool Refers = std::is_lvalue_reference_v<Range>;
    using Container = std::remove_reference_t<Range>;
    using Held = std::conditional_t<Refers, Container*, std::remove_cv_t<Container>>;
    using BaseIterator = decltype(std::begin(std::declval<Container&>()));

public:
    class Iterator {
    public:
        using value_type = std::remove_cvref_t<decltype(*std::declval<BaseIterator>())>;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(BaseIterator at, BaseIterator end) : _at(at), _end(end) { Skip(); }
        decltype(auto) operator*() const { return *_at; }
        auto operator->() const { return &*_at; }
        Iterator& operator++() {
            ++_at;
            Skip();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a._at == b._at; }

    private:
        void Skip() {
            while (_at != _end && !IsPresent(*_at))
                ++_at;
        }
        BaseIterator _at{}, _end{};
    };

    explicit PresentView(Range&& range) : _held(Hold(std::forward<Range>(range))) {}
    Iterator begin() { return Iterator(std::begin(Base()), std::end(Base())); }
    Iterator end() { return Iterator(std::end(Base()), std::end(Base())); }

private:
    static Held Hold(Range&& range) {
        if constexpr (Refers)
            return &range;
        else
            return Held(std::move(range));
    }
    Container& Base() {
        if constexpr (Refers)
            return *_held;
        else
            return _held;
    }
    Held _held;
};

} // namespace Detail

class IListExtensions {
public:
    /// Element 0 (an empty list is the caller's error).
    template <class List> static decltype(auto) First(List& list) {
        assert(!list.empty());
        return list[0];
    }
    /// The last element (an empty list is the caller's error).
    template <class List> static decltype(auto) Last(List& list) {
        assert(!list.empty());
        return list[list.size() - 1];
    }
    /// count - 1 (-1 for an empty list).
    template <class List> static int LastIndex(const List& list) { return static_cast<int>(list.size()) - 1; }
    template <class List> static bool IsNullOrEmpty(const List* list) {
        return list == nullptr || list->empty();
    }
    template <class List>
    requires(!std::is_pointer_v<List>) static bool IsNullOrEmpty(const List& list) { return list.empty(); }
    /// Uniform index in [0, count); 0 for an empty list.
    template <class List> static int RandomIndex(const List& list) {
        return engine::Random::Range(0, static_cast<int>(list.size()));
    }
    /// The element at RandomIndex (an empty list is the caller's error).
    template <class List> static decltype(auto) RandomElement(List& list) {
        assert(!list.empty());
        return list[static_cast<std::size_t>(RandomIndex(list))];
    }
    /// Appends every element of `newList`, in order.
    template <class List, class Other> static void AddList(List& list, const Other& newList) {
        if (static_cast<const void*>(&list) == static_cast<const void*>(&newList)) {
            const List copy(list); // appending a list to itself doubles it
            list.insert(list.end(), copy.begin(), copy.end());
            return;
        }
        list.insert(list.end(), std::begin(newList), std::end(newList));
    }
    /// Fisher-Yates in place: for i from count - 1 down to 1, swap element i with one drawn from [0, i].
    template <class List> static void Shuffle(List& list) { Shuffle(list, engine::Random::Global()); }
    template <class List> static void Shuffle(List& list, engine::Rng& rng) {
        using std::swap;
        for (int i = static_cast<int>(list.size()) - 1; i >= 1; --i) {
            const int j = rng.Range(0, i + 1);
            swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
        }
    }
    /// A lazily filtered view of the present elements (see Detail::IsPresent): destroyed engine
    /// objects and nulls are left out as the view is walked. Pass containers by reference (the
    /// view refers to them) or as temporaries (the view then owns them).
    template <class Range> static auto NoNulls(Range&& enumerable) {
        return Detail::PresentView<Range>(std::forward<Range>(enumerable));
    }
};

class DictionaryExtensions {
public:
    template <class Dictionary> static bool IsNullOrEmpty(const Dictionary* dictionary) {
        return dictionary == nullptr || dictionary->empty();
    }
    template <class Dictionary>
    requires(!std::is_pointer_v<Dictionary>) static bool IsNullOrEmpty(const Dictionary& dictionary) {
        return dictionary.empty();
    }
    /// Replaces the value of an existing key, else adds the pair.
    template <class Dictionary, class K, class V>
    static void AddOrReplace(Dictionary& dict, K&& key, V&& value) {
        dict.insert_or_assign(std::forward<K>(key), std::forward<V>(value));
    }
};

} // namespace Kaldor::Extensions
