// Ray casts, sphere sweeps and overlap queries against colliders built in code.
#include "PhysicsTestSupport.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>

using namespace engine;
using physics_test::PhysicsFixture;

namespace {

constexpr float kSqrt2 = 1.41421356f;

// Keeps the order of the hits, so comparing with a list checks the sorting as well as which
// colliders were found.
std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits)
        out.push_back(h.collider->Name());
    return out;
}

// Five colliders stand in a row along x at y 0, z 10, so one ray along x meets them all; Turned
// and Child sit 5 above and below it. Box and Ball have layers of their own for the mask tests,
// and Zone is the only trigger.
struct RayScene : PhysicsFixture {
    void SetUp() override {
        Boot(R"("layers": {"Item": 8, "Wall": 9})");
        Box("Box", {0, 0, 10}, {2, 2, 2})->gameObject()->SetLayer(9);
        Sphere("Ball", {5, 0, 10}, 1.f)->gameObject()->SetLayer(8);
        Capsule("Pill", {-5, 0, 10}, 0.5f, 3.f);
        Box("Turned", {0, 5, 10}, {2, 2, 2})->transform()->SetEulerAngles({0, 45, 0});
        Box("Zone", {10, 0, 10}, {2, 2, 2}, true);
        // The world radius is 0.5 * 3 = 1.5, which gives the distance 10 - 1.5 = 8.5 expected of
        // the rays below.
        auto* scaled = Sphere("Scaled", {-10, 0, 10}, 0.5f);
        scaled->transform()->SetLocalScale({2, 3, 1}); // radius grows by the largest scale
        auto* parent = Object("Parent", {0, -5, 10});
        parent->transform()->SetLocalScale({2, 2, 2});
        auto* child = Object("Child", {0, 0, 0});
        // With false the child keeps its local values and takes on its parent's placement: it ends
        // up at (0, -5, 10) and twice as big.
        child->transform()->SetParent(parent->transform(), false);
        child->AddComponent<BoxCollider>(); // unit box, twice as big through its parent
    }
};

TEST_F(RayScene, RaycastHitsAndMisses) {
    struct Case {
        Vector3 origin, direction;
        float maxDistance;
        std::string expect; // empty: no hit
        float distance;
        std::optional<Vector3> normal;
    };
    const float inf = Physics::Infinity;
    const Vector3 towardBall = glm::normalize(Vector3(5, 0, 10));
    // Distances follow from the shapes. Half a unit above the ball's centre, half the chord is
    // sqrt(1 - 0.25), so the hit is at 10 - sqrt(0.75). At height 1.3 the ray passes 0.3 above the
    // pill's upper cap centre, where half the chord is sqrt(0.25 - 0.09) = 0.4, which gives 9.6.
    // The turned box shows its edge, half a diagonal or sqrt(2) in front of its centre.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, inf, "Box", 9.f, Vector3(0, 0, -1)},
        {{0, 0, 20}, {0, 0, -1}, inf, "Box", 9.f, Vector3(0, 0, 1)},
        {{0, 3, 10}, {0, -1, 0}, inf, "Box", 2.f, Vector3(0, 1, 0)},
        {{0, 0, 0}, {0, 0, 1}, 8.9f, "", 0, {}}, // too short
        {{0, 0, 0}, {0, 0, -1}, inf, "", 0, {}}, // pointing away
        {{0, 0, 10}, {0, 0, 1}, inf, "", 0, {}}, // starts inside the box
        {{5, 0, 0}, {0, 0, 0}, inf, "", 0, {}},  // no direction
        {{5, 0, 0}, {0, 0, 1}, inf, "Ball", 9.f, Vector3(0, 0, -1)},
        {{5, 0.5f, 0}, {0, 0, 1}, inf, "Ball", 10.f - std::sqrt(0.75f), {}},
        {{0, 0, 0}, {5, 0, 10}, inf, "Ball", std::sqrt(125.f) - 1.f, -towardBall},
        {{-5, 0, 0}, {0, 0, 1}, inf, "Pill", 9.5f, Vector3(0, 0, -1)},
        {{-5, 1.3f, 0}, {0, 0, 1}, inf, "Pill", 9.6f, {}}, // the rounded cap
        {{-5, 1.6f, 0}, {0, 0, 1}, inf, "", 0, {}},        // above the cap
        {{0, 5, 0}, {0, 0, 1}, inf, "Turned", 10.f - kSqrt2, {}},
        {{10, 0, 0}, {0, 0, 1}, inf, "Zone", 9.f, Vector3(0, 0, -1)},
        {{-10, 0, 0}, {0, 0, 1}, inf, "Scaled", 8.5f, Vector3(0, 0, -1)},
        {{0, -5, 0}, {0, 0, 1}, inf, "Child", 9.f, Vector3(0, 0, -1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from (" + std::to_string(c.origin.x) + ", " + std::to_string(c.origin.y) + ", " +
                     std::to_string(c.origin.z) + ") expecting '" + c.expect + "'");
        RaycastHit hit;
        const bool got = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance);
        // The overload that reports no hit details must give the same answer as the one that does.
        EXPECT_EQ(Physics::Raycast(c.origin, c.direction, c.maxDistance), got);
        if (c.expect.empty()) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.collider->Name(), c.expect);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        // Distances are in world units even when the direction is not of unit length, as in the
        // {5, 0, 10} case, so it is normalized here. The case with a zero direction expects no hit
        // and has already left the loop body.
        const Vector3 expectedPoint = c.origin + glm::normalize(c.direction) * c.distance;
        EXPECT_NEAR(glm::length(hit.point - expectedPoint), 0.f, 1e-4f);
        // Cases such as the edge of the turned box or the rounded cap give no normal and skip this
        // check.
        if (c.normal) {
            EXPECT_NEAR(glm::length(hit.normal - *c.normal), 0.f, 1e-4f);
        }
        EXPECT_EQ(hit.transform(), hit.collider->transform());
    }
}

