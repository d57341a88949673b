// World placements read through the transform's caches (the local matrix kept while the local
// placement is unchanged, and setters that leave an unchanged placement alone) must be the very
// bits the plain composition of the parent chain gives, after every kind of change.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "support/EngineOnTempDir.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

using namespace engine;

namespace {

// Composed from scratch every time, root first, exactly as the world matrix is defined.
Matrix4x4 Uncached(const Transform& t) {
    const Matrix4x4 local = glm::translate(Matrix4x4(1.f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
                            glm::scale(Matrix4x4(1.f), t.LocalScale());
    return t.Parent() ? Uncached(*t.Parent()) * local : local;
}

// The world rotation from scratch: each parent's world rotation times the local one, normalised.
Quaternion UncachedRotation(const Transform& t) {
    return t.Parent() ? Mathf::Normalize(UncachedRotation(*t.Parent()) * t.LocalRotation()) : t.LocalRotation();
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

using TransformCache = testing_support::EngineOnTempDir;

} // namespace

TEST_F(TransformCache, EveryChangeShowsThroughTheCachedMatrices) {
    auto* root = (new GameObject("Root"))->transform();
    auto* mid = (new GameObject("Mid"))->transform();
    auto* leaf = (new GameObject("Leaf"))->transform();
    auto* other = (new GameObject("Other"))->transform();
    mid->SetParent(root, false);
    leaf->SetParent(mid, false);
    other->SetLocalPosition({5.f, 0.f, -2.f});

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"nothing yet", [] {}},
        {"leaf moved", [&] { leaf->SetLocalPosition({1.f, 2.f, 3.f}); }},
        {"mid turned (the leaf's own placement unchanged)", [&] { mid->Rotate({0.f, 30.f, 0.f}); }},
        {"root scaled", [&] { root->SetLocalScale({2.f, 1.f, 0.5f}); }},
        {"root moved", [&] { root->SetLocalPosition({-4.f, 0.f, 7.f}); }},
        {"leaf set to where it is", [&] { leaf->SetLocalPosition(leaf->LocalPosition()); }},
        {"leaf at -0", [&] { leaf->SetLocalPosition({-0.f, 2.f, 3.f}); }},
        {"leaf at +0 again", [&] { leaf->SetLocalPosition({0.f, 2.f, 3.f}); }},
        {"leaf turned by euler angles", [&] { leaf->SetLocalEulerAngles({10.f, 0.f, -5.f}); }},
        {"leaf given the same angles", [&] { leaf->SetLocalEulerAngles({10.f, 0.f, -5.f}); }},
        {"mid placed in one call", [&] { mid->SetLocalPositionAndRotation({0.f, 1.f, 0.f}, Mathf::Euler(0, 90, 0)); }},
        {"mid placed in one call, unchanged", [&] { mid->SetLocalPositionAndRotation(mid->LocalPosition(), mid->LocalRotation()); }},
        {"leaf scaled to what it is", [&] { leaf->SetLocalScale(leaf->LocalScale()); }},
        {"leaf mirrored", [&] { leaf->SetLocalScale({-1.f, 1.f, 1.f}); }},
        {"leaf moved in world space", [&] { leaf->SetPosition({3.f, 3.f, 3.f}); }},
        {"leaf turned in world space", [&] { leaf->SetRotation(Mathf::Euler(0, 45, 0)); }},
        {"leaf looks at the other object", [&] { leaf->LookAt(*other); }},
        {"leaf reparented, keeping its world placement", [&] { leaf->SetParent(other, true); }},
        {"leaf reparented, keeping its local placement", [&] { leaf->SetParent(root, false); }},
        {"leaf made a root, keeping its world placement", [&] { leaf->SetParent(nullptr, true); }},
        {"leaf back under mid", [&] { leaf->SetParent(mid, true); }},
        {"mid rotated about the world", [&] { mid->Rotate({0.f, 0.f, 15.f}, Space::World); }},
        {"root turned to where it already is", [&] { root->SetLocalRotation(root->LocalRotation()); }},
    };
    Transform* all[] = {root, mid, leaf, other};
    // The matrix and the rotation are worked out apart, each when asked for. Every change is run
    // once for each way of reading: both, children first or parents first (both orders fill the
    // caches), only matrices or only rotations (the other waits, then must still be right after
    // the next change), and nothing read at all.
    enum Reading { BothParentsFirst, BothChildrenFirst, MatricesOnly, RotationsOnly, Nothing, ReadingCount };
    for (int reading = 0; reading < ReadingCount; ++reading)
        for (std::size_t i = 0; i < std::size(changes); ++i) {
            changes[i].apply();
            // Shift the pattern along the rows, so each change meets each way of reading.
            const int how = (reading + static_cast<int>(i)) % ReadingCount;
            for (std::size_t k = 0; k < std::size(all); ++k) {
                Transform* t = all[how == BothChildrenFirst ? std::size(all) - 1 - k : k];
                if (how != RotationsOnly && how != Nothing) {
                    EXPECT_TRUE(SameBits(t->LocalToWorldMatrix(), Uncached(*t)))
                        << changes[i].what << " (reading " << how << "): " << t->Name();
                    EXPECT_TRUE(SameBits(t->Position(), Vector3(Uncached(*t)[3])))
                        << changes[i].what << " (reading " << how << "): " << t->Name();
                }
                if (how != MatricesOnly && how != Nothing) {
                    EXPECT_TRUE(SameBits(t->Rotation(), UncachedRotation(*t)))
                        << changes[i].what << " (reading " << how << "): " << t->Name();
                }
            }
        }
    for (Transform* t : all) {
        EXPECT_TRUE(SameBits(t->LocalToWorldMatrix(), Uncached(*t))) << t->Name();
        EXPECT_TRUE(SameBits(t->Rotation(), UncachedRotation(*t))) << t->Name();
    }
}

TEST_F(TransformCache, AWorldPlacementReadAnyWayTakesTheNextPlacementNumber) {
    // A cache that read a transform's world placement (matrix, position or rotation, its own or
    // through a descendant) at placement version V relies on PlacedAt() growing past V with the
    // next move above it; one that was never read since its last move keeps its older number.
    auto* root = (new GameObject("Root"))->transform();
    auto* mid = (new GameObject("Mid"))->transform();
    auto* leaf = (new GameObject("Leaf"))->transform();
    mid->SetParent(root, false);
    leaf->SetParent(mid, false);
    struct Case {
        const char* what;
        std::function<void()> read;
        bool midRead, leafRead;
    };
    const Case cases[] = {
        {"nothing read", [] {}, false, false},
        {"mid's position", [&] { (void)mid->Position(); }, true, false},
        {"mid's rotation", [&] { (void)mid->Rotation(); }, true, false},
        {"mid's matrix", [&] { (void)mid->LocalToWorldMatrix(); }, true, false},
        {"mid's forward", [&] { (void)mid->Forward(); }, true, false},
        {"leaf's position (mid's matrix on the way)", [&] { (void)leaf->Position(); }, true, true},
        {"leaf's rotation (mid's rotation on the way)", [&] { (void)leaf->Rotation(); }, true, true},
        {"leaf's rotation, then mid's matrix", [&] { (void)leaf->Rotation(); (void)mid->Position(); }, true, true},
        {"a point turned into leaf's space", [&] { (void)leaf->InverseTransformPoint({1.f, 2.f, 3.f}); }, true, true},
    };
    float x = 0.f;
    for (const Case& c : cases) {
        // Move the root twice, so both transforms start out waiting, with nothing read.
        root->SetLocalPosition({x += 1.f, 0.f, 0.f});
        root->SetLocalPosition({x += 1.f, 0.f, 0.f});
        const auto midBefore = mid->PlacedAt(), leafBefore = leaf->PlacedAt();
        c.read();
        root->SetLocalRotation(Mathf::Euler(0.f, x, 0.f));
        EXPECT_EQ(mid->PlacedAt() != midBefore, c.midRead) << c.what;
        EXPECT_EQ(leaf->PlacedAt() != leafBefore, c.leafRead) << c.what;
        EXPECT_TRUE(SameBits(leaf->LocalToWorldMatrix(), Uncached(*leaf))) << c.what;
        EXPECT_TRUE(SameBits(leaf->Rotation(), UncachedRotation(*leaf))) << c.what;
    }
}

TEST_F(TransformCache, OnlyARealChangeCountsAsMovement) {
    auto* parent = (new GameObject("Parent"))->transform();
    auto* child = (new GameObject("Child"))->transform();
    child->SetParent(parent, false);
    parent->SetLocalPosition({1.f, 0.f, 0.f});
    (void)child->Position();

    struct Case {
        const char* what;
        std::function<void()> apply;
        bool moves;
    };
    const Case cases[] = {
        {"same position", [&] { parent->SetLocalPosition({1.f, 0.f, 0.f}); }, false},
        {"same rotation, given unnormalised", [&] { parent->SetLocalRotation(Quaternion(2, 0, 0, 0)); }, false},
        {"same scale", [&] { parent->SetLocalScale({1.f, 1.f, 1.f}); }, false},
        {"same position and rotation", [&] { parent->SetLocalPositionAndRotation({1.f, 0.f, 0.f}, Quaternion(1, 0, 0, 0)); }, false},
        {"-0 for +0", [&] { parent->SetLocalPosition({1.f, -0.f, 0.f}); }, true},
        {"another position", [&] { parent->SetLocalPosition({1.f, 0.f, 2.f}); }, true},
        {"another scale", [&] { parent->SetLocalScale({1.f, 3.f, 1.f}); }, true},
        {"another rotation", [&] { parent->SetLocalEulerAngles({0.f, 10.f, 0.f}); }, true},
    };
    for (const Case& c : cases) {
        const auto version = Transform::PlacementVersion();
        const auto placed = child->PlacedAt();
        c.apply();
        EXPECT_EQ(Transform::PlacementVersion() != version, c.moves) << c.what;
        EXPECT_EQ(child->PlacedAt() != placed, c.moves) << c.what;
        EXPECT_TRUE(SameBits(child->LocalToWorldMatrix(), Uncached(*child))) << c.what;
    }
}

TEST_F(TransformCache, CountedMovesShowInEverySubtreeHoldingTheMover) {
    // root (not counting) > mid (counting) > leaf (counting), mid > plain (not counting);
    // other (counting) is a root of its own.
    auto* root = (new GameObject("Root"))->transform();
    auto* mid = (new GameObject("Mid"))->transform();
    auto* leaf = (new GameObject("Leaf"))->transform();
    auto* plain = (new GameObject("Plain"))->transform();
    auto* other = (new GameObject("Other"))->transform();
    mid->SetParent(root, false);
    leaf->SetParent(mid, false);
    plain->SetParent(mid, false);
    for (Transform* t : {mid, leaf, other})
        t->CountMoves();

    struct Case {
        const char* what;
        std::function<void()> apply;
        std::array<bool, 4> grows; // root, mid, leaf, other
    };
    const Case cases[] = {
        {"leaf moved", [&] { leaf->SetLocalPosition({0.f, 1.f, 0.f}); }, {true, true, true, false}},
        {"leaf set where it is", [&] { leaf->SetLocalPosition(leaf->LocalPosition()); }, {false, false, false, false}},
        {"mid turned", [&] { mid->SetLocalRotation(Mathf::Euler(0, 30, 0)); }, {true, true, false, false}},
        {"mid scaled", [&] { mid->SetLocalScale({2.f, 2.f, 2.f}); }, {true, true, false, false}},
        {"mid placed in one call", [&] { mid->SetLocalPositionAndRotation({1.f, 0.f, 0.f}, Quaternion(1, 0, 0, 0)); },
         {true, true, false, false}},
        {"root moved: not counting, and above the others", [&] { root->SetPosition({5.f, 0.f, 0.f}); },
         {false, false, false, false}},
        {"plain moved: not counting", [&] { plain->SetLocalPosition({0.f, 0.f, 3.f}); }, {false, false, false, false}},
        {"other moved", [&] { other->SetPosition({0.f, 0.f, 1.f}); }, {false, false, false, true}},
        {"leaf moved to other", [&] { leaf->SetParent(other, true); }, {false, false, true, true}},
        {"leaf moved under other", [&] { leaf->SetLocalPosition({0.f, 2.f, 0.f}); }, {false, false, true, true}},
    };
    Transform* all[] = {root, mid, leaf, other};
    for (const Case& c : cases) {
        std::array<std::uint64_t, 4> before{};
        for (std::size_t i = 0; i < 4; ++i)
            before[i] = all[i]->CountedMovesWithin();
        c.apply();
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(all[i]->CountedMovesWithin() != before[i], c.grows[i]) << c.what << ": " << all[i]->Name();
    }
}
