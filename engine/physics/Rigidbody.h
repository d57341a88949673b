#pragma once
// A rigid body moves its object under physics: each physics step it advances by
// its velocity (and gravity when asked for), then is pushed out of the solid
// static colliders it ran into, losing the part of its velocity that pointed
// into them. Colliders on the object and its children move with it and make it
// the "rigidbody side" of trigger contacts.
//
// A kinematic body is not moved by velocity or pushed by anything; it goes where
// its transform, MovePosition or MoveRotation put it, and counts as a solid
// obstacle for other bodies.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <optional>
#include <vector>

namespace engine {

class Collider;
class PhysicsWorld;
class Transform;

/// Axes that the physics step leaves alone. Position axes are world axes; a frozen
/// axis keeps its coordinate and its velocity component is held at zero. Rotation
/// axes stop the matching component of the angular velocity.
enum class RigidbodyConstraints : unsigned {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) == static_cast<unsigned>(flag);
}

enum class ForceMode {
    Force,          // mass * distance / s^2, applied over the next step
    Acceleration,   // distance / s^2, applied over the next step, ignores mass
    Impulse,        // mass * distance / s, changes the velocity at once
    VelocityChange, // distance / s, changes the velocity at once, ignores mass
};

/// In content: a number of flag bits, or a list of flag names.
template <> struct FieldCodec<RigidbodyConstraints> {
    static void Read(const Json& j, RigidbodyConstraints& v, Fields& f, const std::string& p);
};

class Rigidbody final : public Component {
public:
    CF_COMPONENT_NAME("Rigidbody")

    const Vector3& Velocity() const { return _velocity; }
    void SetVelocity(const Vector3& v) { _velocity = v; }
    /// Radians per second about world axes.
    const Vector3& AngularVelocity() const { return _angularVelocity; }
    void SetAngularVelocity(const Vector3& w) { _angularVelocity = w; }

    float Mass() const { return _mass; }
    void SetMass(float mass);
    /// Linear damping per second: each step the velocity is divided by (1 + drag * dt).
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool use) { _useGravity = use; }
    bool IsKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic);
    RigidbodyConstraints Constraints() const { return _constraints; }
    void SetConstraints(RigidbodyConstraints c) { _constraints = c; }

    /// The body's world placement, which is its object's transform.
    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);

    /// Moves the body to `p` at the next physics step, in place of that step's
    /// velocity motion. A dynamic body is still pushed out of walls on the way.
    void MovePosition(const Vector3& p) { _movePosition = p; }
    /// Turns the body to `q` at the next physics step, in place of that step's spin.
    void MoveRotation(const Quaternion& q) { _moveRotation = q; }
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);

    /// Content: "mass" (1), "drag" (0), "angularDrag" (0.05), "useGravity" (false),
    /// "isKinematic" (false), "constraints" (a number of flag bits, or a list of names
    /// such as ["FreezePositionY", "FreezeRotationX", "FreezeRotationZ"]).
    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;

    Vector3 _velocity{0.f};
    Vector3 _angularVelocity{0.f};
    Vector3 _acceleration{0.f}; // from AddForce, used up by the next step
    float _mass = 1.f;
    float _drag = 0.f;
    float _angularDrag = 0.05f;
    bool _useGravity = false;
    bool _isKinematic = false;
    RigidbodyConstraints _constraints = RigidbodyConstraints::None;
    std::optional<Vector3> _movePosition;
    std::optional<Quaternion> _moveRotation;

    PhysicsWorld* _world = nullptr;
    Transform* _transform = nullptr; // cached while in the world
    int _index = -1;
    std::vector<Collider*> _attached; // this body's colliders, rebuilt at every sync
};

} // namespace engine
