// The camera rig eases towards its target once per physics step.
#include "game/Input/CameraManager.h"

#include "engine/camera/Camera.h"
#include "engine/content/Template.h"
#include "tests/game/Input/InputTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The engine is the first member, so it exists before SetUp creates objects in it. The two
// pointers are borrowed; the fixture never deletes what they point to.
struct CameraManagerTest : ::testing::Test {
    Headless h{input_test::Options()};
    CameraManager* rig = nullptr;
    Transform* target = nullptr;

    void SetUp() override {
        auto* rigObject = new GameObject("CameraRig");
        rigObject->transform()->SetPosition({0, 0, 0});
        rig = rigObject->AddComponent<CameraManager>();
        target = (new GameObject("Target"))->transform();
        // Different signs and sizes on x and z give each axis its own expected value.
        target->SetPosition({100, 0, -50});
    }
    Vector3 RigPosition() const { return rig->transform()->Position(); }
};

// The share per step is rate times step length, 6 * 0.02 = 0.12. It applies to what is left, so
// the moves shrink: x goes to 12, then by 88 * 0.12 = 10.56 to 22.56.
TEST_F(CameraManagerTest, CoversTwelvePercentOfTheRemainingDistancePerStep) {
    rig->SetTarget(target);
    EXPECT_TRUE(rig->IsActive());
    h.Step(); // one physics step of 0.02 s at the default rate 6
    EXPECT_NEAR(RigPosition().x, 12.f, 1e-4f);
    EXPECT_NEAR(RigPosition().z, -6.f, 1e-4f);
    h.Step();
    EXPECT_NEAR(RigPosition().x, 12.f + 88.f * 0.12f, 1e-4f);
}

TEST_F(CameraManagerTest, FollowsAMovingTargetAndRateIsClampedToOneStep) {
    // Here 1000 * 0.02 = 20 is cut to 1. Unclamped, the rig would overshoot by nineteen times the
    // distance.
    rig->smoothValue = 1000.f; // rate × step above 1: the rig lands on the target, never beyond
    rig->SetTarget(target);
    h.Step();
    // Exact equality is meant: a full step has to end on the target itself, not close to it.
    EXPECT_EQ(RigPosition(), target->Position());
    target->SetPosition({-3, 2, 1});
    h.Step();
    EXPECT_EQ(RigPosition(), Vector3(-3, 2, 1));
}

TEST_F(CameraManagerTest, StopAtPointIgnoresLaterMovementOfTheFormerTarget) {
    rig->SetTarget(target);
    h.Step();
    auto* door = (new GameObject("Door"))->transform();
    door->SetPosition({10, 0, 10});
    rig->Stop(*door);
    EXPECT_FALSE(rig->IsActive());
    door->SetPosition({500, 0, 500}); // the point's position at the call counts
    target->SetPosition({-1000, 0, 0});
    // At 12 percent per step, 0.88^400 of the distance is left, far below the tolerance, so the
    // rig counts as arrived.
    h.Step(400);
    EXPECT_NEAR(RigPosition().x, 10.f, 1e-3f);
    EXPECT_NEAR(RigPosition().z, 10.f, 1e-3f);
}

TEST_F(CameraManagerTest, StopWithoutPointKeepsEasingToTheLastTargetPosition) {
    rig->SetTarget(target);
    h.Step();
    // Called after one step, while the rig is still at x = 12. Dropping the target ends the
    // following but not the movement: the remembered position (100, 0, -50) stays the goal.
    rig->Stop();
    EXPECT_FALSE(rig->IsActive());
    EXPECT_EQ(rig->Target(), nullptr);
    target->SetPosition({0, 0, 0});
    h.Step(400);
    EXPECT_NEAR(RigPosition().x, 100.f, 1e-3f);
    EXPECT_NEAR(RigPosition().z, -50.f, 1e-3f);
}

