// Small production pieces: the progress bar, the self-sizing floor tile, the money mesh's spin,
// the player figure's pose, and what a recipe asset must hold.
#include "ProductionTestSupport.h"
#include "engine/content/Resources.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Slider.h"
#include "game/Production/Bar.h"
#include "game/Production/CharacterFigure.h"
#include "game/Production/Ground.h"
#include "game/Production/Money.h"
#include "game/Production/Recipe.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace engine;
using Kaldor::MachineSystem::Recipe;
using production_testing::ProductionFixture;

namespace {

using ProductionParts = ProductionFixture;

// The slider's object is written inactive, so it can only be active after InitBar if InitBar
// switched it on. Bar sits on a sibling object, so Bar::Instance() is found while the slider is
// still hidden.
TEST_F(ProductionParts, BarShowsTheGoalAndHidesWhenItIsReached) {
    Write("Templates/Hud.json", R"({"name": "Hud", "components": [{"type": "Canvas"}],
        "children": [{"name": "Progress", "active": false,
                      "components": [{"type": "RectTransform", "sizeDelta": [400, 40]}, {"type": "Slider"}]},
                     {"name": "Bar", "components": [{"type": "Bar", "slider": {"ref": "Progress"}}]}]})");
    auto& h = Start();
    ASSERT_NE(Instantiate(*Template::Load("Templates/Hud")), nullptr);
    Bar* bar = Bar::Instance();
    ASSERT_NE(bar, nullptr);
    Slider* slider = bar->slider.Get();
    ASSERT_NE(slider, nullptr);

    // The goal comes first and the count so far second: 20 becomes the slider's maximum, 9 its
    // value. Small whole numbers are exact in a float, so plain equality is enough below.
    bar->InitBar(20, 9);
    EXPECT_TRUE(slider->gameObject()->ActiveSelf());
    EXPECT_EQ(slider->MaxValue(), 20.f);
    EXPECT_EQ(slider->Value(), 9.f);
    bar->SetValue(12);
    EXPECT_EQ(slider->Value(), 12.f);
    bar->Deactivate();
    EXPECT_FALSE(slider->gameObject()->ActiveSelf());
    // Nothing is expected after this; the frame only has to run with the slider's object switched
    // off.
    h.Step();
}

TEST_F(ProductionParts, GroundTopFaceLiesAtTheAnchorAndExtendsForward) {
    Write("Templates/Floor.json", R"({"name": "Floor", "components": [
        {"type": "Ground", "scale": [8, 0.5, 12], "groundMesh": {"ref": "Mesh"}, "ground": {"ref": "Mesh"}}],
        "children": [{"name": "Mesh", "components": [{"type": "MeshRenderer", "mesh": "Box"}]}]})");
    Start();
    // No frame is stepped before the checks, so the tile must have sized its mesh by the time
    // Instantiate returns.
    GameObject* floor = Instantiate(*Template::Load("Templates/Floor"));
    ASSERT_NE(floor, nullptr);
    auto* ground = floor->GetComponent<Ground>();
    Transform* mesh = floor->transform()->Find("Mesh");
    // Derived from scale [8, 0.5, 12]: the box is centred on its own origin, so it drops by half
    // its height (0.5 / 2 = 0.25) to bring the top face to y 0, and moves forward by half its
    // length (12 / 2 = 6) so that it begins at the anchor.
    EXPECT_EQ(mesh->LocalPosition(), Vector3(0.f, -0.25f, 6.f));
    EXPECT_EQ(mesh->LocalScale(), Vector3(8.f, 0.5f, 12.f));
    // Tiling follows width and length, not height: 8 / 2 = 4 and 12 / 2 = 6.
    EXPECT_EQ(ground->TextureTiling(), Vector2(4.f, 6.f)) << "one texture repeat per two units";
}

