#pragma once
// Small numbers for C++ types, handed out once per type, and the cast the component
// lookups use instead of dynamic_cast.
//
// A dynamic_cast that fails (the usual case when GetComponent<T> walks an object's
// components) compares type names string by string, and that showed up as most of a
// frame. Every component instead carries the number of its most-derived type, set
// when it is created; whether that type converts to a wanted T, and the pointer
// adjustment, is worked out with dynamic_cast once per (type, T) pair and then read
// from a table.
//
// The table is process-wide and only ever grows with facts about types, so nothing
// needs resetting. Like the rest of the engine it is used from the main thread.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;

using TypeId = std::uint32_t;

namespace detail {
/// The number of a type (by its type_info); 1 and up, the same for every caller.
TypeId TypeIdFor(const std::type_info& type);

/// Offsets from the Component base to the wanted type, by (most-derived type, wanted type).
class CastTable {
public:
    static constexpr std::int32_t Unknown = INT32_MIN;
    static constexpr std::int32_t NotA = INT32_MIN + 1;

    static std::int32_t& Slot(TypeId dynamicType, TypeId wanted) {
        if (dynamicType >= s_rows.size()) s_rows.resize(dynamicType + 1);
        auto& row = s_rows[dynamicType];
        if (wanted >= row.size()) row.resize(wanted + 1, Unknown);
        return row[wanted];
    }

private:
    // Constant-initialised (an empty vector), so reading it needs no guard.
    static inline std::vector<std::vector<std::int32_t>> s_rows;
};
} // namespace detail

/// The number of type T (cv and reference removed), stable for the life of the process.
template <class T> TypeId TypeIdOf() {
    static const TypeId id = detail::TypeIdFor(typeid(std::remove_cvref_t<T>));
    return id;
}

} // namespace engine