TEST_F(RayScene, RaycastAllReportsEveryColliderNearestFirst) {
    const Vector3 o(-20, 0, 10), d(1, 0, 0);
    // From x = -20 the near surfaces are at 10 - 1.5, 15 - 0.5, 20 - 1, 25 - 1 and 30 - 1, which
    // are the distances listed below.
    auto hits = Physics::RaycastAll(o, d);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Scaled", "Pill", "Box", "Ball", "Zone"}));
    const float expected[] = {8.5f, 14.5f, 19.f, 24.f, 29.f};
    // The name check above does not stop the test when it fails, so the second bound keeps the
    // index within the five expected values when more hits come back.
    for (std::size_t i = 0; i < hits.size() && i < 5; ++i)
        EXPECT_NEAR(hits[i].distance, expected[i], 1e-4f);

    // A reach of 20 keeps the box at 19 and drops the ball at 24.
    EXPECT_EQ(Names(Physics::RaycastAll(o, d, 20.f)), (std::vector<std::string>{"Scaled", "Pill", "Box"}));
    EXPECT_EQ(Names(Physics::RaycastAll(o, d, Physics::Infinity, Physics::AllLayers,
                                        QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"Scaled", "Pill", "Box", "Ball"}));
    // From here a query that leaves the trigger setting at its default skips Zone and finds four
    // colliders, while one that asks for Collide still finds five.
    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(Names(Physics::RaycastAll(o, d)).size(), 4u) << "UseGlobal follows the global switch";
    EXPECT_EQ(Names(Physics::RaycastAll(o, d, Physics::Infinity, Physics::AllLayers,
                                        QueryTriggerInteraction::Collide))
                  .size(),
              5u);
}

TEST_F(RayScene, LayerMasksSelectColliders) {
    const Vector3 o(-20, 0, 10), d(1, 0, 0);
    // Item and Wall get their numbers from the project keys passed in SetUp. Default is known
    // without being listed there, and an unknown name gives -1 rather than a usable layer.
    EXPECT_EQ(LayerMask::NameToLayer("Item"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Nothing"), -1);
    EXPECT_EQ(LayerMask::LayerToName(9), "Wall");
    EXPECT_EQ(LayerMask::GetMask("Item", "Wall"), (1 << 8) | (1 << 9));

    EXPECT_EQ(Names(Physics::RaycastAll(o, d, Physics::Infinity, LayerMask::GetMask("Item"))),
              std::vector<std::string>{"Ball"});
    EXPECT_EQ(Names(Physics::RaycastAll(o, d, Physics::Infinity, LayerMask::GetMask("Item", "Wall"))),
              (std::vector<std::string>{"Box", "Ball"}));
    // The complement takes away layer 9 alone, so Box is missing and the colliders on the default
    // layer stay in.
    EXPECT_EQ(Names(Physics::RaycastAll(o, d, Physics::Infinity, ~LayerMask::GetMask("Wall"))),
              (std::vector<std::string>{"Scaled", "Pill", "Ball", "Zone"}));
    // Box is the only collider on this ray, so masking out its layer leaves nothing to hit.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, Physics::Infinity, ~LayerMask::GetMask("Wall")));
    EXPECT_TRUE(Physics::RaycastAll(o, d, Physics::Infinity, 0).empty());

    // Other queries take the mask the same way.
    EXPECT_TRUE(Physics::CheckSphere({5, 0, 10}, 0.1f, LayerMask::GetMask("Item")));
    EXPECT_FALSE(Physics::CheckSphere({5, 0, 10}, 0.1f, LayerMask::GetMask("Wall")));
    EXPECT_EQ(Names(Physics::SphereCastAll({-20, 0, 10}, 0.1f, d, 100.f, LayerMask::GetMask("Wall"))),
              std::vector<std::string>{"Box"});

    LogCapture log;
    // An unknown name adds no bit and logs a warning that contains the name; the known names
    // beside it still count.
    EXPECT_EQ(LayerMask::GetMask("Item", "Nope"), 1 << 8);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Nope"));
}

TEST_F(RayScene, OverlapSphereFindsTouchingCollidersInEnableOrder) {
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 10}, 0.1f).size(), 1u);
    std::vector<std::string> names;
    // The expected names follow the order in which SetUp made the colliders, not their distance.
    // Scaled begins 8.5 away and Zone 9 away, so a radius of 5.5 reaches neither.
    for (auto* c : Physics::OverlapSphere({0, 0, 10}, 5.5f))
        names.push_back(c->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Box", "Ball", "Pill", "Turned", "Child"}));
    // Touching counts: a sphere that just reaches the ball's surface finds it.
    EXPECT_TRUE(Physics::CheckSphere({2, 0, 10}, 2.f, LayerMask::GetMask("Item")));
    // The ball's surface is 3.5 - 1 = 2.5 from this centre, just out of reach of 2.4.
    EXPECT_FALSE(Physics::CheckSphere({1.5f, 0, 10}, 2.4f, LayerMask::GetMask("Item")));
    EXPECT_TRUE(Physics::OverlapSphere({10, 0, 10}, 0.5f, Physics::AllLayers, QueryTriggerInteraction::Ignore)
                    .empty());
}

