// Transform and object helpers on a running engine.
#include "game/Utilities/TransformExtensions.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using namespace Kaldor::Extensions;

namespace {

// Outlives the individual tests, so a test that reads it has to clear it first.
std::vector<std::string> g_destroyed;

// Logs its object's name on destruction, so the order of entries in g_destroyed is the order in
// which the objects went.
class DestroyRecorder : public Component {
public:
    CF_COMPONENT_NAME("DestroyRecorder")
    void OnDestroy() override { g_destroyed.push_back(Name()); }
};

// Boots a separate engine for each test, since gtest builds a new fixture every time. The parent
// is moved, turned and scaled so that local and world values of its children differ and a mix-up
// between them shows.
struct TransformFixture : ::testing::Test {
    Headless h{HeadlessOptions{}};
    Transform* parent = nullptr;
    void SetUp() override {
        h.Boot();
        auto* p = new GameObject("Parent");
        p->transform()->SetPosition({10, 0, 0});
        p->transform()->SetEulerAngles({0, 90, 0});
        p->transform()->SetLocalScale({2, 2, 2});
        parent = p->transform();
    }
    Transform* Make(const std::string& name, Transform* under = nullptr) {
        auto* go = new GameObject(name);
        if (under) go->transform()->SetParent(under, false);
        return go->transform();
    }
    // Keeps the order of GetChildren, which the move test compares.
    std::vector<std::string> ChildNames(Transform* t) {
        std::vector<std::string> out;
        for (auto* c : TransformExtensions::GetChildren(t))
            out.push_back(c->Name());
        return out;
    }
};

using TransformExtensionsTest = TransformFixture;

TEST_F(TransformExtensionsTest, SetParentOverloadsSetLocalValues) {
    Transform* t = Make("T");
    // Scale and rotation start away from their defaults; on a fresh object the checks below would
    // pass even if SetParent never wrote them.
    t->SetLocalScale({3, 3, 3});
    t->SetEulerAngles({10, 20, 30});
    TransformExtensions::SetParent(t, parent, Vector3(0, 1, 0));
    EXPECT_EQ(t->Parent(), parent);
    EXPECT_EQ(t->LocalPosition(), Vector3(0, 1, 0));
    // Rotations are compared by the angle between them, since rounding can alter the components
    // and q and -q describe the same rotation.
    EXPECT_LT(Mathf::Angle(t->LocalRotation(), IdentityRotation()), 0.01f);
    EXPECT_EQ(t->LocalScale(), Vector3(1, 1, 1));

    const TransformValues values{{1, 2, 3}, Mathf::Euler(0, 45, 0), {0.5f, 0.5f, 0.5f}};
    Transform* u = Make("U");
    TransformExtensions::SetParent(u, parent, values);
    EXPECT_EQ(u->Parent(), parent);
    const TransformValues read = TransformExtensions::GetValues(u);
    EXPECT_EQ(read.LocalPosition, values.LocalPosition);
    EXPECT_LT(Mathf::Angle(read.LocalRotation, values.LocalRotation), 0.01f);
    EXPECT_EQ(read.LocalScale, values.LocalScale);

    Transform* w = Make("W");
    w->SetPosition({5, 5, 5});
    TransformExtensions::SetParentWithResetTransform(w, parent);
    EXPECT_EQ(w->LocalPosition(), Vector3(0.f));
    EXPECT_EQ(w->LocalScale(), Vector3(1.f));
    // The earlier world position (5, 5, 5) is dropped: a local position of zero lies on the
    // parent's origin, whose x is 10.
    EXPECT_NEAR(w->Position().x, 10.f, 1e-5f);

    // A null parent detaches the transform, after which its local position is also its world
    // position.
    TransformExtensions::SetParent(w, nullptr, Vector3(1, 1, 1));
    EXPECT_EQ(w->Parent(), nullptr);
    EXPECT_EQ(w->Position(), Vector3(1, 1, 1));
    TransformExtensions::SetParent(nullptr, parent, Vector3(0.f)); // ignored
}

TEST_F(TransformExtensionsTest, ResetsTouchOnlyTheirOwnValue) {
    Transform* t = Make("T", parent);
    const Quaternion rot = Mathf::Euler(0, 30, 0);
    // All three values differ from their defaults, so a reset that touched more than its own value
    // would be noticed.
    TransformExtensions::SetValues(t, {{1, 2, 3}, rot, {4, 4, 4}});
    TransformExtensions::ResetPosition(t);
    EXPECT_EQ(t->LocalPosition(), Vector3(0.f));
    EXPECT_EQ(t->LocalScale(), Vector3(4.f));
    TransformExtensions::ResetScale(t);
    EXPECT_EQ(t->LocalScale(), Vector3(1.f));
    EXPECT_LT(Mathf::Angle(t->LocalRotation(), rot), 0.01f);
    TransformExtensions::ResetRotation(t);
    EXPECT_LT(Mathf::Angle(t->LocalRotation(), IdentityRotation()), 0.01f);
    // The single resets above have already cleared everything, so the values are filled in again
    // before the combined reset is checked.
    TransformExtensions::SetValues(t, {{1, 2, 3}, rot, {4, 4, 4}});
    TransformExtensions::ResetTransform(t);
    EXPECT_EQ(TransformExtensions::GetValues(t), TransformValues{});
}

TEST_F(TransformExtensionsTest, DestroyChildrenLastFirstAtTheEndOfTheFrame) {
    g_destroyed.clear();
    for (const char* n : {"A", "B", "C"})
        Make(n, parent)->gameObject()->AddComponent<DestroyRecorder>();
    GameObjectExtensions::DestroyChildren(parent->gameObject());
    EXPECT_EQ(parent->ChildCount(), 3) << "deferred";
    // Runs one frame, at the end of which the queued destruction takes place.
    h.Step();
    EXPECT_EQ(parent->ChildCount(), 0);
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(TransformExtensionsTest, MoveChildrenLastFirstKeepsWorldPlacement) {
    Transform* from = Make("From");
    Transform* to = Make("To");
    to->SetPosition({0, 5, 0});
    for (const char* n : {"A", "B", "C"})
        Make(n, from)->SetLocalPosition({1, 0, 0});
    TransformExtensions::MoveChildren(from, to);
    EXPECT_EQ(from->ChildCount(), 0);
    // Children leave from the end, so C arrives first and the order under the new parent is
    // reversed.
    EXPECT_EQ(ChildNames(to), (std::vector<std::string>{"C", "B", "A"}));
    // The first child was at world (1, 0, 0). Keeping its local position instead would have put it
    // at (1, 5, 0) under the new parent.
    EXPECT_EQ(to->GetChild(0)->Position(), Vector3(1, 0, 0));
}

TEST_F(TransformExtensionsTest, LookAtRotationPointsForwardAtTheTarget) {
    Transform* self = Make("Self");
    self->SetPosition({1, 0, 1});
    Transform* target = Make("Target");
    target->SetPosition({1, 0, 5});
    // The direction is target minus self: (1, 0, 5) - (1, 0, 1) points along +z. The overload
    // below takes a point instead, and (4, 0, 1) gives +x.
    const Quaternion toTarget = TransformExtensions::GetLookAtRotation(self, target);
    const Vector3 forward = toTarget * Vectors::Forward;
    EXPECT_NEAR(forward.z, 1.f, 1e-5f);
    const Vector3 right = TransformExtensions::GetLookAtRotation(self, Vector3(4, 0, 1)) * Vectors::Forward;
    EXPECT_NEAR(right.x, 1.f, 1e-5f);
    // Looking at its own position leaves no direction to turn to, and the expected result is the
    // identity rotation.
    EXPECT_LT(
        Mathf::Angle(TransformExtensions::GetLookAtRotation(self, self->Position()), IdentityRotation()),
        0.01f);
}

TEST_F(TransformExtensionsTest, GetOrAddComponentReusesAnExistingOne) {
    auto* go = parent->gameObject();
    auto* added = GameObjectExtensions::GetOrAddComponent<DestroyRecorder>(go);
    // Stops here on null, because two null results would pass the equality check that follows.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(GameObjectExtensions::GetOrAddComponent<DestroyRecorder>(go), added);
    // The count also rules out a second component added alongside the one returned.
    EXPECT_EQ(go->GetComponents<DestroyRecorder>().size(), 1u);
    EXPECT_EQ(GameObjectExtensions::GetOrAddComponent<DestroyRecorder>(nullptr), nullptr);
}

} // namespace
