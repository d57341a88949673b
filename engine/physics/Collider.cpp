/*
 * Turns a collider's local settings and its object's transform into a world-space geom::Shape, and
 * answers bounds, nearest-point and ray queries from a shape computed on the spot. Setters log a
 * bad value and keep the old one, while Serialize reads the value first and then reports it
 * through Fields. Shape edits from both go through ShapeChanged, which marks the collider and
 * tells the world it has joined, if there is one.
 */
#include "engine/physics/Collider.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

// A copy of a collider that never joined a world (a prototype's) is its settings only.
CF_REGISTER_CLONEABLE_COMPONENT(engine::BoxCollider);
CF_REGISTER_COMPONENT(engine::SphereCollider);
CF_REGISTER_COMPONENT(engine::CapsuleCollider);

namespace {

// Signs are dropped, so a mirrored scale still counts by its size: (1, -3, 2) gives 3.
float MaxAbs(const Vector3& v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// NaN needs its own test because NaN < 0 is false.
void RejectNegative(Fields& f, const char* name, float value) {
    if (value < 0.f || std::isnan(value)) f.Fail(f.Child(name), "must be zero or more");
}

// NaN fails the >= test as well, so it takes the error path and the calling setter returns with
// its old value.
bool CheckNotNegative(const Component& c, const char* what, float value) {
    if (value >= 0.f) return true;
    Log::Error(std::string(c.TypeName()) + " on '" + c.Name() + "': " + what + " must be zero or more, got " +
               std::to_string(value));
    return false;
}

} // namespace

// ---- Collider ----------------------------------------------------------------------

void Collider::SetIsTrigger(bool isTrigger) {
    // The flag plays no part in ComputeShape, so no shape change is announced.
    _isTrigger = isTrigger;
}

void Collider::ShapeChanged() {
    // Several edits in a row send one note: once the flag is up, further calls stop here until it
    // is cleared.
    if (_shapeDirty) return;
    _shapeDirty = true;
    if (_world) _world->NoteShapeChanged(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    return _world ? _world->AttachedBody(this) : PhysicsWorld::FindBody(this);
}

Bounds Collider::bounds() const {
    const geom::Aabb box = ComputeShape().Bounds();
    Bounds b;
    // Corners become a centre and half size: (1, 0, 0) and (3, 2, 4) give centre (2, 1, 2) and
    // extents (1, 1, 2).
    b.SetMinMax(box.min, box.max);
    return b;
}

Vector3 Collider::ClosestPoint(const Vector3& point) const {
    return geom::ClosestPoint(ComputeShape(), point);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    // A zero direction has no line to follow, and the negated comparison turns away a NaN distance
    // along with negative ones.
    if (ray.direction == Vector3(0.f) || !(maxDistance >= 0.f)) return false;
    geom::CastResult r;
    if (!geom::RayCast(ComputeShape(), ray.origin, ray.direction, maxDistance, r)) return false;
    hit.collider = const_cast<Collider*>(this);
    hit.point = r.point;
    hit.normal = r.normal;
    hit.distance = r.distance;
    return true;
}

void Collider::Serialize(Fields& f) {
    f("isTrigger", _isTrigger);
    // Derived classes call this first and read their own fields afterwards, so the new shape must
    // not be taken until their Serialize has returned.
    ShapeChanged();
}

void Collider::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->AddCollider(this);
}

void Collider::OnDisable() {
    // Leaves the world it joined, which need not be the one that is current by now.
    if (_world) _world->RemoveCollider(this);
}

// ---- BoxCollider -------------------------------------------------------------------

void BoxCollider::SetCenter(const Vector3& center) {
    _center = center;
    ShapeChanged();
}

void BoxCollider::SetSize(const Vector3& size) {
    // All three sizes are checked before any is stored. (1, -2, -3) logs size.y only and leaves
    // the old size whole.
    if (!CheckNotNegative(*this, "size.x", size.x) || !CheckNotNegative(*this, "size.y", size.y) ||
        !CheckNotNegative(*this, "size.z", size.z))
        return;
    _size = size;
    ShapeChanged();
}

void BoxCollider::Serialize(Fields& f) {
    Collider::Serialize(f);
    f("center", _center)("size", _size);
    for (int i = 0; i < 3; ++i)
        if (_size[i] < 0.f || std::isnan(_size[i])) f.Fail(f.Child("size"), "sizes must be zero or more");
}

geom::Shape BoxCollider::ComputeShape() const {
    const Transform* t = transform();
    // A mirrored scale can make a half extent negative here; MakeBox takes the absolute value.
    return geom::Shape::MakeBox(t->TransformPoint(_center), t->Rotation(), _size * t->LossyScale() * 0.5f);
}

// ---- SphereCollider ----------------------------------------------------------------

void SphereCollider::SetCenter(const Vector3& center) {
    _center = center;
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    if (!CheckNotNegative(*this, "radius", radius)) return;
    _radius = radius;
    ShapeChanged();
}

void SphereCollider::Serialize(Fields& f) {
    Collider::Serialize(f);
    f("center", _center)("radius", _radius);
    RejectNegative(f, "radius", _radius);
}

geom::Shape SphereCollider::ComputeShape() const {
    const Transform* t = transform();
    // A sphere cannot stretch per axis: radius 0.5 under scale (1, -4, 2) becomes 2.
    return geom::Shape::MakeSphere(t->TransformPoint(_center), _radius * MaxAbs(t->LossyScale()));
}

// ---- CapsuleCollider ---------------------------------------------------------------

void CapsuleCollider::SetCenter(const Vector3& center) {
    _center = center;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    if (!CheckNotNegative(*this, "radius", radius)) return;
    _radius = radius;
    // The cached segment is checked against scale and rotation only, so without this a new radius
    // would go unnoticed. The centre is not cached, which is why SetCenter skips this step.
    Forget();
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (!CheckNotNegative(*this, "height", height)) return;
    _height = height;
    Forget();
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // ComputeShape uses the axis to index three-component vectors, so it must stay within 0 to 2.
    if (axis < 0 || axis > 2) {
        Log::Error("CapsuleCollider on '" + Name() + "': direction must be 0 (x), 1 (y) or 2 (z), got " +
                   std::to_string(axis));
        return;
    }
    _direction = axis;
    Forget();
    ShapeChanged();
}

void CapsuleCollider::Serialize(Fields& f) {
    Collider::Serialize(f);
    Forget();
    f("center", _center)("radius", _radius)("height", _height)("direction", _direction);
    RejectNegative(f, "radius", _radius);
    RejectNegative(f, "height", _height);
    if (_direction < 0 || _direction > 2) f.Fail(f.Child("direction"), "must be 0 (x), 1 (y) or 2 (z)");
}

geom::Shape CapsuleCollider::ComputeShape() const {
    const Transform* t = transform();
    const Vector3 scale = t->LossyScale();
    const Quaternion rotation = t->Rotation();
    // Compares bits, so the smallest turn or rescale recomputes; 0 against -0 also differs, which
    // costs only a recompute.
    if (!_turned || std::memcmp(&scale, &_turnedScale, sizeof(Vector3)) != 0 ||
        std::memcmp(&rotation, &_turnedRotation, sizeof(Quaternion)) != 0) {
        const Vector3 s = glm::abs(scale);
        const int k = _direction;
        const float along = s[k];
        const float across = std::max(s[(k + 1) % 3], s[(k + 2) % 3]);
        const float r = _radius * across;
        // Radius 0.5, height 2, direction 1 and scale (1, 3, 2) give r = 0.5 * 2 = 1 and a half
        // segment of 2 * 3 * 0.5 - 1 = 2. A short capsule would go negative and is held at 0, a
        // sphere.
        const float halfSegment = std::max(0.f, _height * along * 0.5f - r);
        Vector3 axis(0.f);
        axis[k] = 1.f;
        axis = rotation * axis;
        _halfSegment = axis * halfSegment;
        _worldRadius = r;
        _turnedScale = scale;
        _turnedRotation = rotation;
        _turned = true;
    }
    const Vector3 c = t->TransformPoint(_center);
    return geom::Shape::MakeCapsule(c - _halfSegment, c + _halfSegment, _worldRadius);
}

} // namespace engine
