#include "engine/camera/Camera.h"

#include "engine/content/Registry.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

void Camera::Serialize(Fields& f) {
    f("fieldOfView", fieldOfView)("nearClipPlane", nearClipPlane)("farClipPlane", farClipPlane)(
        "orthographic", orthographic)("orthographicSize", orthographicSize)(
        "backgroundColor", backgroundColor)("clearFlags", clearFlags)("depth", depth);
    if (!(fieldOfView > 0.f && fieldOfView < 180.f))
        f.Fail(f.Child("fieldOfView"), "must be between 0 and 180 degrees");
    if (!orthographic && !(nearClipPlane > 0.f))
        f.Fail(f.Child("nearClipPlane"), "must be above 0 for a perspective camera");
    if (!(farClipPlane > nearClipPlane)) f.Fail(f.Child("farClipPlane"), "must be beyond nearClipPlane");
    if (!(orthographicSize > 0.f)) f.Fail(f.Child("orthographicSize"), "must be above 0");
    if (!std::isfinite(depth)) f.Fail(f.Child("depth"), "must be a finite number");
}

Camera* Camera::Main() {
    for (GameObject* go : GameObject::FindGameObjectsWithTag("MainCamera"))
        for (Camera* c : go->GetComponents<Camera>())
            if (c->IsActiveAndEnabled()) return c;
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> out;
    for (GameObject* root : Engine::Get().AllRoots())
        for (Camera* c : root->GetComponentsInChildren<Camera>())
            if (c->IsActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

int Camera::PixelWidth() const {
    return std::max(Screen::Width(), 1);
}
int Camera::PixelHeight() const {
    return std::max(Screen::Height(), 1);
}
float Camera::Aspect() const {
    return float(PixelWidth()) / float(PixelHeight());
}

Vector2 Camera::HalfExtents() const {
    const float a = Aspect();
    if (orthographic) return {orthographicSize * a, orthographicSize};
    const float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    return {t * a, t};
}

Vector3 Camera::ToCamera(const Vector3& world) const {
    const Transform* t = transform();
    return glm::conjugate(t->Rotation()) * (world - t->Position());
}

Vector3 Camera::FromCamera(const Vector3& local) const {
    const Transform* t = transform();
    return t->Position() + t->Rotation() * local;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    if (orthographic) {
        const Vector2 h = HalfExtents();
        return glm::ortho(-h.x, h.x, -h.y, h.y, nearClipPlane, farClipPlane);
    }
    return glm::perspective(fieldOfView * Mathf::Deg2Rad, Aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::ViewMatrix() const {
    const Transform* t = transform();
    Matrix4x4 worldToCamera = glm::mat4_cast(glm::conjugate(t->Rotation()));
    worldToCamera = glm::translate(worldToCamera, -t->Position());
    const Matrix4x4 flipZ = glm::scale(Matrix4x4(1.f), Vector3(1.f, 1.f, -1.f));
    return flipZ * worldToCamera;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 l = ToCamera(world);
    const Vector2 h = HalfExtents();
    Vector2 ndc;
    if (orthographic) {
        ndc = {l.x / h.x, l.y / h.y};
    } else {
        // On the camera's own plane the projection is undefined; keep the numbers finite.
        const float z = std::abs(l.z) < 1e-6f ? std::copysign(1e-6f, l.z) : l.z;
        ndc = {l.x / (z * h.x), l.y / (z * h.y)};
    }
    return {(ndc.x + 1.f) * 0.5f, (ndc.y + 1.f) * 0.5f, l.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * float(PixelWidth()), v.y * float(PixelHeight()), v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const Vector2 h = HalfExtents();
    const float nx = viewport.x * 2.f - 1.f, ny = viewport.y * 2.f - 1.f, z = viewport.z;
    if (orthographic) return FromCamera({nx * h.x, ny * h.y, z});
    return FromCamera({nx * h.x * z, ny * h.y * z, z});
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint({screen.x / float(PixelWidth()), screen.y / float(PixelHeight()), screen.z});
}

Ray Camera::ViewportPointToRay(const Vector2& viewport) const {
    const Vector2 h = HalfExtents();
    const float nx = viewport.x * 2.f - 1.f, ny = viewport.y * 2.f - 1.f;
    const Transform* t = transform();
    if (orthographic) return Ray{FromCamera({nx * h.x, ny * h.y, nearClipPlane}), t->Forward()};
    const Vector3 d{nx * h.x, ny * h.y, 1.f};
    return Ray{FromCamera(d * nearClipPlane), Mathf::Normalized(t->Rotation() * d)};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    return ViewportPointToRay({screen.x / float(PixelWidth()), screen.y / float(PixelHeight())});
}

CF_REGISTER_COMPONENT(engine::Camera);

} // namespace engine
