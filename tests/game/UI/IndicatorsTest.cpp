// The new player's guide on a small stage: the steps' rules in order, the stored state and what a
// restart makes of it, the guide leaving after its last step or for a player who earned enough,
// the arrow turning towards its step, and the edge arrow when the step is off screen.
#include "game/UI/Indicators.h"

#include "engine/camera/Camera.h"
#include "game/Money/MoneySystem.h"
#include "game/Production/Player.h"
#include "tests/game/Production/ProductionTestSupport.h"

#include <gtest/gtest.h>

using production_testing::ProductionFixture;
using Wexa::Utilities::MyPrefs;

namespace {

struct GuideTest : ProductionFixture {
    void SetUp() override {
        ProductionFixture::SetUp();
        UseGameContent();
        namespace fs = std::filesystem;
        fs::create_directories(dir.Path() / "Templates/UI");
        for (const char* t : {"GuideStep.json", "GuideArrow.json"})
            fs::copy_file(engine::DefaultContentRoot() / "Templates/UI" / t, dir.Path() / "Templates/UI" / t);
        auto step = [](const char* name, const char* condition, int x) {
            return std::string(R"({"template": "Templates/UI/GuideStep", "name": ")") + name +
                   R"(", "position": [)" + std::to_string(x) + R"(, 0, 10],
                   "overrides": {"": {"IndicatorPoint": {"key": "T_)" +
                   name + R"(", "condition": ")" + condition + R"("}}}})";
        };
        Write("Templates/Stage.json", std::string(R"({"name": "Stage", "children": [
            {"template": "Templates/Production/Player", "name": "Player"},
            {"name": "Guide", "children": [
              {"name": "Manager", "components": [{"type": "IndicatorManager", "indicator": {"ref": "Guide/Arrow"},
                 "pointList": [{"ref": "Guide/Collect"}, {"ref": "Guide/Unload"}, {"ref": "Guide/Money"}, {"ref": "Guide/Upgrade"}]}]},
              {"template": "Templates/UI/GuideArrow", "name": "Arrow",
               "overrides": {"": {"Indicator": {"screenArrow": {"ref": "Guide/Canvas/EdgeArrow"}}}}},
              )") + step("Collect", "CollectItem", -4) +
                                          ", " + step("Unload", "Unload", 0) + ", " +
                                          step("Money", "CollectMoney", 4) + ", " +
                                          step("Upgrade", "Upgrade", 8) + R"(,
              {"name": "Canvas", "components": [{"type": "Canvas", "renderMode": "ScreenSpaceOverlay"}],
               "children": [{"name": "EdgeArrow", "active": false, "components": [
                 {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [96, 96]},
                 {"type": "Image", "sprite": "builtin/Arrow"}]}]}]}]})");
    }
    /// Boots (or restarts, keeping the store) and builds the stage; two frames let every step set up.
    void Open(bool restart = false) {
        if (restart)
            Restart(true);
        else
            Start(true);
        auto* root = Spawn("Templates/Stage");
        ASSERT_NE(root, nullptr);
        stage = engine::Handle<engine::GameObject>(root);
        runner->Step(2);
    }
    /// An object of the stage by path, active or not; null once destroyed.
    engine::GameObject* Obj(const std::string& path) const {
        auto* root = stage.Get();
        auto* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    engine::Handle<engine::GameObject> stage;
    std::string Active() const {
        auto* m = IndicatorManager::Instance();
        auto* p = m ? m->ActivePoint() : nullptr;
        return p ? p->key : "";
    }
    Player& P() const { return *Player::Instance(); }
};