TEST_F(RayScene, QueriesSeeTransformsAsTheyAreNow) {
    GameObject* ball = h->Find("Ball");
    h->Step();
    // No step runs between this move and the ray, so the query itself has to take in the new
    // position.
    ball->transform()->SetPosition({0, 0, 4});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->Name(), "Ball") << "moved this frame, found where it is";
    EXPECT_NEAR(hit.distance, 3.f, 1e-5f);

    // Moving a parent moves the collider of its child.
    GameObject* parent = h->Find("Parent");
    // The child's box now spans z 1 to 3, so the ray from z 0 meets it after 1 unit.
    parent->transform()->SetPosition({0, -5, 2});
    ASSERT_TRUE(Physics::Raycast({0, -5, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->Name(), "Child");
    EXPECT_NEAR(hit.distance, 1.f, 1e-5f);

    // Size changes are seen at once too, and disabled colliders are not seen at all.
    ball->GetComponent<SphereCollider>()->SetRadius(2.f);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2.f, 1e-5f);
    ball->GetComponent<SphereCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->Name(), "Box");
    // The object goes off and on while its collider is disabled. Enabling the collider afterwards
    // must still bring it back into queries.
    ball->SetActive(false);
    ball->SetActive(true);
    ball->GetComponent<SphereCollider>()->SetEnabled(true);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->Name(), "Ball");
}

// Colliders that did not move are passed over at a sync, and a sync with nothing moved anywhere
// returns at once; a collider must still be found where it is after each kind of move.
TEST_F(RayScene, CollidersThatStoodStillAndCollidersThatMovedAreBothFoundWhereTheyAre) {
    GameObject* parent = h->Find("Parent");
    GameObject* child = h->Find("Child");
    // True when the ray meets the child's near face where a centre at z puts it. The box is 2
    // deep, so the face is at z - 1; a stale position gives another distance and fails.
    auto childAt = [&](float z) {
        RaycastHit hit;
        return Physics::Raycast({0, -5, 0}, {0, 0, 1}, hit) && hit.collider->Name() == "Child" &&
               std::abs(hit.distance - (z - 1.f)) < 1e-4f;
    };
    struct Case {
        const char* what;
        std::function<void()> move;
        float expectedZ;
    };
    // The cases share one scene and each starts from where the last one ended, so their order
    // matters. The child's z is its parent's plus twice its own local z: with the parent at 9 a
    // local -1 gives 7, and with the parent at 12 it gives 10.
    const Case cases[] = {
        {"parent moved twice between queries (the child waits for its world placement the second "
         "time)",
         [&] {
             parent->transform()->SetPosition({0, -5, 6});
             parent->transform()->SetPosition({0, -5, 7});
         },
         7.f},
        {"parent moved, the child's placement read by someone else, then moved again",
         [&] {
             // The read between the two moves brings the child's world position up to date at z 8.
             // The second move must make it stale again, or the ray would meet the face at 7
             // instead of 8.
             parent->transform()->SetPosition({0, -5, 8});
             (void)child->transform()->Position();
             parent->transform()->SetPosition({0, -5, 9});
         },
         9.f},
        {"child moved on its own",
         [&] {
             child->transform()->SetLocalPosition({0, 0, -1});
         },
         7.f},
        {"nothing moved", [] {}, 7.f},
        {"set to where it already is",
         [&] {
             child->transform()->SetLocalPosition({0, 0, -1});
         },
         7.f},
        {"moved during a physics step's callbacks, before the next query",
         [&] {
             h->Step();
             parent->transform()->SetPosition({0, -5, 12});
         },
         10.f},
    };
    h->Step();
    ASSERT_TRUE(childAt(10.f)); // a unit box scaled by 2 around z = 10: its face at z = 9
    for (const Case& c : cases) {
        c.move();
        EXPECT_TRUE(childAt(c.expectedZ)) << c.what;
        // A run of queries with nothing moved in between keeps giving the same answer.
        EXPECT_TRUE(childAt(c.expectedZ)) << c.what << " (asked again)";
        // The space behind the child must be empty. In the first case the probe covers z 10.5 to
        // 11.5 and would still touch a box left behind at its old place, 9 to 11.
        EXPECT_FALSE(Physics::CheckSphere({0, -5, c.expectedZ + 4.f}, 0.5f)) << c.what;
    }
}

