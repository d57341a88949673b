#pragma once
// Velocity helpers for rigid bodies. Written against the body's velocity()/SetVelocity() pair, so
// they serve engine::Rigidbody and any body type with the same two operations.
#include "engine/math/Mathf.h"
#include "engine/math/Types.h"

namespace Kaldor::Extensions {

class RigidbodyExtensions {
public:
    /// velocity = normalise(direction) x current speed.
    template <class Body> static void SetVelocityDirection(Body& rb, const engine::Vector3& direction) {
        const float speed = engine::Mathf::Magnitude(rb.velocity());
        rb.SetVelocity(engine::Mathf::Normalized(direction) * speed);
    }
    /// velocity = normalise(current velocity) x magnitude (a body at rest stays at rest).
    template <class Body> static void SetVelocityMagnitude(Body& rb, float magnitude) {
        rb.SetVelocity(engine::Mathf::Normalized(rb.velocity()) * magnitude);
    }
};

} // namespace Kaldor::Extensions
