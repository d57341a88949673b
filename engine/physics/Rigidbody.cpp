/*
 * Checks and applies changes to a body's mass, damping and motion, and reads its settings from
 * content. The setters log a bad value and keep the old one, while content errors are reported
 * through Fields. Placement is not stored here but read from and written to the object's
 * transform. Forces either build up in _acceleration for the next step or change the velocity at
 * once, and enabling or disabling the component enters it into or takes it out of the physics
 * world.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

#include <cmath>
#include <utility>

namespace engine {

CF_REGISTER_COMPONENT(engine::Rigidbody);

namespace {

const std::pair<std::string_view, RigidbodyConstraints> kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

// The result is constantly false and the setters ignore it, so each of them must return by itself
// before the assignment.
bool Refuse(const Rigidbody& rb, const char* what, float value) {
    Log::Error("Rigidbody on '" + rb.Name() + "': " + what + ", got " + std::to_string(value));
    return false;
}

} // namespace

void FieldCodec<RigidbodyConstraints>::Read(const Json& j, RigidbodyConstraints& v, Fields& f,
                                            const std::string& p) {
    constexpr unsigned all = static_cast<unsigned>(RigidbodyConstraints::FreezeAll);
    if (j.is_number_integer() || j.is_number_unsigned()) {
        const long long bits = j.get<long long>();
        // FreezeAll is 126 and bit 0 belongs to no flag, so 1 and 128 are refused while 14 (2 + 4
        // + 8) passes as FreezePosition.
        if (bits < 0 || (static_cast<unsigned long long>(bits) & ~static_cast<unsigned long long>(all)) != 0)
            f.Fail(p, "flag bits must be a combination of " + std::to_string(all) + ", got " +
                          std::to_string(bits));
        v = static_cast<RigidbodyConstraints>(static_cast<unsigned>(bits));
        return;
    }
    if (!j.is_array()) ThrowFieldError(f, p, "a number or a list of constraint names", j);
    // Starting from None means an empty list clears every constraint. The target is assigned only
    // after the whole list has been read.
    RigidbodyConstraints out = RigidbodyConstraints::None;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string where = p + "[" + std::to_string(i) + "]";
        if (!j[i].is_string()) ThrowFieldError(f, where, "a constraint name", j[i]);
        const auto name = j[i].get<std::string>();
        bool found = false;
        for (auto& [n, flag] : kConstraintNames)
            if (n == name) {
                // Flags are merged with OR, so repeated or overlapping names do no harm:
                // FreezePosition with FreezePositionY is still 14.
                out = out | flag;
                found = true;
            }
        if (!found) {
            std::string names;
            for (auto& [n, flag] : kConstraintNames)
                names += (names.empty() ? "" : ", ") + std::string(n);
            f.Fail(where, "unknown constraint \"" + name + "\" (one of: " + names + ")");
        }
    }
    v = out;
}

void Rigidbody::SetMass(float mass) {
    // The negated comparison also catches NaN, which would pass a plain "mass <= 0" test. AddForce
    // divides by the mass, so zero must never get in.
    if (!(mass > 0.f) || !std::isfinite(mass)) {
        Refuse(*this, "mass must be above zero", mass);
        return;
    }
    _mass = mass;
}

void Rigidbody::SetDrag(float drag) {
    // Written as a negation so that NaN is refused too; zero is allowed and means no damping.
    if (!(drag >= 0.f)) {
        Refuse(*this, "drag must be zero or more", drag);
        return;
    }
    _drag = drag;
}

void Rigidbody::SetAngularDrag(float drag) {
    if (!(drag >= 0.f)) {
        Refuse(*this, "angular drag must be zero or more", drag);
        return;
    }
    _angularDrag = drag;
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    _isKinematic = kinematic;
}

Vector3 Rigidbody::Position() const {
    return transform()->Position();
}
void Rigidbody::SetPosition(const Vector3& p) {
    transform()->SetPosition(p);
}
Quaternion Rigidbody::Rotation() const {
    return transform()->Rotation();
}
void Rigidbody::SetRotation(const Quaternion& q) {
    transform()->SetRotation(q);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force:
        // Adds up over calls until the next step: a force of 10 on a mass of 2 adds 5 to the
        // acceleration.
        _acceleration += force / _mass;
        break;
    case ForceMode::Acceleration:
        _acceleration += force;
        break;
    case ForceMode::Impulse:
        _velocity += force / _mass;
        break;
    case ForceMode::VelocityChange:
        _velocity += force;
        break;
    }
}

// The fields are filled directly, not through the setters, so the range checks, including the
// NaN-proof form, are repeated after reading.
void Rigidbody::Serialize(Fields& f) {
    f("mass", _mass)("drag", _drag)("angularDrag", _angularDrag)("useGravity", _useGravity)(
        "isKinematic", _isKinematic)("constraints", _constraints);
    if (!(_mass > 0.f)) f.Fail(f.Child("mass"), "must be above zero");
    if (!(_drag >= 0.f)) f.Fail(f.Child("drag"), "must be zero or more");
    if (!(_angularDrag >= 0.f)) f.Fail(f.Child("angularDrag"), "must be zero or more");
}

void Rigidbody::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->AddBody(this);
}

void Rigidbody::OnDisable() {
    // Uses the stored world rather than Current(), so removal does not depend on which world is
    // current now. A null _world means there is nothing to leave.
    if (_world) _world->RemoveBody(this);
}

} // namespace engine