// A collider whose box comes out as it was (a turn about its own axis) keeps its grid cells without
// working them out again. After each kind of move, near cell borders and across them, a query must
// find every collider its probe overlaps, as a test of the probe against every shape says.
TEST_F(PhysicsFixture, QueriesFindEachColliderInTheCellsItHasMovedTo) {
    Boot();
    // The ball spans x 2.75 to 3.75, just short of a cell border at x = 4. Moved to 4.75 it spans
    // 4.25 to 5.25, wholly on the other side.
    SphereCollider* ball = Sphere("Ball", {3.25f, 1, 0}, 0.5f);
    CapsuleCollider* rod = Capsule("Rod", {-3.5f, 1, 0}, 0.25f, 2.f);
    BoxCollider* crate = Box("Crate", {0, 1, 3.5f}, {1, 1, 1});
    // A body beside a wall it is about to be pushed out of, over a cell border.
    SphereCollider* runner = Sphere("Runner", {3.25f, 1, -3}, 0.5f);
    runner->gameObject()->AddComponent<Rigidbody>();
    // Parked at x -10, beyond the grid of probes that ends at -6, until the last cases bring it
    // in.
    BoxCollider* wall = Box("Wall", {-10, 1, -3}, {1.5f, 2, 2});
    // Compares the query with a plain test of the same sphere against the shape of each collider
    // in the world. Both lists are sorted, since here only the set of names matters. It returns
    // whether something was expected, so that the caller can tell a real check from an empty one.
    auto probeAt = [&](const Vector3& p, const std::string& what) {
        const geom::Shape probe = geom::Shape::MakeSphere(p, 0.3f);
        std::vector<std::string> expected;
        for (const Collider* c : World().Colliders())
            if (geom::Overlap(probe, c->WorldShape())) expected.push_back(c->Name());
        std::vector<std::string> found;
        for (const Collider* c : Physics::OverlapSphere(p, 0.3f)) found.push_back(c->Name());
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << what << " at " << p.x << ", " << p.y << ", " << p.z;
        return !expected.empty();
    };
    // Asked at the end of one round and, the other way round, first in the next: the same cells are
    // looked at again right after a change.
    const Vector3 fixed[] = {{0, 1, 4}, {3.25f, 1, -3}, {3.25f, 1, 0}, {4.75f, 1, 0}};
    // One round is 25 * 7 * 21 = 3675 probes half a unit apart, with the fixed probes before and
    // after. The count must be above zero, or the round would pass by comparing empty lists with
    // each other.
    auto expectFound = [&](const std::string& what) {
        for (auto p = std::rbegin(fixed); p != std::rend(fixed); ++p)
            probeAt(*p, what + " (asked first)");
        int checked = 0;
        for (float x = -6.f; x <= 6.f; x += 0.5f)
            for (float y = -0.5f; y <= 2.5f; y += 0.5f)
                for (float z = -5.f; z <= 5.f; z += 0.5f)
                    checked += probeAt({x, y, z}, what) ? 1 : 0;
        EXPECT_GT(checked, 0) << what;
        for (const Vector3& p : fixed)
            probeAt(p, what + " (asked last)");
    };
    struct Case {
        const char* what;
        std::function<void()> move;
    };
    // Each case builds on the one before. The ball crosses the border, turns there, goes back and
    // crosses again, so cells kept from an earlier visit must not be taken for the present ones.
    const Case cases[] = {
        {"nothing moved", [] {}},
        {"a ball moved across a cell border", [&] { ball->transform()->SetPosition({4.75f, 1, 0}); }},
        {"turned about itself: the same box", [&] { ball->transform()->SetEulerAngles({0, 90, 0}); }},
        {"and moved back", [&] { ball->transform()->SetPosition({3.25f, 1, 0}); }},
        {"and over the border again, to where it was turned", [&] { ball->transform()->SetPosition({4.75f, 1, 0}); }},
        {"a rod turned about its own axis", [&] { rod->transform()->SetEulerAngles({0, 30, 0}); }},
        {"then laid down across a border", [&] { rod->transform()->SetEulerAngles({0, 30, 90}); }},
        {"a crate turned a quarter about y: the same box", [&] { crate->transform()->SetEulerAngles({0, 90, 0}); }},
        {"the crate moved to the border and scaled over it",
         [&] {
             // The crate is still turned by 90 degrees, so its local z scale of 3 stretches it
             // along world x, from -1.5 to 1.5. In z it runs from 3.5 to 4.5, across a border at
             // 4.
             crate->transform()->SetPosition({0, 1, 4});
             crate->transform()->SetLocalScale({1, 1, 3});
         }},
        {"its collider disabled and enabled where it is",
         [&] {
             crate->SetEnabled(false);
             // Probed here because the round after the case sees only the collider enabled again.
             expectFound("the crate's collider disabled");
             crate->SetEnabled(true);
         }},
        {"the cells made smaller", [&] { World().SetCellSize(0.75f); }},
        {"and larger again", [&] { World().SetCellSize(4.f); }},
        {"a wall moved onto the body: it is pushed out over the border at the step",
         [&] {
             // The wall now covers x 2 to 3.5 and the runner's centre is at 3.25, so the shortest
             // way out is toward +x. To come free, a radius of 0.5 needs its centre at x = 4, on
             // the border.
             wall->transform()->SetPosition({2.75f, 1, -3});
             h->Step();
         }},
        {"the body pushed back the other way",
         [&] {
             wall->transform()->SetPosition({5.25f, 1, -3});
             h->Step();
         }},
    };
    for (const Case& c : cases) {
        c.move();
        expectFound(c.what);
    }
    EXPECT_GT(runner->transform()->Position().x, 3.f) << "the body moved";
}

