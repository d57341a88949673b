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

struct Band {
    float bottom, top;
    float Height() const { return top - bottom; }
};

/// Which rows of the view (pushed out by the margins) one face of the instance covers from edge
/// to edge, hit from its front between the near and the far plane. A row is covered when the
/// rays through both of its ends hit the face in range: the face's projection is convex, and
/// so is the part of the screen where a flat face's depth is in range (that depth is linear
/// across the screen), so a row whose ends are inside is inside all along, and the covered
/// rows form one band, found by halving from a covered row towards each edge.
std::optional<Band> CoveredRows(const Matrix4x4& viewProj, const MeshInstance& instance, MeshKind kind,
                                float marginX, float marginY) {
    if (!(glm::determinant(glm::mat3(instance.model)) > 0.f)) return std::nullopt;
    const Matrix4x4 toMesh = glm::inverse(viewProj * instance.model);
    const float sx = 1.f + marginX, sy = 1.f + marginY;
    const auto hits = [&](const Face& face, float x, float y) {
        const Vector4 n = toMesh * Vector4(x, y, -1.f, 1.f);
        const Vector4 f = toMesh * Vector4(x, y, 1.f, 1.f);
        if (!(std::abs(n.w) > 1e-12f) || !(std::abs(f.w) > 1e-12f)) return false;
        const Vector3 nearPoint = Vector3(n) / n.w, farPoint = Vector3(f) / f.w;
        const float dn = (nearPoint[face.axis] - face.at) * face.out;
        const float df = (farPoint[face.axis] - face.at) * face.out;
        // In front of the face at the near plane, behind it at the far plane, not grazing either.
        if (!(dn > 0.f) || !(df < 0.f)) return false;
        const float t = dn / (dn - df);
        if (!(t > 1e-4f) || !(t < 1.f - 1e-4f)) return false;
        const Vector3 hit = nearPoint + (farPoint - nearPoint) * t;
        for (int a = 0; a < 3; ++a)
            if (a != face.axis && !(std::abs(hit[a]) < 0.5f)) return false;
        return true;
    };
    const auto rowCovered = [&](const Face& face, float y) {
        return hits(face, -sx, y) && hits(face, sx, y);
    };
    const auto faceRows = [&](const Face& face) -> std::optional<Band> {
        const bool topIn = rowCovered(face, sy), bottomIn = rowCovered(face, -sy);
        if (topIn && bottomIn) return Band{-1.f, 1.f};
        float inside = 0.f;
        bool found = false;
        for (float y : {0.f, 0.5f, -0.5f})
            if (rowCovered(face, y)) {
                inside = y;
                found = true;
                break;
            }
        if (!found) return std::nullopt;
        // Halving towards an edge: `in` stays a covered row, `out` an uncovered one.
        const auto edge = [&](float out) {
            float in = inside;
            for (int i = 0; i < 16; ++i) {
                const float mid = 0.5f * (in + out);
                (rowCovered(face, mid) ? in : out) = mid;
            }
            return in;
        };
        return Band{bottomIn ? -1.f : edge(-sy), topIn ? 1.f : edge(sy)};
    };
    if (kind == MeshKind::Plane) return faceRows(PlaneFaces[0]);
    std::optional<Band> best;
    for (const Face& face : BoxFaces)
        if (const auto band = faceRows(face); band && (!best || band->Height() > best->Height())) best = band;
    return best;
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
    constexpr float Worthwhile = 1.f; // half the view's height, in device units
    const auto cover = [&](std::size_t batch, std::size_t instance) -> std::optional<ViewCover> {
        const MeshBatch& b = list.batches[batch];
        const auto band = CoveredRows(viewProj, b.instances[instance], b.shape.kind, marginX, marginY);
        if (!band || band->Height() < Worthwhile) return std::nullopt;
        return ViewCover{batch, instance, band->bottom, band->top};
    };
    if (hint && hint->batch < list.batches.size()) {
        const MeshBatch& b = list.batches[hint->batch];
        if (Flat(b.shape.kind) && hint->instance < b.instances.size())
            if (auto c = cover(hint->batch, hint->instance)) return c;
    }
    std::optional<ViewCover> best;
    for (std::size_t i = 0; i < list.batches.size(); ++i) {
        if (!Flat(list.batches[i].shape.kind)) continue;
        for (std::size_t j = 0; j < list.batches[i].instances.size(); ++j) {
            const auto c = cover(i, j);
            if (!c) continue;
            if (c->Whole()) return c;
            if (!best || c->top - c->bottom > best->top - best->bottom) best = c;
        }
    }
    return best;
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
