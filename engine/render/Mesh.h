#pragma once
// Low-poly meshes generated in code. Every mesh is a flat-shaded triangle list
// (each triangle has its own three vertices carrying the face normal) that fits
// the unit cube [-0.5, 0.5]^3; renderers scale it to the size they want. The
// plane is the exception in height: it lies at y = 0, facing up.
//
// Front faces wind so that cross(b - a, c - a) points outwards.
#include "engine/content/Fields.h"
#include "engine/math/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

enum class MeshKind { Box, Cylinder, Capsule, Plane, Sphere, Coin };

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
};

/// What a mesh looks like before scaling. Renderers with equal shapes share one
/// mesh and are drawn together, so the key keeps only what scaling cannot give.
struct MeshShape {
    MeshKind kind = MeshKind::Box;
    /// Around the axis for round kinds (3..64); unused by boxes and planes.
    int segments = 0;
    /// Capsule only: height over diameter, in steps of 1/20 (20 = a sphere, 40 = twice as tall).
    int aspect20 = 0;

    friend bool operator==(const MeshShape&, const MeshShape&) = default;
};

struct MeshShapeHash {
    std::size_t operator()(const MeshShape& s) const {
        return (static_cast<std::size_t>(s.kind) * 1315423911u) ^
               (static_cast<std::size_t>(s.segments) << 8) ^ (static_cast<std::size_t>(s.aspect20) << 20);
    }
};

/// The canonical shape of a kind: clamps segments, quantises the capsule aspect
/// (height / diameter), and clears parameters the kind ignores.
MeshShape MakeMeshShape(MeshKind kind, int segments, float capsuleAspect = 2.f);

struct MeshData {
    std::vector<MeshVertex> vertices; // three per triangle
    /// One per vertex when the mesh carries its own colours (a mesh combined from renderers of
    /// different colours); empty for generated meshes, which take the renderer's colour.
    std::vector<Color> colors;
    Vector3 boundsMin{0.f};
    Vector3 boundsMax{0.f};
    std::size_t TriangleCount() const { return vertices.size() / 3; }
};

MeshData GenerateMesh(const MeshShape& shape);

const char* MeshKindName(MeshKind kind);

} // namespace engine

CF_ENUM_NAMES(engine::MeshKind, {"Box", engine::MeshKind::Box}, {"Cylinder", engine::MeshKind::Cylinder},
              {"Capsule", engine::MeshKind::Capsule}, {"Plane", engine::MeshKind::Plane},
              {"Sphere", engine::MeshKind::Sphere}, {"Coin", engine::MeshKind::Coin});