// The grid cells of a box are the floors of its corners over the cell size, held within the grid's
// limit; a box with a coordinate that is not finite has none. The world works them out a shorter
// way for boxes well inside the limit: it must give the same cells for every box.
TEST(PhysicsGrid, TheCellsOfABoxAreTheFloorsOfItsCornersOverTheCellSize) {
    // The limit counts cells, not units. An axis then has at most 2^21 - 1 cells, so the product
    // of three axes still fits a long long.
    constexpr float limit = float((1 << 20) - 1);
    // Returns the number of cells the box covers, or -1 when a corner divided by the cell size is
    // not finite. In that case lo and hi may be partly filled and mean nothing.
    auto reference = [&](const geom::Aabb& box, float size, int lo[3], int hi[3]) -> long long {
        long long n = 1;
        for (int i = 0; i < 3; ++i) {
            const float a = box.min[i] / size, b = box.max[i] / size;
            if (!std::isfinite(a) || !std::isfinite(b)) return -1;
            // The clamp comes before the cast because converting a float that is too large for an
            // int is undefined behaviour.
            lo[i] = static_cast<int>(std::floor(std::clamp(a, -limit, limit)));
            hi[i] = static_cast<int>(std::floor(std::clamp(b, -limit, limit)));
            n *= hi[i] - lo[i] + 1;
        }
        return n;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // Values where floor or the limit is easy to get wrong: signed zeros, neighbours of 4 and -4,
    // subnormals, both sides of the limit for cells of 4, and values that are not finite. The
    // negative tiny value divided by 4 rounds to -0 and falls in cell 0, while divided by 0.5 it
    // stays below zero and falls in cell -1.
    const float coordinates[] = {0.f,          -0.f,       4.f,       -4.f,         std::nextafter(4.f, 0.f),
                                 std::nextafter(-4.f, 0.f), 3.999f,   -8.f,         1e-30f,
                                 -1e-30f,      tiny,       -tiny,     limit * 4.f,  -limit * 4.f,
                                 std::nextafter(limit * 4.f, 0.f),    limit * 4.f + 4096.f, 1e30f,
                                 -1e30f,       inf,        -inf,      nan,          123.456f};
    const float sizes[] = {4.f, 0.5f, 0.75f, 3.f, 1e-3f};
    // The fixed seed makes the same boxes come up on each run with the same standard library.
    std::mt19937 random(20261224);
    std::uniform_real_distribution<float> nearby(-100.f, 100.f);
    // pick includes both of its ends, hence the - 1. Of the four ways, 0 and 1 give the hard
    // values and 2 and 3 both fall to the default, so about half the coordinates are ordinary
    // ones.
    std::uniform_int_distribution<int> pick(0, int(std::size(coordinates)) - 1), way(0, 3);
    int compared = 0;
    for (const float size : sizes)
        for (int round = 0; round < 4000; ++round) {
            geom::Aabb box;
            for (int i = 0; i < 6; ++i) {
                float& v = i < 3 ? box.min[i] : box.max[i - 3];
                switch (way(random)) {
                case 0:
                    v = coordinates[pick(random)];
                    break;
                case 1: // on a cell border, or one step either side of it
                    // A fresh draw of way picks the side: 0 or 1 steps down from the border, 2 or
                    // 3 steps up.
                    v = std::nextafter(std::round(nearby(random)) * size, way(random) < 2 ? -inf : inf);
                    break;
                default:
                    v = nearby(random);
                }
            }
            // The two corners were drawn independently and may be out of order. A NaN compares
            // false and stays where it is, so such a box still reaches the function.
            for (int i = 0; i < 3; ++i)
                if (box.min[i] > box.max[i]) std::swap(box.min[i], box.max[i]);
            int lo[3] = {}, hi[3] = {}, wantLo[3] = {}, wantHi[3] = {};
            const long long n = PhysicsWorld::CellSpan(box, size, lo, hi);
            const long long want = reference(box, size, wantLo, wantHi);
            ASSERT_EQ(n, want) << "size " << size << " box " << box.min.x << " " << box.min.y << " " << box.min.z
                               << " .. " << box.max.x << " " << box.max.y << " " << box.max.z;
            // Both sides agreed on -1, so there are no cells to compare.
            if (want < 0) continue;
            ++compared;
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(lo[i], wantLo[i]) << "axis " << i << " size " << size << " at " << box.min[i];
                ASSERT_EQ(hi[i], wantHi[i]) << "axis " << i << " size " << size << " at " << box.max[i];
            }
        }
    // There are 5 * 4000 = 20000 boxes. More than half must have had finite corners, so that the
    // cells themselves were compared often enough.
    EXPECT_GT(compared, 10000);
}

