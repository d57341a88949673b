#include "engine/render/CameraView.h"

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {
// Eye space looks down -z; the world's cameras look along +z.
const Matrix4x4 FlipZ = glm::scale(Matrix4x4(1.f), Vector3(1.f, 1.f, -1.f));
} // namespace

Vector3 CameraView::Position() const {
    return Vector3(glm::inverse(view)[3]);
}
Vector3 CameraView::Right() const {
    return glm::normalize(Vector3(glm::inverse(view)[0]));
}
Vector3 CameraView::Up() const {
    return glm::normalize(Vector3(glm::inverse(view)[1]));
}
Vector3 CameraView::Forward() const {
    return -glm::normalize(Vector3(glm::inverse(view)[2]));
}

Vector3 CameraView::WorldToScreenPoint(const Vector3& world, int w, int h) const {
    const Vector4 eye = view * Vector4(world, 1.f);
    const Vector4 clip = proj * eye;
    const float iw = clip.w != 0.f ? 1.f / clip.w : 0.f;
    return {(clip.x * iw * 0.5f + 0.5f) * static_cast<float>(w),
            (clip.y * iw * 0.5f + 0.5f) * static_cast<float>(h), -eye.z};
}

CameraView MakePerspectiveView(const Vector3& position, const Quaternion& rotation, float fov, float aspect,
                               float nearPlane, float farPlane) {
    CameraView v;
    const Matrix4x4 cameraToWorld = glm::translate(Matrix4x4(1.f), position) * glm::mat4_cast(rotation);
    v.view = FlipZ * glm::inverse(cameraToWorld);
    v.proj = glm::perspective(glm::radians(fov), aspect > 0.f ? aspect : 1.f, nearPlane, farPlane);
    return v;
}

CameraView MakeLookAtView(const Vector3& eye, const Vector3& target, float fov, float aspect, float nearPlane,
                          float farPlane) {
    CameraView v;
    // The left-handed look-at keeps +x on the right of the screen for a camera
    // looking along +z; the flip then turns it into the renderer's eye space.
    v.view = FlipZ * glm::lookAtLH(eye, target, Vector3(0, 1, 0));
    v.proj = glm::perspective(glm::radians(fov), aspect > 0.f ? aspect : 1.f, nearPlane, farPlane);
    return v;
}

// ---------------------------------------------------------------------------------
// Camera adapter. When the scene camera component is linked in, this is the one
// place that reads it:
//
//     if (auto* cam = engine::Camera::Main())
//         return {cam->ViewMatrix(), cam->ProjectionMatrix(), cam->BackgroundColor()};
//
// (ViewMatrix must already include the z flip described in CameraView.h.)
// ---------------------------------------------------------------------------------
CameraView FindMainCameraView(float aspect) {
    if (const Camera* cam = Engine::Current() ? Camera::Main() : nullptr) {
        CameraView v;
        v.view = cam->ViewMatrix();
        v.proj = cam->ProjectionMatrix();
        v.clear = cam->backgroundColor;
        return v;
    }
    return MakeLookAtView({0.f, 12.f, -10.f}, {0.f, 0.f, 0.f}, 50.f, aspect);
}

} // namespace engine