TEST_F(ProductionParts, MoneySpinsEndlesslyThenSettlesUpright) {
    auto& h = Start();
    auto* go = new GameObject("Money");
    auto* mesh = new GameObject("Mesh");
    mesh->transform()->SetParent(go->transform(), false);
    auto* money = go->AddComponent<Money>();
    // The mesh is a child of its own, and all the checks read the child: spin, settle and scale
    // must act on it and not on the money object.
    money->meshTransform = Handle<Transform>(mesh->transform());

    money->SetRotation(180.f, Ease::Linear);
    h.Step(30);
    EXPECT_TRUE(Tweens::IsTweening(mesh->transform())) << "the spin loops forever";
    // The angle to identity is zero again after each whole turn, so changing the speed or the
    // number of steps could land on an upright mesh and fail this check although the spin works.
    EXPECT_GT(Mathf::Angle(mesh->transform()->LocalRotation(), IdentityRotation()), 1.f);

    money->StopRotation(0.5f);
    // The settle takes 0.5 s; the extra 0.1 s lets it end before the angles are read.
    h.StepSeconds(0.6f);
    const Vector3 e = mesh->transform()->LocalEulerAngles();
    // DeltaAngle wraps round the circle: an angle read back as 359.995 counts as 0.005 away from
    // 0, not as nearly a full turn. The y angle is left unchecked, as upright says nothing about
    // heading.
    EXPECT_NEAR(Mathf::DeltaAngle(e.x, 0.f), 0.f, 0.01f);
    EXPECT_NEAR(Mathf::DeltaAngle(e.z, 0.f), 0.f, 0.01f);
    // An endless spin that survived the settle would keep this true, so one check covers both
    // tweens.
    EXPECT_FALSE(Tweens::IsTweening(mesh->transform())) << "the settle replaced the spin and ended";

    money->Scale(0.25f, 2.f, Ease::Linear);
    h.StepSeconds(0.3f);
    // Compared exactly, 0.05 s after the 0.25 s tween is due to end: the last step has to land on
    // the target itself, not near it.
    EXPECT_EQ(mesh->transform()->LocalScale(), Vector3(2.f));
}

/// A figure with its five pivots, none of them turned yet.
CharacterFigure* MakeFigure() {
    auto* go = new GameObject("Figure");
    auto* figure = go->AddComponent<CharacterFigure>();
    auto pivot = [&](const char* name) {
        auto* child = new GameObject(name);
        child->transform()->SetParent(go->transform(), false);
        return Handle<Transform>(child->transform());
    };
    // The pivots are filled in after the component is added, so Pose may be called only once all
    // five are set.
    figure->body = pivot("Body");
    figure->leftArm = pivot("LeftArm");
    figure->rightArm = pivot("RightArm");
    figure->leftLeg = pivot("LeftLeg");
    figure->rightLeg = pivot("RightLeg");
    return figure;
}

/// The pivots' placement, as bits: a pose repeated from the frame before must be the same pose.
std::array<Quaternion, 5> TurnsOf(CharacterFigure& f) {
    // Both sides of the comparison go through this one fixed order, so the arrays can be compared
    // as raw memory. It holds rotations only; the body's position is checked separately.
    return {f.body.Get()->LocalRotation(), f.leftArm.Get()->LocalRotation(),
            f.rightArm.Get()->LocalRotation(), f.leftLeg.Get()->LocalRotation(),
            f.rightLeg.Get()->LocalRotation()};
}

// One figure goes through all the cases in turn, while a new figure is given just the current one.
// Whatever the old figure carries over from earlier poses shows up as a difference between the
// two.
TEST_F(ProductionParts, FigurePosesAreTheSameWhetherRepeatedOrDrawnFresh) {
    Start();
    struct PoseCase {
        float speed;
        bool carrying;
        float phase, time;
        bool turnedMeanwhile = false; // something else turned every pivot before this pose
    };
    // Standing (repeated, then carrying), walking at a steady speed with the gait moving on, back to
    // a pose seen before, a zero swing of either sign, and the final walk's speed; and repeated poses
    // after something else turned the pivots (standing and walking, twice in a row).
    const PoseCase cases[] = {
        {0.f, false, 0.f, 0.f},          {0.f, false, 0.f, 0.5f}, {0.f, true, 0.f, 0.5f},
        {0.f, true, 0.f, 0.5f},          {1.f, true, 0.3f, 0.6f}, {1.f, true, 1.1f, 0.7f},
        {1.f, false, 1.1f, 0.7f},        {0.f, false, 0.f, 0.8f}, {0.5f, false, 0.f, 0.9f},
        {0.5f, false, 3.14159265f, 1.f}, {1.5f, true, 2.f, 1.1f}, {1.5f, true, 2.f, 1.1f},
        {1.5f, true, 2.f, 1.1f, true},   {1.5f, true, 2.f, 1.1f}, {0.f, false, 0.f, 1.2f, true},
        {0.f, false, 0.f, 1.2f, true}};
    // Kept for the whole loop on purpose: its history of poses is what is being tested.
    CharacterFigure* figure = MakeFigure();
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "speed " << c.speed << " carrying " << c.carrying << " phase " << c.phase);
        // If Pose took a repeated pose as already applied and skipped the writing, the pivots
        // would keep this foreign turn and differ from the fresh figure's.
        if (c.turnedMeanwhile)
            for (auto* pivot : {figure->body.Get(), figure->leftArm.Get(), figure->rightArm.Get(),
                                figure->leftLeg.Get(), figure->rightLeg.Get()})
                pivot->SetLocalRotation(Mathf::Euler(1.f, 2.f, 3.f));
        figure->Pose(c.speed, c.carrying, c.phase, c.time);
        CharacterFigure* fresh = MakeFigure();
        fresh->Pose(c.speed, c.carrying, c.phase, c.time);
        const auto got = TurnsOf(*figure), want = TurnsOf(*fresh);
        // Stricter than comparing with ==, which takes 0 and -0 as equal; here a zero of the other
        // sign fails too.
        EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(got)), 0);
        EXPECT_EQ(figure->body.Get()->LocalPosition(), fresh->body.Get()->LocalPosition());
        // Destroyed at once, since no frame is stepped in the loop that could clear it away later.
        Object::DestroyImmediate(fresh->gameObject());
    }
    // The pose turns the pivots by the angles it is given.
    figure->Pose(0.f, true, 0.f, 0.f);
    // The loop compares Pose only with itself, so a wrong angle would pass there on both sides.
    // This pins one pose to fixed angles.
    EXPECT_LT(Mathf::Angle(figure->leftArm.Get()->LocalRotation(), Mathf::Euler({145.f, 0.f, -12.f})), 0.01f)
        << "arms reach back to the stack";
}

