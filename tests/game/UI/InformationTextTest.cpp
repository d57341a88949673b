// The floating label: pop-up, rise, hold, shrink, back to the pool; following a parent; facing the
// camera; restarting while it runs.
#include "game/UI/Helpers/InformationText.h"
#include "game/UI/Helpers/WorldPosition.h"

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "game/Pooling/PoolObject.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/Stacking/StackTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace engine;
using namespace stacking_testing;
using Kaldor::Helpers::InformationText;
using Kaldor::Helpers::PositionFromParent;
using Kaldor::Pooling::PoolingSystem;
using Kaldor::Pooling::PoolObject;

namespace {

// Runs pooled labels through their whole life on a stepped clock. Show takes a label, hangs it on
// the anchor, colours it and executes it; the tests then step time and read the pivot and the
// pool's in-use flag. The label's own transform holds the offset from the parent, while the pivot
// below it carries the growing, the rise and the turn. The last test needs no label: it compares a
// position worked out from the parent with the transform's own world position.
struct LabelTest : StackTest {
    Transform* anchor = nullptr;
    void SetUp() override {
        StackTest::SetUp();
        anchor = (new GameObject("Anchor"))->transform();
        anchor->SetPosition({1, 0, 2});
    }
    // Gives null when the pool has no object to hand out. The label and its PoolObject sit on the
    // same game object, which InUse relies on to get from one to the other.
    static InformationText* Take() {
        auto* pooled = PoolingSystem::GetPoolObject("InformationText");
        return pooled ? pooled->GetComponent<InformationText>() : nullptr;
    }
    static bool InUse(InformationText* label) { return label->GetComponent<PoolObject>()->InUse(); }
    // The parent is set before Execute, so the offset counts from the anchor: with the anchor at
    // (1, 0, 2) and no turn, the label stands at (1, 8, 5) in the world.
    InformationText* Show(const std::string& text, bool face = true) {
        InformationText* label = Take();
        label->SetParent(anchor);
        label->SetColor(Color(0, 1, 0, 1));
        label->Execute(text, {0, 8, 3}, face);
        return label;
    }
};

TEST_F(LabelTest, PopsUpRisesShrinksAndReturnsToThePool) {
    InformationText* label = Show("MAX");
    ASSERT_NE(label, nullptr);
    Transform* pivot = label->pivot.Get();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(label->infoText->Text(), "MAX");
    EXPECT_EQ(label->infoText->color, Color(0, 1, 0, 1));
    EXPECT_EQ(label->transform()->LocalPosition(), Vector3(0, 8, 3));
    // Read before any step: Execute itself must put the pivot back to nothing, or a reused label
    // would appear for a frame at the size and height of its last run.
    EXPECT_EQ(pivot->LocalScale(), Vector3(0.f));
    EXPECT_EQ(pivot->LocalPosition(), Vector3(0.f));

    // The steps add up to 0.25, 1.0, 1.45 and 1.55 s, so the last two checks lie on either side of
    // the end at 1.5 s.
    h->StepSeconds(0.25f);
    EXPECT_NEAR(pivot->LocalScale().x, 1.f, 0.05f) << "grown in a quarter second";
    h->StepSeconds(0.75f);
    EXPECT_NEAR(pivot->LocalScale().x, 1.f, 1e-5f) << "held";
    EXPECT_GT(pivot->LocalPosition().y, 1.f);
    EXPECT_TRUE(InUse(label));
    h->StepSeconds(0.45f);
    EXPECT_TRUE(InUse(label)) << "1.45 s";
    EXPECT_LT(pivot->LocalScale().x, 0.99f) << "shrinking";
    h->StepSeconds(0.1f);
    EXPECT_FALSE(InUse(label)) << "back after 1.5 s";
    // The rise ends two units up. The pivot can still be read here because going back to the pool
    // does not reset it; the next Execute does.
    EXPECT_NEAR(pivot->LocalPosition().y, 2.f, 1e-5f);
    EXPECT_EQ(label->transform()->Parent(), nullptr);
}

TEST_F(LabelTest, TwoLabelsHalfASecondApartAreTwoObjects) {
    InformationText* first = Show("MAX");
    h->StepSeconds(0.5f);
    InformationText* second = Show("MAX");
    EXPECT_NE(first, second);
    // The first label is now 1.55 s old and the second 1.05 s, so only the first has ended. Half a
    // second later the second has reached 1.55 s too.
    h->StepSeconds(1.05f);
    EXPECT_FALSE(InUse(first));
    EXPECT_TRUE(InUse(second));
    h->StepSeconds(0.5f);
    EXPECT_FALSE(InUse(second));
}

TEST_F(LabelTest, TheLabelFollowsAMovingParentAndRisesRelativeToIt) {
    InformationText* label = Show("MAX");
    h->StepSeconds(0.7f);
    // Moved in the middle of the run. The offset has no x part, so both label and pivot must land
    // on x = 10, and a pivot above 8 shows that the rise is added to the offset's height.
    anchor->SetPosition({10, 0, 2});
    h->Step();
    EXPECT_NEAR(label->transform()->Position().x, 10.f, 1e-5f);
    EXPECT_NEAR(label->pivot->Position().x, 10.f, 1e-5f);
    EXPECT_GT(label->pivot->Position().y, 8.f);
}

TEST_F(LabelTest, FacingTheCameraOrKeepingTheLastTurn) {
    InformationText* label = Show("MAX", true);
    h->Step(5);
    // (the camera header and the physics headers both define Ray, so the camera is found by name)
    const Transform* camera = GameObject::Find("Camera")->transform();
    // The pivot's forward axis points away from the camera, along the line from the camera to the
    // pivot, so the expected direction is pivot minus camera.
    const Vector3 toPivot = Mathf::Normalized(label->pivot->Position() - camera->Position());
    EXPECT_NEAR(Mathf::Angle(label->pivot->Forward(), toPivot), 0.f, 0.1f);
    h->StepSeconds(1.6f);
    ASSERT_FALSE(InUse(label));
    const Quaternion turned = label->pivot->Rotation(); // as the last step of that run left it

    // The next use without facing keeps the turn of the last one (labels are reused in turn).
    InformationText* again = nullptr;
    // Other labels that come up first are deactivated at once, and the search stops after eight
    // takes. It has to be the same object, because the turn being checked is kept on its pivot.
    for (int i = 0; i < 8 && again != label; ++i) {
        again = Take();
        if (again != label) again->Deactivate();
    }
    ASSERT_EQ(again, label);
    label->SetParent(anchor);
    label->Execute("+5", {0, 1, 0}, false);
    h->Step(10);
    EXPECT_LT(Mathf::Angle(label->pivot->Rotation(), turned), 0.01f);
}

TEST_F(LabelTest, ANewExecuteRestartsAndTheOldEndNeverComes) {
    InformationText* label = Show("MAX");
    h->StepSeconds(1.f);
    label->Execute("FULL", {0, 8, 3}, true);
    EXPECT_EQ(label->infoText->Text(), "FULL");
    EXPECT_EQ(label->pivot->LocalScale(), Vector3(0.f));
    // That is 1.8 s after the first Execute, past its end at 1.5 s, but only 0.8 s into the second
    // run. The next step brings the second run to 1.55 s, where it has to end.
    h->StepSeconds(0.8f);
    EXPECT_TRUE(InUse(label)) << "the first run would have ended by now";
    h->StepSeconds(0.75f);
    EXPECT_FALSE(InUse(label));
}

// Compares bytes because == would not do here: it calls 0 and -0 equal, and it calls a NaN
// different from itself. The cases below contain both.
bool SameBits(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

TEST_F(LabelTest, PositionFromTheParentIsThePositionToTheBit) {
    // A chain grandparent > parent > child; each case places the three, then the child's position
    // worked out from its parent must be the one its own world matrix gives, bit for bit.
    Transform* grand = (new GameObject("Grand"))->transform();
    Transform* parent = (new GameObject("Parent"))->transform();
    Transform* child = (new GameObject("Child"))->transform();
    parent->SetParent(grand, false);
    child->SetParent(parent, false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // There is no scale for the grandparent: it stays at one through this table and is varied only
    // by the seeded placements further down.
    struct Case {
        const char* what;
        Vector3 grandPos, grandEuler, parentPos, parentEuler, parentScale, childPos, childEuler, childScale;
    };
    const Case cases[] = {
        {"all at rest", {}, {}, {}, {}, {1, 1, 1}, {}, {}, {1, 1, 1}},
        {"signed zeros", {-0.f, 0, -0.f}, {}, {0, -0.f, -0.f}, {}, {1, 1, 1}, {-0.f, -0.f, 0}, {}, {1, 1, 1}},
        {"a label on a carrier", {3.25f, 0, -7.5f}, {0, 37, 0}, {0, 8, 3}, {}, {1, 1, 1}, {0, 1.37f, 0},
         {12, -140, 3}, {0.4f, 0.4f, 0.4f}},
        {"turned and unevenly scaled", {1.5f, -2, 7}, {30, 45, 10}, {0.1f, 8.25f, -3}, {-80, 5, 170},
         {2, 0.5f, 3}, {0.3f, -0.7f, 11}, {1, 2, 3}, {0, 2, -1}},
        {"scaled to nothing", {1, 2, 3}, {0, 90, 0}, {4, 5, 6}, {}, {0, 0, 0}, {1, 1, 1}, {}, {0, 0, 0}},
        {"tiny and huge", {1e7f, -3e6f, 2}, {0.001f, 0, 359}, {1e-38f, -1e-30f, 3e7f}, {0, 0, 1e-3f},
         {1e-3f, 1e3f, 1}, {1e-40f, 1e30f, -1e-20f}, {}, {1, 1, 1}},
        {"a child at infinity", {1, 2, 3}, {}, {}, {}, {1, 1, 1}, {inf, 0, 1}, {}, {1, 1, 1}},
        {"a child at NaN", {1, 2, 3}, {}, {}, {}, {1, 1, 1}, {0, nan, 1}, {}, {1, 1, 1}},
    };
    // Each case writes every value it lists, so nothing from the case before, such as a zero scale
    // or an infinity, leaks into the next.
    for (const Case& c : cases) {
        grand->SetLocalPosition(c.grandPos);
        grand->SetLocalEulerAngles(c.grandEuler);
        parent->SetLocalPosition(c.parentPos);
        parent->SetLocalEulerAngles(c.parentEuler);
        parent->SetLocalScale(c.parentScale);
        child->SetLocalPosition(c.childPos);
        child->SetLocalEulerAngles(c.childEuler);
        child->SetLocalScale(c.childScale);
        const Vector3 quick = PositionFromParent(*child);
        EXPECT_TRUE(SameBits(quick, child->Position())) << c.what;
        // The parent one level up (its parent at rest or not) and the root (no parent at all).
        EXPECT_TRUE(SameBits(PositionFromParent(*parent), parent->Position())) << c.what;
        EXPECT_TRUE(SameBits(PositionFromParent(*grand), grand->Position())) << c.what;
    }
    // A spread of seeded placements, each changed from the last, so that rounding of every kind shows.
    Rng rng(20261224);
    // The three draws are arguments of one call and C++ leaves their order open, so which draw
    // becomes x, y or z may differ between compilers. The comparison has to hold either way.
    auto any = [&rng](float range) {
        return Vector3(rng.Range(-range, range), rng.Range(-range, range), rng.Range(-range, range));
    };
    // Scales are drawn from -3 to 3, so mirrored parents occur too. The child's scale is left at
    // the last case's (1, 1, 1), since an object's own scale does not move its own position.
    for (int i = 0; i < 300; ++i) {
        grand->SetLocalPosition(any(50.f));
        grand->SetLocalEulerAngles(any(180.f));
        grand->SetLocalScale(any(3.f));
        parent->SetLocalPosition(any(10.f));
        parent->SetLocalEulerAngles(any(180.f));
        parent->SetLocalScale(any(3.f));
        child->SetLocalPosition(any(2.f));
        child->SetLocalEulerAngles(any(180.f));
        EXPECT_TRUE(SameBits(PositionFromParent(*child), child->Position())) << "placement " << i;
    }
}

} // namespace
