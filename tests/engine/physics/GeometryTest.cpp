// The shape maths against slow, obviously right references: marching a sweep in
// tiny steps and sampling segments densely, over seeded random shapes.
#include "engine/physics/Geometry.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;
using geom::Shape;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

Shape RandomShape(Rng& rng, bool box) {
    const Vector3 c(rng.Range(-2.f, 2.f), rng.Range(-2.f, 2.f), rng.Range(-2.f, 2.f));
    if (box)
        return Shape::MakeBox(c, rng.RotationUniform(),
                              Vector3(rng.Range(0.1f, 1.5f), rng.Range(0.1f, 1.5f), rng.Range(0.1f, 1.5f)));
    const Vector3 half = rng.OnUnitSphere() * rng.Range(0.f, 1.2f);
    return Shape::MakeCapsule(c - half, c + half, rng.Range(0.05f, 1.f));
}

/// First distance at which a sphere moving from `o` along `d` comes within `r` of the
/// shape: coarse march, then bisection. Infinity when it never does within `maxT`.
float MarchedContact(const Shape& s, const Vector3& o, const Vector3& d, float r, float maxT) {
    const float step = 2e-3f;
    float prev = 0.f;
    for (float t = 0.f; t <= maxT; t += step) {
        if (geom::Distance(s, o + d * t) <= r) {
            float lo = prev, hi = t;
            for (int i = 0; i < 40; ++i) {
                const float mid = 0.5f * (lo + hi);
                (geom::Distance(s, o + d * mid) <= r ? hi : lo) = mid;
            }
            return hi;
        }
        prev = t;
    }
    return kInf;
}

TEST(PhysicsGeometry, SphereSweepsMatchAMarchedReference) {
    Rng rng(1234);
    int hits = 0, misses = 0;
    for (int i = 0; i < 600; ++i) {
        const bool box = i % 2 == 0;
        const Shape s = RandomShape(rng, box);
        const float r = i % 5 == 0 ? 0.f : rng.Range(0.05f, 1.f);
        // Aim near the shape so that most sweeps hit, some graze and some miss.
        const Vector3 start = s.center + rng.OnUnitSphere() * 6.f;
        const Vector3 aim = s.center + rng.InsideUnitSphere() * 2.5f;
        const Vector3 d = glm::normalize(aim - start);
        if (geom::Distance(s, start) <= r) continue;
        const float expected = MarchedContact(s, start, d, r, 12.f);
        geom::CastResult out;
        const bool hit =
            r > 0.f ? geom::SphereCast(s, start, r, d, 12.f, out) : geom::RayCast(s, start, d, 12.f, out);
        if (std::isinf(expected)) {
            // A grazing contact may be missed by the march; then the exact answer must graze too.
            if (hit) {
                EXPECT_LE(geom::Distance(s, start + d * out.distance), r + 1e-3f) << "case " << i;
            }
            ++misses;
            continue;
        }
        ASSERT_TRUE(hit) << "case " << i << " expected contact at " << expected;
        EXPECT_NEAR(out.distance, expected, 1e-3f) << "case " << i << (box ? " box" : " capsule");
        // The contact point lies on the shape, one radius from the sphere's centre.
        const Vector3 centre = start + d * out.distance;
        EXPECT_NEAR(geom::Distance(s, out.point), 0.f, 1e-3f) << "case " << i;
        EXPECT_NEAR(glm::length(centre - out.point), r, 1e-3f) << "case " << i;
        EXPECT_NEAR(glm::length(out.normal), 1.f, 1e-4f) << "case " << i;
        ++hits;
    }
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 20);
}

