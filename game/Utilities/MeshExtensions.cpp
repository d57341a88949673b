#include "game/Utilities/MeshExtensions.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderComponents.h"
#include "game/Utilities/TransformExtensions.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <vector>

CF_REGISTER_COMPONENT(MeshCombiner);

namespace Kaldor::Extensions {

namespace {

/// The renderers that take part, collected before anything is deactivated, so that closing a
/// parent does not hide its children from the walk.
std::vector<engine::MeshRenderer*> RenderersUnder(engine::Transform* transform, bool includeInactive) {
    std::vector<engine::MeshRenderer*> out;
    for (engine::MeshRenderer* r :
         transform->gameObject()->GetComponentsInChildren<engine::MeshRenderer>(includeInactive))
        if (includeInactive || r->IsActiveAndEnabled()) out.push_back(r);
    return out;
}

/// Resets the transform's local values for the lifetime of the guard.
class AtRest {
public:
    explicit AtRest(engine::Transform* transform)
        : _transform(transform), _values(TransformExtensions::GetValues(transform)) {
        TransformExtensions::ResetTransform(transform);
    }
    ~AtRest() { TransformExtensions::SetValues(_transform, _values); }
    AtRest(const AtRest&) = delete;
    AtRest& operator=(const AtRest&) = delete;

private:
    engine::Transform* _transform;
    TransformValues _values;
};

engine::Matrix4x4 UnitMeshToWorld(const engine::MeshRenderer& r) {
    return r.transform()->LocalToWorldMatrix() * r.MeshToLocal();
}

} // namespace

engine::MeshData MeshExtensions::CombineAllChildMeshes(engine::Transform* transform, bool includeInactive,
                                                       bool closeChild) {
    engine::MeshData combined;
    if (!transform) return combined;
    const std::vector<engine::MeshRenderer*> renderers = RenderersUnder(transform, includeInactive);
    {
        AtRest rest(transform);
        // At rest the transform's world is its parent's; this brings the parts into the transform's
        // own space even when it hangs under a moved parent.
        const engine::Matrix4x4 toOwnSpace = transform->WorldToLocalMatrix();
        for (engine::MeshRenderer* r : renderers) {
            const engine::MeshData part = engine::GenerateMesh(r->Shape());
            const engine::Matrix4x4 m = toOwnSpace * UnitMeshToWorld(*r);
            // A mirroring matrix turns every triangle inside out; swapping two corners keeps the
            // outward winding the renderer relies on for culling.
            const float det = glm::determinant(glm::mat3(m));
            // A part squashed flat (a zero size or scale) is not drawn, so it adds nothing; a plane
            // is flat by nature and still shows.
            if (!std::isfinite(det) || (std::abs(det) < 1e-12f && r->mesh != engine::MeshKind::Plane))
                continue;
            const bool mirrored = det < 0.f;
            for (std::size_t i = 0; i + 2 < part.vertices.size(); i += 3) {
                engine::Vector3 a(m * engine::Vector4(part.vertices[i].position, 1.f));
                engine::Vector3 b(m * engine::Vector4(part.vertices[i + 1].position, 1.f));
                engine::Vector3 c(m * engine::Vector4(part.vertices[i + 2].position, 1.f));
                if (mirrored) std::swap(b, c);
                // Flat shading: the face normal of the placed triangle is its normal. A triangle
                // squashed to a line shows nothing and is left out.
                const engine::Vector3 n = glm::cross(b - a, c - a);
                const float area = glm::length(n);
                if (!(area > 1e-12f) || !std::isfinite(area)) continue;
                const engine::Vector3 normal = n / area;
                for (const engine::Vector3& p : {a, b, c}) {
                    combined.vertices.push_back({p, normal});
                    combined.colors.push_back(r->color);
                }
            }
        }
    }
    if (closeChild)
        for (engine::MeshRenderer* r : renderers)
            r->gameObject()->SetActive(false);
    if (!combined.vertices.empty()) {
        combined.boundsMin = combined.boundsMax = combined.vertices[0].position;
        for (const engine::MeshVertex& v : combined.vertices) {
            combined.boundsMin = glm::min(combined.boundsMin, v.position);
            combined.boundsMax = glm::max(combined.boundsMax, v.position);
        }
    }
    return combined;
}

engine::Bounds MeshExtensions::CalculateBoundsWithMeshRenderers(engine::Transform* transform,
                                                                bool includeInactive) {
    engine::Bounds box; // empty, at the world origin
    if (!transform) return box;
    const std::vector<engine::MeshRenderer*> renderers = RenderersUnder(transform, includeInactive);
    AtRest rest(transform);
    for (engine::MeshRenderer* r : renderers) {
        // A renderer's world bounds: the box around its mesh's own bounds, placed.
        const engine::MeshData mesh = engine::GenerateMesh(r->Shape());
        const engine::Matrix4x4 m = UnitMeshToWorld(*r);
        for (int corner = 0; corner < 8; ++corner) {
            const engine::Vector3 local((corner & 1) ? mesh.boundsMax.x : mesh.boundsMin.x,
                                        (corner & 2) ? mesh.boundsMax.y : mesh.boundsMin.y,
                                        (corner & 4) ? mesh.boundsMax.z : mesh.boundsMin.z);
            box.Encapsulate(engine::Vector3(m * engine::Vector4(local, 1.f)));
        }
    }
    return box;
}

} // namespace Kaldor::Extensions
