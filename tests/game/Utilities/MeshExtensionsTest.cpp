// Combining the meshes of a hierarchy, and the box around its renderers.
#include "game/Utilities/MeshExtensions.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Headless.h"
#include "game/Utilities/TransformExtensions.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>

using namespace engine;
using namespace Kaldor::Extensions;

namespace {

// Checks how the meshes below a root are merged into one and how the box around their renderers is
// measured. MeshFixture builds a moved, turned and scaled root with one active and one inactive
// child, and records the root's local values in placed. The tests then compare the results in the
// root's own space and use ExpectRootPutBack to confirm that the root ends up where it was.
// Combining deactivates the parts it used unless told otherwise, so anything that needs them
// active has to run before it.
void ExpectNear(const Vector3& a, const Vector3& b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

constexpr Color Red{1, 0, 0, 1};
constexpr Color Blue{0, 0, 1, 1};

/// A machine-like object placed away from the origin, turned and scaled: a body (active, a 2-unit
/// red box one unit to the right) and a hopper (inactive, a 1-unit blue box three units up).
struct MeshFixture : ::testing::Test {
    // Static because it supplies the initialiser of the engine member, which runs while the
    // fixture is still being constructed.
    static HeadlessOptions Options() {
        HeadlessOptions o;
        o.runStartupHooks = false; // the engine alone: no game managers
        return o;
    }
    Headless h{Options()};
    Transform* root = nullptr;
    GameObject* body = nullptr;
    GameObject* hopper = nullptr;
    TransformValues placed;

    void SetUp() override {
        h.Boot();
        root = (new GameObject("Machine"))->transform();
        // Position, turn and scale all differ from the defaults, so a result given in world space
        // by mistake would miss the expected numbers.
        root->SetLocalPosition({5, 0, 3});
        root->SetLocalEulerAngles({0, 90, 0});
        root->SetLocalScale({2, 2, 2});
        // Has to follow the three setters above, since this copy is what ExpectRootPutBack
        // compares with later.
        placed = TransformExtensions::GetValues(root);
        body = Child("Body", {1, 0, 0}, 2.f, Red);
        hopper = Child("Hopper", {0, 3, 0}, 1.f, Blue);
        hopper->SetActive(false);
    }
    GameObject* Child(const std::string& name, const Vector3& at, float size, const Color& color) {
        auto* go = new GameObject(name);
        // With false the child keeps its local values under the new parent. Keeping its world pose
        // instead would give it a scale of 0.5 and an opposite turn to cancel the root's.
        go->transform()->SetParent(root, false);
        go->transform()->SetLocalPosition(at);
        auto* r = go->AddComponent<MeshRenderer>();
        r->size = Vector3(size);
        r->color = color;
        return go;
    }
    void ExpectRootPutBack() {
        const TransformValues now = TransformExtensions::GetValues(root);
        ExpectNear(now.LocalPosition, placed.LocalPosition, 1e-6f, "position put back");
        ExpectNear(now.LocalScale, placed.LocalScale, 1e-6f, "scale put back");
        // The dot product of two unit quaternions is 1 only when they match in all four numbers,
        // sign included.
        EXPECT_NEAR(glm::dot(now.LocalRotation, placed.LocalRotation), 1.f, 1e-6f) << "rotation put back";
    }
};

/// Every triangle winds outwards from `center` and carries its own face normal.
void ExpectOutwardFaces(const MeshData& m, std::size_t first, std::size_t count, const Vector3& center,
                        const std::string& what) {
    // The mesh is read as a plain triangle list: each three consecutive vertices form one face,
    // with no index list.
    for (std::size_t i = first; i < first + count; i += 3) {
        const Vector3 a = m.vertices[i].position, b = m.vertices[i + 1].position,
                      c = m.vertices[i + 2].position;
        // The cross product changes sign with the winding order. A positive dot with the vector
        // from the centre to the face's middle means the face looks outwards, which holds for a
        // convex shape with the centre inside it.
        const Vector3 n = glm::cross(b - a, c - a);
        EXPECT_GT(glm::dot(n, (a + b + c) / 3.f - center), 0.f)
            << what << ": triangle " << i / 3 << " inside out";
        EXPECT_NEAR(glm::dot(m.vertices[i].normal, glm::normalize(n)), 1.f, 1e-4f) << what << ": normal";
    }
}

TEST_F(MeshFixture, CombinesTheActivePartsInOwnSpaceAndClosesThem) {
    const MeshData m = MeshExtensions::CombineAllChildMeshes(root, false);

    // A box has six faces of two triangles each, 12 in all, or 36 vertices.
    ASSERT_EQ(m.TriangleCount(), 12u) << "the body's box alone: the inactive hopper is left out";
    ASSERT_EQ(m.colors.size(), m.vertices.size());
    for (const Color& c : m.colors)
        EXPECT_EQ(c, Red);
    // In the root's own space, whatever its placement: the 2-unit box one unit to the right.
    ExpectNear(m.boundsMin, {0, -1, -1}, 1e-5f, "min");
    // The box is centred at x = 1 with a half size of 1, so it spans 0 to 2 in x and -1 to 1 in y
    // and z.
    ExpectNear(m.boundsMax, {2, 1, 1}, 1e-5f, "max");
    ExpectOutwardFaces(m, 0, m.vertices.size(), {1, 0, 0}, "body");

    ExpectRootPutBack();
    EXPECT_TRUE(root->gameObject()->ActiveSelf()) << "the root had no renderer of its own";
    EXPECT_FALSE(body->ActiveSelf()) << "closed: the combined mesh stands in for it";
    EXPECT_FALSE(hopper->ActiveSelf());
}

TEST_F(MeshFixture, InactivePartsJoinInHierarchyOrderWhenAskedFor) {
    const MeshData m = MeshExtensions::CombineAllChildMeshes(root, true, false);

    ASSERT_EQ(m.TriangleCount(), 24u);
    ASSERT_EQ(m.colors.size(), 72u);
    // Vertices are not shared, so 24 triangles make 72 entries, and the first 36 belong to the
    // body because it was added to the root first.
    for (std::size_t i = 0; i < 72; ++i)
        EXPECT_EQ(m.colors[i], i < 36 ? Red : Blue) << "vertex " << i << ": the body comes first";
    ExpectNear(m.boundsMin, {-0.5f, -1, -1}, 1e-5f, "min with the hopper");
    // The hopper is centred at y = 3 with a half size of 0.5, so it raises the top to 3.5 and
    // widens x down to -0.5.
    ExpectNear(m.boundsMax, {2, 3.5f, 1}, 1e-5f, "max with the hopper");
    ExpectOutwardFaces(m, 36, 36, {0, 3, 0}, "hopper");
    ExpectRootPutBack();
    EXPECT_TRUE(body->ActiveSelf()) << "closeChild off leaves every part as it was";
    EXPECT_FALSE(hopper->ActiveSelf());

    // A disabled renderer shows nothing, so it takes part only when inactive parts are asked for.
    body->GetComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_EQ(MeshExtensions::CombineAllChildMeshes(root, false, false).TriangleCount(), 0u);
    // Asking for inactive parts admits both kinds: the body with its disabled renderer and the
    // hopper with its inactive object, 12 triangles each.
    EXPECT_EQ(MeshExtensions::CombineAllChildMeshes(root, true, false).TriangleCount(), 24u);
}

TEST_F(MeshFixture, DrawnAtTheRootTheCombinedMeshCoversWhatThePartsDrew) {
    DrawList before;
    // Must be built before the combine call, which deactivates the body and would leave nothing to
    // compare with.
    BuildDrawList({root->gameObject()}, before);
    ASSERT_EQ(before.ActiveBatchCount(), 1u);
    const MeshBatch& boxes = before.batches.front();
    ASSERT_EQ(boxes.instances.size(), 1u);
    const MeshData unit = GenerateMesh(boxes.shape);

    const MeshData m = MeshExtensions::CombineAllChildMeshes(root, false);
    ASSERT_EQ(m.vertices.size(), unit.vertices.size());
    const Matrix4x4 rootToWorld = root->LocalToWorldMatrix();
    // Two routes to world space have to agree: the combined vertex through the root's matrix, and
    // the source vertex through the instance's matrix. Pairing them by index also requires the
    // combiner to keep the vertex order.
    for (std::size_t i = 0; i < m.vertices.size(); ++i)
        ExpectNear(Vector3(rootToWorld * Vector4(m.vertices[i].position, 1.f)),
                   Vector3(boxes.instances[0].model * Vector4(unit.vertices[i].position, 1.f)), 1e-4f,
                   "vertex " + std::to_string(i));
    EXPECT_EQ(m.colors[0], boxes.instances[0].color);

    DrawList after;
    BuildDrawList({root->gameObject()}, after);
    // The combined mesh is only returned as data and not attached to any renderer here, so the
    // list is empty.
    EXPECT_EQ(after.InstanceCount(), 0u) << "the closed part is no longer drawn";
}

TEST_F(MeshFixture, OwnSpaceHoldsUnderAMovedParentAndForMirroredOrFlatParts) {
    auto* holder = new GameObject("Holder");
    holder->transform()->SetPosition({-4, 2, 7});
    holder->transform()->SetEulerAngles({0, 0, 30});
    holder->transform()->SetLocalScale({3, 3, 3});
    root->SetParent(holder->transform(), false);
    // Gives the root its recorded local values under the new parent, so placed remains the right
    // reference for the final check.
    TransformExtensions::SetValues(root, placed);

    // A negative scale on one axis reverses the winding of each triangle. The combiner has to turn
    // them back, or the outward check below would fail.
    body->transform()->SetLocalScale({-1, 1, 1}); // mirrored: the same box, wound the other way
    // Placed at y = -5 so that, if it were combined by mistake, the lower bound would drop below
    // the expected -1.
    GameObject* flat = Child("Flat", {0, -5, 0}, 1.f, Blue);
    flat->transform()->SetLocalScale({1, 0, 1}); // squashed to nothing: not drawn, not combined
    GameObject* floor = Child("Floor", {0, -1, 0}, 4.f, Blue);
    auto* plane = floor->GetComponent<MeshRenderer>();
    plane->mesh = MeshKind::Plane;
    // Zero thickness removes the squashed box above but must not remove a plane, so the test for
    // nothing to draw depends on the shape.
    plane->size = {4, 0, 4}; // a plane needs no thickness

    const MeshData m = MeshExtensions::CombineAllChildMeshes(root, false, false);
    ASSERT_EQ(m.TriangleCount(), 14u) << "the body's 12 and the floor's 2";
    ExpectNear(m.boundsMin, {-2, -1, -2}, 1e-4f, "min");
    ExpectNear(m.boundsMax, {2, 1, 2}, 1e-4f, "max");
    ExpectOutwardFaces(m, 0, 36, {1, 0, 0}, "mirrored body");
    // The floor's six vertices follow the body's 36 directly, as the squashed box between them
    // adds none.
    for (std::size_t i = 36; i < 42; ++i)
        ExpectNear(m.vertices[i].normal, {0, 1, 0}, 1e-5f, "the floor faces up");
    ExpectRootPutBack();
}

TEST_F(MeshFixture, BoundsStartAtTheOriginAndFollowTheActiveParts) {
    body->transform()->SetLocalPosition({3, 1.5f, 0}); // at rest: x 2..4, y 0.5..2.5, z -1..1

    // The box grows from a point at the origin. The body alone would start at (2, 0.5, -1), but
    // the origin pulls the minimum to (0, 0, -1).
    const Bounds active = MeshExtensions::CalculateBoundsWithMeshRenderers(root);
    ExpectNear(active.Min(), {0, 0, -1}, 1e-5f, "the origin is always inside");
    ExpectNear(active.Max(), {4, 2.5f, 1}, 1e-5f, "max");
    ExpectRootPutBack();

    const Bounds all = MeshExtensions::CalculateBoundsWithMeshRenderers(root, true);
    ExpectNear(all.Min(), {-0.5f, 0, -1}, 1e-5f, "min with the hopper");
    ExpectNear(all.Max(), {4, 3.5f, 1}, 1e-5f, "max with the hopper");
    EXPECT_TRUE(body->ActiveSelf());
    EXPECT_FALSE(hopper->ActiveSelf()) << "measuring changes no activity";
    ExpectRootPutBack();

    hopper->SetActive(true);
    body->SetActive(false);
    // The hopper itself reaches from y = 2.5 to 3.5; the minimum of 0 comes from the origin again.
    const Bounds hopperOnly = MeshExtensions::CalculateBoundsWithMeshRenderers(root);
    ExpectNear(hopperOnly.Min(), {-0.5f, 0, -0.5f}, 1e-5f, "min");
    ExpectNear(hopperOnly.Max(), {0.5f, 3.5f, 0.5f}, 1e-5f, "max");
}

TEST_F(MeshFixture, NothingToCombineOrMeasure) {
    EXPECT_TRUE(MeshExtensions::CombineAllChildMeshes(nullptr, true).vertices.empty());
    EXPECT_EQ(MeshExtensions::CalculateBoundsWithMeshRenderers(nullptr, true), Bounds());
    auto* empty = new GameObject("Empty");
    // Moved away from the origin so that a box centred on the object would differ from the default
    // one expected below.
    empty->transform()->SetPosition({9, 9, 9});
    EXPECT_TRUE(MeshExtensions::CombineAllChildMeshes(empty->transform(), true).colors.empty());
    EXPECT_EQ(MeshExtensions::CalculateBoundsWithMeshRenderers(empty->transform(), true), Bounds())
        << "an empty box at the origin, not at the object";
    // Templates that still name the combiner load.
    EXPECT_NE(ComponentRegistry::Find("MeshCombiner"), nullptr);
}

} // namespace
