#pragma once
// Shape maths behind colliders and queries. Two kinds of world shape cover every
// collider: an oriented box, and a capsule (a segment with a radius; a sphere is
// a capsule whose segment has no length). All values are in world space.
#include "engine/math/Types.h"

namespace engine::geom {

struct Aabb {
    Vector3 min{0.f};
    Vector3 max{0.f};
    bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
    /// Entry distance of a ray (unit or not) within [0, maxT]; false when it misses.
    bool RayHits(const Vector3& origin, const Vector3& invDir, float maxT) const;
};

struct Shape {
    enum class Kind : unsigned char { Box, Capsule };
    Kind kind = Kind::Capsule;
    Vector3 center{0.f};
    // Box: unit axes and half extents along them.
    Vector3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3 half{0.f};
    // Capsule: segment end points and radius (a == b for a sphere).
    Vector3 a{0.f}, b{0.f};
    float radius = 0.f;

    static Shape MakeBox(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents);
    static Shape MakeCapsule(const Vector3& a, const Vector3& b, float radius);
    static Shape MakeSphere(const Vector3& center, float radius) {
        return MakeCapsule(center, center, radius);
    }

    Aabb Bounds() const;
    void Translate(const Vector3& d);
    /// Box-local coordinates of a world point, and back.
    Vector3 ToLocal(const Vector3& p) const;
    Vector3 FromLocal(const Vector3& l) const;
    Vector3 LocalDir(const Vector3& d) const;
    Vector3 WorldDir(const Vector3& l) const;
};

// ---- points and segments -------------------------------------------------------

Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b, float* t = nullptr);
/// Closest points of two segments: s on [p1,q1], t on [p2,q2]. Returns the squared distance.
float ClosestSegmentSegment(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2,
                            float& s, float& t, Vector3& c1, Vector3& c2);
/// Closest point of an oriented box to a point (the point itself when inside).
Vector3 ClosestPointOnBox(const Shape& box, const Vector3& p);
/// Squared distance between a segment and a box, and the segment parameter where it is smallest.
float SegmentBoxDistanceSq(const Vector3& a, const Vector3& b, const Shape& box, float& t);

/// Closest point of the shape's surface or interior to `p` (p itself when inside).
Vector3 ClosestPoint(const Shape& s, const Vector3& p);
/// Distance from `p` to the shape, 0 inside.
float Distance(const Shape& s, const Vector3& p);

// ---- pairs ----------------------------------------------------------------------

/// True when the two shapes touch or overlap.
bool Overlap(const Shape& s1, const Shape& s2);
/// How far `body` sits inside `other`: the unit direction that moves it out (pointing
/// from `other` towards `body`) and the distance to move. False when they do not overlap.
bool Penetration(const Shape& body, const Shape& other, Vector3& normal, float& depth);

// ---- casts -----------------------------------------------------------------------

struct CastResult {
    float distance = 0.f;
    Vector3 point{0.f};
    Vector3 normal{0.f};
};

/// Ray (unit direction) against a shape. A ray that starts inside the shape does not hit it.
bool RayCast(const Shape& s, const Vector3& origin, const Vector3& dir, float maxDistance, CastResult& out);
/// A sphere of radius r moved along a unit direction: first contact in (0, maxDistance].
/// The caller handles spheres that already touch at the start (distance 0).
bool SphereCast(const Shape& s, const Vector3& origin, float r, const Vector3& dir, float maxDistance,
                CastResult& out);
/// Ray against a capsule (segment a-b, radius r): entry distance, origin outside.
bool RayCapsule(const Vector3& origin, const Vector3& dir, const Vector3& a, const Vector3& b, float r,
                float maxDistance, float& t);

} // namespace engine::geom