TEST_F(GuideTest, StepsFollowTheirRulesInOrderAndTheGuideLeavesAfterTheLast) {
    Open();
    EXPECT_EQ(Active(), "T_Collect") << "a fresh game starts at the first step";
    EXPECT_TRUE(Obj("Guide/Collect/Marker")->ActiveSelf());
    EXPECT_FALSE(Obj("Guide/Unload/Marker")->ActiveSelf()) << "only the current step's marker";
    EXPECT_TRUE(MyPrefs::GetBool("T_Collect_isActive"));

    P().Unload().Invoke();     // not the current step: nothing
    P().Production().Invoke(); // makes the money step eligible, but it is not first
    runner->Step();
    EXPECT_EQ(Active(), "T_Collect");

    P().Load().Invoke(); // carrying more than six: the first step is done, the unload one eligible
    EXPECT_TRUE(MyPrefs::GetBool("T_Collect_isItUsed"));
    EXPECT_EQ(Active(), "");
    runner->Step();
    EXPECT_EQ(Active(), "T_Unload") << "the arrow moves on in the next frame";
    P().Unload().Invoke();
    runner->Step();
    EXPECT_EQ(Active(), "T_Money");

    MoneySystem::SpendMoney(1); // spending does not finish a money step
    runner->Step();
    EXPECT_EQ(Active(), "T_Money");
    MoneySystem::EarnMoney(10);
    runner->Step();
    EXPECT_EQ(Active(), "") << "the upgrade step waits for a balance above 75";
    EXPECT_FALSE(Obj("Guide/Arrow/Icon")->ActiveSelf()) << "no eligible step: no arrow";
    MoneySystem::EarnMoney(100);
    runner->Step();
    EXPECT_EQ(Active(), "T_Upgrade");
    MoneySystem::EarnMoney(5); // earning does not finish it; spending does
    runner->Step();
    EXPECT_EQ(Active(), "T_Upgrade");
    MoneySystem::SpendMoney(50);
    runner->Step();
    runner->StepSeconds(0.6f);
    EXPECT_EQ(IndicatorManager::Instance(), nullptr) << "after the last step the guide is gone";
    EXPECT_EQ(Obj("Guide"), nullptr);
    for (const char* k : {"T_Collect", "T_Unload", "T_Money", "T_Upgrade"})
        EXPECT_TRUE(MyPrefs::GetBool(std::string(k) + "_isItUsed")) << k;

    // Done steps never come back.
    Open(true);
    runner->Step(2);
    EXPECT_EQ(IndicatorManager::Instance(), nullptr);
    EXPECT_EQ(Obj("Guide"), nullptr);
}

TEST_F(GuideTest, ARestartResumesAtTheStoredStepWithTheBalanceOfThatMoment) {
    Open();
    P().Load().Invoke();
    runner->Step();
    P().Unload().Invoke();
    P().Production().Invoke();
    runner->Step();
    ASSERT_EQ(Active(), "T_Money");
    Open(true);
    EXPECT_EQ(Active(), "T_Money") << "the stored active step is shown again at once";
    EXPECT_EQ(Obj("Guide/Collect"), nullptr) << "finished steps remove themselves";
    EXPECT_EQ(Obj("Guide/Unload"), nullptr);
    MoneySystem::EarnMoney(5);
    runner->Step();
    EXPECT_EQ(Active(), "") << "the reference balance is the one at the restart";
}

TEST_F(GuideTest, APlayerWhoEarnedMoreThan75NeverSeesTheGuide) {
    Start(true);
    MoneySystem::EarnMoney(76);
    auto* root = Spawn("Templates/Stage");
    ASSERT_NE(root, nullptr);
    stage = engine::Handle<engine::GameObject>(root);
    runner->Step(2);
    EXPECT_EQ(IndicatorManager::Instance(), nullptr);
    EXPECT_EQ(Obj("Guide"), nullptr);
}

TEST_F(GuideTest, TheArrowTurnsToItsStepAndPointsFromTheScreenEdgeWhenItIsOutOfView) {
    Open();
    auto* cameraObject = new engine::GameObject("Camera");
    cameraObject->SetTag("MainCamera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    cameraObject->transform()->SetPosition({-4, 12, 0});
    cameraObject->transform()->LookAt(engine::Vector3{-4, 0, 10});
    runner->Step(2);
    auto* arrow = Obj("Guide/Arrow")->GetComponent<Indicator>();
    ASSERT_NE(arrow, nullptr);
    ASSERT_EQ(arrow->Target(), Obj("Guide/Collect")->transform());
    const engine::Vector3 forward = arrow->transform()->Forward();
    EXPECT_NEAR(forward.x, -4.f / std::sqrt(116.f), 1e-3f) << "it turns towards the step (at -4, 10)";
    EXPECT_NEAR(forward.z, 10.f / std::sqrt(116.f), 1e-3f);
    EXPECT_EQ(arrow->transform()->Position(), P().transform()->Position()) << "it stands at the character";
    EXPECT_FALSE(arrow->EdgeArrowShown()) << "the step is in view";

    // Looking away: the edge arrow appears on the side of the step and points at it.
    cameraObject->transform()->SetPosition({40, 12, 0});
    cameraObject->transform()->LookAt(engine::Vector3{40, 0, 10});
    runner->Step();
    ASSERT_TRUE(arrow->EdgeArrowShown());
    auto* edge = Obj("Guide/Canvas/EdgeArrow")->GetComponent<engine::RectTransform>();
    EXPECT_LT(edge->AnchoredPosition().x, 0.f) << "the step lies to the left";
    EXPECT_NEAR(edge->transform()->LocalEulerAngles().z, 90.f, 30.f) << "pointing left";
    (void)camera;
}

} // namespace
