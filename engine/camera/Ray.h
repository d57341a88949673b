#pragma once
// A half-line in world space: origin + direction × distance, distance >= 0.
#include "engine/math/Types.h"

namespace engine {

struct Ray {
    Vector3 origin{0.f};
    /// Unit length when made by the engine.
    Vector3 direction{0.f, 0.f, 1.f};

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace engine
