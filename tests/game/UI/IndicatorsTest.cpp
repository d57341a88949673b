// The new player's guide on a small stage: the steps' rules in order, the stored state and what a
// restart makes of it, the guide leaving after its last step or for a player who earned enough,
// the arrow turning towards its step, and the edge arrow when the step is off screen.
#include "game/UI/Indicators.h"

#include "engine/camera/Camera.h"
#include "engine/math/Mathf.h"
#include "game/Money/MoneySystem.h"
#include "game/Production/Player.h"
#include "tests/game/Production/ProductionTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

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

// The label over a step's marker faces the camera; a label asked for the facing it already has is
// left alone, which must never leave it facing otherwise than setting it again would.
TEST_F(GuideTest, TheStepLabelFacesTheCameraThroughMovesOfTheCameraTheMarkerAndTheLabel) {
    Open();
    auto* cameraObject = new engine::GameObject("Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<engine::Camera>();
    engine::Transform* cam = cameraObject->transform();
    cam->SetPosition({-4, 12, 0});
    engine::Transform* marker = Obj("Guide/Collect/Marker")->transform();
    engine::Transform* label = Obj("Guide/Collect/Marker/Label")->transform();
    auto* info = marker->gameObject()->GetComponent<IndicatorPointInfo>();
    ASSERT_NE(info, nullptr);
    // What setting the facing afresh would do: nothing, when the label already faces right.
    auto facesTheCamera = [&] {
        const float y = label->Position().y - 2.f * cam->Position().y;
        const engine::Quaternion before = label->LocalRotation();
        label->SetRotation(engine::Mathf::LookRotation({0.f, y, 45.f}));
        const engine::Quaternion after = label->LocalRotation();
        return std::memcmp(&before, &after, sizeof(before)) == 0;
    };
    const auto turn = [](engine::Transform* t, float x, float y) {
        return [=] { t->SetLocalRotation(engine::Mathf::Euler(x, y, 0.f)); };
    };
    struct Row {
        const char* change;
        std::function<void()> apply;
        bool check; // false: the next row's change comes before the label is looked at again
    };
    const Row rows[] = {
        {"first step", [] {}, true},
        {"nothing", [] {}, true},
        {"the camera rises",
         [&] {
             cam->SetPosition({-4, 15, 0});
         },
         true},
        {"the camera moves level",
         [&] {
             cam->SetPosition({3, 15, -2});
         },
         true},
        {"the marker turns", turn(marker, 0.f, 30.f), true},
        {"nothing after the turn", [] {}, true},
        {"the label is turned by another", turn(label, 10.f, 0.f), true},
        {"the marker turns back", turn(marker, 0.f, 0.f), true},
        {"the camera sinks",
         [&] {
             cam->SetPosition({3, 9, -2});
         },
         false},
        {"then the marker turns before the label is read", turn(marker, 0.f, -45.f), true},
        {"the marker moves",
         [&] {
             marker->SetLocalPosition({0.f, 1.f, 0.f});
         },
         true},
        {"the camera sinks again",
         [&] {
             cam->SetPosition({3, 6, -2});
         },
         false},
        {"then the label is turned before it is read", turn(label, 0.f, 20.f), true},
        {"nothing at the end", [] {}, true},
    };
    for (const Row& row : rows) {
        row.apply();
        info->FixedUpdate();
        if (row.check) {
            EXPECT_TRUE(facesTheCamera()) << "after: " << row.change;
        }
    }
}

} // namespace
