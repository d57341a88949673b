#pragma once
// What the renderer needs from a camera: a view and a projection in OpenGL's
// conventions, and the colour the frame is cleared to.
//
// The world is x right, y up, z forward, and cameras look along their +z. The
// view matrix flips z so eye space is the usual right-handed one with the
// camera looking down -z; the projection maps eye space to clip space (-1..1).
#include "engine/math/Types.h"

namespace engine {

struct CameraView {
    Matrix4x4 view{1.f};
    Matrix4x4 proj{1.f};
    Color clear{0.80f, 0.90f, 0.98f, 1.f};

    Matrix4x4 ViewProjection() const { return proj * view; }
    Vector3 Position() const;
    /// World directions of the camera's axes (forward is where it looks).
    Vector3 Right() const;
    Vector3 Up() const;
    Vector3 Forward() const;
    /// Screen pixels (origin bottom-left) of a world point; z is the distance along
    /// the view direction (negative behind the camera).
    Vector3 WorldToScreenPoint(const Vector3& world, int screenWidth, int screenHeight) const;
};

/// A perspective camera placed at `position` with `rotation` (its +z is the view direction).
CameraView MakePerspectiveView(const Vector3& position, const Quaternion& rotation, float verticalFovDegrees,
                               float aspect, float nearPlane, float farPlane);
/// A perspective camera at `eye` looking at `target` with world up.
CameraView MakeLookAtView(const Vector3& eye, const Vector3& target, float verticalFovDegrees, float aspect,
                          float nearPlane = 0.3f, float farPlane = 200.f);

/// The camera the frame is drawn with. Picks the scene's main camera; without
/// one, a fixed view from (0, 12, -10) looking at the origin.
CameraView FindMainCameraView(float aspect);

} // namespace engine
