#pragma once
// Content forms of the production components' settings that the field reader has no codec for.
#include "engine/content/Fields.h"
#include "engine/math/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace ProductionFields {

/// Reads an integer pair written [x, y] (two whole numbers), each in minimum..maximum; a field
/// missing from the content keeps `value`.
inline void ReadInt2(engine::Fields& f, std::string_view name, engine::Vector2Int& value, int minimum = 1,
                     int maximum = 100) {
    std::vector<int> pair;
    f(name, pair);
    if (!f.Has(name)) return;
    const std::string path = f.Child(name);
    if (pair.size() != 2)
        f.Fail(path, "expected two whole numbers [x, y], got " + std::to_string(pair.size()));
    if (pair[0] < minimum || pair[1] < minimum || pair[0] > maximum || pair[1] > maximum)
        f.Fail(path, "each value must be from " + std::to_string(minimum) + " to " + std::to_string(maximum));
    value = {pair[0], pair[1]};
}

} // namespace ProductionFields
