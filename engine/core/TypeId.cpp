/*
 * Numbers types through one map: a type's first request stores the map's size plus one, later
 * requests find that entry.
 */
#include "engine/core/TypeId.h"

#include <typeindex>
#include <unordered_map>

namespace engine::detail {

TypeId TypeIdFor(const std::type_info& type) {
    static std::unordered_map<std::type_index, TypeId> ids;
    auto [it, added] = ids.try_emplace(std::type_index(type), static_cast<TypeId>(ids.size() + 1));
    return it->second;
}

} // namespace engine::detail
