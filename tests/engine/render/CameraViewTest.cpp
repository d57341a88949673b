// Camera views: the world's handedness survives the trip to the screen.
#include "engine/render/CameraView.h"
#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Builds views three ways, from the scene's main camera, from a position and rotation, and from an
// eye and a target, then projects known points and compares pixels and depth. No camera is created
// here, so the first test gets the fallback view. WorldToScreenPoint takes the screen size on each
// call and returns a signed depth in z.
TEST(CameraView, FallbackLooksAtTheOriginFromBehindAndAbove) {
    const CameraView v = FindMainCameraView(1080.f / 1920.f);
    const Vector3 pos = v.Position();
    EXPECT_NEAR(pos.x, 0.f, 1e-4f);
    EXPECT_NEAR(pos.y, 12.f, 1e-4f);
    EXPECT_NEAR(pos.z, -10.f, 1e-4f);
    const Vector3 toOrigin = glm::normalize(-pos);
    EXPECT_GT(glm::dot(v.Forward(), toOrigin), 0.9999f);

    // The origin lies on the view axis, so it lands mid-screen and its depth is the whole
    // distance, sqrt(12 * 12 + 10 * 10), about 15.62.
    const Vector3 centre = v.WorldToScreenPoint({0, 0, 0}, 1080, 1920);
    EXPECT_NEAR(centre.x, 540.f, 0.5f);
    EXPECT_NEAR(centre.y, 960.f, 0.5f);
    EXPECT_NEAR(centre.z, glm::length(pos), 1e-3f);
}

TEST(CameraView, WorldAxesMapToScreenDirections) {
    // x right, y up, z forward (away from a camera that looks along +z).
    const CameraView v = MakePerspectiveView({0, 1, -10}, IdentityRotation(), 60.f, 1.f, 0.3f, 100.f);
    const Vector3 o = v.WorldToScreenPoint({0, 1, 0}, 1000, 1000);
    EXPECT_GT(v.WorldToScreenPoint({1, 1, 0}, 1000, 1000).x, o.x);
    EXPECT_GT(v.WorldToScreenPoint({0, 2, 0}, 1000, 1000).y, o.y);
    EXPECT_GT(v.WorldToScreenPoint({0, 1, 5}, 1000, 1000).z, o.z);
    EXPECT_LT(v.WorldToScreenPoint({0, 1, -20}, 1000, 1000).z, 0.f); // behind the camera
    EXPECT_NEAR(glm::dot(v.Right(), Vector3(1, 0, 0)), 1.f, 1e-5f);
    EXPECT_NEAR(glm::dot(v.Up(), Vector3(0, 1, 0)), 1.f, 1e-5f);
}

// LookRotation turns the eye-to-target vector, here (-3, -8, 8), into the rotation the placed view
// needs, so both must project alike.
TEST(CameraView, PlacedAndLookAtViewsAgree) {
    const Vector3 eye{3, 8, -6};
    const Vector3 target{0, 0, 2};
    const CameraView a = MakeLookAtView(eye, target, 50.f, 0.5f);
    const CameraView b = MakePerspectiveView(eye, Mathf::LookRotation(target - eye), 50.f, 0.5f, 0.3f, 200.f);
    for (const Vector3 p : {Vector3(0, 0, 0), Vector3(2, 1, 5), Vector3(-4, 0, 9)}) {
        const Vector3 sa = a.WorldToScreenPoint(p, 540, 960), sb = b.WorldToScreenPoint(p, 540, 960);
        EXPECT_NEAR(sa.x, sb.x, 0.05f);
        EXPECT_NEAR(sa.y, sb.y, 0.05f);
        EXPECT_NEAR(sa.z, sb.z, 1e-3f);
    }
}

} // namespace
