// Projection, screen <-> world mapping, rays, the matrices and the main camera.
#include "engine/camera/Camera.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using testing_support::TempDir;

namespace {

struct CameraFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Headless> h;
    void SetUp() override {
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        o.screenWidth = 1080;
        o.screenHeight = 1920;
        h = std::make_unique<Headless>(o);
        h->Boot();
    }
    Camera* NewCamera(const Vector3& position, const Vector3& euler, const char* tag = "Untagged") {
        auto* go = new GameObject("Camera");
        go->SetTag(tag);
        go->transform()->SetPosition(position);
        go->transform()->SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps, const char* what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

/// Distance of a point from the line of a ray.
float DistanceFromRay(const Ray& r, const Vector3& p) {
    const Vector3 d = p - r.origin;
    return glm::length(d - r.direction * glm::dot(d, r.direction));
}

} // namespace

using CameraProjection = CameraFixture;

TEST_F(CameraProjection, ScreenPointRayPassesThroughTheProjectedWorldPoint) {
    struct Pose {
        const char* name;
        Vector3 position, euler;
        bool orthographic;
        float fov;
    };
    const Pose poses[] = {
        {"at the origin", {0, 0, 0}, {0, 0, 0}, false, 60.f},
        {"game rig: high and tilted down", {0, 18, -14}, {50, 0, 0}, false, 40.f},
        {"turned and rolled", {3, 2, 1}, {-20, 135, 15}, false, 75.f},
        {"orthographic tilted", {0, 10, -10}, {45, 30, 0}, true, 60.f},
    };
    const Vector3 points[] = {{0, 0, 10}, {2, -1, 5}, {-4, 3, 30}, {0.5f, 0.5f, 1.f}};
    for (const auto& pose : poses) {
        SCOPED_TRACE(pose.name);
        Camera* cam = NewCamera(pose.position, pose.euler);
        cam->orthographic = pose.orthographic;
        cam->fieldOfView = pose.fov;
        cam->orthographicSize = 7.f;
        for (Vector3 local : points) {
            // Points placed in front of the camera, in its own frame.
            const Vector3 p = cam->transform()->TransformPoint(local);
            const Vector3 s = cam->WorldToScreenPoint(p);
            EXPECT_NEAR(s.z, local.z, 1e-3f); // z is the distance along the forward
            const Ray ray = cam->ScreenPointToRay({s.x, s.y});
            EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-5f);
            EXPECT_LT(DistanceFromRay(ray, p), 1e-3f * std::max(1.f, local.z));
            EXPECT_GT(glm::dot(p - ray.origin, ray.direction), 0.f); // in front, not behind
            // The ray starts on the near plane.
            EXPECT_NEAR(glm::dot(ray.origin - cam->transform()->Position(), cam->transform()->Forward()),
                        cam->nearClipPlane, 1e-4f);
            ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f, "screen back to world");
            const Vector3 v = cam->WorldToViewportPoint(p);
            ExpectNear(cam->ViewportToWorldPoint(v), p, 2e-3f, "viewport back to world");
        }
        Object::DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraProjection, CentreOfTheScreenIsStraightAhead) {
    Camera* cam = NewCamera({1, 5, -3}, {30, 45, 0});
    const Vector3 forward = cam->transform()->Forward();
    const Ray ray = cam->ScreenPointToRay({540.f, 960.f});
    ExpectNear(ray.direction, forward, 1e-5f, "ray direction");
    const Vector3 ahead = cam->transform()->Position() + forward * 12.f;
    ExpectNear(cam->WorldToScreenPoint(ahead), {540.f, 960.f, 12.f}, 1e-2f, "point ahead");
    EXPECT_EQ(cam->PixelWidth(), 1080);
    EXPECT_EQ(cam->PixelHeight(), 1920);
    EXPECT_FLOAT_EQ(cam->Aspect(), 1080.f / 1920.f);
}

