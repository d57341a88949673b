// The exit door and the progress bar: the percentage and its colour, unlocking when the goal is
// met, the marker that follows the player, opening on the first entry, and the final walk to the
// next level.
#include "game/Production/Door.h"
#include "ProductionTestSupport.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Slider.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Input/JoystickController.h"
#include "game/Production/AreaManager.h"
#include "game/Production/Bar.h"
#include "game/Production/Player.h"

#include <gtest/gtest.h>

using namespace engine;
using production_testing::ProductionFixture;

namespace {

// One eighth and three eighths are exact in binary, so 12.5 and 37.5 are true ties. Rounding half
// up would give %13 for the first and truncation would give %37 for the second; only the two cases
// together pin down rounding to even.
TEST(DoorText, PercentOfTheGoalCappedAtAHundred) {
    EXPECT_EQ(Door::PercentText(9, 20), "%45");
    EXPECT_EQ(Door::PercentText(0, 20), "%0");
    EXPECT_EQ(Door::PercentText(25, 20), "%100");
    EXPECT_EQ(Door::PercentText(1, 8), "%12") << "12.5 rounds half to even";
    EXPECT_EQ(Door::PercentText(3, 8), "%38") << "37.5 rounds half to even";
    // Dividing here would mean 0/0, which is NaN in floating point, so a goal of zero has to be
    // handled apart from the ordinary ratio.
    EXPECT_EQ(Door::PercentText(0, 0), "%100") << "a goal of nothing is met";
    EXPECT_FLOAT_EQ(Door::Fraction(0, 0), 1.f);
}

struct DoorTest : ProductionFixture {
    void SetUp() override {
        ProductionFixture::SetUp();
        UseGameContent();
    }
    /// A level with the goal `goal`, a player at the origin, the door 10 units ahead and a bar.
    Door* Begin(int goal, const std::string& managers = "") {
        Start(true);
        Write("Templates/Hud.json", R"({"name": "Hud", "components": [{"type": "Canvas"}],
            "children": [{"name": "Progress", "components": [{"type": "RectTransform"}, {"type": "Slider"}]},
                         {"name": "Bar", "components": [{"type": "Bar", "slider": {"ref": "Progress"}}]}]})");
        // The text of `managers` is spliced into the child array just before the HUD, so it is
        // either empty or complete JSON objects with a trailing comma. With the percentage at 1
        // the door's goal is the whole item count.
        Write("Templates/Stage.json",
              R"({"name": "Stage", "children": [)" + managers +
                  R"({"template": "Templates/Hud"}, {"template": "Templates/Items/ItemManager"},
            {"name": "Areas", "components": [{"type": "AreaManager", "totalItemCount": )" +
                  std::to_string(goal) + R"(, "percentageOfTotalItem": 1}]},
            {"template": "Templates/Production/Player", "name": "Player"},
            {"template": "Templates/Production/Door", "name": "Door", "position": [0, 0, 10]}]})");
        // The templates were just rewritten under fixed paths; a cached one could still carry the
        // goal of an earlier stage.
        Resources::ClearCache();
        // ASSERT_NE would not compile here: gtest's fatal checks return without a value, and this
        // function returns a pointer.
        EXPECT_NE(Spawn("Templates/Stage"), nullptr);
        runner->Step();
        return Door::Instance();
    }
    static Transform* Part(Door* d, const char* path) { return d->transform()->Find(path); }
};

TEST_F(DoorTest, ShowsTheProgressInTheGradientsColourAndUnlocksAtTheGoal) {
    Door* door = Begin(20);
    ASSERT_NE(door, nullptr);
    auto* percent = door->unlockingPercentText.Get();
    EXPECT_EQ(percent->Text(), "%0");
    EXPECT_FALSE(door->doorOpenArrow->ActiveSelf());
    EXPECT_FALSE(door->doorOpenAreaIndicator->gameObject()->ActiveSelf());
    // The opening point lies 1.2 in front of the door on the player's side, at z = 8.8. The
    // opening test puts the player at that z.
    EXPECT_EQ(door->OpenDoorTriggerPos(), Vector3(0.f, 0.11f, 10.f - 1.2f));
    Slider* slider = Bar::Instance()->slider.Get();
    EXPECT_EQ(slider->MaxValue(), 20.f);

    AreaManager* areas = AreaManager::Instance();
    // Nine of 20 gives the fraction 0.45, which drives both the text and the gradient, while the
    // slider takes the raw count 9 because its maximum is the goal itself.
    for (int i = 0; i < 9; ++i)
        areas->CollectItem();
    EXPECT_EQ(percent->Text(), "%45");
    EXPECT_EQ(percent->color, door->gradient.Evaluate(0.45f));
    EXPECT_EQ(door->unlockingText->color, door->gradient.Evaluate(0.45f));
    EXPECT_EQ(door->unlockingBorder->color, door->gradient.Evaluate(0.45f));
    EXPECT_EQ(slider->Value(), 9.f);
    EXPECT_FALSE(door->IsOpen());

    // Eleven more bring the count to exactly 20, so the door must unlock on reaching the goal, not
    // on passing it.
    for (int i = 0; i < 11; ++i)
        areas->CollectItem();
    EXPECT_TRUE(door->IsOpen());
    EXPECT_EQ(percent->Text(), "%100");
    EXPECT_TRUE(door->doorOpenArrow->ActiveSelf());
    EXPECT_FALSE(slider->gameObject()->ActiveSelf()) << "the bar hides at the goal";

    areas->CollectItem();
    // A text the door would never write itself: if the next item still refreshed the display, this
    // would be replaced by a percentage.
    percent->SetText("unchanged");
    areas->CollectItem();
    EXPECT_EQ(percent->Text(), "unchanged") << "an unlocked door ignores further progress";

    // The arrow bobs up and down.
    const float start = door->doorOpenAreaArrow->LocalPosition().y;
    // The check is one-sided: after a quarter of a second the arrow must still be above its
    // starting height by more than 0.1, so another period or direction of the bob can break it.
    runner->StepSeconds(0.25f);
    EXPECT_GT(door->doorOpenAreaArrow->LocalPosition().y, start + 0.1f);
}

