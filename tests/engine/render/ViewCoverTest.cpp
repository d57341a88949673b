// Which mesh face, if any, fills the whole view: the renderer leaves the frame's clear out when
// one does, so a wrong "yes" shows last frame's pixels (or garbage) wherever the face does not
// reach, and the cases below are the ways it could fail to reach.
#include "engine/render/ViewCover.h"
#include "engine/render/CameraView.h"
#include "engine/render/DrawList.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace engine;

namespace {

constexpr int Width = 1080, Height = 1920;
constexpr float Aspect = float(Width) / float(Height);

struct Placed {
    MeshKind kind;
    Vector3 center;
    Vector3 size;
};

Matrix4x4 Model(const Placed& p) {
    return glm::scale(glm::translate(Matrix4x4(1.f), p.center), p.size);
}

void Fill(DrawList& list, const std::vector<Placed>& meshes) {
    for (const Placed& p : meshes)
        list.BatchFor(MakeMeshShape(p.kind, 0))
            .instances.push_back({Model(p), glm::mat3(1.f), Color::White()});
}

// A floor 40 x 40 whose top face is at y = 0, and a camera above it looking steeply down.
const Placed Floor{MeshKind::Box, {0, -0.5f, 0}, {40, 1, 40}};
const CameraView Down = MakeLookAtView({0, 15, -5}, {0, 0, 0}, 60.f, Aspect);
const CameraView Up = MakeLookAtView({0, 5, -5}, {0, 20, 0}, 60.f, Aspect);

TEST(ViewCover, FindsTheFaceThatFillsTheViewAndNothingThatFallsShort) {
    struct Case {
        const char* name;
        std::vector<Placed> meshes;
        CameraView camera;
        std::optional<ViewCover> expected;
    };
    const Case cases[] = {
        {"a floor under a camera looking down", {Floor}, Down, ViewCover{0, 0}},
        {"a plane there instead of the box",
         {{MeshKind::Plane, {0, 0, 0}, {40, 1, 40}}},
         Down,
         ViewCover{0, 0}},
        {"the floor's left edge just in sight",
         {{MeshKind::Box, {19.f, -0.5f, 0}, {40, 1, 40}}},
         Down,
         std::nullopt},
        {"a plane seen from below", {{MeshKind::Plane, {0, 20, 0}, {400, 1, 400}}}, Up, std::nullopt},
        {"a box's underside seen from below",
         {{MeshKind::Box, {0, 20.5f, 0}, {400, 1, 400}}},
         Up,
         ViewCover{0, 0}},
        {"a mirrored floor", {{MeshKind::Box, {0, -0.5f, 0}, {-40, 1, 40}}}, Down, std::nullopt},
        {"a flattened floor", {{MeshKind::Box, {0, 0, 0}, {40, 0, 40}}}, Down, std::nullopt},
        {"a floor past the far plane",
         {Floor},
         MakeLookAtView({0, 15, -5}, {0, 0, 0}, 60.f, Aspect, 0.3f, 12.f),
         std::nullopt},
        {"a floor nearer than the near plane",
         {Floor},
         MakeLookAtView({0, 0.1f, 0}, {0, -1, 0.01f}, 60.f, Aspect, 0.3f, 200.f),
         std::nullopt},
        {"the camera inside a box", {{MeshKind::Box, {0, 15, -5}, {10, 10, 10}}}, Down, std::nullopt},
        {"round meshes are not looked at",
         {{MeshKind::Cylinder, {0, -0.5f, 0}, {40, 1, 40}}},
         Down,
         std::nullopt},
        {"a small box in front of the floor, in the same batch",
         {{MeshKind::Box, {0, 0.5f, 0}, {1, 1, 1}}, Floor},
         Down,
         ViewCover{0, 1}},
        {"coins first, then the floor",
         {{MeshKind::Coin, {0, 0.1f, 0}, {1, 0.2f, 1}}, Floor},
         Down,
         ViewCover{1, 0}},
        {"a wall filling the view of a camera looking at it",
         {{MeshKind::Box, {0, 5, 10.5f}, {60, 60, 1}}},
         MakeLookAtView({0, 5, 0}, {0, 5, 10}, 60.f, Aspect),
         ViewCover{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        Fill(list, c.meshes);
        EXPECT_EQ(FindViewCover(list, c.camera.ViewProjection(), Width, Height), c.expected);
    }
}

TEST(ViewCover, CoversTheRowsUpToTheFloorsFarEdge) {
    // The camera looks straight along +z, so the floor's far edge crosses the view as one row.
    const auto edgeRow = [](float z) {
        const Vector4 p = Down.ViewProjection() * Vector4(0, 0, z, 1);
        return p.y / p.w;
    };
    struct Case {
        const char* name;
        float farEdge; // world z of the floor's far edge
        bool cover;
    };
    const Case cases[] = {
        {"the far edge near the top", 9.f, true},
        {"the far edge above the middle", 2.5f, true},
        {"the far edge below the middle: not worth it", -1.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        Fill(list, {{MeshKind::Box, {0, -0.5f, c.farEdge - 20.f}, {40, 1, 40}}});
        const auto cover = FindViewCover(list, Down.ViewProjection(), Width, Height);
        ASSERT_EQ(cover.has_value(), c.cover) << "edge at device y " << edgeRow(c.farEdge);
        if (!cover) continue;
        EXPECT_FALSE(cover->Whole());
        EXPECT_EQ(cover->bottom, -1.f);
        EXPECT_LT(cover->top, edgeRow(c.farEdge));
        EXPECT_GT(cover->top, edgeRow(c.farEdge) - 0.01f);
    }

    // A wall along the far edge covers the rows above it, but not half the view: the floor's
    // band is the one to keep.
    DrawList list;
    Fill(list, {{MeshKind::Box, {0, 2, 9.5f}, {40, 4, 1}}, {MeshKind::Box, {0, -0.5f, -11.f}, {40, 1, 40}}});
    const auto cover = FindViewCover(list, Down.ViewProjection(), Width, Height);
    ASSERT_TRUE(cover.has_value());
    EXPECT_EQ(cover->instance, 1u);
    EXPECT_FALSE(cover->Whole());
}

TEST(ViewCover, TriesLastFramesAnswerFirstAndSurvivesAStaleOne) {
    DrawList list;
    Fill(list, {Floor, Floor, {MeshKind::Box, {0, 0.5f, 0}, {1, 1, 1}}});
    const Matrix4x4 vp = Down.ViewProjection();
    EXPECT_EQ(FindViewCover(list, vp, Width, Height), (ViewCover{0, 0}));
    EXPECT_EQ(FindViewCover(list, vp, Width, Height, ViewCover{0, 1}), (ViewCover{0, 1}));
    // A hint that no longer covers, or points past the list, falls back to the search.
    EXPECT_EQ(FindViewCover(list, vp, Width, Height, ViewCover{0, 2}), (ViewCover{0, 0}));
    EXPECT_EQ(FindViewCover(list, vp, Width, Height, ViewCover{0, 7}), (ViewCover{0, 0}));
    EXPECT_EQ(FindViewCover(list, vp, Width, Height, ViewCover{5, 0}), (ViewCover{0, 0}));
    list.batches[0].instances.clear();
    EXPECT_EQ(FindViewCover(list, vp, Width, Height, ViewCover{0, 0}), std::nullopt);
    EXPECT_EQ(FindViewCover(list, vp, 0, Height), std::nullopt);
}

TEST(ViewCover, LeavesTheClearOutOnlyUnderSoftwareRasterisers) {
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
         true},
        {"Software Rasterizer", true},
        {"Mali-G78", false},
        {"Adreno (TM) 640", false},
        {"ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0, D3D11)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSoftwareRasteriser(c.name), c.software) << c.name;
}

} // namespace