// A capsule keeps its segment and radius while its world rotation and scale stay the same. After each
// change, its shape must be, bit for bit, that of a new capsule with the same settings in the same
// place.
TEST_F(PhysicsFixture, ACapsuleHasTheShapeOfANewOneInItsPlaceAfterEachChange) {
    Boot();
    GameObject* parent = Object("Parent", {1, 2, 3});
    CapsuleCollider* pill = Capsule("Pill", {0, 0, 0}, 0.4f, 3.f);
    pill->transform()->SetParent(parent->transform(), false);
    // Builds a second capsule with the same settings under the same parent and compares the two
    // world shapes. Local values are copied rather than world ones, so both shapes come from the
    // same chain of transforms; going through world values could change the last bits.
    auto expectSameAsNew = [&](const std::string& what) {
        GameObject* twin = Object("Twin", {0, 0, 0});
        Transform* t = twin->transform();
        t->SetParent(parent->transform(), false);
        t->SetLocalPosition(pill->transform()->LocalPosition());
        t->SetLocalRotation(pill->transform()->LocalRotation());
        t->SetLocalScale(pill->transform()->LocalScale());
        auto* fresh = twin->AddComponent<CapsuleCollider>();
        fresh->SetCenter(pill->Center());
        fresh->SetRadius(pill->Radius());
        fresh->SetHeight(pill->Height());
        fresh->SetDirection(pill->Direction());
        const geom::Shape got = pill->WorldShape(), want = fresh->WorldShape();
        // Comparing bytes is stricter than ==, which takes 0 and -0 for equal, and it also accepts
        // a NaN that has the same bits on both sides.
        EXPECT_EQ(std::memcmp(&got.a, &want.a, sizeof(Vector3)), 0) << what;
        EXPECT_EQ(std::memcmp(&got.b, &want.b, sizeof(Vector3)), 0) << what;
        EXPECT_EQ(std::memcmp(&got.center, &want.center, sizeof(Vector3)), 0) << what;
        EXPECT_EQ(std::memcmp(&got.radius, &want.radius, sizeof(float)), 0) << what;
        // Removed at once, so that twins do not pile up under the parent from one check to the
        // next.
        Object::DestroyImmediate(twin);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    Transform* t = pill->transform();
    // Changes add up from case to case. With the radius of 0.9 set midway, the later height of 0.5
    // is below the diameter of 1.8, and the last case scales that same capsule to zero.
    const Case cases[] = {
        {"as made", [] {}},
        {"moved", [&] { t->SetLocalPosition({0.5f, -1, 2}); }},
        {"turned", [&] { t->SetLocalEulerAngles({10, 20, 30}); }},
        {"turned about its own axis", [&] { t->SetLocalEulerAngles({10, 80, 30}); }},
        {"moved again", [&] { t->SetLocalPosition({-3, 0.25f, 1}); }},
        {"scaled", [&] { t->SetLocalScale({1, 2, 0.5f}); }},
        {"its parent scaled", [&] { parent->transform()->SetLocalScale({3, 1, 1}); }},
        {"its parent turned", [&] { parent->transform()->SetLocalEulerAngles({0, 0, 90}); }},
        {"its parent moved", [&] { parent->transform()->SetLocalPosition({-7, 1, 0}); }},
        {"a new radius", [&] { pill->SetRadius(0.9f); }},
        {"a new height", [&] { pill->SetHeight(5.f); }},
        {"lying along x", [&] { pill->SetDirection(0); }},
        {"along z", [&] { pill->SetDirection(2); }},
        {"a new centre", [&] { pill->SetCenter({0, 1, 0}); }},
        {"mirrored", [&] { t->SetLocalScale({-1, 1, 1}); }},
        {"shorter than it is wide", [&] { pill->SetHeight(0.5f); }},
        {"flattened to nothing", [&] { t->SetLocalScale({0, 0, 0}); }},
    };
    for (const Case& c : cases) {
        c.change();
        expectSameAsNew(c.what);
        // Asked again with nothing changed.
        expectSameAsNew(std::string(c.what) + ", asked again");
    }
}

// A look over many cells passes over the rows of cells (along y) that hold no collider, and then
// gives its candidates in the order of the plain pass over every collider. After each change of
// which rows are used, long vertical rays and overlap spheres must find what a test against every
// collider alone finds.
TEST_F(PhysicsFixture, LooksOverTallRangesFindWhatEachColliderAloneSays) {
    Boot();
    BoxCollider* floor = Box("Floor", {0, -0.5f, 0}, {24, 1, 24});
    SphereCollider* ball = Sphere("Ball", {2, 1, 2}, 0.5f);
    BoxCollider* pillar = Box("Pillar", {-3, 6, 1}, {1, 12, 1});
    CapsuleCollider* rod = Capsule("Rod", {5, 0.5f, -4}, 0.3f, 3.f, 0);
    Box("Sensor", {-6, 2, -6}, {2, 4, 2}, true);
    std::vector<Collider*> all = {floor, ball, pillar, rod};
    // Checks the world's queries against each collider asked on its own: first vertical rays in
    // both directions, then spheres of three sizes. Results are sorted before comparing, so this
    // checks what is found and not the order in which it comes.
    auto expectFound = [&](const std::string& what) {
        for (float x = -8.f; x <= 8.f; x += 1.f)
            for (float z = -8.f; z <= 8.f; z += 1.f)
                for (const float sign : {1.f, -1.f}) {
                    // Rays start at y -10 going up or at y 70 going down, and a length of 80 makes
                    // both cover the same column. The shift by 0.25 keeps them off the side faces
                    // of the boxes, where a hit would hang on rounding.
                    const Ray ray({x + 0.25f, sign > 0 ? -10.f : 70.f, z + 0.25f}, {0, sign, 0});
                    std::vector<std::pair<std::string, float>> expected, found;
                    for (Collider* c : World().Colliders()) {
                        RaycastHit hit;
                        if (c->Raycast(ray, hit, 80.f)) expected.emplace_back(c->Name(), hit.distance);
                    }
                    for (const RaycastHit& h : Physics::RaycastAll(ray.origin, ray.direction, 80.f))
                        found.emplace_back(h.collider->Name(), h.distance);
                    // Pairs sort by name and then distance. Distances are compared exactly, so the
                    // query must return the very float that the collider's own ray test gives.
                    std::sort(expected.begin(), expected.end());
                    std::sort(found.begin(), found.end());
                    ASSERT_EQ(found, expected) << what << ": ray at " << x << ", " << z << " going " << sign;
                }
        for (float y = -2.f; y <= 34.f; y += 3.f)
            for (float x = -7.f; x <= 7.f; x += 3.5f)
                for (const float r : {1.9f, 3.f, 9.f}) {
                    const Vector3 p(x, y, x * 0.5f);
                    const geom::Shape probe = geom::Shape::MakeSphere(p, r);
                    std::vector<std::string> expected, found;
                    for (const Collider* c : World().Colliders())
                        if (geom::Overlap(probe, c->WorldShape())) expected.push_back(c->Name());
                    for (const Collider* c : Physics::OverlapSphere(p, r)) found.push_back(c->Name());
                    std::sort(expected.begin(), expected.end());
                    std::sort(found.begin(), found.end());
                    ASSERT_EQ(found, expected) << what << ": sphere " << r << " at " << x << ", " << y;
                }
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Each case starts from the scene the last one left, so rows fill and empty in this order.
    const Case cases[] = {
        {"as built", [] {}},
        {"a ball moved up into a row of its own", [&] { ball->transform()->SetPosition({2, 30, 2}); }},
        {"and back down: that row empty again", [&] { ball->transform()->SetPosition({2, 1, 2}); }},
        {"up again, then its collider disabled",
         [&] {
             // The ball is disabled while it is high up, so the row around y 22 loses its collider
             // without the ball moving out of it.
             ball->transform()->SetPosition({1, 22, -2});
             ball->SetEnabled(false);
         }},
        {"and enabled", [&] { ball->SetEnabled(true); }},
        {"the pillar made taller", [&] { pillar->transform()->SetLocalScale({1, 2.5f, 1}); }},
        {"a collider too big for the grid, high above", [&] { Box("Cloud", {0, 60, 0}, {400, 2, 400}); }},
        {"smaller cells", [&] { World().SetCellSize(1.f); }},
        {"larger cells", [&] { World().SetCellSize(4.f); }},
        {"all but the floor and the cloud taken away",
         [&] {
             // The floor is spared by its pointer. Sensor is not in the list, so it is looked up
             // by name and switched off separately.
             for (Collider* c : all)
                 if (c != floor) c->gameObject()->SetActive(false);
             h->Find("Sensor")->SetActive(false);
         }},
        {"the floor too: no row holds anything", [&] { floor->SetEnabled(false); }},
        {"everything back", [&] {
             floor->SetEnabled(true);
             for (Collider* c : all)
                 c->gameObject()->SetActive(true);
         }},
    };
    for (const Case& c : cases) {
        c.change();
        expectFound(c.what);
    }
}

TEST_F(PhysicsFixture, SphereCastAllReturnsEveryHitWithItsDistance) {
    Boot();
    Box("Wall", {0, 0, 10}, {2, 2, 2});
    Sphere("Near", {0.6f, 0, 4}, 0.25f);
    Sphere("Far", {0.8f, 0, 4}, 0.25f);                 // passes 0.05 beside the sweep
    Sphere("Start", {0, 0.5f, 0}, 0.2f);                // touching at the start
    Box("Corner", {0.5f, 0.5f, 6}, {0.4f, 0.4f, 0.4f}); // met at its corner (0.3, 0.3, 5.8)
    Box("Beside", {0.9f, 0, 7}, {0.4f, 0.4f, 0.4f});    // face at x 0.7, out of reach
    Capsule("Rod", {0, 0, 14}, 0.3f, 4.f, 0);
    Box("Diamond", {0, 0, 17}, {1, 1, 1})->transform()->SetEulerAngles({0, 45, 0});
    Sphere("Behind", {0, 0, -3}, 0.5f);
    Sphere("Beyond", {0, 0, 25}, 0.5f);
    Sphere("Sensor", {0, 0, 19}, 0.5f, true);

    struct Expect {
        std::string name;
        float distance;
    };
    // A sphere is met when the centres are as far apart as the radii add up to: Near is 0.6 aside
    // with a sum of 0.75, so contact comes sqrt(0.5625 - 0.36) = 0.45 before z 4, at 3.55. The
    // corner is sqrt(0.18) off the axis, which gives 5.8 - sqrt(0.25 - 0.18), about 5.54. Flat and
    // round fronts just lose both sizes: the rod is met at 14 - 0.3 - 0.5 = 13.2.
    const Expect expected[] = {
        {"Start", 0.f},
        {"Near", 4.f - std::sqrt(0.75f * 0.75f - 0.36f)},
        {"Corner", 5.8f - std::sqrt(0.25f - 0.18f)},
        {"Wall", 8.5f},
        {"Rod", 13.2f},
        {"Diamond", 17.f - kSqrt2 / 2.f - 0.5f},
        {"Sensor", 18.f},
    };
    const auto hits = Physics::SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, 20.f);
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(hits.size(), std::size(expected)) << ::testing::PrintToString(Names(hits));
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(hits[i].collider->Name(), expected[i].name);
        EXPECT_NEAR(hits[i].distance, expected[i].distance, 1e-4f);
        // At distance 0 the sphere already overlaps the collider, so the reported point need not
        // be one radius from the centre; that case is checked on its own below.
        if (hits[i].distance > 0.f) {
            // The contact point is on the collider, one radius from the swept centre.
            const Vector3 centre(0, 0, hits[i].distance);
            EXPECT_NEAR(glm::length(hits[i].point - centre), 0.5f, 1e-4f);
            EXPECT_NEAR(glm::length(hits[i].collider->ClosestPoint(hits[i].point) - hits[i].point), 0.f,
                        1e-4f);
        }
    }
    // Index 3 is Wall, whose front face is met flat, so the normal points straight back against
    // the sweep.
    EXPECT_NEAR(hits[3].normal.z, -1.f, 1e-5f);
    // The overlap at the start reports the collider's nearest point.
    EXPECT_NEAR(glm::length(hits[0].point - Vector3(0, 0.3f, 0)), 0.f, 1e-5f);

    EXPECT_EQ(Physics::SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, 20.f, Physics::AllLayers,
                                     QueryTriggerInteraction::Ignore)
                  .size(),
              std::size(expected) - 1);
    // The single-hit form must choose the collider that overlaps at the start, with its distance
    // of 0, over those met later.
    RaycastHit first;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, first, 20.f));
    EXPECT_EQ(first.collider->Name(), "Start");
    // Without a direction only what touches at the start is reported.
    EXPECT_EQ(Names(Physics::SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 0}, 20.f)),
              std::vector<std::string>{"Start"});
}

