/*
 * Answers nearest-point, overlap, push-out and cast queries for oriented boxes and capsules; a
 * capsule whose ends meet acts as a sphere. Box tests move points and directions into the box's
 * own frame, where it is axis-aligned around the origin, while capsule tests compare the distance
 * from a segment with a radius. Overlap and Penetration pick a routine by the pair of kinds,
 * RayCast and SphereCast by the kind of the target. Casts expect a direction of unit length, and a
 * ray that starts inside its target reports no hit.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::geom {

namespace {

// Compared with squared lengths, so a segment up to about 1e-6 long is treated as a point.
constexpr float kParallel = 1e-12f;

float Dot(const Vector3& a, const Vector3& b) {
    return glm::dot(a, b);
}
float LengthSq(const Vector3& v) {
    return glm::dot(v, v);
}

/// Ray against an axis-aligned box centred at the origin (box-local frame). Entry
/// distance and the axis of the entered face; false when missed or when the
/// origin is inside.
bool RayLocalBox(const Vector3& o, const Vector3& d, const Vector3& h, float maxT, float& tOut,
                 int& faceAxis) {
    // tmin is the latest entry into a pair of faces and tmax the earliest exit; the ray meets the
    // box only while tmin <= tmax. Starting at minus infinity lets an entry behind the origin show
    // up as a negative tmin.
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these two faces never crosses them, so only the origin's place between
        // them matters. This also avoids dividing by zero.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        const float inv = 1.f / d[i];
        float t1 = (-h[i] - o[i]) * inv;
        float t2 = (h[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        // The last pair of faces entered is the one struck. With h = (1, 1, 1), o = (-3, -2, 0)
        // and d = (0.8, 0.6, 0), x spans 2.5 to 5 and y about 1.67 to 5, so the hit is at 2.5 on
        // an x face.
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // A negative entry also rules out a box that lies wholly behind the origin.
    if (axis < 0 || tmin < 0.f) return false; // inside (or parallel inside on every axis)
    if (tmin > maxT) return false;
    tOut = tmin;
    faceAxis = axis;
    return true;
}

/// True when the part [0, maxT] of the ray meets the box (a start inside counts).
bool RayTouchesLocalBox(const Vector3& o, const Vector3& d, const Vector3& h, float maxT) {
    // Starting from [0, maxT] instead of an unbounded range is what makes a start inside count: an
    // entry behind the origin leaves tmin at 0.
    float tmin = 0.f, tmax = maxT;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i];
        float t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    return true;
}

// Solves |m + t * d| = r for the nearer root, with d * d taken as 1, so d must be unit length.
// From (-5, 0, 0) along +x at a sphere of radius 2 around the origin: b = -5, cc = 21, disc = 4,
// hit = 5 - 2 = 3.
bool RaySphere(const Vector3& o, const Vector3& d, const Vector3& c, float r, float maxT, float& t) {
    const Vector3 m = o - c;
    const float b = Dot(m, d);
    const float cc = Dot(m, m) - r * r;
    // A start exactly on the surface gives 0 and is treated as inside.
    if (cc <= 0.f) return false; // inside
    if (b > 0.f) return false;   // pointing away
    const float disc = b * b - cc;
    if (disc < 0.f) return false;
    const float hit = -b - std::sqrt(disc);
    if (hit < 0.f || hit > maxT) return false;
    t = hit;
    return true;
}

/// SAT for two boxes: the axis of least overlap (oriented from `other` to `body`)
/// and that overlap. False when some axis separates them.
bool BoxBoxSat(const Shape& body, const Shape& other, Vector3& normal, float& depth) {
    const Vector3 d = body.center - other.center;
    float best = std::numeric_limits<float>::infinity();
    Vector3 bestAxis{0.f};
    auto test = [&](Vector3 L) {
        const float len2 = LengthSq(L);
        if (len2 < 1e-10f) return true; // parallel edges give no axis
        // Cross products of edges are not unit length; without this the overlaps of different axes
        // could not be compared as distances.
        L /= std::sqrt(len2);
        float ra = 0.f, rb = 0.f;
        for (int i = 0; i < 3; ++i) {
            ra += body.half[i] * std::fabs(Dot(body.axis[i], L));
            rb += other.half[i] * std::fabs(Dot(other.axis[i], L));
        }
        const float dist = Dot(d, L);
        // Two cubes of half size 0.5 with centres 0.8 apart along x overlap there by 0.5 + 0.5 -
        // 0.8 = 0.2. Boxes that just touch give 0 and count as overlapping.
        const float overlap = ra + rb - std::fabs(dist);
        if (overlap < 0.f) return false;
        // The strict comparison keeps the earlier axis on a tie, so face axes, tested first, win
        // over edge pairs.
        if (overlap < best) {
            best = overlap;
            // d runs from other to body, so flipping L when dist is negative keeps the normal
            // pointing towards body.
            bestAxis = dist >= 0.f ? L : -L;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!test(body.axis[i])) return false;
    for (int i = 0; i < 3; ++i)
        if (!test(other.axis[i])) return false;
    // Boxes that pass edge to edge can be apart with no face axis showing it; the cross products
    // of their edges catch that case.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!test(glm::cross(body.axis[i], other.axis[j]))) return false;
    normal = bestAxis;
    depth = best;
    return true;
}

/// A point of a capsule's segment that lies inside a box: push out through the nearest face.
void InsideBoxPush(const Shape& box, const Vector3& p, float radius, Vector3& normal, float& depth) {
    const Vector3 l = box.ToLocal(p);
    int axis = 0;
    float face = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // Depth below the nearer face on this axis. For half (2, 1, 3) and local point (0.5, -0.8,
        // 0) these are 1.5, 0.2 and 3, so the push goes out along -y.
        const float f = box.half[i] - std::fabs(l[i]);
        if (f < face) {
            face = f;
            axis = i;
        }
    }
    normal = box.axis[axis] * (l[axis] >= 0.f ? 1.f : -1.f);
    // The radius is added because the round surface, not just the segment point, has to clear the
    // face.
    depth = face + radius;
}

bool CapsuleBoxPenetration(const Shape& cap, const Shape& box, Vector3& normal, float& depth) {
    float t = 0.f;
    const float d2 = SegmentBoxDistanceSq(cap.a, cap.b, box, t);
    if (d2 > cap.radius * cap.radius) return false;
    const Vector3 p = cap.a + (cap.b - cap.a) * t;
    const float dist = std::sqrt(d2);
    // Closer than this, p - q is too short to give a reliable direction, so the push comes from
    // the box faces instead.
    if (dist > 1e-6f) {
        const Vector3 q = ClosestPointOnBox(box, p);
        normal = (p - q) / dist;
        depth = cap.radius - dist;
        return true;
    }
    // The segment itself enters the box: use its point nearest the box centre.
    const Vector3 inner = ClosestPointOnSegment(box.center, cap.a, cap.b);
    InsideBoxPush(box, inner, cap.radius, normal, depth);
    return true;
}

} // namespace

// ---- shapes -----------------------------------------------------------------------

bool Aabb::RayHits(const Vector3& origin, const Vector3& invDir, float maxT) const {
    float tmin = 0.f, tmax = maxT;
    for (int i = 0; i < 3; ++i) {
        // A zero direction component has an infinite inverse, and 0 * infinity would be NaN for an
        // origin lying on a face plane. Only the origin's range is tested on such an axis.
        if (std::isinf(invDir[i])) {
            if (origin[i] < min[i] || origin[i] > max[i]) return false;
            continue;
        }
        float t1 = (min[i] - origin[i]) * invDir[i];
        float t2 = (max[i] - origin[i]) * invDir[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    return true;
}

Shape Shape::MakeBox(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents) {
    Shape s;
    s.kind = Kind::Box;
    s.center = center;
    s.axis[0] = rotation * Vector3(1, 0, 0);
    s.axis[1] = rotation * Vector3(0, 1, 0);
    s.axis[2] = rotation * Vector3(0, 0, 1);
    s.half = glm::abs(halfExtents);
    // Boxes set both ends too, so Translate can shift every shape alike without looking at its
    // kind.
    s.a = s.b = center;
    return s;
}

Shape Shape::MakeCapsule(const Vector3& a, const Vector3& b, float radius) {
    Shape s;
    s.kind = Kind::Capsule;
    s.a = a;
    s.b = b;
    s.center = (a + b) * 0.5f;
    s.radius = std::max(0.f, radius);
    return s;
}

Aabb Shape::Bounds() const {
    if (kind == Kind::Box) {
        Vector3 e{0.f};
        // Sums how far each turned half-axis reaches along the world axes. A box of half size (1,
        // 1, 1) turned 45 degrees about z reaches 0.707 + 0.707, about 1.414, in x and y.
        for (int i = 0; i < 3; ++i)
            e += glm::abs(axis[i]) * half[i];
        return {center - e, center + e};
    }
    const Vector3 r(radius);
    return {glm::min(a, b) - r, glm::max(a, b) + r};
}

void Shape::Translate(const Vector3& d) {
    center += d;
    a += d;
    b += d;
}

Vector3 Shape::ToLocal(const Vector3& p) const {
    const Vector3 d = p - center;
    // The axes are orthonormal, so these dot products undo the rotation; FromLocal is the inverse.
    return {Dot(d, axis[0]), Dot(d, axis[1]), Dot(d, axis[2])};
}

Vector3 Shape::FromLocal(const Vector3& l) const {
    return center + axis[0] * l.x + axis[1] * l.y + axis[2] * l.z;
}

Vector3 Shape::LocalDir(const Vector3& d) const {
    // Directions leave out the centre and keep their length, so a distance found along a ray in
    // the box frame holds in world space too.
    return {Dot(d, axis[0]), Dot(d, axis[1]), Dot(d, axis[2])};
}

Vector3 Shape::WorldDir(const Vector3& l) const {
    return axis[0] * l.x + axis[1] * l.y + axis[2] * l.z;
}

// ---- points and segments ------------------------------------------------------------

Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b, float* tOut) {
    const Vector3 ab = b - a;
    const float len2 = LengthSq(ab);
    // A segment too short to divide by yields t = 0, its first end.
    float t = len2 > kParallel ? std::clamp(Dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
    if (tOut) *tOut = t;
    return a + ab * t;
}

float ClosestSegmentSegment(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2,
                            float& s, float& t, Vector3& c1, Vector3& c2) {
    const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    if (a <= kParallel && e <= kParallel) {
        s = t = 0.f;
    } else if (a <= kParallel) {
        s = 0.f;
        // The first segment is a point, so this is p1 projected onto the second.
        t = std::clamp(f / e, 0.f, 1.f);
    } else {
        const float c = Dot(d1, r);
        if (e <= kParallel) {
            t = 0.f;
            s = std::clamp(-c / a, 0.f, 1.f);
        } else {
            const float b = Dot(d1, d2);
            const float denom = a * e - b * b;
            // The threshold scales with both lengths, so it measures angle rather than size.
            // Parallel segments have no single nearest pair; s = 0 is taken and t is solved to
            // match.
            s = denom > 1e-9f * a * e ? std::clamp((b * f - c * e) / denom, 0.f, 1.f) : 0.f;
            t = (b * s + f) / e;
            // Clamping t moves the point on the second segment, so s has to be solved again for
            // that end. For (0, 0, 0)-(4, 0, 0) and (1, 1, 0)-(2, 2, 0), s = 0 gives t = -1; t
            // becomes 0, s becomes 4 / 16 = 0.25, and the squared distance is 1.
            if (t < 0.f) {
                t = 0.f;
                s = std::clamp(-c / a, 0.f, 1.f);
            } else if (t > 1.f) {
                t = 1.f;
                s = std::clamp((b - c) / a, 0.f, 1.f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
    // Squared, so callers can compare it with a squared radius and take a root only when they need
    // one.
    return LengthSq(c1 - c2);
}

Vector3 ClosestPointOnBox(const Shape& box, const Vector3& p) {
    const Vector3 l = box.ToLocal(p);
    const Vector3 c = glm::clamp(l, -box.half, box.half);
    // Inside, the answer is the point itself, not its round trip through the box frame.
    return c == l ? p : box.FromLocal(c);
}

float SegmentBoxDistanceSq(const Vector3& a, const Vector3& b, const Shape& box, float& tBest) {
    // In the box frame the squared distance of a + t(b - a) is a convex, piecewise
    // quadratic function of t whose pieces change where the point crosses a face
    // plane. Minimise it exactly on each piece.
    const Vector3 o = box.ToLocal(a);
    const Vector3 d = box.LocalDir(b - a);
    const Vector3& h = box.half;
    // Room for both ends plus two face crossings on each of three axes.
    float breaks[8];
    int n = 0;
    breaks[n++] = 0.f;
    breaks[n++] = 1.f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) continue;
        for (float bound : {-h[i], h[i]}) {
            const float t = (bound - o[i]) / d[i];
            // Crossings at 0 or 1 are dropped because the ends are already in the list.
            if (t > 0.f && t < 1.f) breaks[n++] = t;
        }
    }
    std::sort(breaks, breaks + n);
    auto distSq = [&](float t) {
        const Vector3 p = o + d * t;
        const Vector3 q = glm::clamp(p, -h, h);
        return LengthSq(p - q);
    };
    float best = distSq(0.f);
    tBest = 0.f;
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = breaks[k], t1 = breaks[k + 1];
        // Equal breaks, as when the segment crosses two face planes at once, leave an empty piece.
        if (t1 <= t0) continue;
        // No face plane is crossed within a piece, so the midpoint shows which faces the whole
        // piece lies beyond.
        const Vector3 mid = o + d * (0.5f * (t0 + t1));
        float A = 0.f, B = 0.f;
        for (int i = 0; i < 3; ++i) {
            float bound;
            if (mid[i] > h[i])
                bound = h[i];
            else if (mid[i] < -h[i])
                bound = -h[i];
            else
                continue;
            A += d[i] * d[i];
            B += d[i] * (o[i] - bound);
        }
        // The slope of the squared distance is zero at -B / A. For o = (0, 3, 0), d = (4, -4, 0)
        // and half size 1, the piece from 0.25 to 0.5 has A = 32 and B = -12, giving t = 0.375 and
        // a squared distance of 0.5. With A = 0 the distance is constant over the piece.
        const float t = A > 0.f ? std::clamp(-B / A, t0, t1) : t0;
        for (float c : {t, t1}) {
            const float v = distSq(c);
            // Ties keep the earlier t.
            if (v < best) {
                best = v;
                tBest = c;
            }
        }
    }
    return best;
}

Vector3 ClosestPoint(const Shape& s, const Vector3& p) {
    if (s.kind == Shape::Kind::Box) return ClosestPointOnBox(s, p);
    const Vector3 q = ClosestPointOnSegment(p, s.a, s.b);
    const Vector3 v = p - q;
    const float d2 = LengthSq(v);
    // Returning here for inside points also means d2 is above zero in the division below.
    if (d2 <= s.radius * s.radius) return p;
    return q + v * (s.radius / std::sqrt(d2));
}

float Distance(const Shape& s, const Vector3& p) {
    if (s.kind == Shape::Kind::Box) {
        const Vector3 l = s.ToLocal(p);
        // Only the excess beyond each face counts, so inside points give 0. With half size 1,
        // local (4, 5, 0) has excess (3, 4, 0) and distance 5.
        return glm::length(glm::max(glm::abs(l) - s.half, Vector3(0.f)));
    }
    return std::max(0.f, glm::length(p - ClosestPointOnSegment(p, s.a, s.b)) - s.radius);
}

// ---- pairs ------------------------------------------------------------------------

bool Overlap(const Shape& s1, const Shape& s2) {
    using K = Shape::Kind;
    if (s1.kind == K::Capsule && s2.kind == K::Capsule) {
        float s, t;
        Vector3 c1, c2;
        const float r = s1.radius + s2.radius;
        // Touching shapes count as overlapping, as they do in the box tests.
        return ClosestSegmentSegment(s1.a, s1.b, s2.a, s2.b, s, t, c1, c2) <= r * r;
    }
    if (s1.kind == K::Box && s2.kind == K::Box) {
        Vector3 n;
        float depth;
        return BoxBoxSat(s1, s2, n, depth);
    }
    // One of each kind is left here, in either order.
    const Shape& cap = s1.kind == K::Capsule ? s1 : s2;
    const Shape& box = s1.kind == K::Box ? s1 : s2;
    float t;
    return SegmentBoxDistanceSq(cap.a, cap.b, box, t) <= cap.radius * cap.radius;
}

bool Penetration(const Shape& body, const Shape& other, Vector3& normal, float& depth) {
    using K = Shape::Kind;
    if (body.kind == K::Capsule && other.kind == K::Capsule) {
        float s, t;
        Vector3 c1, c2;
        const float r = body.radius + other.radius;
        const float d2 = ClosestSegmentSegment(body.a, body.b, other.a, other.b, s, t, c1, c2);
        if (d2 > r * r) return false;
        const float dist = std::sqrt(d2);
        if (dist > 1e-6f) {
            normal = (c1 - c2) / dist;
        } else {
            // Cores cross: leave sideways from the other's axis, or upwards.
            Vector3 side = body.center - other.center;
            const Vector3 ax = other.b - other.a;
            if (LengthSq(ax) > kParallel) side -= ax * (Dot(side, ax) / LengthSq(ax));
            normal = LengthSq(side) > 1e-10f ? glm::normalize(side) : Vector3(0, 1, 0);
        }
        depth = r - dist;
        return true;
    }
    if (body.kind == K::Box && other.kind == K::Box) return BoxBoxSat(body, other, normal, depth);
    if (body.kind == K::Capsule) return CapsuleBoxPenetration(body, other, normal, depth);
    // The helper wants the capsule first and returns a normal pointing out of the box. Here the
    // box is the body, so the normal is turned to keep pointing from other to body.
    if (!CapsuleBoxPenetration(other, body, normal, depth)) return false;
    normal = -normal;
    return true;
}

// ---- casts ----------------------------------------------------------------------------

bool RayCapsule(const Vector3& o, const Vector3& d, const Vector3& a, const Vector3& b, float r, float maxT,
                float& t) {
    const Vector3 ab = b - a;
    const float dd = LengthSq(ab);
    if (dd < kParallel) return RaySphere(o, d, a, r, maxT, t);
    const Vector3 onAxis = ClosestPointOnSegment(o, a, b);
    if (LengthSq(o - onAxis) <= r * r) return false; // inside
    const Vector3 ao = o - a;
    const float m = Dot(ao, ab), n = Dot(d, ab);
    // The cylinder equation is multiplied through by dd to avoid divisions. A falls to zero as the
    // ray lines up with the axis, where the quadratic no longer has a usable root.
    const float A = dd - n * n;
    if (A > 1e-9f * dd) {
        const float B = dd * Dot(ao, d) - n * m;
        const float C = dd * (LengthSq(ao) - r * r) - m * m;
        const float disc = B * B - A * C;
        if (disc < 0.f) return false; // misses the infinite cylinder, so the capsule too
        // For o = (-5, 1, 0), d = (1, 0, 0), a = (0, 0, 0), b = (0, 2, 0) and r = 1: A = 4, B =
        // -20, C = 96, disc = 16, so tc = (20 - 4) / 4 = 4.
        const float tc = (-B - std::sqrt(disc)) / A;
        // Position along the axis, scaled by dd: 0 is at a and dd is at b.
        const float s = m + tc * n;
        if (s >= 0.f && s <= dd) {
            // The origin is known to be outside, so an entry behind it means the ray has already
            // left this convex shape.
            if (tc < 0.f || tc > maxT) return false;
            t = tc;
            return true;
        }
        // Entered the cylinder beyond an end: the first contact is that end's sphere.
        return RaySphere(o, d, s < 0.f ? a : b, r, maxT, t);
    }
    // Along the axis: one of the end spheres comes first.
    float ta, tb;
    const bool ha = RaySphere(o, d, a, r, maxT, ta), hb = RaySphere(o, d, b, r, maxT, tb);
    if (!ha && !hb) return false;
    t = ha && hb ? std::min(ta, tb) : (ha ? ta : tb);
    return true;
}

bool RayCast(const Shape& s, const Vector3& origin, const Vector3& dir, float maxDistance, CastResult& out) {
    if (s.kind == Shape::Kind::Box) {
        const Vector3 o = s.ToLocal(origin), d = s.LocalDir(dir);
        float t;
        int axis;
        if (!RayLocalBox(o, d, s.half, maxDistance, t, axis)) return false;
        out.distance = t;
        out.point = origin + dir * t;
        // The struck face looks back against the ray: moving towards + on this axis enters through
        // the - face.
        out.normal = s.axis[axis] * (d[axis] > 0.f ? -1.f : 1.f);
        return true;
    }
    float t;
    if (!RayCapsule(origin, dir, s.a, s.b, s.radius, maxDistance, t)) return false;
    out.distance = t;
    out.point = origin + dir * t;
    const Vector3 q = ClosestPointOnSegment(out.point, s.a, s.b);
    const Vector3 n = out.point - q;
    // With a zero radius the hit lies on the segment itself and gives no direction, so the normal
    // faces back along the ray.
    out.normal = LengthSq(n) > 1e-12f ? glm::normalize(n) : -dir;
    return true;
}

bool SphereCast(const Shape& s, const Vector3& origin, float r, const Vector3& dir, float maxDistance,
                CastResult& out) {
    if (s.kind == Shape::Kind::Capsule) {
        float t;
        // Sweeping a sphere of radius r against a capsule is the same as casting its centre
        // against a capsule fatter by r.
        if (!RayCapsule(origin, dir, s.a, s.b, s.radius + r, maxDistance, t)) return false;
        const Vector3 c = origin + dir * t;
        const Vector3 q = ClosestPointOnSegment(c, s.a, s.b);
        Vector3 n = c - q;
        n = LengthSq(n) > 1e-12f ? glm::normalize(n) : -dir;
        out.distance = t;
        out.normal = n;
        // The contact is on the target's own surface, so only its radius is used, not the enlarged
        // one.
        out.point = q + n * s.radius;
        return true;
    }
    if (r <= 0.f) return RayCast(s, origin, dir, maxDistance, out);
    // The swept volume of a box and a sphere is the rounded box: the union of the
    // box stretched by r along each axis and the twelve edge capsules. The first
    // contact is the nearest entry into any of those pieces.
    const Vector3 o = s.ToLocal(origin), d = s.LocalDir(dir);
    const Vector3& h = s.half;
    float best = std::numeric_limits<float>::infinity();
    float t;
    int axis;
    // The box grown by r on all axes encloses the whole rounded box, so a miss here spares the
    // three box and twelve capsule tests.
    if (!RayTouchesLocalBox(o, d, h + Vector3(r), maxDistance)) return false;
    for (int i = 0; i < 3; ++i) {
        Vector3 e = h;
        e[i] += r;
        if (RayLocalBox(o, d, e, maxDistance, t, axis) && t < best) best = t;
    }
    for (int k = 0; k < 3; ++k) {
        // k is the direction of the edge and i, j the other two axes; four sign pairs for each k
        // make the twelve edges.
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        for (float si : {-1.f, 1.f})
            for (float sj : {-1.f, 1.f}) {
                Vector3 p0, p1;
                p0[i] = p1[i] = si * h[i];
                p0[j] = p1[j] = sj * h[j];
                p0[k] = -h[k];
                p1[k] = h[k];
                if (RayCapsule(o, d, p0, p1, r, maxDistance, t) && t < best) best = t;
            }
    }
    if (!(best <= maxDistance)) return false;
    // The sphere's centre at first contact. The nearest box point to it is the contact, and the
    // normal runs from there to the centre.
    const Vector3 c = origin + dir * best;
    const Vector3 q = ClosestPointOnBox(s, c);
    Vector3 n = c - q;
    if (LengthSq(n) > 1e-12f) {
        n = glm::normalize(n);
    } else {
        n = -dir;
    }
    out.distance = best;
    out.point = q;
    out.normal = n;
    return true;
}

} // namespace engine::geom
