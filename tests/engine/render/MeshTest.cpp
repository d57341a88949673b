// Generated meshes: triangle counts, face normals, winding and extent.
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

using namespace engine;

namespace {

struct MeshCase {
    const char* name;
    MeshShape shape;
    std::size_t triangles;
};

std::size_t CapsuleTriangles(int n, bool straight) {
    const int h = std::max(1, n / 4);
    return static_cast<std::size_t>(straight ? 4 * n * h : 2 * n * (2 * h - 1));
}

class GeneratedMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(GeneratedMesh, HasExpectedTrianglesAndOutwardUnitNormals) {
    const MeshCase& c = GetParam();
    const MeshData m = GenerateMesh(c.shape);
    ASSERT_EQ(m.vertices.size() % 3, 0u);
    EXPECT_EQ(m.TriangleCount(), c.triangles);

    for (std::size_t i = 0; i < m.vertices.size(); i += 3) {
        const Vector3 a = m.vertices[i].position, b = m.vertices[i + 1].position,
                      d = m.vertices[i + 2].position;
        const Vector3 n = m.vertices[i].normal;
        SCOPED_TRACE("triangle " + std::to_string(i / 3));
        EXPECT_NEAR(glm::length(n), 1.f, 1e-5f);
        // Flat: the three corners share the face normal.
        EXPECT_EQ(m.vertices[i + 1].normal, n);
        EXPECT_EQ(m.vertices[i + 2].normal, n);
        // Front faces wind so that the edge cross product is the normal.
        const Vector3 cross = glm::normalize(glm::cross(b - a, d - a));
        EXPECT_GT(glm::dot(cross, n), 0.999f);
        // Outward: away from the centre of these convex shapes (up for the plane).
        const Vector3 centroid = (a + b + d) / 3.f;
        if (c.shape.kind == MeshKind::Plane)
            EXPECT_GT(n.y, 0.999f);
        else
            EXPECT_GT(glm::dot(n, centroid), 0.f);
    }
}

TEST_P(GeneratedMesh, FillsTheUnitCube) {
    const MeshData m = GenerateMesh(GetParam().shape);
    const float top = GetParam().shape.kind == MeshKind::Plane ? 0.f : 0.5f;
    EXPECT_NEAR(m.boundsMax.y, top, 1e-5f);
    EXPECT_NEAR(m.boundsMin.y, -top, 1e-5f);
    // Round shapes touch the cube's sides only where a vertex lies on the axis.
    for (int axis : {0, 2}) {
        EXPECT_LE(m.boundsMax[axis], 0.5f + 1e-5f);
        EXPECT_GE(m.boundsMin[axis], -0.5f - 1e-5f);
        // (A triangle's corners cannot all reach the sides.)
        if (GetParam().shape.segments == 0 || GetParam().shape.segments >= 8) {
            EXPECT_GT(m.boundsMax[axis], 0.45f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GeneratedMesh,
    ::testing::Values(
        MeshCase{"Box", MakeMeshShape(MeshKind::Box, 0), 12},
        MeshCase{"Plane", MakeMeshShape(MeshKind::Plane, 0), 2},
        MeshCase{"Cylinder8", MakeMeshShape(MeshKind::Cylinder, 8), 4 * 8},
        MeshCase{"Cylinder12", MakeMeshShape(MeshKind::Cylinder, 12), 4 * 12},
        MeshCase{"Coin16", MakeMeshShape(MeshKind::Coin, 16), 8 * 16},
        MeshCase{"Sphere12", MakeMeshShape(MeshKind::Sphere, 12), 2 * 12 * (6 - 1)},
        MeshCase{"Sphere3", MakeMeshShape(MeshKind::Sphere, 3), 2 * 3 * (2 - 1)},
        MeshCase{"Capsule12Tall", MakeMeshShape(MeshKind::Capsule, 12, 2.f), CapsuleTriangles(12, true)},
        MeshCase{"Capsule8Round", MakeMeshShape(MeshKind::Capsule, 8, 1.f), CapsuleTriangles(8, false)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshShape, KeepsOnlyWhatScalingCannotGive) {
    // Boxes and planes ignore segments: every box shares one mesh.
    EXPECT_EQ(MakeMeshShape(MeshKind::Box, 7), MakeMeshShape(MeshKind::Box, 30));
    EXPECT_EQ(MakeMeshShape(MeshKind::Plane, 5, 3.f), MakeMeshShape(MeshKind::Plane, 0));
    // Round kinds default and clamp their segments.
    EXPECT_EQ(MakeMeshShape(MeshKind::Cylinder, 0).segments, 12);
    EXPECT_EQ(MakeMeshShape(MeshKind::Cylinder, 1).segments, 3);
    EXPECT_EQ(MakeMeshShape(MeshKind::Cylinder, 1000).segments, 64);
    // Only capsules care about proportions, quantised so near-equal ones share.
    EXPECT_EQ(MakeMeshShape(MeshKind::Cylinder, 12, 1.f), MakeMeshShape(MeshKind::Cylinder, 12, 3.f));
    EXPECT_EQ(MakeMeshShape(MeshKind::Capsule, 12, 2.f), MakeMeshShape(MeshKind::Capsule, 12, 2.01f));
    EXPECT_NE(MakeMeshShape(MeshKind::Capsule, 12, 2.f), MakeMeshShape(MeshKind::Capsule, 12, 2.5f));
    // Flatter than a sphere is not a capsule: it clamps to round.
    EXPECT_EQ(MakeMeshShape(MeshKind::Capsule, 12, 0.2f).aspect20, 20);
    EXPECT_EQ(MakeMeshShape(MeshKind::Capsule, 12, std::numeric_limits<float>::quiet_NaN()).aspect20, 40);
}

TEST(MeshShape, CapsuleEndsAreRoundAtItsProportions) {
    // Stretched back to its real height, every vertex of the top cap lies on a
    // sphere of radius 0.5 around the cap's centre.
    const float aspect = 2.5f;
    const MeshData m = GenerateMesh(MakeMeshShape(MeshKind::Capsule, 16, aspect));
    const float capCentre = (aspect - 1.f) * 0.5f;
    int onCap = 0;
    for (const MeshVertex& v : m.vertices) {
        const Vector3 p(v.position.x, v.position.y * aspect, v.position.z);
        if (p.y < capCentre + 1e-4f) continue;
        EXPECT_NEAR(glm::length(p - Vector3(0, capCentre, 0)), 0.5f, 1e-4f);
        ++onCap;
    }
    EXPECT_GT(onCap, 0);
}

} // namespace
