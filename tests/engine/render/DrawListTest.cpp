// Gathering the frame's drawing from the scene: instancing groups, what is
// skipped, placement, and where blob shadows land.
#include "engine/render/DrawList.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace engine;
using testing_support::TempDir;

namespace {

// Boots a headless engine on a temporary content folder for each test, puts objects in its scene,
// and checks what BuildDrawList collects from them. The builder is handed no scene: it reads the
// live one and refills the list it is given, so a test changes objects and then builds again to
// see the effect. Mesh instances come out grouped in batches, next to sprites, texts, shadow blobs
// and an optional light. The last two tests reuse one list across many changes, because the
// builder keeps state between frames that must never show in the result.
HeadlessOptions Options(const TempDir& dir) {
    HeadlessOptions o;
    o.contentRoot = dir.Path();
    return o;
}

struct DrawListFixture : ::testing::Test {
    TempDir dir;
    // Members are initialised in declaration order and destroyed in reverse, so dir must stay
    // above h: the folder exists before the engine gets its path and outlives the engine.
    Headless h{Options(dir)};
    DrawList list;

    void SetUp() override { h.Boot(); }

    // The parent is set first and the position is local to it, so under a parent at x 10 a
    // position of x 1 ends up at world x 11. Without a parent the position is the world position.
    MeshRenderer* Add(MeshKind kind, Vector3 position, Vector3 size = Vector3(1.f),
                      Transform* parent = nullptr) {
        auto* go = new GameObject("Mesh");
        if (parent) go->transform()->SetParent(parent, false);
        go->transform()->SetLocalPosition(position);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = kind;
        r->size = size;
        return r;
    }
    // Empty batches are passed over because a reused list can hold batches whose instances are
    // gone. Only the first match is returned, which is not enough for capsules: they can fill
    // several batches of the same kind.
    const MeshBatch* Batch(MeshKind kind) const {
        for (auto& b : list.batches)
            if (b.shape.kind == kind && !b.instances.empty()) return &b;
        return nullptr;
    }
};

// Four batches are expected for 10 + 5 + 3 + 1 + 1 = 20 instances: one of boxes, one of coins and
// two of capsules. Capsules are split by proportion, not size: 1 x 2 x 1 and 0.5 x 1 x 0.5 share a
// mesh, 2 x 2 x 2 does not.
TEST_F(DrawListFixture, GroupsInstancesByShape) {
    for (int i = 0; i < 10; ++i)
        Add(MeshKind::Box, {float(i), 0, 0}, {0.5f, 0.5f + 0.1f * float(i), 0.5f});
    for (int i = 0; i < 5; ++i)
        Add(MeshKind::Coin, {float(i), 0, 3}, {0.4f, 0.1f, 0.4f});
    for (int i = 0; i < 3; ++i)
        Add(MeshKind::Capsule, {float(i), 0, 6}, {1.f, 2.f, 1.f});
    Add(MeshKind::Capsule, {0, 0, 9}, {2.f, 2.f, 2.f});    // rounder: its own mesh
    Add(MeshKind::Capsule, {0, 0, 12}, {0.5f, 1.f, 0.5f}); // same proportions as the first three

    BuildDrawList(list);
    EXPECT_EQ(list.ActiveBatchCount(), 4u);
    EXPECT_EQ(list.InstanceCount(), 20u);
    ASSERT_NE(Batch(MeshKind::Box), nullptr);
    EXPECT_EQ(Batch(MeshKind::Box)->instances.size(), 10u); // sizes differ, the mesh is shared
    EXPECT_EQ(Batch(MeshKind::Coin)->instances.size(), 5u);
    std::size_t capsules = 0;
    for (auto& b : list.batches)
        if (b.shape.kind == MeshKind::Capsule) {
            // The order of the two capsule batches is left open, so each may hold 4 or 1; the
            // total of 5 below, with four batches in all, pins the split to one of each.
            EXPECT_TRUE(b.instances.size() == 4u || b.instances.size() == 1u);
            capsules += b.instances.size();
        }
    EXPECT_EQ(capsules, 5u);
}

TEST_F(DrawListFixture, SkipsInactiveObjectsAndDisabledRenderers) {
    Add(MeshKind::Box, {0, 0, 0});
    Add(MeshKind::Box, {1, 0, 0})->gameObject()->SetActive(false);
    Add(MeshKind::Box, {2, 0, 0})->SetEnabled(false);
    // The sphere and its child box are the only objects here that come back later, taking the
    // count from 1 to 3.
    MeshRenderer* parent = Add(MeshKind::Sphere, {3, 0, 0});
    Add(MeshKind::Box, {0, 1, 0}, Vector3(1.f), parent->transform());
    parent->gameObject()->SetActive(false); // takes its child with it
    auto* text = (new GameObject("Label"))->AddComponent<TextMesh>();
    auto* blank = (new GameObject("Blank"))->AddComponent<TextMesh>();
    text->text = "MAX";
    blank->text = "";
    (new GameObject("Sign"))->AddComponent<SpriteRenderer>()->SetEnabled(false);

    BuildDrawList(list);
    EXPECT_EQ(list.InstanceCount(), 1u);
    EXPECT_EQ(list.sprites.size(), 0u);
    ASSERT_EQ(list.texts.size(), 1u);
    EXPECT_EQ(list.texts[0].text, "MAX");

    // Back on: drawn again next frame; the list does not keep stale entries.
    parent->gameObject()->SetActive(true);
    // Built twice on purpose: a list that appended instead of refilling would report more than 3
    // the second time.
    BuildDrawList(list);
    EXPECT_EQ(list.InstanceCount(), 3u);
    BuildDrawList(list);
    EXPECT_EQ(list.InstanceCount(), 3u);
}

TEST_F(DrawListFixture, DestroyedObjectsLeaveTheList) {
    MeshRenderer* r = Add(MeshKind::Box, {0, 0, 0});
    Add(MeshKind::Box, {1, 0, 0});
    Object::Destroy(r->gameObject());
    // Runs a frame between Destroy and the build, so the destroy has taken effect by then. The
    // tests further down use DestroyImmediate and build with no step between.
    h.Step();
    BuildDrawList(list);
    EXPECT_EQ(list.InstanceCount(), 1u);
}

TEST_F(DrawListFixture, InstanceMapsTheUnitMeshOntoTheRenderer) {
    auto* parent = new GameObject("Parent");
    parent->transform()->SetPosition({10, 0, 0});
    MeshRenderer* r = Add(MeshKind::Box, {1, 2, 3}, {2, 4, 6}, parent->transform());
    // The offset is added in object units and not multiplied by size. The pivot is at world (11,
    // 2, 3), so the mesh centre is (11, 4, 3); with half sizes (1, 2, 3) the corners are (12, 6,
    // 6) and (10, 2, 0).
    r->center = {0, 2, 0}; // resting on its pivot
    r->color = {0.2f, 0.4f, 0.6f, 1.f};
    BuildDrawList(list);
    ASSERT_EQ(list.InstanceCount(), 1u);
    const MeshInstance& i = Batch(MeshKind::Box)->instances[0];
    const Vector3 top(i.model * Vector4(0.5f, 0.5f, 0.5f, 1.f));
    const Vector3 bottom(i.model * Vector4(-0.5f, -0.5f, -0.5f, 1.f));
    EXPECT_NEAR(top.x, 12.f, 1e-4f);
    EXPECT_NEAR(top.y, 6.f, 1e-4f);
    EXPECT_NEAR(top.z, 6.f, 1e-4f);
    EXPECT_NEAR(bottom.y, 2.f, 1e-4f);
    EXPECT_EQ(i.color, r->color);
    // A slanted face's normal stays perpendicular to the face under a rotated,
    // non-uniform scale: normal (1, 1, 0) spans edges (1, -1, 0) and (0, 0, 1).
    parent->transform()->SetRotation(Mathf::Euler(0, 0, 30));
    BuildDrawList(list);
    // Fetched again after the rebuild, since the build refills the instances that i referred to.
    const MeshInstance& j = Batch(MeshKind::Box)->instances[0];
    // Scaling the normal like a point would fail here: (2, 4, 0) against the scaled edge (2, -4,
    // 0) gives 4 - 16 = -12. Dividing by the scale instead gives (0.5, 0.25, 0) and a dot product
    // of 1 - 1 = 0. The edges use w = 0 so that translation drops out.
    const Vector3 n = j.normal * Vector3(1, 1, 0);
    EXPECT_NEAR(glm::dot(n, Vector3(j.model * Vector4(1, -1, 0, 0))), 0.f, 1e-4f);
    EXPECT_NEAR(glm::dot(n, Vector3(j.model * Vector4(0, 0, 1, 0))), 0.f, 1e-4f);
}

TEST_F(DrawListFixture, BlobsLandOnTheFloorOrTheReceivingPlaneBelow) {
    MeshRenderer* onFloor = Add(MeshKind::Box, {0, 0.5f, 0});
    MeshRenderer* high = Add(MeshKind::Box, {5, 3.5f, 0});
    MeshRenderer* plane = Add(MeshKind::Plane, {10, 1, 0}, {4, 1, 4});
    MeshRenderer* onPlane = Add(MeshKind::Box, {10, 1.5f, 0});
    MeshRenderer* noShadow = Add(MeshKind::Box, {-5, 0.5f, 0});
    noShadow->castShadow = false;
    Add(MeshKind::Box, {0, -3, 9}); // under the floor: nothing to land on

    DrawListOptions o;
    // Strength falls in a straight line from 1 at contact to minShadowStrength at this height
    // above the surface. The gap is taken from the caster's underside, so the unit box centred at
    // 3.5 is 3 units up: 1 - 0.75 * 3 / 4 = 0.4375.
    o.shadowFadeHeight = 4.f;
    o.minShadowStrength = 0.25f;
    BuildDrawList(list, o);
    ASSERT_EQ(list.shadows.size(), 3u); // planes and non-casters cast none
    // Finds a blob by its x, so the test does not depend on the order of the shadows. It reads the
    // list at call time and the pointer refers into that list, so it has to be called again after
    // each build.
    auto blobAt = [&](float x) -> const ShadowBlob* {
        for (auto& s : list.shadows)
            if (std::abs(s.center.x - x) < 1e-4f) return &s;
        return nullptr;
    };
    ASSERT_NE(blobAt(0), nullptr);
    EXPECT_FLOAT_EQ(blobAt(0)->center.y, 0.f);
    EXPECT_FLOAT_EQ(blobAt(0)->strength, 1.f);
    EXPECT_NEAR(blobAt(0)->radiusX, 0.5f * o.shadowScale, 1e-5f);
    ASSERT_NE(blobAt(5), nullptr);
    EXPECT_NEAR(blobAt(5)->strength, 1.f + (0.25f - 1.f) * (3.f / 4.f), 1e-5f); // 3 units up
    ASSERT_NE(blobAt(10), nullptr);
    // The box centred at 1.5 has its underside at 1, level with the plane, so the blob lies on the
    // plane at full strength instead of on the floor.
    EXPECT_FLOAT_EQ(blobAt(10)->center.y, 1.f);
    EXPECT_FLOAT_EQ(blobAt(10)->strength, 1.f);

    // A plane that does not receive lets the blob through to the floor.
    plane->receiveShadow = false;
    BuildDrawList(list, o);
    ASSERT_NE(blobAt(10), nullptr);
    EXPECT_FLOAT_EQ(blobAt(10)->center.y, 0.f);
    (void)onFloor;
    (void)high;
    (void)onPlane;
}

TEST_F(DrawListFixture, StackedCastersShareOneBlob) {
    auto* carrier = new GameObject("Carrier");
    carrier->transform()->SetPosition({2, 0, 2});
    // Undersides run from 0 to 7.6 in steps of 0.4, all at world x 2, z 2. Casters on the same
    // spot merge, so these twenty leave one blob, and only the lowest box touches the floor.
    for (int i = 0; i < 20; ++i)
        Add(MeshKind::Box, {0, 0.2f + 0.4f * float(i), 0}, {0.5f, 0.4f, 0.5f}, carrier->transform());
    Add(MeshKind::Box, {2, 0.5f, 4}); // a separate spot keeps its own
    BuildDrawList(list);
    ASSERT_EQ(list.shadows.size(), 2u);
    EXPECT_FLOAT_EQ(list.shadows[0].strength, 1.f); // the strongest of the stack wins
}

TEST_F(DrawListFixture, SpritesAndTextsCarryTheirSettings) {
    auto* go = new GameObject("Door");
    go->transform()->SetPosition({1, 2, 3});
    auto* t = go->AddComponent<TextMesh>();
    t->text = "50%";
    t->fontSize = 40;
    t->characterSize = 0.05f;
    t->anchor = TextAnchorPoint::LowerRight;
    t->faceCamera = true;
    auto* s = (new GameObject("Arrow"))->AddComponent<SpriteRenderer>();
    s->sprite = "Arrow";
    s->size = {2, 1};
    BuildDrawList(list);
    ASSERT_EQ(list.texts.size(), 1u);
    // Font size times character size is 40 * 0.05 = 2, and the line height in world units is a
    // tenth of that.
    EXPECT_FLOAT_EQ(list.texts[0].lineHeight, 0.2f);
    EXPECT_EQ(list.texts[0].anchor, TextAnchorPoint::LowerRight);
    EXPECT_TRUE(list.texts[0].faceCamera);
    // Column 3 of the model matrix is its translation, so this is the object's world position.
    EXPECT_EQ(Vector3(list.texts[0].model[3]), Vector3(1, 2, 3));
    ASSERT_EQ(list.sprites.size(), 1u);
    EXPECT_EQ(list.sprites[0].sprite, "Arrow");
    EXPECT_EQ(list.sprites[0].size, Vector2(2, 1));
}

TEST_F(DrawListFixture, FirstEnabledDirectionalLightLightsTheFrame) {
    BuildDrawList(list);
    EXPECT_FALSE(list.light.has_value());
    // Created before the sun, so the disabled light comes first and has to be passed over rather
    // than end the search.
    auto* off = (new GameObject("Off"))->AddComponent<DirectionalLight>();
    off->SetEnabled(false);
    auto* sun = new GameObject("Sun");
    sun->transform()->SetRotation(Mathf::Euler(90, 0, 0)); // pointing straight down
    sun->AddComponent<DirectionalLight>()->intensity = 0.8f;
    BuildDrawList(list);
    ASSERT_TRUE(list.light.has_value());
    EXPECT_NEAR(list.light->direction.y, -1.f, 1e-5f);
    EXPECT_FLOAT_EQ(list.light->intensity, 0.8f);
    // The list still holds the sun from the build before; the next build must clear it and not
    // merely leave it alone.
    sun->SetActive(false);
    BuildDrawList(list);
    EXPECT_FALSE(list.light.has_value());
}

// The list passes over subtrees it has counted as holding nothing to draw and does not look
// into inactive ones, so each case builds the list once (every subtree counted), makes one
// change between frames, and expects the next list to show it. World x of every box drawn:
// Root (0) holds Empty (11) with its Leaf (11), Drawn (1), and Inactive (3, off) with Hidden (3).
TEST_F(DrawListFixture, ChangesBetweenFramesShowThroughSkippedSubtrees) {
    struct Scene {
        GameObject *root, *empty, *leaf, *inactive;
        MeshRenderer *drawn, *hidden;
    };
    // One change to the scene and the boxes expected after it. prepare may alter the scene but
    // must leave just one box drawn, since that is asserted after the first build.
    struct Case {
        const char* name;
        std::function<void(Scene&)> prepare; // before the first list
        std::function<void(Scene&)> change;  // between the two lists
        std::vector<float> xs;               // sorted
    };
    const auto none = [](Scene&) {};
    // Makes a box at the scene's top level. The cases then parent it with true, which keeps its
    // world position: it stays at x 20 under Leaf instead of moving to 31.
    const auto box = [](Vector3 at) {
        auto* go = new GameObject("Box");
        go->transform()->SetPosition(at);
        return go->AddComponent<MeshRenderer>();
    };
    // The flag given to SetParent decides the expected x. With false the local position is kept,
    // so Drawn, local x 1, shows at 11 + 1 = 12 under Empty. With true the world position is kept,
    // so Hidden stays at 3 when it moves there.
    const Case cases[] = {
        {"an object with a renderer moved under the empty subtree", none,
         [&](Scene& s) { box({20, 0, 0})->transform()->SetParent(s.leaf->transform(), true); }, {1, 20}},
        {"a renderer added to an object of the empty subtree", none,
         [](Scene& s) { s.leaf->AddComponent<MeshRenderer>(); }, {1, 11}},
        {"a disabled renderer of the empty subtree enabled",
         [](Scene& s) { s.leaf->AddComponent<MeshRenderer>()->SetEnabled(false); },
         [](Scene& s) { s.leaf->GetComponent<MeshRenderer>()->SetEnabled(true); }, {1, 11}},
        {"a renderer added under the inactive parent, then the parent activated", none,
         [&](Scene& s) {
             box({10, 0, 0})->transform()->SetParent(s.inactive->transform(), true);
             s.inactive->SetActive(true);
         },
         {1, 3, 10}},
        {"the inactive parent activated after its root went off and on", none,
         [](Scene& s) {
             // Turning the root off and on leaves Inactive's own flag off, so the subtree is still
             // hidden when the last call switches it on.
             s.root->SetActive(false);
             s.root->SetActive(true);
             s.inactive->SetActive(true);
         },
         {1, 3}},
        {"the root deactivated", none, [](Scene& s) { s.root->SetActive(false); }, {}},
        {"the drawn renderer reparented into the empty subtree", none,
         [](Scene& s) { s.drawn->transform()->SetParent(s.empty->transform(), false); }, {12}},
        {"the drawn renderer reparented into the inactive subtree", none,
         [](Scene& s) { s.drawn->transform()->SetParent(s.inactive->transform(), false); }, {}},
        {"the hidden renderer reparented out of the inactive subtree", none,
         [](Scene& s) { s.hidden->transform()->SetParent(s.empty->transform(), true); }, {1, 3}},
        {"the drawn renderer destroyed", none, [](Scene& s) { Object::DestroyImmediate(s.drawn); }, {}},
        {"the drawn object destroyed", none,
         [](Scene& s) { Object::DestroyImmediate(s.drawn->gameObject()); }, {}},
        {"the empty subtree destroyed", none, [](Scene& s) { Object::DestroyImmediate(s.empty); }, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s{};
        s.root = new GameObject("Root");
        s.empty = new GameObject("Empty");
        s.empty->transform()->SetParent(s.root->transform(), false);
        s.empty->transform()->SetLocalPosition({11, 0, 0});
        s.leaf = new GameObject("Leaf");
        s.leaf->transform()->SetParent(s.empty->transform(), false);
        s.drawn = Add(MeshKind::Box, {1, 0, 0}, Vector3(1.f), s.root->transform());
        s.inactive = new GameObject("Inactive");
        s.inactive->transform()->SetParent(s.root->transform(), false);
        s.inactive->transform()->SetLocalPosition({3, 0, 0});
        s.hidden = Add(MeshKind::Box, {0, 0, 0}, Vector3(1.f), s.inactive->transform());
        // Switched off only after Hidden is in place, so the first list meets a finished subtree
        // that it must not draw.
        s.inactive->SetActive(false);
        c.prepare(s);
        BuildDrawList(list);
        // Only Drawn may show at this point. Empty and Inactive have now been visited without
        // yielding anything, which is the state each change has to break through.
        ASSERT_EQ(list.InstanceCount(), 1u);

        c.change(s);
        BuildDrawList(list);
        // Batch and instance order are not part of the expectation, so the values are sorted.
        // Rounding to hundredths removes small transform errors, which lets the vectors be
        // compared exactly.
        std::vector<float> xs;
        for (const MeshBatch& b : list.batches)
            for (const MeshInstance& i : b.instances)
                xs.push_back(std::round(i.model[3].x * 100.f) / 100.f);
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs, c.xs);
        BuildDrawList(list); // and the same again with nothing changed
        EXPECT_EQ(list.InstanceCount(), c.xs.size());
        // By now each object of the case hangs under Root or is already destroyed, so this clears
        // the scene for the next case.
        Object::DestroyImmediate(s.root);
    }
}

TEST_F(DrawListFixture, AListBuiltOverAndOverMatchesAFreshOne) {
    // One list is rebuilt after every change and compared with a list made new for that frame:
    // what the shadow merge, the batch lookup and their scratch keep between builds must not
    // leak into the next (a blob spot, a receiving plane or a caster of an earlier frame).
    auto* carrier = new GameObject("Carrier");
    carrier->transform()->SetPosition({2, 0, 2});
    std::vector<MeshRenderer*> stack;
    for (int i = 0; i < 3; ++i)
        stack.push_back(
            Add(MeshKind::Box, {0, 0.2f + 0.4f * float(i), 0}, {0.5f, 0.4f, 0.5f}, carrier->transform()));
    MeshRenderer* plane = Add(MeshKind::Plane, {10, 1, 0}, {4, 1, 4});
    Add(MeshKind::Box, {10, 1.5f, 0});
    std::vector<MeshRenderer*> pile;
    // Two neighbours share each spot, because i / 2 is a whole-number division: 0 and 1 both stand
    // at (x0, -3), 2 and 3 at (x0 + 1, -4). So n casters make n / 2 blobs.
    const auto addPile = [&](int n, float x0) {
        for (int i = 0; i < n; ++i) // neighbours alternate shapes; every other one shares a spot
            pile.push_back(Add(i % 2 ? MeshKind::Coin : MeshKind::Box,
                               {x0 + float(i / 2), 0.1f + 0.2f * float(i % 2), -3.f - float(i / 2 % 7)},
                               {0.4f, 0.2f, 0.4f}));
    };
    addPile(40, -20.f);

    // Steps build on each other: nothing is reset between them, so each count depends on all the
    // changes before it.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::size_t blobs; // in the fresh list
    };
    // The first 22 blobs are 1 for the stack, 1 for the box over the plane and 20 for the pile of
    // 40. Removing the plane only drops that box's blob to the floor, so the count stays the same.
    const Step steps[] = {
        {"the first frame", [] {}, 22},
        {"the same frame again", [] {}, 22},
        {"the receiving plane removed", [&] { Object::DestroyImmediate(plane->gameObject()); }, 22},
        {"the top of the stack moved away",
         [&] {
             // Local z 3 under a carrier at z 2 is world z 5, away from the rest of the stack,
             // which adds one blob.
             stack.back()->transform()->SetLocalPosition({0, 0.2f, 3});
         },
         23},
        {"the pile put away but for one",
         [&] {
             // Starts at 1, so pile[0] stays. That leaves the stack, the box moved off it, the
             // lone box at x 10 and this one: 4 blobs. The 300 added next bring 150 more.
             for (std::size_t i = 1; i < pile.size(); ++i)
                 pile[i]->gameObject()->SetActive(false);
         },
         4},
        {"a bigger pile than before, below zero", [&] { addPile(300, -200.f); }, 154},
        {"every caster hidden",
         [&] {
             // The lone box at x 10 is in neither group, so its blob is the one that remains.
             carrier->SetActive(false);
             for (MeshRenderer* r : pile)
                 r->SetEnabled(false);
         },
         1},
        {"the first pile back",
         [&] {
             // The first 40 entries were switched off in two ways, by object and by renderer, so
             // both have to be undone. The 300 later ones stay disabled and the carrier stays off:
             // 20 + 1 = 21 blobs.
             for (std::size_t i = 0; i < 40; ++i) {
                 pile[i]->gameObject()->SetActive(true);
                 pile[i]->SetEnabled(true);
             }
         },
         21},
    };
    // Gives one entry for each batch, empty ones included, so an index into batches is also an
    // index into the result.
    const auto positions = [](const DrawList& l) {
        std::vector<std::vector<Vector3>> out;
        for (const MeshBatch& b : l.batches) {
            out.emplace_back();
            for (const MeshInstance& i : b.instances)
                out.back().push_back(Vector3(i.model[3]));
        }
        return out;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        BuildDrawList(list);
        DrawList fresh;
        BuildDrawList(fresh);
        EXPECT_EQ(fresh.shadows.size(), step.blobs);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // fresh list's size.
        ASSERT_EQ(list.shadows.size(), fresh.shadows.size());
        for (std::size_t i = 0; i < fresh.shadows.size(); ++i) {
            const ShadowBlob &a = list.shadows[i], &b = fresh.shadows[i];
            // Compared exactly, and in order: both lists come from the same scene in the same
            // frame, so any difference comes from what the reused list kept.
            EXPECT_EQ(a.center, b.center) << "blob " << i;
            EXPECT_EQ(a.radiusX, b.radiusX) << "blob " << i;
            EXPECT_EQ(a.radiusZ, b.radiusZ) << "blob " << i;
            EXPECT_EQ(a.strength, b.strength) << "blob " << i;
        }
        EXPECT_EQ(list.InstanceCount(), fresh.InstanceCount());
        // Batches keep their order of first sight in the reused list, so compare by shape.
        const auto mine = positions(list), theirs = positions(fresh);
        // Walks the fresh list only, since the reused one may also hold emptied batches. Instances
        // left behind in those would already show in the count compared above.
        for (std::size_t i = 0; i < fresh.batches.size(); ++i) {
            const auto it = std::find_if(list.batches.begin(), list.batches.end(), [&](const MeshBatch& b) {
                return b.shape == fresh.batches[i].shape;
            });
            ASSERT_NE(it, list.batches.end());
            EXPECT_EQ(mine[static_cast<std::size_t>(it - list.batches.begin())], theirs[i])
                << MeshKindName(fresh.batches[i].shape.kind);
        }
    }
}

} // namespace
