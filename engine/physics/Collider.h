#pragma once
// Colliders give a game object a shape for the physics world: solid shapes stop
// rigid bodies, trigger shapes report contacts (OnTriggerEnter/Stay/Exit), and
// queries (Physics::Raycast, SphereCastAll, OverlapSphere...) find both.
//
// A collider takes part while it is enabled on an active object: it joins the
// world in OnEnable and leaves in OnDisable. Its placement is read from the
// object's transform whenever the world looks at it; sizes are in the object's
// local units and scale with it: a box's size by the world scale per axis, a
// sphere's radius by the largest scale component, a capsule's height by the scale
// along its axis and its radius by the larger of the other two.
#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/Ray.h"

#include <cstdint>

namespace engine {

class PhysicsWorld;
class Rigidbody;
class Transform;

class Collider : public Component {
public:
    /// Triggers are not solid: bodies pass through them and get trigger messages.
    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool isTrigger);

    /// The rigid body this collider moves with: the nearest enabled Rigidbody on
    /// this object or one of its parents, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    /// World-space box around the shape, from the transform as it is now.
    Bounds bounds() const;
    /// The point of the shape nearest to `point` (world space); `point` itself when inside.
    Vector3 ClosestPoint(const Vector3& point) const;
    /// A ray against this collider alone (ignores layers and trigger settings).
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
    /// The world shape as it is now (for tools and debug drawing).
    geom::Shape WorldShape() const { return ComputeShape(); }

    /// Content: "isTrigger" (false).
    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual geom::Shape ComputeShape() const = 0;
    /// Settings changed: the world re-reads the shape before its next use.
    void ShapeChanged();

private:
    friend class PhysicsWorld;

    PhysicsWorld* _world = nullptr;
    Transform* _transform = nullptr; // cached while in the world
    int _index = -1;                 // place in the world's list
    std::uint64_t _seq = 0;          // order of joining the world; pairs are keyed by it
    geom::Shape _shape;              // world shape at the last sync
    geom::Aabb _aabb;
    geom::Aabb _gridBox; // the box its grid cells were worked out for
    bool _shapeDirty = true;
    bool _inGrid = false;
    bool _oversized = false;
    int _cellMin[3] = {0, 0, 0};
    int _cellMax[3] = {-1, -1, -1};
    unsigned _stamp = 0;
    mutable Rigidbody* _rb = nullptr;
    mutable std::uint64_t _rbGeneration = 0;
    bool _isTrigger = false;
};

class BoxCollider final : public Collider {
public:
    CF_COMPONENT_NAME("BoxCollider")
    const Vector3& Center() const { return _center; }
    void SetCenter(const Vector3& center);
    const Vector3& Size() const { return _size; }
    void SetSize(const Vector3& size);
    /// Content: "center" ([0, 0, 0]), "size" ([1, 1, 1]), "isTrigger".
    void Serialize(Fields& f) override;

protected:
    geom::Shape ComputeShape() const override;

private:
    Vector3 _center{0.f};
    Vector3 _size{1.f};
};

class SphereCollider final : public Collider {
public:
    CF_COMPONENT_NAME("SphereCollider")
    const Vector3& Center() const { return _center; }
    void SetCenter(const Vector3& center);
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    /// Content: "center" ([0, 0, 0]), "radius" (0.5), "isTrigger".
    void Serialize(Fields& f) override;

protected:
    geom::Shape ComputeShape() const override;

private:
    Vector3 _center{0.f};
    float _radius = 0.5f;
};

/// A capsule along one local axis: `height` is end to end including the rounded
/// caps (a height below twice the radius gives a sphere).
class CapsuleCollider final : public Collider {
public:
    CF_COMPONENT_NAME("CapsuleCollider")
    const Vector3& Center() const { return _center; }
    void SetCenter(const Vector3& center);
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);
    /// Axis of the capsule: 0 = x, 1 = y, 2 = z.
    int Direction() const { return _direction; }
    void SetDirection(int axis);
    /// Content: "center" ([0, 0, 0]), "radius" (0.5), "height" (2), "direction" (1), "isTrigger".
    void Serialize(Fields& f) override;

protected:
    geom::Shape ComputeShape() const override;

private:
    /// Settings changed: the segment and radius are worked out again at the next shape.
    void Forget() { _turned = false; }

    Vector3 _center{0.f};
    float _radius = 0.5f;
    float _height = 2.f;
    int _direction = 1;
    // Half the segment (from the centre to one end) and the radius depend on the world rotation and
    // scale alone: a capsule that has only moved keeps them.
    mutable bool _turned = false;
    mutable Quaternion _turnedRotation{1, 0, 0, 0};
    mutable Vector3 _turnedScale{1.f};
    mutable Vector3 _halfSegment{0.f};
    mutable float _worldRadius = 0.f;
};

} // namespace engine