TEST_F(PhysicsFixture, UpwardSweepFindsItemsInAPile) {
    // As the player collects: a sphere swept straight up from the feet through a pile.
    Boot(R"("layers": ["Default", "", "", "", "", "", "", "", "Item"])");
    // When layers are given as an array, the position is the number: "Item" is the ninth entry and
    // so layer 8, the number that onItems sets.
    const int item = LayerMask::GetMask("Item");
    auto onItems = [](Collider* c) {
        c->gameObject()->SetLayer(8);
        return c;
    };
    onItems(Box("Low", {0.5f, 0.25f, 0}, {0.5f, 0.5f, 0.5f}));
    onItems(Box("High", {0, 3, 0}, {0.5f, 0.5f, 0.5f}));
    onItems(Box("Aside", {1.4f, 5, 0}, {0.5f, 0.5f, 0.5f})); // face at x 1.15: out of a radius of 1
    onItems(Box("Top", {0, 30, 0}, {0.5f, 0.5f, 0.5f}));     // beyond the 25 units swept
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});                // not an item
    const auto hits = Physics::SphereCastAll({0, 0, 0}, 1.f, Vectors::Up, 25.f, item);
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"Low", "High"}));
    // Low reaches from x 0.25 to 0.75 at the feet, inside the starting sphere of radius 1, so its
    // distance is exactly 0.
    EXPECT_EQ(hits[0].distance, 0.f);
    // The underside of High is at 2.75, and the sphere's top starts at 1, which leaves 1.75 to
    // travel.
    EXPECT_NEAR(hits[1].distance, 1.75f, 1e-5f);
}

