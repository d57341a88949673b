#pragma once
// Position, rotation and scale of a game object, and its place in the hierarchy.
// World values are derived from the parent chain and cached until something
// above or at this transform changes.
#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

class Scene;

enum class Space { World, Self };

class Transform final : public Component {
public:
    CF_COMPONENT_NAME("Transform")

    Transform() = default;
    /// Its place in a hierarchy cannot be copied; a clone sets the local placement instead.
    Transform(const Transform&) = delete;

    // Local placement
    const Vector3& LocalPosition() const { return _localPosition; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& LocalRotation() const { return _localRotation; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);
    const Vector3& LocalScale() const { return _localScale; }
    void SetLocalScale(const Vector3& s);
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    // World placement
    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    /// World scale, exact without rotation or with uniform scales.
    Vector3 LossyScale() const;

    Vector3 Forward() const;
    Vector3 Right() const;
    Vector3 Up() const;
    /// Turns the transform so that its forward points along `forward`.
    void SetForward(const Vector3& forward);

    const Matrix4x4& LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    /// Rotation only.
    Vector3 TransformDirection(const Vector3& d) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;
    /// Rotation and scale, no translation.
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& v, Space space = Space::Self);
    void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vectors::Up);
    void LookAt(const Transform& target, const Vector3& worldUp = Vectors::Up);

    // Hierarchy
    Transform* Parent() const { return _parent; }
    /// Reparents. With worldPositionStays the world placement is kept, otherwise the
    /// local values are kept. A null parent makes the object a root of its scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    /// Reparents keeping the world rotation and scale and puts the transform at world position
    /// `position`: SetParent(parent, true) followed by SetPosition(position), with the world
    /// placement worked out once.
    void SetParentAndPosition(Transform* parent, const Vector3& position);
    Transform* Root();
    int ChildCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return _children; }
    /// Finds a descendant by a path of child names separated by '/'.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;
    void DetachChildren();
    /// Grows by one with every reparenting anywhere, so caches of hierarchy facts
    /// (such as which rigid body a collider moves with) can tell they may be stale.
    static std::uint64_t HierarchyVersion();
    /// Grows with every change of any transform's local placement or parent, so a cache of
    /// world placements (such as the physics world's collider shapes) can tell at once that
    /// nothing has moved since it was last brought up to date.
    static std::uint64_t PlacementVersion();
    /// PlacementVersion() when this transform's world placement last changed (by a change of
    /// its own or an ancestor's). A cache that read every transform it keeps at version V and
    /// sees PlacedAt() <= V knows this one has not moved since. (A transform that was already
    /// waiting for its world placement to be recomputed keeps its older number, so the promise
    /// holds for transforms whose world placement was read at V, as such a cache does.)
    std::uint64_t PlacedAt() const { return _placedAt; }
    /// How many times a transform in this subtree (this one included) that counts its moves
    /// (CountMoves) changed its own placement (position, rotation, scale, parent) while it was
    /// in the subtree; a move of a transform above does not count. A cache over a subtree whose
    /// elements seldom move (a canvas) tells in one compare that none of them moved.
    std::uint64_t CountedMovesWithin() const { return _countedMovesWithin; }
    /// From now on, this transform's changes of placement count in CountedMovesWithin().
    void CountMoves() { _countMoves = true; }

private:
    friend class GameObject;
    friend class Engine;
    /// Marks this transform's world placement, and that of everything below it, as changed.
    void MarkDirty();
    /// MarkDirty's walk below the transform that changed: takes the placement number before this
    /// transform's and returns the last one given out in its subtree.
    std::uint64_t MarkBelow(std::uint64_t version);
    /// Counts a change of this transform's own placement in CountedMovesWithin() here and above.
    void CountMove();
    /// The world matrix, worked out when a placement in the chain above changed.
    void UpdateWorld() const;
    /// The world rotation, worked out on its own when asked for: many transforms whose matrix is
    /// read never have their rotation read, and the other way round.
    const Quaternion& WorldRotation() const {
        if (_stale & StaleRotation) UpdateWorldRotation();
        return _worldRotation;
    }
    void UpdateWorldRotation() const;
    /// The matrix of the local placement, kept while position, rotation and scale stay the same:
    /// most transforms whose world placement is recomputed only moved with a parent.
    const Matrix4x4& LocalMatrix() const;
    /// A local placement set to what it already is changes nothing, so it dirties nothing.
    bool SamePlacement(const Vector3& p, const Quaternion& q, const Vector3& s) const;
    void RemoveChild(Transform* child);
    void SetSceneBelow(Scene* scene);
    /// SetParent's work; with `position` set the world position becomes that (worldPositionStays).
    void Reparent(Transform* parent, bool worldPositionStays, const Vector3* position);
    /// SetParent(parent, false)'s own work for a transform just made, which nothing has placed or
    /// parented under yet (GameObject's constructor for an object made under a parent).
    void JoinAsNew(Transform* parent);

    Vector3 _localPosition{0.f};
    Quaternion _localRotation{1, 0, 0, 0};
    Vector3 _localScale{1.f};

    Transform* _parent = nullptr;
    std::vector<Transform*> _children;

    // What waits to be worked out again. Invariant: what waits here waits in every descendant too.
    enum : std::uint8_t { StaleMatrix = 1, StaleRotation = 2, StaleBoth = 3 };
    mutable std::uint8_t _stale = StaleBoth;
    mutable bool _localCached = false;
    bool _countMoves = false;
    std::uint64_t _placedAt = 0;
    std::uint64_t _countedMovesWithin = 0;
    mutable Matrix4x4 _localToWorld{1.f};
    mutable Quaternion _worldRotation{1, 0, 0, 0};
    // The placement _localMatrix was built from.
    mutable Vector3 _cachedPosition{0.f};
    mutable Quaternion _cachedRotation{1, 0, 0, 0};
    mutable Vector3 _cachedScale{1.f};
    mutable Matrix4x4 _localMatrix{1.f};
};

} // namespace engine
