// The moves onto and off a stack, the containers that carry them, the spread move and the sway.
#include "game/Stacking/StackMoves.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/Pooling/PoolObject.h"
#include "game/Production/ItemObject.h"
#include "game/Stacking/StackContainer.h"
#include "game/Stacking/StackFlex.h"
#include "game/Stacking/StackObject.h"
#include "game/Stacking/StackPoint.h"
#include "game/Stacking/StackTestFixture.h"

#include "tests/game/Audio/AudioTestSupport.h"
#include <gtest/gtest.h>

using namespace engine;
using namespace Kaldor::Stacking;
using namespace stacking_testing;

namespace {

// Plays loads and unloads frame by frame and checks where an item rides, when its slot and
// container are released, and who is told. A load puts the item in a container that flies to a
// slot and becomes its child. An unload detaches that container and flies it to a machine's
// target, after which the container goes back to its pool. An item must have landed before it can
// be unloaded, so Land() stands between the two. The later tests check the two-stage spread move
// with a seeded generator, and the sway by feeding velocities to the flex and comparing slots with
// values worked out by hand.
float AngleBetween(const Quaternion& a, const Quaternion& b) {
    return Mathf::Angle(a, b);
}

// ---- loading -------------------------------------------------------------------------------------

TEST_F(StackTest, AnItemLandsWhereItsSlotIsNowWhileTheCarrierWalks) {
    auto stack = MakeStack(PlayerSettings(), 10);
    ItemObject* item = LoadNew(*stack, "Wood", 10, {3, 0.15f, 3});
    auto* object = item->GetComponent<StackObject>();
    StackPoint* slot = stack->StackPoints()[0];
    auto* container = item->transform()->Parent()->gameObject()->GetComponent<StackContainer>();
    ASSERT_NE(container, nullptr) << "the item rides in a container";
    EXPECT_TRUE(container->IsLoading());
    // A Wood item is 0.3 high and its centre is at y 0.15, so its bottom, where the container has
    // to be, is at 0.15 - 0.15 = 0.
    EXPECT_NEAR(container->transform()->Position().y, 0.f, 1e-6f)
        << "the container sits at the item's bottom";
    EXPECT_EQ(item->transform()->Position(), Vector3(3, 0.15f, 3)) << "the item does not jump at the start";

    // The two start values lie far apart, so if the event is never raised the distance check fails
    // instead of comparing equal defaults.
    Vector3 slotAtLanding{0.f}, containerAtLanding{-100.f};
    // Positions are taken inside the event because the holder walks on for the rest of the loop,
    // which would add to the x read afterwards.
    object->OnStacked().AddListener(this, [&] {
        slotAtLanding = slot->transform()->Position();
        containerAtLanding = container->transform()->Position();
    });
    // 62 frames of 0.05 units carry the holder 3.1 units, and the flight ends within them. A
    // flight aimed at the slot's place at the start would miss by more than 2.5 units, so the move
    // has to follow the slot as it goes.
    for (int frame = 0; frame < 62; ++frame) {
        holder()->SetPosition(holder()->Position() + Vector3(0.05f, 0, 0)); // walks 3 units during the move
        stack->Flex()->Execute(Vector3(0.f));
        h->Step();
    }
    EXPECT_GT(slotAtLanding.x, 2.5f);
    EXPECT_NEAR(Mathf::Distance(slotAtLanding, containerAtLanding), 0.f, 1e-4f);
    EXPECT_EQ(container->transform()->Parent(), slot->transform());
    EXPECT_EQ(container->transform()->LocalPosition(), Vector3(0.f));
    EXPECT_EQ(container->transform()->LocalRotation(), IdentityRotation());
    EXPECT_EQ(item->transform()->LocalRotation(), IdentityRotation()) << "lands upright";
    EXPECT_NEAR(item->transform()->LocalPosition().y, 0.15f, 1e-5f);
    EXPECT_FALSE(container->IsLoading());
    EXPECT_EQ(stack->GetCount("Wood"), 1);
    // The listener holds references to locals of this test, so it has to go before they do.
    object->OnStacked().RemoveListener(this);
}

TEST_F(StackTest, TheItemTurnsOnceAboutItsXAxisOnTheWay) {
    auto stack = MakeStack(PlayerSettings(), 10);
    ItemObject* item = LoadNew(*stack, "Metal", 15);
    float largest = 0.f;
    for (int frame = 0; frame < 58; ++frame) {
        h->Step();
        largest = std::max(largest, AngleBetween(item->transform()->LocalRotation(), IdentityRotation()));
        // A turn about local x leaves the x axis where it is, so any part of the rotation about y
        // or z would pull axis.x below 1.
        const Vector3 axis = item->transform()->LocalRotation() * Vector3(1, 0, 0);
        EXPECT_NEAR(axis.x, 1.f, 1e-4f) << "the turn is about local x only";
    }
    // The angle between two rotations peaks at 180 degrees, and a full turn passes through that
    // peak. Frames sample the turn at intervals and may step over the exact half way point, hence
    // 170.
    EXPECT_GT(largest, 170.f) << "half way round at some point";
    Land();
    EXPECT_EQ(item->transform()->LocalRotation(), IdentityRotation());
}

TEST_F(StackTest, LandingAndArrivalPlayTheCoinSound) {
    // A "Coin" effect of silent clips, short enough that each landing sounds on its own.
    project.Write("Resources/KaldorBase/Audio/Clips/Blip.json", R"({"type": "AudioClip", "length": 0.05})");
    project.Write(
        "Resources/KaldorBase/Audio/SFX/Coin.json",
        R"({"type": "SFXData", "sfxKey": "Coin", "sounds": [{"clip": "KaldorBase/Audio/Clips/Blip"}]})");
    // The clip and the effect were written after the fixture was set up; clearing the cache makes
    // the audio rig read them from the project rather than reuse an earlier lookup.
    engine::Resources::ClearCache();
    ASSERT_NE(audio_testing::BuildAudioRig("", false), nullptr);
    auto* probe = audio_testing::AddSoundProbe();
    auto stack = MakeStack(PlayerSettings(), 10);
    ItemObject* item = LoadNew(*stack, "Wood", 10);
    auto* object = item->GetComponent<StackObject>();
    int stacked = 0, unstacked = 0;
    object->OnStacked().AddListener(this, [&] { ++stacked; });
    object->OnUnStacked().AddListener(this, [&] { ++unstacked; });
    Land();
    EXPECT_EQ(probe->Count("Coin"), 1);
    EXPECT_EQ(stacked, 1);
    Machine m = MakeMachine(3);
    stack->Unload("Wood", m.target());
    // Unload only queues the move here: the event comes with the first step, so the count is still
    // 0 right after the call and 1 one frame later.
    EXPECT_EQ(unstacked, 0) << "raised when the move starts";
    h->Step();
    EXPECT_EQ(unstacked, 1);
    Land();
    // The count runs on from the landing: one sound for reaching the slot, a second for reaching
    // the machine.
    EXPECT_EQ(probe->Count("Coin"), 2);
    object->OnStacked().RemoveListener(this);
    object->OnUnStacked().RemoveListener(this);
}

// ---- unloading -----------------------------------------------------------------------------------

TEST_F(StackTest, TheSlotGoesBackWhenTheUnloadMoveStarts) {
    auto stack = MakeStack(PlayerSettings(), 10);
    ItemObject* item = LoadNew(*stack, "Wood", 10);
    Land();
    // Slot, pool entry and container are fetched before the unload, because afterwards the slot is
    // no longer in the stack's list and the container no longer hangs under it.
    StackPoint* slot = stack->StackPoints()[0];
    auto* slotPool = slot->GetComponent<Kaldor::Pooling::PoolObject>();
    auto* container = item->transform()->Parent()->gameObject()->GetComponent<StackContainer>();
    Machine m = MakeMachine(3);
    stack->Unload("Wood", m.target());
    EXPECT_TRUE(stack->StackPoints().empty());
    EXPECT_TRUE(slotPool->InUse()) << "not yet";
    // The order matters: the slot is switched off one step later, and a container still parented
    // to it would be hidden along with its item.
    EXPECT_EQ(container->transform()->Parent(), nullptr) << "the container is detached at once";
    EXPECT_TRUE(container->IsUnloading());
    const Vector3 where = item->transform()->Position();
    h->Step();
    EXPECT_FALSE(slotPool->InUse());
    EXPECT_FALSE(slot->gameObject()->ActiveSelf());
    EXPECT_TRUE(item->gameObject()->ActiveInHierarchy()) << "the carried item is unaffected";
    // The bound of half a unit for one frame shows that detaching keeps the world position; an
    // item thrown back to the origin or straight to the target would exceed it.
    EXPECT_LT(Mathf::Distance(item->transform()->Position(), where), 0.5f);
}

TEST_F(StackTest, AnArrivedItemSitsAtTheTargetWithTheAnchorsRotationAtTheStart) {
    auto stack = MakeStack(PlayerSettings(), 10);
    ItemObject* item = LoadNew(*stack, "Plastic", 22);
    Land();
    holder()->SetRotation(Mathf::Euler(0, 90, 0));
    stack->Flex()->Execute(Vector3(0.f));
    h->Step();
    // Counted before the unload, while the landed item still holds its container, so the arrival
    // must lower the figure by exactly one.
    const int containersOut = PoolActive("StackContainer");
    Machine m = MakeMachine(3, {8, 0, 2});
    // The target gets a rotation of its own, 30 degrees, so that an item which simply took over
    // the target's rotation would fail the check at the end.
    m.target().slot->SetRotation(Mathf::Euler(0, 30, 0));
    const Quaternion atStart = holder()->Rotation();
    stack->Unload("Plastic", m.target());
    for (int frame = 0; frame < 62; ++frame) {
        // Frame 0 still sets 90 degrees, the value saved in atStart; frame 61 sets 90 + 3 x 61 =
        // 273. An item that kept following the anchor would end up far from the saved rotation.
        holder()->SetRotation(Mathf::Euler(0, 90.f + 3.f * static_cast<float>(frame), 0)); // keeps turning
        h->Step();
    }
    ASSERT_EQ(m.target().arrived, (std::vector<ItemObject*>{item}));
    EXPECT_EQ(item->transform()->Parent(), m.target().slot);
    EXPECT_EQ(item->transform()->LocalPosition(), Vector3(0.f));
    // The parent's 30 degree turn is undone in the item's local rotation: world rotation is
    // compared here, while the position is checked locally.
    EXPECT_LT(AngleBetween(item->transform()->Rotation(), atStart), 0.05f);
    EXPECT_EQ(PoolActive("StackContainer"), containersOut - 1) << "the container went back to its pool";
}

TEST_F(StackTest, AMachineGoneBeforeTheArrivalIsNotCalled) {
    auto stack = MakeStack(PlayerSettings(), 10);
    ItemObject* item = LoadNew(*stack, "Wood", 10);
    Land();
    Machine m = MakeMachine(3);
    std::vector<ItemObject*> arrivals;
    // Arrivals are collected outside the machine, since the target's own list cannot be read once
    // its object is destroyed.
    m.target().sink = &arrivals;
    stack->Unload("Wood", m.target());
    h->Step(20);
    // 20 frames in, the item is still on its way, so the flight has to notice at its end that
    // nobody is there to receive it.
    Object::Destroy(m.target().gameObject());
    Land();
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(item->transform()->Parent(), nullptr) << "left in the world, not in the pooled container";
    EXPECT_TRUE(item->gameObject()->ActiveInHierarchy());
}

TEST_F(StackTest, AnItemDestroyedInFlightEndsItsCarry) {
    auto stack = MakeStack(PlayerSettings(), 10);
    ItemObject* item = LoadNew(*stack, "Wood", 10);
    Land();
    // The landed item's container is part of this count, and the carry must give it back even
    // though the item it carried no longer exists.
    const int containersOut = PoolActive("StackContainer");
    Machine m = MakeMachine(3);
    stack->Unload("Wood", m.target());
    h->Step(10);
    Object::Destroy(item->gameObject());
    Land();
    EXPECT_TRUE(m.target().arrived.empty());
    EXPECT_EQ(PoolActive("StackContainer"), containersOut - 1);
}

TEST_F(StackTest, LoadsAndUnloadsTakeNoNewObjectsOnceThePoolsAreWarm) {
    auto stack = MakeStack(PlayerSettings(), 50);
    Machine m = MakeMachine(100);
    std::vector<ItemObject*> items;
    // The first round of ten loads and ten unloads fills the pools with as many slots and
    // containers as the second round needs at one time.
    for (int i = 0; i < 10; ++i)
        items.push_back(LoadNew(*stack, "Wood", 10));
    Land();
    for (int i = 0; i < 10; ++i)
        stack->Unload("Wood", m.target());
    Land();
    // The baseline is taken after the first round has fully arrived. The same ten items are used
    // again below, because creating new ones would raise the count by itself.
    const std::size_t objects = h->GetEngine().LiveObjectCount();
    for (auto* io : items) {
        // The items hang under the machine's slot after arriving; they are released with their
        // world position kept before being loaded again.
        io->transform()->SetParent(nullptr, true);
        io->GetComponent<StackObject>();
        stack->Load(*io->GetComponent<StackObject>());
    }
    Land();
    for (int i = 0; i < 10; ++i)
        stack->Unload("Wood", m.target());
    Land();
    EXPECT_EQ(h->GetEngine().LiveObjectCount(), objects);
    // Ten items delivered twice make 20 arrivals, which also proves that the second round really
    // ran and did not keep the object count steady by doing nothing.
    EXPECT_EQ(m.target().arrived.size(), 20u);
}

// ---- spread move -----------------------------------------------------------------------------------

TEST_F(StackTest, TheSpreadMoveScattersThenFliesToTheTarget) {
    auto* thing = new GameObject("Coin");
    thing->transform()->SetPosition({0, 0, 0});
    auto* goal = new GameObject("Goal");
    goal->transform()->SetPosition({5, 1, 0});
    Rng rng(7);
    // -1 stands for a stage that has not begun. The first callback runs inside the SpreadMove call
    // itself, so d1 is checked before any frame is stepped, while d2 must still be -1.
    float d1 = -1.f, d2 = -1.f;
    bool done = false;
    StackMoves::SpreadMove(
        thing->transform(), goal->transform(), [&](float d) { d1 = d; }, [&](float d) { d2 = d; },
        [&] { done = true; }, &rng);
    EXPECT_GE(d1, 0.3f);
    EXPECT_LE(d1, 0.5f);
    EXPECT_EQ(d2, -1.f);
    // A second generator with the same seed repeats the draws, so this check fails if anything is
    // drawn before the first duration.
    Rng same(7);
    EXPECT_EQ(same.Range(0.3f, 0.5f), d1) << "the first draw is the first stage's duration";
    // The draws are made in the order x, y, z. Only y is needed, for the message below: it lies
    // between 2 and 4, well above the goal's height of 1.
    const float x = same.Range(-1.f, 1.f) * 1.5f, y = same.Range(2.f, 4.f), z = same.Range(-1.f, 1.f) * 1.5f;
    // 0.05 s past the first stage is inside the second, which lasts at least 0.2 s, so the move
    // has begun its flight but cannot be done.
    h->StepSeconds(d1 + 0.05f);
    EXPECT_GE(d2, 0.2f);
    EXPECT_LE(d2, 0.25f);
    EXPECT_FALSE(done);
    EXPECT_GT(thing->transform()->Position().y, 1.f) << "thrown up to about " << y;
    (void)x;
    (void)z;
    // The total is now d1 + 0.35 s, and the second stage takes at most 0.25 s, which leaves a
    // margin for frame rounding.
    h->StepSeconds(0.3f);
    EXPECT_TRUE(done);
    EXPECT_NEAR(Mathf::Distance(thing->transform()->Position(), goal->transform()->Position()), 0.f, 1e-4f);
}

// ---- sway ------------------------------------------------------------------------------------------

/// Feeds the flex from the physics step, as the carrier does.
struct FlexDriver : Component {
    StackFlex* flex = nullptr;
    Vector3 velocity{0.f};
    std::vector<float> lean; // local x of the watched slot after each step
    // May stay null, in which case the flex is still driven but no lean is recorded.
    StackPoint* watched = nullptr;
    void FixedUpdate() override {
        // The component is added before its fields are filled in, so a step without a flex has to
        // be harmless.
        if (!flex) return;
        // The flex runs before the sample is taken, so lean[0] already holds the effect of the
        // first step.
        flex->Execute(velocity);
        if (watched) lean.push_back(watched->transform()->LocalPosition().x);
    }
};

TEST_F(StackTest, StandingStillPutsEverySlotAtItsHeightAndLine) {
    // A copy of the settings is changed, so the object that PlayerSettings() points to keeps its
    // values.
    auto settings = std::make_shared<StackSettings>(*PlayerSettings());
    settings->space = {0, 0.025f, 0.4f};
    settings->height = 3;
    auto stack = MakeStack(settings, 10);
    for (int i = 0; i < 7; ++i)
        LoadNew(*stack, "Wood", 10);
    stack->Flex()->Execute(Vector3(0.f));
    for (StackPoint* slot : stack->StackPoints())
        EXPECT_EQ(slot->transform()->LocalPosition(), Vector3(0, slot->LocalHeight(), -slot->Line()));
    // With three rows to a column, index 6 opens column 2, whose line is 2 x 0.4 = 0.8. Columns
    // are set back along negative z.
    EXPECT_NEAR(stack->StackPoints()[6]->transform()->LocalPosition().z, -0.8f, 1e-6f);
}

TEST_F(StackTest, StartingToWalkLeansThePileAndTheLeanSwingsBackAndDiesOut) {
    auto stack = MakeStack(PlayerSettings(), 30);
    for (int i = 0; i < 20; ++i)
        LoadNew(*stack, "Wood", 10);
    Land();
    StackPoint* top = stack->StackPoints()[19];
    auto* driver = (new GameObject("Driver"))->AddComponent<FlexDriver>();
    driver->flex = stack->Flex();
    driver->watched = top;
    driver->velocity = {2.f, 0, 0};
    h->Step(300);
    ASSERT_GT(driver->lean.size(), 200u);
    // First step: dV = v, so the lean is v x weight x amount; the filter has moved by k = 6 x 0.02.
    const float weight = top->CurvedValue() * PlayerSettings()->flexibilityAmount;
    // The filtered velocity starts at 0, so the whole speed of 2 counts as change in the first
    // step.
    EXPECT_NEAR(driver->lean[0], 2.f * weight, 1e-5f);
    EXPECT_NEAR(stack->Flex()->Acceleration().x, 0.f, 0.05f) << "settled";
    EXPECT_NEAR(stack->Flex()->LastVelocity().x, 2.f, 0.05f);
    // In units of the walking speed, the filtered velocity runs 0.12, 0.33, 0.60, 0.88, 1.14 over
    // the first five steps. Once it is past 1 the difference turns negative, and the slot leans
    // the other way. The threshold of -1e-3 keeps rounding noise from counting as a swing.
    bool swungBack = false;
    for (float l : driver->lean)
        if (l < -1e-3f) swungBack = true;
    EXPECT_TRUE(swungBack) << "the filtered velocity overshoots, so the lean changes sign";
    EXPECT_NEAR(driver->lean.back(), 0.f, 1e-3f) << "and dies out";
    // A low slot leans less than the top one.
    EXPECT_LT(std::abs(stack->StackPoints()[1]->CurvedValue()), std::abs(top->CurvedValue()));
}

TEST_F(StackTest, TheFilterRunsAtHardnessTimesTheStep) {
    auto stack = MakeStack(PlayerSettings(), 30);
    auto* driver = (new GameObject("Driver"))->AddComponent<FlexDriver>();
    driver->flex = stack->Flex();
    driver->watched = nullptr;
    driver->velocity = {0, 0, 1.f};
    int steps = 0;
    driver->lean.clear();
    // Fixed steps need not match frames one to one, so they are counted. The counter and the
    // driver exist before the first frame and see the same number of steps.
    struct Counter : Component {
        int* steps = nullptr;
        void FixedUpdate() override { ++*steps; }
    };
    (new GameObject("Counter"))->AddComponent<Counter>()->steps = &steps;
    h->Step(30);
    ASSERT_GT(steps, 10);
    // The same filter by hand: with hardness 6 and a 0.02 s step, k = 0.12.
    const float k = 0.12f;
    float acceleration = 0.f, last = 0.f;
    // The order is part of the result: dV uses the velocity from before the step, and the velocity
    // then moves by the acceleration just updated. The first step gives dV 1, acceleration 0.12,
    // velocity 0.12; the second gives 0.88, 0.2112 and 0.3312.
    for (int i = 0; i < steps; ++i) {
        const float dV = 1.f - last;
        acceleration += (dV - acceleration) * k;
        last += acceleration;
    }
    EXPECT_NEAR(stack->Flex()->Acceleration().z, acceleration, 1e-5f);
    EXPECT_NEAR(stack->Flex()->LastVelocity().z, last, 1e-5f);
}

TEST_F(StackTest, TheLeanIsInTheAnchorsSpace) {
    auto stack = MakeStack(PlayerSettings(), 30);
    for (int i = 0; i < 10; ++i)
        LoadNew(*stack, "Wood", 10);
    holder()->SetRotation(Mathf::Euler(0, 90, 0)); // the anchor's forward is world +x
    // The velocity is given in world space. Turned into the anchor's space, world +x becomes local
    // +z, so the lean shows up in z, added to the column's own offset of -Line(), while x stays 0.
    stack->Flex()->Execute({1.f, 0, 0});
    StackPoint* slot = stack->StackPoints()[9];
    const float weight = slot->CurvedValue() * PlayerSettings()->flexibilityAmount;
    EXPECT_NEAR(slot->transform()->LocalPosition().x, 0.f, 1e-5f);
    EXPECT_NEAR(slot->transform()->LocalPosition().z, weight - slot->Line(), 1e-5f);
    EXPECT_NEAR(slot->transform()->LocalPosition().y, slot->LocalHeight(), 1e-6f) << "height is never swayed";
}

} // namespace
