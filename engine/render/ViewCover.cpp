#include "engine/render/ViewCover.h"

#include "engine/render/DrawList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace engine {

namespace {

/// The faces of the unit meshes that are flat squares of side 1: an axis, the face's place on
/// it, and which way it looks (+1 along the axis, -1 against it).
struct Face {
    int axis;
    float at;
    float out;
};
constexpr Face BoxFaces[] = {{0, 0.5f, 1.f},   {0, -0.5f, -1.f}, {1, 0.5f, 1.f},
                             {1, -0.5f, -1.f}, {2, 0.5f, 1.f},   {2, -0.5f, -1.f}};
constexpr Face PlaneFaces[] = {{1, 0.f, 1.f}};

/// Whether one face of the instance is hit from its front by the rays through all four
/// (pushed-out) corners of the view, between the near and the far plane. The face and the
/// view are both convex, so the corners settle it for every pixel in between; and the depth
/// of a flat face varies linearly across the screen, so it stays in range in between too.
bool Covers(const Matrix4x4& viewProj, const MeshInstance& instance, MeshKind kind, float marginX,
            float marginY) {
    if (!(glm::determinant(glm::mat3(instance.model)) > 0.f)) return false;
    const Matrix4x4 toMesh = glm::inverse(viewProj * instance.model);
    Vector3 nearPoint[4], farPoint[4];
    const float sx = 1.f + marginX, sy = 1.f + marginY;
    const Vector2 corners[4] = {{-sx, -sy}, {sx, -sy}, {sx, sy}, {-sx, sy}};
    for (int i = 0; i < 4; ++i) {
        const Vector4 n = toMesh * Vector4(corners[i], -1.f, 1.f);
        const Vector4 f = toMesh * Vector4(corners[i], 1.f, 1.f);
        if (!(std::abs(n.w) > 1e-12f) || !(std::abs(f.w) > 1e-12f)) return false;
        nearPoint[i] = Vector3(n) / n.w;
        farPoint[i] = Vector3(f) / f.w;
    }
    const auto faceCovers = [&](const Face& face) {
        for (int i = 0; i < 4; ++i) {
            const float dn = (nearPoint[i][face.axis] - face.at) * face.out;
            const float df = (farPoint[i][face.axis] - face.at) * face.out;
            // In front of the face at the near plane, behind it at the far plane, not grazing either.
            if (!(dn > 0.f) || !(df < 0.f)) return false;
            const float t = dn / (dn - df);
            if (!(t > 1e-4f) || !(t < 1.f - 1e-4f)) return false;
            const Vector3 hit = nearPoint[i] + (farPoint[i] - nearPoint[i]) * t;
            for (int a = 0; a < 3; ++a)
                if (a != face.axis && !(std::abs(hit[a]) < 0.5f)) return false;
        }
        return true;
    };
    if (kind == MeshKind::Plane) return faceCovers(PlaneFaces[0]);
    for (const Face& face : BoxFaces)
        if (faceCovers(face)) return true;
    return false;
}

bool Flat(MeshKind kind) {
    return kind == MeshKind::Box || kind == MeshKind::Plane;
}

} // namespace

std::optional<ViewCover> FindViewCover(const DrawList& list, const Matrix4x4& viewProj, int width, int height,
                                       const std::optional<ViewCover>& hint) {
    if (width <= 0 || height <= 0) return std::nullopt;
    // Four pixels to spare on every side: a pixel at the very edge is covered whatever the rounding.
    const float marginX = 8.f / static_cast<float>(width), marginY = 8.f / static_cast<float>(height);
    if (hint && hint->batch < list.batches.size()) {
        const MeshBatch& b = list.batches[hint->batch];
        if (Flat(b.shape.kind) && hint->instance < b.instances.size() &&
            Covers(viewProj, b.instances[hint->instance], b.shape.kind, marginX, marginY))
            return hint;
    }
    for (std::size_t i = 0; i < list.batches.size(); ++i) {
        const MeshBatch& b = list.batches[i];
        if (!Flat(b.shape.kind)) continue;
        for (std::size_t j = 0; j < b.instances.size(); ++j)
            if (Covers(viewProj, b.instances[j], b.shape.kind, marginX, marginY)) return ViewCover{i, j};
    }
    return std::nullopt;
}

bool IsSoftwareRasteriser(std::string_view glRendererName) {
    std::string name(glRendererName.substr(0, 256));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"llvmpipe", "softpipe", "swiftshader", "software"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

} // namespace engine
