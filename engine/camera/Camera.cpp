/*
 * Converts between world, viewport and screen positions, builds the matching matrices, and finds
 * the cameras in use. World points pass through ToCamera into the camera's own axes, are divided
 * by HalfExtents and then scaled to 0..1 and to pixels; the reverse functions undo the same steps.
 * The engine holds a list of live cameras, which OnEnable and OnDisable maintain and which Main
 * and AllCameras search.
 */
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
#include <limits>

namespace engine {

void Camera::Serialize(Fields& f) {
    f("fieldOfView", fieldOfView)("nearClipPlane", nearClipPlane)("farClipPlane", farClipPlane)(
        "orthographic", orthographic)("orthographicSize", orthographicSize)(
        "backgroundColor", backgroundColor)("clearFlags", clearFlags)("depth", depth);
    // The tests are written as "not inside the range" so that a NaN, which fails every comparison,
    // is refused too.
    if (!(fieldOfView > 0.f && fieldOfView < 180.f))
        f.Fail(f.Child("fieldOfView"), "must be between 0 and 180 degrees");
    // An orthographic view has no division by depth, so its near plane may be at zero or behind
    // the camera.
    if (!orthographic && !(nearClipPlane > 0.f))
        f.Fail(f.Child("nearClipPlane"), "must be above 0 for a perspective camera");
    if (!(farClipPlane > nearClipPlane)) f.Fail(f.Child("farClipPlane"), "must be beyond nearClipPlane");
    if (!(orthographicSize > 0.f)) f.Fail(f.Child("orthographicSize"), "must be above 0");
    // A NaN here would break the ordering that AllCameras sorts by.
    if (!std::isfinite(depth)) f.Fail(f.Child("depth"), "must be a finite number");
}

void Camera::OnEnable() {
    Engine::Get().LiveCameras().emplace_back(this);
}

void Camera::OnDisable() {
    // Also sweeps out handles whose component no longer exists.
    std::erase_if(Engine::Get().LiveCameras(), [this](const Handle<Component>& h) {
        const Component* c = h.Get();
        return c == nullptr || c == this;
    });
}

namespace {

/// Where a camera stands in scene order: its root's place among the loaded roots, then its
/// object's place among its siblings on every level down, then its place on the object.
std::vector<int> SceneOrderKey(const Camera* camera, const std::vector<GameObject*>& roots) {
    // Filled from the camera upwards and reversed at the end. The second component of an object
    // that is child 2 of the first root gets {0, 2, min + 1}. Compared left to right, a camera on
    // the root itself, {0, min}, comes before it.
    std::vector<int> key;
    const GameObject* go = camera->gameObject();
    const auto& comps = go->Components();
    // An object's components come before its children: below every sibling index.
    key.push_back(std::numeric_limits<int>::min() +
                  static_cast<int>(std::find_if(comps.begin(), comps.end(),
                                                [camera](const auto& c) { return c.get() == camera; }) -
                                   comps.begin()));
    const Transform* t = go->transform();
    for (; t->Parent(); t = t->Parent())
        key.push_back(t->GetSiblingIndex());
    key.push_back(static_cast<int>(std::find(roots.begin(), roots.end(), t->gameObject()) - roots.begin()));
    std::reverse(key.begin(), key.end());
    return key;
}

/// The live cameras that are not on their way out, in scene order (the order a walk of the
/// scene meets them). Usually there are one or two, so the keys are made only to break ties.
std::vector<Camera*> LiveCamerasInSceneOrder(bool taggedMainOnly) {
    std::vector<Camera*> out;
    for (const Handle<Component>& h : Engine::Get().LiveCameras()) {
        auto* c = static_cast<Camera*>(h.Get());
        // The list can hold handles to components that are gone, so null is expected here.
        if (!c || !c->IsActiveAndEnabled() || c->IsDestroyRequested()) continue;
        if (taggedMainOnly && (c->gameObject()->IsDestroyRequested() || !c->CompareTag("MainCamera")))
            continue;
        out.push_back(c);
    }
    // Skips collecting the roots when there is nothing to order.
    if (out.size() < 2) return out;
    const std::vector<GameObject*> roots = Engine::Get().AllRoots();
    std::vector<std::pair<std::vector<int>, Camera*>> keyed;
    keyed.reserve(out.size());
    for (Camera* c : out)
        keyed.emplace_back(SceneOrderKey(c, roots), c);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        out[i] = keyed[i].second;
    return out;
}

} // namespace

Camera* Camera::Main() {
    // Asked several times a frame; with one tagged camera (the usual case) nothing is sorted.
    Camera* only = nullptr;
    for (const Handle<Component>& h : Engine::Get().LiveCameras()) {
        auto* c = static_cast<Camera*>(h.Get());
        if (!c || !c->IsActiveAndEnabled() || c->IsDestroyRequested() || c->gameObject()->IsDestroyRequested() ||
            !c->CompareTag("MainCamera"))
            continue;
        // A second match means that order matters. The helper applies the same tests as this loop,
        // so its list cannot be empty here.
        if (only) return LiveCamerasInSceneOrder(true).front();
        only = c;
    }
    return only;
}

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> out = LiveCamerasInSceneOrder(false);
    // The stable sort leaves cameras of equal depth in scene order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

// Never below 1, as both sizes are used as divisors.
int Camera::PixelWidth() const {
    return std::max(Screen::Width(), 1);
}
int Camera::PixelHeight() const {
    return std::max(Screen::Height(), 1);
}
float Camera::Aspect() const {
    return float(PixelWidth()) / float(PixelHeight());
}

// A 60 degree view at 16:9 gives tan(30) = 0.577 upwards and 1.026 sideways; an orthographic size
// of 5 gives 5 and 8.89.
Vector2 Camera::HalfExtents() const {
    const float a = Aspect();
    if (orthographic) return {orthographicSize * a, orthographicSize};
    const float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    return {t * a, t};
}

Vector3 Camera::ToCamera(const Vector3& world) const {
    const Transform* t = transform();
    // The conjugate of a unit quaternion is its inverse. The object's scale is left out on purpose
    // of both directions, so distances stay in world units.
    return glm::conjugate(t->Rotation()) * (world - t->Position());
}

Vector3 Camera::FromCamera(const Vector3& local) const {
    const Transform* t = transform();
    return t->Position() + t->Rotation() * local;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    if (orthographic) {
        // The same extents as in the point conversions, so what is drawn and what is picked agree.
        const Vector2 h = HalfExtents();
        return glm::ortho(-h.x, h.x, -h.y, h.y, nearClipPlane, farClipPlane);
    }
    return glm::perspective(fieldOfView * Mathf::Deg2Rad, Aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::ViewMatrix() const {
    const Transform* t = transform();
    Matrix4x4 worldToCamera = glm::mat4_cast(glm::conjugate(t->Rotation()));
    // Multiplied on the right, so a point is first moved by the camera's position and then
    // rotated. The other order would rotate around the world's origin.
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
    // Not clamped: points off the screen give values outside 0..1. With a 60 degree view, a point
    // 0.577 up and 2 ahead gives 0.5 and so a viewport y of 0.75. The depth returned is the true
    // one, not the nudged one.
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
    // Undoes the perspective division, so y 0.75 at depth 2 gives 0.577 up again. At depth 0 every
    // position falls on the camera itself.
    return FromCamera({nx * h.x * z, ny * h.y * z, z});
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint({screen.x / float(PixelWidth()), screen.y / float(PixelHeight()), screen.z});
}

Ray Camera::ViewportPointToRay(const Vector2& viewport) const {
    const Vector2 h = HalfExtents();
    const float nx = viewport.x * 2.f - 1.f, ny = viewport.y * 2.f - 1.f;
    const Transform* t = transform();
    // Orthographic rays are parallel; only their starting points differ.
    if (orthographic) return Ray{FromCamera({nx * h.x, ny * h.y, nearClipPlane}), t->Forward()};
    const Vector3 d{nx * h.x, ny * h.y, 1.f};
    // The direction has z = 1 before it is normalized, so multiplying it by the near distance
    // lands exactly on the near plane. A normalized one would fall short towards the screen's
    // edges.
    return Ray{FromCamera(d * nearClipPlane), Mathf::Normalized(t->Rotation() * d)};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    return ViewportPointToRay({screen.x / float(PixelWidth()), screen.y / float(PixelHeight())});
}

CF_REGISTER_COMPONENT(engine::Camera);

} // namespace engine