TEST_F(DoorTest, AStoredProgressAtTheGoalUnlocksAtStart) {
    Start();
    // No item is collected in this test, so the unlock can come only from this stored count, which
    // equals the goal of 4. It has to outlive the second start that Begin makes.
    Wexa::Utilities::MyPrefs::SetInt("1collectedItems", 4);
    Door* door = Begin(4);
    EXPECT_TRUE(door->IsOpen());
    EXPECT_EQ(door->unlockingPercentText->Text(), "%100");
}

TEST_F(DoorTest, TheMarkerFollowsThePlayerOnTheFloorPointingToTheEntrance) {
    Door* door = Begin(1);
    Player* player = Player::Instance();
    AreaManager::Instance()->CollectItem();
    Transform* marker = door->doorOpenAreaIndicator.Get();
    EXPECT_TRUE(marker->gameObject()->ActiveSelf());
    EXPECT_EQ(marker->Position(), door->OpenDoorTriggerPos()) << "it starts at the opening point";
    player->transform()->SetPosition({3, 0, 2});
    runner->Step(2);
    EXPECT_EQ(marker->Position(), Vector3(3.f, 0.1f, 2.f));
    Vector3 toArrow = door->doorOpenArrow->transform()->Position() - marker->Position();
    // Only the heading on the floor counts. With the height difference left in, the direction
    // would tilt towards the arrow and the angle would not be near zero.
    toArrow.y = 0.f;
    EXPECT_LT(Mathf::Angle(marker->Forward(), toArrow), 0.1f);
}

TEST_F(DoorTest, OnlyAnUnlockedDoorOpensAndOnlyOnce) {
    // The level manager is added for the end of the test, where the stored level has to move from
    // 0 to 1.
    Door* door = Begin(1, R"({"name": "Levels", "components": [{"type": "LevelManager"}]}, )");
    Player* player = Player::Instance();
    BoxCollider* trigger = door->col.Get();
    player->transform()->SetPosition({0, 0, 8.8f});
    runner->Step(3);
    EXPECT_FALSE(door->IsDone()) << "a locked door does nothing";
    // The player steps out while the door is still locked, so the later opening comes from a fresh
    // entry into the trigger.
    player->transform()->SetPosition({0, 0, 0});
    runner->Step(3);

    AreaManager::Instance()->CollectItem();
    // Handles are taken before the opening because both objects are destroyed by it. A handle then
    // tests false, where a raw pointer would dangle.
    Handle<GameObject> arrow(door->doorOpenArrow.Get());
    Handle<Transform> marker(door->doorOpenAreaIndicator.Get());
    player->transform()->SetPosition({0, 0, 8.8f});
    runner->Step(2);
    EXPECT_TRUE(door->IsDone());
    // IsOpen is true from the unlocking until the player enters, so it marks a door that is ready
    // to open, not a leaf that has swung.
    EXPECT_FALSE(door->IsOpen());
    EXPECT_FALSE(trigger->Enabled()) << "the trigger is off, so it opens once";
    EXPECT_FALSE(player->Joy()->IsMoving());
    runner->Step();
    EXPECT_FALSE(arrow) << "the arrow and the marker are gone";
    EXPECT_FALSE(marker);

    // The lock turns, then the leaf; then the player walks to the end point for three seconds.
    runner->StepSeconds(door->lockOpenDuration + door->doorOpenDuration + 0.05f);
    // Euler angles may be read back as 270 instead of -90; DeltaAngle compares them around the
    // circle, so both count as the same turn.
    EXPECT_NEAR(Mathf::DeltaAngle(door->doorLock->LocalEulerAngles().z, 180.f), 0.f, 0.5f);
    EXPECT_NEAR(Mathf::DeltaAngle(door->door->LocalEulerAngles().y, -90.f), 0.f, 0.5f);
    EXPECT_TRUE(player->IsFinalWalking());
    runner->StepSeconds(3.05f);
    const Vector3 end = door->playerTarget->Position();
    EXPECT_LT(Mathf::Distance(player->transform()->Position(), end), 0.05f);
    EXPECT_EQ(Wexa::Utilities::MyPrefs::GetInt("Level", 0), 0) << "the pause comes before the next level";
    runner->StepSeconds(0.5f);
    EXPECT_EQ(Wexa::Utilities::MyPrefs::GetInt("Level", 0), 1) << "the walk's end moves on to the next level";
}

} // namespace
