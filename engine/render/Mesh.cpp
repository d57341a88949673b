/*
 * Builds the unit meshes as loose triangles. GenerateMesh first canonicalises the shape it is
 * given, then the kind picks a direct builder for box and plane, or a profile that Lathe spins
 * around the y axis for the rest. Both routes end in AddTriangle, which drops slivers, settles the
 * winding and appends three vertices with one flat normal. Capsules get a second pass that
 * squeezes them and redoes their normals; the bounds are measured last, from the finished
 * positions.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr int DefaultSegments = 12;

/// Appends one triangle with its face normal, turned so that the normal points
/// the same way as `outward` (every generated mesh is convex around the origin,
/// or, for the plane, faces up).
void AddTriangle(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 outward) {
    Vector3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    if (len < 1e-9f) return; // degenerate: nothing to see
    n /= len;
    if (glm::dot(n, outward) < 0.f) {
        // Swapping two corners reverses the winding, so the stored order still agrees with the
        // flipped normal. Callers may therefore list corners in either direction.
        std::swap(b, c);
        n = -n;
    }
    m.vertices.push_back({a, n});
    m.vertices.push_back({b, n});
    m.vertices.push_back({c, n});
}

// The centroid serves as the outward direction, which holds only while the mesh is convex around
// the origin. A face through the origin, like the plane, has to pass its direction itself.
void AddConvexTriangle(MeshData& m, Vector3 a, Vector3 b, Vector3 c) {
    AddTriangle(m, a, b, c, (a + b + c) / 3.f);
}

void AddQuad(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    // a-b-c-d around the quad
    AddConvexTriangle(m, a, b, c);
    AddConvexTriangle(m, a, c, d);
}

struct ProfilePoint {
    float radius;
    float y;
};

/// Revolves a profile (top to bottom) around the y axis.
void Lathe(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
    const float step = 2.f * Pi / static_cast<float>(segments);
    const float offset = step * 0.5f; // a flat side faces the viewer at rest
    auto at = [&](const ProfilePoint& p, int j) {
        // The wrap gives the last column the very angle of the first, so the seam closes without a
        // rounding gap.
        const float a = offset + step * static_cast<float>(j % segments);
        return Vector3(p.radius * std::cos(a), p.y, p.radius * std::sin(a));
    };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        const ProfilePoint& p = profile[i];
        const ProfilePoint& q = profile[i + 1];
        for (int j = 0; j < segments; ++j) {
            const Vector3 a = at(p, j), b = at(p, j + 1), c = at(q, j + 1), d = at(q, j);
            if (p.radius <= 0.f && q.radius <= 0.f) continue;
            // At a point on the axis two corners of the quad coincide, so one triangle is enough.
            // A 12-segment cylinder gets 12 for each cap and 24 for its side, 48 in all.
            if (p.radius <= 0.f)
                AddConvexTriangle(m, a, c, d);
            else if (q.radius <= 0.f)
                AddConvexTriangle(m, a, b, c);
            else
                AddQuad(m, a, b, c, d);
        }
    }
}

void Box(MeshData& m) {
    const float h = 0.5f;
    const Vector3 v[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                          {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    AddQuad(m, v[0], v[1], v[2], v[3]); // back (-z)
    AddQuad(m, v[5], v[4], v[7], v[6]); // front (+z)
    AddQuad(m, v[4], v[0], v[3], v[7]); // left
    AddQuad(m, v[1], v[5], v[6], v[2]); // right
    AddQuad(m, v[3], v[2], v[6], v[7]); // top
    AddQuad(m, v[4], v[5], v[1], v[0]); // bottom
}

void Plane(MeshData& m) {
    const float h = 0.5f;
    const Vector3 up{0, 1, 0};
    AddTriangle(m, {-h, 0, -h}, {h, 0, -h}, {h, 0, h}, up);
    AddTriangle(m, {-h, 0, -h}, {h, 0, h}, {-h, 0, h}, up);
}

// Yields rings + 1 points of an arc, with angles measured from the top pole: 0 is the top, Pi / 2
// the equator, Pi the bottom.
std::vector<ProfilePoint> SphereProfile(int rings, float radius, float centerY, float fromAngle,
                                        float toAngle) {
    std::vector<ProfilePoint> p;
    for (int i = 0; i <= rings; ++i) {
        const float t = fromAngle + (toAngle - fromAngle) * static_cast<float>(i) / static_cast<float>(rings);
        float r = radius * std::sin(t);
        // sin(Pi) in floats is not quite 0; snapping puts the pole exactly on the axis, where all
        // columns meet in one point.
        if (std::abs(r) < 1e-6f) r = 0.f;
        p.push_back({r, centerY + radius * std::cos(t)});
    }
    return p;
}

} // namespace

MeshShape MakeMeshShape(MeshKind kind, int segments, float capsuleAspect) {
    MeshShape s;
    s.kind = kind;
    if (kind == MeshKind::Box || kind == MeshKind::Plane) return s;
    // 0 or less means the default 12, while 1 becomes 3 and 100 becomes 64.
    s.segments = std::clamp(segments <= 0 ? DefaultSegments : segments, 3, 64);
    if (kind == MeshKind::Capsule) {
        const float a = std::isfinite(capsuleAspect) ? capsuleAspect : 2.f;
        // An aspect of 1.37 gives 27.4 and is stored as 27, so nearly equal capsules share a mesh.
        // Anything flatter than a sphere is held at 20.
        s.aspect20 = std::clamp(static_cast<int>(std::lround(a * 20.f)), 20, 400);
    }
    return s;
}

MeshData GenerateMesh(const MeshShape& shapeIn) {
    // Shapes filled in by hand may hold values out of range, such as 0 segments; an already
    // canonical shape comes through unchanged.
    const MeshShape shape =
        MakeMeshShape(shapeIn.kind, shapeIn.segments, static_cast<float>(shapeIn.aspect20) / 20.f);
    MeshData m;
    const int n = shape.segments;
    switch (shape.kind) {
    case MeshKind::Box:
        Box(m);
        break;
    case MeshKind::Plane:
        Plane(m);
        break;
    case MeshKind::Cylinder:
        Lathe(m, {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {0, -0.5f}}, n);
        break;
    case MeshKind::Coin:
        // A thick disc with chamfered rims, so the edge catches the light.
        Lathe(m, {{0, 0.5f}, {0.38f, 0.5f}, {0.5f, 0.15f}, {0.5f, -0.15f}, {0.38f, -0.5f}, {0, -0.5f}}, n);
        break;
    case MeshKind::Sphere:
        // With 3 segments n / 2 is 1, which would leave just the two poles and no surface, hence
        // at least 2 rings.
        Lathe(m, SphereProfile(std::max(2, n / 2), 0.5f, 0.f, 0.f, Pi), n);
        break;
    case MeshKind::Capsule: {
        // Built at its real proportions (diameter 1), then squeezed into the unit cube.
        const float aspect = static_cast<float>(shape.aspect20) / 20.f;
        // Aspect 2 gives 0.5: the caps then reach y = 1 and -1, and dividing by the aspect brings
        // them to 0.5 and -0.5.
        const float half = (aspect - 1.f) * 0.5f; // half the straight part
        const int rings = std::max(1, n / 4);
        auto top = SphereProfile(rings, 0.5f, half, 0.f, Pi * 0.5f);
        auto bottom = SphereProfile(rings, 0.5f, -half, Pi * 0.5f, Pi);
        if (half <= 0.f) bottom.erase(bottom.begin()); // the equators coincide
        top.insert(top.end(), bottom.begin(), bottom.end());
        Lathe(m, top, n);
        for (auto& v : m.vertices)
            v.position.y /= aspect;
        // Squeezing changes the normals; recompute them from the final positions.
        for (std::size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
            const Vector3 nrm =
                glm::normalize(glm::cross(m.vertices[i + 1].position - m.vertices[i].position,
                                          m.vertices[i + 2].position - m.vertices[i].position));
            for (int k = 0; k < 3; ++k)
                m.vertices[i + static_cast<std::size_t>(k)].normal = nrm;
        }
        break;
    }
    }
    if (!m.vertices.empty()) {
        // Starts from a real vertex, not from zero, so the box is tight; an empty mesh keeps its
        // zero bounds.
        m.boundsMin = m.boundsMax = m.vertices[0].position;
        for (auto& v : m.vertices) {
            m.boundsMin = glm::min(m.boundsMin, v.position);
            m.boundsMax = glm::max(m.boundsMax, v.position);
        }
    }
    return m;
}

const char* MeshKindName(MeshKind kind) {
    switch (kind) {
    case MeshKind::Box:
        return "Box";
    case MeshKind::Cylinder:
        return "Cylinder";
    case MeshKind::Capsule:
        return "Capsule";
    case MeshKind::Plane:
        return "Plane";
    case MeshKind::Sphere:
        return "Sphere";
    case MeshKind::Coin:
        return "Coin";
    }
    return "?";
}

} // namespace engine
