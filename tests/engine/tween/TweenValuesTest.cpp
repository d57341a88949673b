// Values that tweens write: end points of every ease, transform moves, rotations, loops, speed, delay,
// time scale.
#include "TweenFixture.h"

#include "engine/math/AnimationCurve.h"

using namespace engine;
using tween_test::kFrame;
using tween_test::Near;
using tween_test::SameRotation;
using TweenValues = tween_test::TweenFixture;

// Exact comparison is the point here: the last write must be the goal itself, since start plus
// change can round to a neighbouring float.
TEST_F(TweenValues, EveryEaseStartsFromAndEndsExactlyOnItsValues) {
    // The loop walks the enum by number, so an ease is covered only if its value lies between
    // Linear and InOutFlash.
    for (int i = static_cast<int>(Ease::Linear); i <= static_cast<int>(Ease::InOutFlash); ++i) {
        const Ease ease = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(EaseToString(ease)));
        Transform* t = Make("Mover", {1.f, 2.f, 3.f});
        const Vector3 goal(-3.7f, 0.3f, 11.1f);
        Tween move = Tweens::Move(t, goal, 1.f).SetEase(ease);
        std::vector<float> values;
        Tween value = Tweens::Virtual(0.3f, 7.9f, 1.f, [&](float v) { values.push_back(v); }).SetEase(ease);
        // A frame is 0.1 s, so nine frames bring the 1 s tweens to 0.9 s, still running; the tenth
        // ends them.
        Step(9);
        EXPECT_TRUE(move.IsActive());
        Step();
        EXPECT_FALSE(move.IsActive());
        EXPECT_FALSE(value.IsActive());
        EXPECT_EQ(t->Position(), goal);
        // Ten values for ten frames: the setter runs once a frame, the final one included, and not
        // when the tween is made. The assert also guards back() below against an empty vector.
        ASSERT_EQ(values.size(), 10u);
        EXPECT_EQ(values.back(), 7.9f);
        Object::DestroyImmediate(t->gameObject());
    }
}

TEST_F(TweenValues, ZeroTimeOfAnEaseIsExactlyTheStartValue) {
    for (int i = static_cast<int>(Ease::Linear); i <= static_cast<int>(Ease::InOutFlash); ++i) {
        const Ease ease = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(EaseToString(ease)));
        std::vector<float> values;
        // A yoyo of two loops ends back on its start value, reached through the ease at time zero.
        Tweens::Virtual(0.3f, 7.9f, 0.5f, [&](float v) { values.push_back(v); })
            .SetEase(ease)
            .SetLoops(2, LoopType::Yoyo);
        // Each loop of 0.5 s takes five frames, so index 4 is the turning point on 7.9 and index 9
        // is the end of the way back.
        Step(10);
        ASSERT_EQ(values.size(), 10u);
        EXPECT_EQ(values[4], 7.9f);
        EXPECT_EQ(values.back(), 0.3f);
    }
}

namespace {

// One row of the table below: build starts a one second tween on the child, read fetches the
// property it drives, in world or local space to match, and mid and end are what read must give
// after 5 and 10 frames.
struct LinearCase {
    const char* name;
    std::function<Tween(Transform*)> build;
    std::function<Vector3(Transform*)> read;
    Vector3 mid, end;
};

} // namespace