TEST(PhysicsGeometry, SegmentBoxDistanceMatchesDenseSampling) {
    Rng rng(99);
    for (int i = 0; i < 400; ++i) {
        const Shape box = RandomShape(rng, true);
        const Vector3 a = box.center + rng.InsideUnitSphere() * 4.f;
        const Vector3 b = box.center + rng.InsideUnitSphere() * 4.f;
        float best = kInf;
        for (int k = 0; k <= 4000; ++k) {
            const Vector3 p = a + (b - a) * (float(k) / 4000.f);
            best = std::min(best, glm::length(p - geom::ClosestPointOnBox(box, p)));
        }
        float t;
        const float exact = std::sqrt(geom::SegmentBoxDistanceSq(a, b, box, t));
        EXPECT_LE(exact, best + 1e-4f) << "case " << i;
        EXPECT_NEAR(exact, best, 2e-3f) << "case " << i;
    }
}

TEST(PhysicsGeometry, OverlapAgreesWithDistanceForSpheresAndCapsules) {
    Rng rng(7);
    for (int i = 0; i < 500; ++i) {
        const Shape other = RandomShape(rng, i % 2 == 0);
        const Vector3 c = other.center + rng.InsideUnitSphere() * 4.f;
        const float r = rng.Range(0.05f, 1.f);
        const float d = geom::Distance(other, c);
        if (std::fabs(d - r) < 1e-4f) continue; // too close to call in floats
        EXPECT_EQ(geom::Overlap(Shape::MakeSphere(c, r), other), d < r) << "case " << i;
    }
}

TEST(PhysicsGeometry, BoxBoxOverlapFindsSeparatingAxes) {
    struct Case {
        Vector3 eulerA;
        Vector3 center;
        Vector3 eulerB;
        bool overlap;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1.9f, 0, 0}, {0, 0, 0}, true},
        {{0, 0, 0}, {2.1f, 0, 0}, {0, 0, 0}, false},
        // A cube turned 45 degrees about y reaches sqrt(2) along x.
        {{0, 0, 0}, {2.3f, 0, 0}, {0, 45, 0}, true},
        {{0, 0, 0}, {2.5f, 0, 0}, {0, 45, 0}, false},
        // Two diamonds whose ridges (one along z, one along x) meet at right angles:
        // the ridges reach sqrt(2) each, so they cross below 2 sqrt(2) apart; above
        // that only the axis across both ridges separates them (every face axis
        // still overlaps up to 3.83).
        {{0, 0, 45}, {0, 2.7f, 0}, {45, 0, 0}, true},
        {{0, 0, 45}, {0, 3.0f, 0}, {45, 0, 0}, false},
    };
    for (const auto& c : cases) {
        const Shape a = Shape::MakeBox({0, 0, 0}, Mathf::Euler(c.eulerA), {1, 1, 1});
        const Shape b = Shape::MakeBox(c.center, Mathf::Euler(c.eulerB), {1, 1, 1});
        EXPECT_EQ(geom::Overlap(a, b), c.overlap) << "at " << c.center.x << "," << c.center.y;
        EXPECT_EQ(geom::Overlap(b, a), c.overlap) << "at " << c.center.x << "," << c.center.y;
    }
}

TEST(PhysicsGeometry, PenetrationPushesTheBodyOut) {
    // A capsule half a unit into a wall leaves it along the wall's normal.
    const Shape wall = Shape::MakeBox({3, 0, 0}, IdentityRotation(), {0.5f, 2, 10});
    const Shape cap = Shape::MakeCapsule({2.2f, -0.5f, 0}, {2.2f, 0.5f, 0}, 0.5f);
    Vector3 n;
    float depth;
    ASSERT_TRUE(geom::Penetration(cap, wall, n, depth));
    EXPECT_NEAR(n.x, -1.f, 1e-5f);
    EXPECT_NEAR(depth, 0.2f, 1e-5f);
    // The same pair seen from the wall's side points the other way.
    ASSERT_TRUE(geom::Penetration(wall, cap, n, depth));
    EXPECT_NEAR(n.x, 1.f, 1e-5f);
    // Touching is not penetrating.
    EXPECT_FALSE(geom::Penetration(Shape::MakeSphere({2.f, 0, 0}, 0.5f), wall, n, depth) && depth > 1e-4f);
}

} // namespace