TEST_F(CameraProjection, FieldOfViewAndOrthographicSizeSetTheScreenEdges) {
    Camera* cam = NewCamera({0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 90.f; // the top edge is at 45 degrees: y = distance
    const float a = 1080.f / 1920.f;
    ExpectNear(cam->WorldToScreenPoint({0, 10, 10}), {540, 1920, 10}, 0.05f, "top edge");
    ExpectNear(cam->WorldToScreenPoint({-10 * a, -10, 10}), {0, 0, 10}, 0.05f, "bottom left corner");
    // Behind the camera z is negative.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.f);

    cam->orthographic = true;
    cam->orthographicSize = 4.f; // half the view height in world units, at any distance
    for (float d : {1.f, 10.f, 100.f}) {
        ExpectNear(cam->WorldToScreenPoint({0, 4, d}), {540, 1920, d}, 0.05f, "ortho top");
        ExpectNear(cam->WorldToScreenPoint({4 * a, -4, d}), {1080, 0, d}, 0.05f, "ortho bottom right");
    }
    const Ray r = cam->ScreenPointToRay({1080, 1920});
    ExpectNear(r.direction, Vectors::Forward, 1e-6f, "ortho rays are parallel");
    ExpectNear(r.origin, {4 * a, 4, cam->nearClipPlane}, 1e-4f, "ortho ray origin");
    EXPECT_FLOAT_EQ(r.GetPoint(2.f).z, cam->nearClipPlane + 2.f);
}

TEST_F(CameraProjection, MatricesAgreeWithTheScreenMapping) {
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Camera* cam = NewCamera({2, 9, -7}, {40, -20, 0});
        cam->orthographic = ortho;
        cam->nearClipPlane = 0.5f;
        cam->farClipPlane = 200.f;
        const Matrix4x4 view = cam->ViewMatrix();
        // Right-handed GL view: the camera's forward becomes -z, its up stays +y.
        const Vector3 fwd = cam->transform()->Forward();
        ExpectNear(Vector3(view * Vector4(fwd, 0.f)), {0, 0, -1}, 1e-5f, "forward -> -z");
        ExpectNear(Vector3(view * Vector4(cam->transform()->Up(), 0.f)), {0, 1, 0}, 1e-5f, "up -> +y");
        ExpectNear(Vector3(view * Vector4(cam->transform()->Position(), 1.f)), {0, 0, 0}, 1e-4f,
                   "eye -> origin");
        const Matrix4x4 pv = cam->ProjectionMatrix() * view;
        for (Vector3 local :
             {Vector3(1, 2, 5), Vector3(-3, 0.5f, 40), Vector3(0, 0, 0.5f), Vector3(0, 0, 200)}) {
            const Vector3 p = cam->transform()->TransformPoint(local);
            const Vector4 clip = pv * Vector4(p, 1.f);
            const Vector3 ndc = Vector3(clip) / clip.w;
            const Vector3 vp = cam->WorldToViewportPoint(p);
            EXPECT_NEAR(ndc.x, vp.x * 2.f - 1.f, 1e-4f);
            EXPECT_NEAR(ndc.y, vp.y * 2.f - 1.f, 1e-4f);
            EXPECT_GE(ndc.z, -1.f - 1e-4f); // depth -1 at near, 1 at far
            EXPECT_LE(ndc.z, 1.f + 1e-4f);
            if (local.z == 0.5f) {
                EXPECT_NEAR(ndc.z, -1.f, 1e-4f);
            }
            if (local.z == 200.f) {
                EXPECT_NEAR(ndc.z, 1.f, 1e-3f);
            }
        }
        Object::DestroyImmediate(cam->gameObject());
    }
}

using MainCamera = CameraFixture;

TEST_F(MainCamera, IsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* other = NewCamera({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* first = NewCamera({0, 0, 0}, {0, 0, 0}, "MainCamera");
    Camera* second = NewCamera({0, 0, 0}, {0, 0, 0}, "MainCamera");
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), first);

    second->gameObject()->SetActive(true);
    other->depth = 5.f;
    first->depth = -1.f;
    const auto all = Camera::AllCameras();
    EXPECT_EQ(all, (std::vector<Camera*>{first, second, other}));
}

// The main camera comes from the cameras the scene keeps as they are enabled and disabled, not
// from a walk; what it picks must still be what a walk in scene order would pick.
TEST_F(MainCamera, FollowsSceneOrderTagsAndDestructionWithoutAWalk) {
    Camera* a = NewCamera({0, 0, 0}, {0, 0, 0}, "MainCamera");
    Camera* b = NewCamera({0, 0, 0}, {0, 0, 0}, "MainCamera");
    // Enabled in the opposite order of the scene: the scene's order still decides.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), a);

    // Moved under a later root, it comes after the other one; a child after its parent.
    auto* holder = new GameObject("Holder");
    a->transform()->SetParent(holder->transform(), false);
    EXPECT_EQ(Camera::Main(), b);
    b->transform()->SetParent(holder->transform(), false);
    EXPECT_EQ(Camera::Main(), a); // first child of the holder
    a->transform()->SetParent(b->transform(), false);
    EXPECT_EQ(Camera::Main(), b); // its parent
    a->transform()->SetParent(nullptr, false);

    // Tags are read as they are now.
    b->gameObject()->SetTag("Untagged");
    EXPECT_EQ(Camera::Main(), a);
    b->gameObject()->SetTag("MainCamera");

    // Destroyed: gone from the moment it is asked for, and for good after the frame.
    const Handle<Camera> second(b);
    Object::Destroy(a->gameObject());
    EXPECT_EQ(Camera::Main(), b);
    h->Step();
    EXPECT_EQ(Camera::Main(), second.Get());
    Object::Destroy(b);
    EXPECT_EQ(Camera::Main(), nullptr);
    h->Step();
    EXPECT_FALSE(second);
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_TRUE(Camera::AllCameras().empty());

    // A camera kept across loads comes after the loaded scene's; a camera added while its
    // object is inactive counts once the object is active.
    Camera* kept = NewCamera({0, 0, 0}, {0, 0, 0}, "MainCamera");
    Object::DontDestroyOnLoad(kept->gameObject());
    auto* later = new GameObject("Later");
    later->SetTag("MainCamera");
    later->SetActive(false);
    Camera* late = later->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), kept);
    later->SetActive(true);
    EXPECT_EQ(Camera::Main(), late);
    EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{late, kept}));
}