TEST_F(TweenValues, TransformTweensPassTheMidpointAndEndOnTheTarget) {
    // Each object starts at position (1, 2, 3), scale 1, no rotation, under a parent at (10, 0, 0).
    const std::vector<LinearCase> cases = {
        {"Move",
         [](Transform* t) {
             // World space: the child starts at 10 + 1 = 11 on x, so half way to 21 is 16. A start
             // taken from the local position would give 11 instead.
             return Tweens::Move(t, {21, 2, 3}, 1.f);
         },
         [](Transform* t) { return t->Position(); },
         {16, 2, 3},
         {21, 2, 3}},
        {"MoveY",
         [](Transform* t) { return Tweens::MoveY(t, 4.f, 1.f); },
         [](Transform* t) { return t->Position(); },
         {11, 3, 3},
         {11, 4, 3}},
        {"LocalMove",
         [](Transform* t) {
             // Local space ignores the parent's offset: x goes 1 to 3 and z goes 3 to 1, so both
             // pass 2 half way.
             return Tweens::LocalMove(t, {3, 2, 1}, 1.f);
         },
         [](Transform* t) { return t->LocalPosition(); },
         {2, 2, 2},
         {3, 2, 1}},
        {"LocalMoveZ",
         [](Transform* t) { return Tweens::LocalMoveZ(t, -1.f, 1.f); },
         [](Transform* t) { return t->LocalPosition(); },
         {1, 2, 1},
         {1, 2, -1}},
        {"Scale",
         [](Transform* t) {
             // Each axis runs at its own rate, and y, whose start equals its end, stays at 1.
             return Tweens::Scale(t, {3, 1, 0}, 1.f);
         },
         [](Transform* t) { return t->LocalScale(); },
         {2, 1, 0.5f},
         {3, 1, 0}},
        {"ScaleUniform",
         [](Transform* t) { return Tweens::Scale(t, 0.f, 1.f); },
         [](Transform* t) { return t->LocalScale(); },
         {0.5f, 0.5f, 0.5f},
         {0, 0, 0}},
        {"RotateFast",
         [](Transform* t) {
             // The rotation is read through a turned vector. A quarter turn about y carries
             // forward (+z) onto +x, so half way, at 45 degrees, both components are the square
             // root of 0.5.
             return Tweens::Rotate(t, {0, 90, 0}, 1.f);
         },
         [](Transform* t) { return t->Rotation() * Vectors::Forward; },
         {std::sqrt(0.5f), 0, std::sqrt(0.5f)},
         {1, 0, 0}},
        {"LocalRotateBeyond360",
         [](Transform* t) {
             // Turning 270 degrees and turning back 90 end in the same pose, so only the midpoint
             // tells them apart: the long way passes 135 degrees, the short way would pass -45.
             return Tweens::LocalRotate(t, {0, 0, 270}, 1.f, RotateMode::FastBeyond360);
         },
         [](Transform* t) { return t->LocalRotation() * Vectors::Right; },
         {std::cos(135.f * Mathf::Deg2Rad), std::sin(135.f * Mathf::Deg2Rad), 0},
         {0, -1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* parent = Make("Parent", {10, 0, 0});
        Transform* t = Make("Child");
        t->SetParent(parent, false);
        t->SetLocalPosition({1, 2, 3});
        // With a linear ease half the time is half the change, which is what the mid column
        // assumes.
        c.build(t).SetEase(Ease::Linear);
        Step(5);
        EXPECT_TRUE(Near(c.read(t), c.mid));
        Step(5);
        EXPECT_TRUE(Near(c.read(t), c.end, 1e-5f));
        // A finished tween must leave the active count, so that no case runs on into the next one.
        EXPECT_EQ(Tweens::ActiveCount(), 0);
        Object::DestroyImmediate(parent->gameObject());
    }
}

TEST_F(TweenValues, AxisTweenLeavesTheOtherAxesToWhoeverMovesThem) {
    Transform* t = Make("Arrow", {0, 0, 0});
    Tweens::LocalMoveY(t, 2.f, 1.f).SetEase(Ease::Linear);
    Step(3);
    // After three frames y is 0.6. Only x and z are replaced here and y is handed back as read;
    // two more frames bring y to 1 while 5 and 7 must survive, so the tween may not write back x
    // and z remembered from its start.
    t->SetLocalPosition({5, t->LocalPosition().y, 7});
    Step(2);
    EXPECT_TRUE(Near(t->LocalPosition(), {5, 1, 7}));
}

TEST_F(TweenValues, AnEaseThatReadsOneBeforeTheEndHoldsTheEndValueItself) {
    // OutQuint reads exactly 1 over the last half percent of a tween, well before it ends: from then on
    // a value tween, an axis move and a turn through angles hold their end values exactly, not
    // start + change (which rounds to a neighbour of the end for 1.1 to -2.3).
    constexpr float kLong = 10.05f; // the 100th frame of 0.1 s is inside it, past 99.5 %
    // After 100 frames, 10 s of 10.05 s have passed and about 0.005 of the way is left. OutQuint
    // subtracts the fifth power of that, some 3e-12, from 1, which is too little to change a
    // float.
    std::vector<float> values;
    Tweens::Virtual(1.1f, -2.3f, kLong, [&](float v) { values.push_back(v); }).SetEase(Ease::OutQuint);
    Vector3 custom(1.1f, 0.3f, 2.f);
    Tweens::To([&] { return custom; }, [&](const Vector3& v) { custom = v; }, {-2.3f, 5.7f, 2.f}, kLong)
        .SetEase(Ease::OutQuint);
    Transform* bob = Make("Bob", {0.f, 1.1f, 0.f});
    Tweens::LocalMoveY(bob, -2.3f, kLong).SetEase(Ease::OutQuint);
    Transform* spun = Make("Spun");
    spun->SetLocalEulerAngles({0.f, 1.1f, 0.f});
    const Vector3 turnTo(0.f, -2.3f, 33.3f);
    Tweens::LocalRotate(spun, turnTo, kLong, RotateMode::FastBeyond360).SetEase(Ease::OutQuint);
    // The reference pose is set from the same angles the turn ends on, so the two quaternions can
    // be compared exactly and not just within a tolerance.
    Transform* upright = Make("Upright");
    upright->SetLocalEulerAngles(turnTo);
    Step(100);
    ASSERT_EQ(values.size(), 100u);
    // If the ease read less than 1 here, the exact comparisons below would fail for a reason
    // unrelated to how end values are written.
    EXPECT_EQ(Easing::Evaluate(Ease::OutQuint, 10.f, kLong), 1.f) << "the premise of the case";
    EXPECT_EQ(values.back(), -2.3f);
    EXPECT_EQ(custom, Vector3(-2.3f, 5.7f, 2.f));
    EXPECT_EQ(bob->LocalPosition().y, -2.3f);
    EXPECT_EQ(spun->LocalRotation(), upright->LocalRotation());
    // Because no tween has completed, the exact values above come from the ordinary per-frame
    // write, not from a final write on completion.
    EXPECT_EQ(Tweens::ActiveCount(), 4) << "all still running";
}

TEST_F(TweenValues, FullTurnBeyond360PassesHalfWayAndEndsUpright) {
    Transform* t = Make("Item");
    // Beyond 360 the angles themselves are interpolated, so a target that is the same pose as the
    // start still gives a full turn: 180 degrees after 5 frames, 288 after 8, 360 after 10.
    Tweens::LocalRotate(t, {360, 0, 0}, 1.f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Step(5);
    EXPECT_TRUE(SameRotation(t->LocalRotation(), Mathf::AngleAxis(180.f, Vectors::Right)));
    EXPECT_TRUE(Near(t->LocalRotation() * Vectors::Up, Vectors::Down));
    Step(3);
    EXPECT_TRUE(SameRotation(t->LocalRotation(), Mathf::AngleAxis(288.f, Vectors::Right)));
    Step(2);
    EXPECT_TRUE(SameRotation(t->LocalRotation(), IdentityRotation()));
    // The shortest way to the same target does not turn at all.
    Transform* u = Make("Other");
    Tweens::LocalRotate(u, {360, 0, 0}, 1.f, RotateMode::Fast).SetEase(Ease::Linear);
    Step(5);
    EXPECT_TRUE(SameRotation(u->LocalRotation(), IdentityRotation()));
}

TEST_F(TweenValues, FastRotationTakesTheShortWayRound) {
    Transform* t = Make("Door");
    // From 350 to 10 the short way is 20 degrees through 0, so the midpoint is upright.
    // Interpolating the raw angles would pass 180 instead.
    t->SetLocalEulerAngles({0, 350, 0});
    Tweens::LocalRotate(t, {0, 10, 0}, 1.f).SetEase(Ease::Linear);
    Step(5);
    EXPECT_TRUE(SameRotation(t->LocalRotation(), Mathf::Euler(0, 0, 0)));
    Step(5);
    EXPECT_TRUE(SameRotation(t->LocalRotation(), Mathf::Euler(0, 10, 0)));
}

TEST_F(TweenValues, IncrementalEndlessSpinKeepsTurning) {
    Transform* badge = Make("Badge");
    badge->SetLocalEulerAngles({0, 0, 0});
    // Each loop adds 180 degrees in 4 s. Half a turn is equally long both ways, so the checks
    // after each second also pin the direction to positive z.
    Tween spin = Tweens::LocalRotate(badge, {0, 0, 180}, 4.f)
                     .SetEase(Ease::Linear)
                     .SetLoops(-1, LoopType::Incremental);
    // 45 degrees a second about z, through every loop.
    for (int second = 1; second <= 12; ++second) {
        Step(10);
        SCOPED_TRACE(second);
        EXPECT_TRUE(
            SameRotation(badge->LocalRotation(), Mathf::AngleAxis(45.f * second, Vectors::Forward), 1e-3f));
    }
    // Twelve seconds are exactly three loops of 4 s, and the third counts as completed on the
    // frame that reaches its end.
    EXPECT_EQ(spin.CompletedLoops(), 3);
    EXPECT_TRUE(spin.IsPlaying());
    // Without an argument Duration covers all loops, and -1 stands for endless.
    EXPECT_EQ(spin.Duration(), -1.f);
}

TEST_F(TweenValues, SpeedBasedSpinBeyond360LoopsIncrementally) {
    Transform* coin = Make("Coin");
    coin->SetLocalEulerAngles({0, 30, 0});
    // From (0, 30, 0) to (0, 390, 0) is 360 degrees: four seconds at 90 degrees a second.
    Tween spin = Tweens::LocalRotate(coin, {0, 390, 0}, 90.f, RotateMode::FastBeyond360)
                     .SetSpeedBased()
                     .SetEase(Ease::Linear)
                     .SetLoops(-1, LoopType::Incremental);
    Step(10);
    // Passing false asks for the length of a single loop, which is finite even though the spin is
    // endless. It is read after stepping because a speed becomes a duration only when the tween
    // starts.
    EXPECT_FLOAT_EQ(spin.Duration(false), 4.f);
    EXPECT_TRUE(SameRotation(coin->LocalRotation(), Mathf::Euler(0, 120, 0), 1e-3f));
    // Six seconds in all are 540 degrees on top of the initial 30, or 570, the same pose as 210.
    // That is one full loop of 4 s and half of the next.
    Step(50);
    EXPECT_TRUE(SameRotation(coin->LocalRotation(), Mathf::Euler(0, 210, 0), 1e-3f));
    EXPECT_EQ(spin.CompletedLoops(), 1);
}

TEST_F(TweenValues, YoyoGoesThereAndBack) {
    Transform* arrow = Make("Arrow");
    Tween bob = Tweens::LocalMoveY(arrow, 2.f, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    // Five frames of 0.4 lead up to 2 and five lead back. A loop is one way, not a round trip, so
    // these twelve frames complete two loops.
    const float expected[] = {0.4f, 0.8f, 1.2f, 1.6f, 2.f, 1.6f, 1.2f, 0.8f, 0.4f, 0.f, 0.4f, 0.8f};
    for (float y : expected) {
        Step();
        EXPECT_NEAR(arrow->LocalPosition().y, y, 1e-5f);
    }
    EXPECT_EQ(bob.CompletedLoops(), 2);

    // A finite yoyo of an even count ends where it began.
    Transform* box = Make("Box");
    int steps = 0, completes = 0;
    Tweens::MoveX(box, 1.f, 0.3f)
        .SetLoops(4, LoopType::Yoyo)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completes; });
    // Four loops of 0.3 s fill the twelve frames. OnStepComplete fires for the last loop too, next
    // to the single OnComplete.
    Step(12);
    EXPECT_EQ(box->Position().x, 0.f);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenValues, RestartAndIncrementalLoops) {
    Transform* a = Make("A");
    Transform* b = Make("B");
    Tweens::MoveX(a, 1.f, 0.2f).SetEase(Ease::Linear).SetLoops(3, LoopType::Restart);
    Tweens::MoveX(b, 1.f, 0.2f).SetEase(Ease::Linear).SetLoops(3, LoopType::Incremental);
    // A loop is two frames long. On the frame where a loop ends, Restart already shows the start
    // of the next one, 0, and only the last loop stays on 1. Incremental moves its start by 1 a
    // loop and so ends on 3.
    const float restart[] = {0.5f, 0.f, 0.5f, 0.f, 0.5f, 1.f};
    const float incremental[] = {0.5f, 1.f, 1.5f, 2.f, 2.5f, 3.f};
    for (int i = 0; i < 6; ++i) {
        Step();
        EXPECT_NEAR(a->Position().x, restart[i], 1e-5f) << i;
        EXPECT_NEAR(b->Position().x, incremental[i], 1e-5f) << i;
    }
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenValues, SpeedBasedDurationComesFromTheDistanceAtStart) {
    Transform* t = Make("Runner");
    // The third argument is read as units a second: the distance to (6, 8, 0) is 10, so at speed 5
    // the move takes 2 s and is half way after ten frames.
    Tween move = Tweens::Move(t, {6, 8, 0}, 5.f).SetSpeedBased().SetEase(Ease::Linear);
    EXPECT_FLOAT_EQ(move.Duration(), 5.f) << "the speed until the tween starts";
    Step(10);
    EXPECT_FLOAT_EQ(move.Duration(), 2.f);
    EXPECT_TRUE(Near(t->Position(), {3, 4, 0}));
    Step(10);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(t->Position(), Vector3(6, 8, 0));

    // A toggle track at 2 lengths a second from 0.25 to 1: 0.375 s.
    float track = 0.25f;
    Tween slide = Tweens::To([&] { return track; }, [&](float v) { track = v; }, 1.f, 2.f).SetSpeedBased();
    // Three frames make 0.3 s, short of 0.375 s. The fourth passes the end, and the value must
    // stop on 1 exactly rather than overshoot.
    Step(3);
    EXPECT_TRUE(slide.IsActive());
    EXPECT_FLOAT_EQ(slide.Duration(), 0.375f);
    Step();
    EXPECT_FALSE(slide.IsActive());
    EXPECT_EQ(track, 1.f);

    // Rotations count degrees of the shortest turn.
    Transform* r = Make("Turner");
    // 90 degrees at 45 a second give 2 s; one frame is enough for the tween to start and work this
    // out.
    Tween turn = Tweens::Rotate(r, {0, 90, 0}, 45.f).SetSpeedBased();
    Step();
    EXPECT_NEAR(turn.Duration(), 2.f, 1e-4f);
}

TEST_F(TweenValues, DelayWaitsAndStartValuesAreReadAfterIt) {
    Transform* t = Make("Late");
    bool started = false;
    Tween move =
        Tweens::MoveX(t, 10.f, 1.f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { started = true; });
    Step(2);
    t->SetPosition({5, 0, 0}); // moved by someone else while the tween waits
    // The fifth frame uses up the delay and starts the tween with no time run, so x is still the 5
    // it was moved to. From there to 10 the midpoint is 7.5; a start read at creation would give
    // 5.
    Step(3);
    EXPECT_TRUE(started) << "the delay ends with frame 5";
    EXPECT_EQ(t->Position().x, 5.f);
    EXPECT_NEAR(move.Elapsed(), 0.f, 1e-6f);
    Step(5);
    EXPECT_NEAR(t->Position().x, 7.5f, 1e-4f);
    Step(5);
    EXPECT_EQ(t->Position().x, 10.f);
    EXPECT_FALSE(move.IsActive());
}

TEST_F(TweenValues, TimeScaleZeroStopsScaledTweensOnly) {
    Transform* scaled = Make("Scaled");
    Transform* unscaled = Make("Unscaled");
    Tweens::MoveX(scaled, 1.f, 1.f).SetEase(Ease::Linear);
    // SetUpdate(true) puts this tween on unscaled time, so it gains 0.1 each frame whatever the
    // time scale.
    Tweens::MoveX(unscaled, 1.f, 1.f).SetEase(Ease::Linear).SetUpdate(true);
    Step(2);
    Time::SetTimeScale(0.f);
    // Over these three frames the scaled tween stays at 0.2 while the other goes from 0.2 to 0.5.
    // At half scale, two frames then add 0.1 to the first and 0.2 to the second.
    Step(3);
    EXPECT_NEAR(scaled->Position().x, 0.2f, 1e-5f);
    EXPECT_NEAR(unscaled->Position().x, 0.5f, 1e-5f);
    Time::SetTimeScale(0.5f);
    Step(2);
    EXPECT_NEAR(scaled->Position().x, 0.3f, 1e-5f);
    EXPECT_NEAR(unscaled->Position().x, 0.7f, 1e-5f);
    // The time scale is shared by everything that runs on scaled time, so it is put back to
    // normal.
    Time::SetTimeScale(1.f);
}

TEST_F(TweenValues, JumpFollowsOneArcPerJump) {
    Transform* t = Make("Jumper");
    // Two jumps of height 2 share the second, five frames each. At a fraction u of a jump the
    // height is 4 * 2 * u * (1 - u): 1.28 at u = 0.2 and 1.92 at 0.4. The peak of 2 falls between
    // two frames, and frame 5 is the landing between the jumps, while x advances evenly by 0.4.
    Tweens::Jump(t, {4, 0, 0}, 2.f, 2, 1.f).SetEase(Ease::Linear);
    const Vector3 expected[] = {{0.4f, 1.28f, 0}, {0.8f, 1.92f, 0}, {1.2f, 1.92f, 0}, {1.6f, 1.28f, 0},
                                {2.f, 0.f, 0},    {2.4f, 1.28f, 0}, {2.8f, 1.92f, 0}, {3.2f, 1.92f, 0},
                                {3.6f, 1.28f, 0}, {4.f, 0.f, 0}};
    for (const Vector3& p : expected) {
        Step();
        EXPECT_TRUE(Near(t->Position(), p));
    }
    EXPECT_EQ(t->Position(), Vector3(4, 0, 0));
}

TEST_F(TweenValues, RelativeEndIsAnOffsetFromTheStart) {
    Transform* t = Make("Riser", {2, 0, 0});
    // The end is start plus offset, (2, 0, 0) + (1, 2, 0) = (3, 2, 0), reached with the fifth
    // frame.
    Tweens::Move(t, {1, 2, 0}, 0.5f).SetRelative();
    Transform* r = Make("Spinner");
    // A relative 360 is a real full turn even without FastBeyond360, so it stands at 180 half way;
    // the same absolute target in Fast mode would not move.
    Tweens::LocalRotate(r, {0, 360, 0}, 1.f).SetRelative().SetEase(Ease::Linear);
    Step(5);
    EXPECT_EQ(t->Position(), Vector3(3, 2, 0));
    EXPECT_TRUE(SameRotation(r->LocalRotation(), Mathf::Euler(0, 180, 0)));
}

TEST_F(TweenValues, FromStartsOnTheGivenValueAtOnce) {
    Transform* t = Make("Pop");
    t->SetLocalScale({2, 2, 2});
    // From swaps the ends: the given 0 becomes the start and the current scale of 2 the goal. The
    // start is written during this call, so the check below needs no frame.
    Tweens::Scale(t, 0.f, 1.f).From().SetEase(Ease::Linear);
    EXPECT_EQ(t->LocalScale(), Vector3(0.f));
    Step(5);
    EXPECT_TRUE(Near(t->LocalScale(), {1, 1, 1}));
    Step(5);
    EXPECT_EQ(t->LocalScale(), Vector3(2, 2, 2));
}

TEST_F(TweenValues, ValueTweensThroughGetterAndSetter) {
    Vector2 anchored(0, 0);
    // The callbacks capture locals by reference, so those locals have to live as long as the
    // tweens use them; all four tweens finish within the ten frames below.
    Tweens::To([&] { return anchored; }, [&](const Vector2& v) { anchored = v; }, Vector2(10, 350), 1.f)
        .SetEase(Ease::Linear);
    Color text(1, 0.5f, 0.25f, 1);
    Tweens::ToAlpha([&] { return text; }, [&](const Color& c) { text = c; }, 0.01f, 1.f)
        .SetEase(Ease::Linear);
    Color handle = Color::Black();
    Tweens::To([&] { return handle; }, [&](const Color& c) { handle = c; }, Color(1, 1, 1, 0), 1.f)
        .SetEase(Ease::Linear);
    Vector3 v3(1, 1, 1);
    Tweens::To([&] { return v3; }, [&](const Vector3& v) { v3 = v; }, Vector3(3, 3, 3), 1.f)
        .SetEase(Ease::Linear);
    Step(5);
    EXPECT_NEAR(anchored.x, 5.f, 1e-5f);
    EXPECT_NEAR(anchored.y, 175.f, 1e-3f);
    EXPECT_NEAR(text.a, 0.505f, 1e-5f);
    // Red is changed between frames and must still be 0 at the end, so the fade has to fetch the
    // current colour each time and replace only its alpha.
    text.r = 0.f; // the fade leaves the colour channels alone
    EXPECT_NEAR(handle.g, 0.5f, 1e-5f);
    EXPECT_NEAR(handle.a, 0.5f, 1e-5f);
    EXPECT_TRUE(Near(v3, {2, 2, 2}));
    Step(5);
    EXPECT_EQ(anchored, Vector2(10, 350));
    EXPECT_EQ(text, Color(0, 0.5f, 0.25f, 0.01f));
    EXPECT_EQ(handle, Color(1, 1, 1, 0));
    EXPECT_EQ(v3, Vector3(3, 3, 3));
}

TEST_F(TweenValues, CurveEase) {
    // The curve reaches 1 at half time already, so the value is near 10 there, where a linear ease
    // would give 5.
    AnimationCurve curve({{0.f, 0.f}, {0.5f, 1.f}, {1.f, 1.f}});
    float v = 0.f;
    Tweens::Virtual(0.f, 10.f, 1.f, [&](float x) { v = x; }).SetEase(curve);
    Step(5);
    EXPECT_NEAR(v, 10.f * curve.Evaluate(0.5f), 1e-4f);
    Step(5);
    EXPECT_EQ(v, 10.f);
}

TEST_F(TweenValues, ZeroDurationEndsAtTheFirstUpdate) {
    Transform* t = Make("Snap");
    int completes = 0;
    // With no duration there is no progress to compute: a single frame must write the goal exactly
    // and report completion once.
    Tweens::Move(t, {1, 1, 1}, 0.f).OnComplete([&] { ++completes; });
    Step();
    EXPECT_EQ(t->Position(), Vector3(1, 1, 1));
    EXPECT_EQ(completes, 1);
}