TEST_F(PhysicsFixture, ColliderShapeHelpers) {
    Boot();
    auto* box = Box("Box", {1, 2, 3}, {2, 2, 2});
    box->transform()->SetEulerAngles({0, 45, 0});
    // The bounds are axis-aligned. Turned by 45 degrees about y, the half sizes of 1 reach cos 45
    // + sin 45 = sqrt(2) along x, while y is unchanged.
    const Bounds b = box->bounds();
    EXPECT_NEAR(b.extents.x, kSqrt2, 1e-5f);
    EXPECT_NEAR(b.extents.y, 1.f, 1e-5f);
    EXPECT_NEAR(b.center.z, 3.f, 1e-5f);

    auto* ball = Sphere("Ball", {0, 0, 0}, 1.f);
    ball->SetCenter({0, 1, 0});
    // The centre offset lifts the ball to y 1, so its top, the nearest point to y 5, is at 2.
    EXPECT_NEAR(glm::length(ball->ClosestPoint({0, 5, 0}) - Vector3(0, 2, 0)), 0.f, 1e-6f);
    EXPECT_EQ(ball->ClosestPoint({0, 1.5f, 0}), Vector3(0, 1.5f, 0)) << "inside: the point itself";

    auto* pill = Capsule("Pill", {0, 0, 0}, 0.5f, 3.f, 2);
    EXPECT_NEAR(pill->bounds().extents.z, 1.5f, 1e-6f);
    RaycastHit hit;
    // Along z the capsule begins at -1.5, which is 3.5 from the ray's start. The same ray limited
    // to 3 falls short of it further down.
    EXPECT_TRUE(pill->Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit, 10.f));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-5f);
    EXPECT_EQ(hit.collider, pill);
    EXPECT_FALSE(pill->Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit, 3.f));
    // Too short for its radius, a capsule is a sphere.
    pill->SetHeight(0.5f);
    EXPECT_NEAR(pill->bounds().extents.z, 0.5f, 1e-6f);

    LogCapture log;
    // Values out of range are refused: the radius stays 1 and the direction stays 2, and each
    // attempt logs one error.
    ball->SetRadius(-1.f);
    EXPECT_EQ(ball->Radius(), 1.f);
    pill->SetDirection(3);
    EXPECT_EQ(pill->Direction(), 2);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

} // namespace

TEST_F(PhysicsFixture, EachEngineFindsItsOwnWorld) {
    // The world is remembered per engine; engines that follow one another (and may reuse an
    // address) must each find their own, and its colliders.
    for (int round = 0; round < 3; ++round) {
        Boot();
        PhysicsWorld* world = PhysicsWorld::Current();
        ASSERT_NE(world, nullptr) << round;
        // The world found through the static lookup and the one the engine holds must be the same
        // object, not one left from an earlier round.
        EXPECT_EQ(world, h->GetEngine().GetSystem<PhysicsWorld>()) << round;
        Box("Crate", {0.f, 0.f, 0.f}, Vector3(1.f));
        h->Step(1);
        // Exactly one collider shows that those of the earlier rounds went away with their
        // engines.
        EXPECT_EQ(world->ColliderCount(), 1u) << round;
        EXPECT_EQ(Physics::OverlapSphere({0.f, 0.f, 0.f}, 0.5f).size(), 1u) << round;
        // The engine is ended here rather than in TearDown, so that the lookup can be seen to give
        // null once no engine is left and the next Boot starts from that state.
        h.reset();
        EXPECT_EQ(PhysicsWorld::Current(), nullptr) << round;
    }
}
