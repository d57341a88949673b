#pragma once
// The camera: where the scene is seen from and how it is projected onto the screen.
//
// Conventions. World axes are x right, y up, z forward. The camera looks along its
// transform's forward (+z) with its up as the screen's up. Screen positions are in
// pixels with the origin at the bottom left (as touches are); viewport positions are
// 0..1 over the screen. The camera always covers the whole screen, and its aspect is
// Screen::Width() / Screen::Height().
//
// Matrices are for OpenGL-style rendering: ViewMatrix() is the right-handed view
// transform, which turns the camera's +z (forward) into view-space -z, i.e. the inverse
// of the camera's position and rotation (scale ignored) followed by a flip of z.
// ProjectionMatrix() maps view space to clip space with depth -1 (near) .. 1 (far).
// ProjectionMatrix() * ViewMatrix() * (p, 1), divided by w, gives the same x and y as
// WorldToViewportPoint(p) * 2 - 1.
#include "engine/camera/Ray.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <vector>

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera final : public Component {
public:
    CF_COMPONENT_NAME("Camera")

    /// Vertical field of view in degrees (perspective).
    float fieldOfView = 60.f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    bool orthographic = false;
    /// Half the height of the view in world units (orthographic).
    float orthographicSize = 5.f;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 1.f};
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    /// Cameras draw in order of depth, lowest first.
    float depth = 0.f;

    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

    /// The first enabled camera, in scene order, whose object is tagged "MainCamera";
    /// null when there is none.
    static Camera* Main();
    /// Every enabled camera on an active object, ordered by depth (scene order for ties).
    static std::vector<Camera*> AllCameras();

    float Aspect() const;
    int PixelWidth() const;
    int PixelHeight() const;

    Matrix4x4 ProjectionMatrix() const;
    Matrix4x4 ViewMatrix() const;

    /// Pixels from the bottom left; z is the distance in front of the camera along its
    /// forward (negative behind it, where x and y are mirrored as with any projection).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    /// 0..1 over the screen; z as for WorldToScreenPoint.
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    /// The inverse of WorldToScreenPoint: z is the distance along the camera's forward.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    /// The ray from the near plane through a screen position: it passes through every
    /// world point that WorldToScreenPoint maps onto that position.
    Ray ScreenPointToRay(const Vector2& screen) const;
    Ray ViewportPointToRay(const Vector2& viewport) const;

private:
    /// World-to-camera transform without the z flip (+z forward).
    Vector3 ToCamera(const Vector3& world) const;
    Vector3 FromCamera(const Vector3& local) const;
    /// Half extents of the view at distance 1 (perspective) or overall (orthographic).
    Vector2 HalfExtents() const;
};

} // namespace engine

CF_ENUM_NAMES(engine::CameraClearFlags, {"Skybox", engine::CameraClearFlags::Skybox},
              {"SolidColor", engine::CameraClearFlags::SolidColor},
              {"Depth", engine::CameraClearFlags::Depth}, {"Nothing", engine::CameraClearFlags::Nothing});
