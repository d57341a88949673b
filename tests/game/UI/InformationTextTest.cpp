// The floating label: pop-up, rise, hold, shrink, back to the pool; following a parent; facing the
// camera; restarting while it runs.
#include "game/UI/Helpers/InformationText.h"

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "game/Pooling/PoolObject.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/Stacking/StackTestFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace stacking_testing;
using Kaldor::Helpers::InformationText;
using Kaldor::Pooling::PoolingSystem;
using Kaldor::Pooling::PoolObject;

namespace {

struct LabelTest : StackTest {
    Transform* anchor = nullptr;
    void SetUp() override {
        StackTest::SetUp();
        anchor = (new GameObject("Anchor"))->transform();
        anchor->SetPosition({1, 0, 2});
    }
    static InformationText* Take() {
        auto* pooled = PoolingSystem::GetPoolObject("InformationText");
        return pooled ? pooled->GetComponent<InformationText>() : nullptr;
    }
    static bool InUse(InformationText* label) { return label->GetComponent<PoolObject>()->InUse(); }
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
    EXPECT_EQ(pivot->LocalScale(), Vector3(0.f));
    EXPECT_EQ(pivot->LocalPosition(), Vector3(0.f));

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
    EXPECT_NEAR(pivot->LocalPosition().y, 2.f, 1e-5f);
    EXPECT_EQ(label->transform()->Parent(), nullptr);
}

TEST_F(LabelTest, TwoLabelsHalfASecondApartAreTwoObjects) {
    InformationText* first = Show("MAX");
    h->StepSeconds(0.5f);
    InformationText* second = Show("MAX");
    EXPECT_NE(first, second);
    h->StepSeconds(1.05f);
    EXPECT_FALSE(InUse(first));
    EXPECT_TRUE(InUse(second));
    h->StepSeconds(0.5f);
    EXPECT_FALSE(InUse(second));
}

TEST_F(LabelTest, TheLabelFollowsAMovingParentAndRisesRelativeToIt) {
    InformationText* label = Show("MAX");
    h->StepSeconds(0.7f);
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
    const Vector3 toPivot = Mathf::Normalized(label->pivot->Position() - camera->Position());
    EXPECT_NEAR(Mathf::Angle(label->pivot->Forward(), toPivot), 0.f, 0.1f);
    h->StepSeconds(1.6f);
    ASSERT_FALSE(InUse(label));
    const Quaternion turned = label->pivot->Rotation(); // as the last step of that run left it

    // The next use without facing keeps the turn of the last one (labels are reused in turn).
    InformationText* again = nullptr;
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
    h->StepSeconds(0.8f);
    EXPECT_TRUE(InUse(label)) << "the first run would have ended by now";
    h->StepSeconds(0.75f);
    EXPECT_FALSE(InUse(label));
}

} // namespace