// One row of the parameter table. The name becomes part of the test's name, so it must be unique
// and made of letters and digits. The body is pasted after the type field, so it needs at least
// one field and no leading comma. The error is a piece of the expected log text.
struct RecipeCase {
    const char* name;
    const char* body;
    const char* error; // empty: loads
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RecipeContent : public ProductionFixture, public ::testing::WithParamInterface<RecipeCase> {};

TEST_P(RecipeContent, LoadsOrNamesTheFieldAtFault) {
    const RecipeCase& c = GetParam();
    // The item and its template name each other and both exist, so in a failing case the fault
    // lies in the recipe's own text.
    Write("Templates/Items/Box.json", R"({"name": "Box", "components": [
        {"type": "ItemObject", "item": "Items/Box"},
        {"type": "StackObject", "stackKey": "Box", "bounds": {"center": [0, 0, 0], "extents": [0.5, 0.5, 0.5]}}]})");
    Write("Resources/Items/Box.json",
          R"({"type": "Item", "key": "Box", "templateObject": "Templates/Items/Box"})");
    Write("Resources/Recipes/R.json", std::string(R"({"type": "Recipe", )") + c.body + "}");
    Start();
    // Made after Start, so messages from booting are not captured, and before Load, so the
    // recipe's are.
    LogCapture log;
    auto recipe = Resources::Load<Recipe>("Recipes/R");
    if (std::string(c.error).empty()) {
        ASSERT_TRUE(recipe) << log.Text();
        // This counts entries, not pieces: one input with count 2 is still size 1.
        EXPECT_EQ(recipe->inputs.size(), 1u);
    } else {
        EXPECT_FALSE(recipe);
        // The file and the field are looked for separately, so further errors in the log do no
        // harm.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Recipes/R.json")) << log.Text();
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << log.Text();
    }
}

// A failing row expects the path of the field it breaks, with the index for list entries, as in
// inputs[0].count. UnknownItem expects the missing item's path instead.
INSTANTIATE_TEST_SUITE_P(
    Recipes, RecipeContent,
    ::testing::Values(
        RecipeCase{
            "Valid",
            R"("preparationTime": 2, "inputs": [{"item": "Items/Box", "count": 2}], "outputs": [{"count": 3}])",
            ""},
        RecipeCase{"NoInputs", R"("inputs": [], "outputs": [{"count": 1}])", "inputs"},
        RecipeCase{"InputWithoutItem", R"("inputs": [{"count": 1}])", "inputs[0].item"},
        RecipeCase{"InputCountZero", R"("inputs": [{"item": "Items/Box", "count": 0}])", "inputs[0].count"},
        RecipeCase{"OutputCountZero", R"("inputs": [{"item": "Items/Box"}], "outputs": [{"count": 0}])",
                   "outputs[0].count"},
        RecipeCase{"NoPreparationTime", R"("preparationTime": 0, "inputs": [{"item": "Items/Box"}])",
                   "preparationTime"},
        RecipeCase{"UnknownItem", R"("inputs": [{"item": "Items/Nope"}])", "Items/Nope"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
