#pragma once
// Hierarchy and placement helpers. Reparenting keeps the world placement until local values are set.
// A null transform or object is ignored.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Types.h"

#include <vector>

namespace Kaldor::Extensions {

/// The three local values of a transform.
struct TransformValues {
    engine::Vector3 LocalPosition{0.f};
    engine::Quaternion LocalRotation{1, 0, 0, 0};
    engine::Vector3 LocalScale{1.f};
    friend bool operator==(const TransformValues&, const TransformValues&) = default;
};

class TransformExtensions {
public:
    /// Reparent, then local position = `localPosition`, identity local rotation, unit local scale.
    static void SetParent(engine::Transform* transform, engine::Transform* parent,
                          const engine::Vector3& localPosition);
    /// Reparent, then SetValues.
    static void SetParent(engine::Transform* transform, engine::Transform* parent,
                          const TransformValues& values);
    static void SetParentWithResetTransform(engine::Transform* transform, engine::Transform* parent);
    static void ResetPosition(engine::Transform* transform);
    static void ResetRotation(engine::Transform* transform);
    static void ResetScale(engine::Transform* transform);
    static void ResetTransform(engine::Transform* transform);
    static TransformValues GetValues(const engine::Transform* transform);
    static void SetValues(engine::Transform* transform, const TransformValues& values);
    /// Destroys every child object, last child first, at the end of the frame.
    static void DestroyChildren(engine::Transform* transform);
    /// Reparents every child of `from` to `to`, last child first (so they arrive in reverse order).
    static void MoveChildren(engine::Transform* from, engine::Transform* to);
    /// The direct children, in order.
    static std::vector<engine::Transform*> GetChildren(const engine::Transform* transform);
    /// Look rotation from the transform's world position toward `target` (identity when they meet).
    static engine::Quaternion GetLookAtRotation(const engine::Transform* self, const engine::Vector3& target);
    static engine::Quaternion GetLookAtRotation(const engine::Transform* self,
                                                const engine::Transform* target);
};

class GameObjectExtensions {
public:
    /// The object's component of type T, or a new one added to it.
    template <class T> static T* GetOrAddComponent(engine::GameObject* obj) {
        if (!obj) return nullptr;
        if (T* existing = obj->GetComponent<T>()) return existing;
        return obj->AddComponent<T>();
    }
    static void DestroyChildren(engine::GameObject* obj) {
        if (obj) TransformExtensions::DestroyChildren(obj->transform());
    }
};

} // namespace Kaldor::Extensions