TEST_F(MainCamera, ContentSettingsAreReadAndChecked) {
    dir.Write("Templates/Rig.json", R"({"name": "Rig", "children": [{"name": "Cam", "tag": "MainCamera",
        "position": [0, 18, -14], "rotation": [50, 0, 0],
        "components": [{"type": "Camera", "fieldOfView": 40, "farClipPlane": 300, "clearFlags": "SolidColor",
                        "backgroundColor": "#336699", "depth": -1}]}]})");
    dir.Write("Templates/BadCam.json", R"({"components": [{"type": "Camera", "fieldOfView": 0}]})");
    dir.Write("Templates/BadClip.json",
              R"({"components": [{"type": "Camera", "nearClipPlane": 5, "farClipPlane": 2}]})");
    ASSERT_NE(Instantiate(*Template::Load("Templates/Rig")), nullptr);
    Camera* cam = Camera::Main();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40.f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 300.f);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_NEAR(cam->backgroundColor.b, 0.6f, 1e-3f);
    EXPECT_FLOAT_EQ(cam->depth, -1.f);

    LogCapture log;
    EXPECT_EQ(Instantiate(*Template::Load("Templates/BadCam")), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "fieldOfView: must be between 0 and 180 degrees"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "BadCam.json"));
    EXPECT_EQ(Instantiate(*Template::Load("Templates/BadClip")), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "farClipPlane: must be beyond nearClipPlane"));
}
