/*
 * Attaches transforms to parents, captures and restores their local values, moves or destroys
 * their children, and works out look rotations. The parent-setting methods attach first and write
 * the local values second, so the result does not depend on where the object stood before.
 * GetValues and SetValues are a pair: what one captures, the other can write back or apply to
 * another transform.
 */
#include "game/Utilities/TransformExtensions.h"

#include "engine/core/Object.h"
#include "engine/math/Mathf.h"

namespace Kaldor::Extensions {

void TransformExtensions::SetParent(engine::Transform* transform, engine::Transform* parent,
                                    const engine::Vector3& localPosition) {
    if (!transform) return;
    // The parent has to come first: keeping the world placement recomputes the local values, so
    // any written earlier would be lost.
    transform->SetParent(parent, true);
    transform->SetLocalPositionAndRotation(localPosition, engine::IdentityRotation());
    transform->SetLocalScale(engine::Vectors::One);
}

void TransformExtensions::SetParent(engine::Transform* transform, engine::Transform* parent,
                                    const TransformValues& values) {
    if (!transform) return;
    transform->SetParent(parent, true);
    SetValues(transform, values);
}

void TransformExtensions::SetParentWithResetTransform(engine::Transform* transform,
                                                      engine::Transform* parent) {
    if (!transform) return;
    transform->SetParent(parent, true);
    ResetTransform(transform);
}

void TransformExtensions::ResetPosition(engine::Transform* transform) {
    if (transform) transform->SetLocalPosition(engine::Vectors::Zero);
}

void TransformExtensions::ResetRotation(engine::Transform* transform) {
    if (transform) transform->SetLocalRotation(engine::IdentityRotation());
}

void TransformExtensions::ResetScale(engine::Transform* transform) {
    if (transform) transform->SetLocalScale(engine::Vectors::One);
}

void TransformExtensions::ResetTransform(engine::Transform* transform) {
    // The three calls each check for null themselves, so no guard is needed here.
    ResetPosition(transform);
    ResetRotation(transform);
    ResetScale(transform);
}

TransformValues TransformExtensions::GetValues(const engine::Transform* transform) {
    // The defaults of TransformValues stand in for a missing transform: zero position, identity
    // rotation, unit scale.
    if (!transform) return {};
    return {transform->LocalPosition(), transform->LocalRotation(), transform->LocalScale()};
}

void TransformExtensions::SetValues(engine::Transform* transform, const TransformValues& values) {
    if (!transform) return;
    transform->SetLocalPositionAndRotation(values.LocalPosition, values.LocalRotation);
    transform->SetLocalScale(values.LocalScale);
}

void TransformExtensions::DestroyChildren(engine::Transform* transform) {
    if (!transform) return;
    // `auto` makes a copy of the list, so the loop does not depend on the transform's own list
    // staying unchanged.
    const auto children = transform->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        engine::Object::Destroy((*it)->gameObject());
}

void TransformExtensions::MoveChildren(engine::Transform* from, engine::Transform* to) {
    // Moving children onto their own parent would only disturb their order, so it is skipped. A
    // null `to` is not filtered and goes on to SetParent.
    if (!from || from == to) return;
    // The copy matters here, because each SetParent below takes a child away from `from` while the
    // loop is still running.
    const auto children = from->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->SetParent(to, true);
}

std::vector<engine::Transform*> TransformExtensions::GetChildren(const engine::Transform* transform) {
    if (!transform) return {};
    return transform->Children();
}

engine::Quaternion TransformExtensions::GetLookAtRotation(const engine::Transform* self,
                                                          const engine::Vector3& target) {
    if (!self) return engine::IdentityRotation();
    const engine::Vector3 d = target - self->Position();
    // The limit applies to the squared distance, so points closer than about 1e-6 units count as
    // meeting and give no direction to look in.
    if (engine::Mathf::SqrMagnitude(d) < 1e-12f) return engine::IdentityRotation();
    return engine::Mathf::LookRotation(d);
}

engine::Quaternion TransformExtensions::GetLookAtRotation(const engine::Transform* self,
                                                          const engine::Transform* target) {
    if (!self || !target) return engine::IdentityRotation();
    return GetLookAtRotation(self, target->Position());
}

} // namespace Kaldor::Extensions