// Uses no fixture, since the fixture's own rig would already be the instance and the first one
// here would be the duplicate.
TEST(CameraManagerAlone, WithoutTargetTheRigHoldsItsPlaceAndADuplicateGoes) {
    Headless h{input_test::Options()};
    auto* first = new GameObject("CameraRig");
    first->transform()->SetPosition({4, 5, 6});
    auto* rig = first->AddComponent<CameraManager>();
    // A handle turns false once its object is destroyed, whereas a raw pointer would dangle and
    // couldn't be tested.
    Handle<GameObject> duplicate(new GameObject("SecondRig"));
    duplicate->AddComponent<CameraManager>();
    h.Step(50);
    EXPECT_EQ(first->transform()->Position(), Vector3(4, 5, 6));
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(CameraManager::Instance(), rig);
}

TEST_F(CameraManagerTest, DestroyedTargetLeavesTheRigAtItsLastPosition) {
    rig->SetTarget(target);
    h.Step();
    // The rig has to remember the position by itself, because the transform it followed no longer
    // exists during the steps below.
    Object::Destroy(target->gameObject());
    h.Step(400);
    EXPECT_FALSE(rig->IsActive());
    EXPECT_NEAR(RigPosition().x, 100.f, 1e-3f);
}

} // namespace

namespace {

TEST(CameraRigTemplate, BuildsARigWithTheMainCameraUnderIt) {
    Headless h{input_test::Options()};
    auto t = Template::Load("Templates/Camera/CameraRig");
    ASSERT_TRUE(t);
    GameObject* rig = Instantiate(*t, Vector3(3, 0, 4), IdentityRotation());
    ASSERT_NE(rig, nullptr);
    ASSERT_EQ(CameraManager::Instance(), rig->GetComponent<CameraManager>());
    Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->transform()->Parent(), rig->transform());
    // The rig moves, the camera keeps its offset from it.
    auto* target = (new GameObject("Player"))->transform();
    // Differs from the rig's start only in x, so the rig travels 10 units along one axis.
    target->SetPosition({13, 0, 4});
    CameraManager::Instance()->SetTarget(target);
    const Vector3 offset = camera->transform()->Position() - rig->transform()->Position();
    h.Step(500);
    EXPECT_NEAR(rig->transform()->Position().x, 13.f, 1e-3f);
    // Measured in world space before and after the move; the parent link carries the camera along.
    const Vector3 after = camera->transform()->Position() - rig->transform()->Position();
    EXPECT_NEAR(glm::length(after - offset), 0.f, 1e-4f);
}

} // namespace

namespace {

// Bounds hold the rig over the level: x and z clamp, y is free; crossed bounds centre; cleared
// bounds let it go again.
TEST_F(CameraManagerTest, BoundsKeepTheRigInsideTheLevel) {
    // The bounds are two-dimensional: their y component limits the rig's z.
    struct Case {
        Vector2 min, max;
        Vector3 expected;
    };
    // The cases run one after another on the same rig, so each SetBounds replaces the last and the
    // rig starts from where the previous case left it. In the second, min.x = 4 exceeds max.x = 2,
    // and the rig settles at (4 + 2) / 2 = 3.
    const Case cases[] = {
        {{-5.f, 0.f}, {5.f, 10.f}, {5.f, 0.f, 0.f}},    // target at (100, 0, -50): the corner
        {{4.f, -60.f}, {2.f, 10.f}, {3.f, 0.f, -50.f}}, // x crossed: centred; z inside: followed
        {{-500.f, -500.f}, {500.f, 500.f}, {100.f, 0.f, -50.f}},
    };
    rig->SetTarget(target);
    for (const Case& c : cases) {
        rig->SetBounds(c.min, c.max);
        h.Step(400);
        EXPECT_NEAR(glm::length(RigPosition() - c.expected), 0.f, 1e-3f)
            << c.expected.x << ", " << c.expected.z;
    }
    // These bounds are dropped before a step runs. If they still held, the rig would end at x = 1
    // instead of 100.
    rig->SetBounds({0.f, 0.f}, {1.f, 1.f});
    rig->ClearBounds();
    h.Step(400);
    EXPECT_NEAR(RigPosition().x, 100.f, 1e-3f);
}

} // namespace
