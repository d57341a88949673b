#pragma once
// Rays and the hits that ray casts and sphere sweeps report.
#include "engine/math/Types.h"

#include <glm/geometric.hpp>

namespace engine {

class Collider;
class Rigidbody;
class Transform;

/// A half line. The direction is kept at unit length (zero stays zero).
struct Ray {
    Vector3 origin{0.f};
    Vector3 direction{0.f, 0.f, 1.f};

    Ray() = default;
    Ray(const Vector3& origin_, const Vector3& direction_) : origin(origin_), direction(Unit(direction_)) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }

private:
    static Vector3 Unit(const Vector3& v) {
        const float l = glm::length(v);
        return l > 1e-12f ? v / l : Vector3(0.f);
    }
};

/// Whether a query reports trigger colliders. UseGlobal follows Physics::QueriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    /// The collider hit. Valid for the rest of the frame at most; keep a Handle to hold on to it.
    Collider* collider = nullptr;
    /// World point of contact. For a sweep that starts touching a collider, the collider's
    /// point nearest to the sweep's origin.
    Vector3 point{0.f};
    /// Surface normal at the point, pointing away from the collider.
    Vector3 normal{0.f};
    /// Distance along the direction to the contact (0 for a sweep that starts touching).
    float distance = 0.f;

    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

} // namespace engine
