// Sequences: layout (append, join, insert, intervals, prepend), frame-by-frame timing, start values read
// when a tween is reached, loops of the whole sequence, nesting, and what cannot be added.
#include "TweenFixture.h"

using namespace engine;
using tween_test::Near;
using Sequences = tween_test::TweenFixture;

namespace {

/// Events as "frame:what", so a test can check both order and timing.
struct Journal {
    int frame = 0;
    std::vector<std::string> lines;
    std::function<void()> Note(std::string what) {
        // The callback holds a pointer to this journal, so the journal must outlive the tween that
        // calls it. The frame number is read when the callback runs, not when it is made.
        return [this, what] { lines.push_back(std::to_string(frame) + ":" + what); };
    }
};

} // namespace

TEST_F(Sequences, AppendJoinInsertAndIntervalsFrameByFrame) {
    Transform* t = Make("T");
    Transform* u = Make("U");
    Journal j;
    float b = -1.f;
    float dStartX = -1.f;
    Tween seq = Tweens::Sequence();
    // Join starts its tween together with the last appended one, at 0, and Insert uses an absolute
    // time, 0.1 to 0.3. Neither reaches past the first move's end, so the interval counts from 0.3
    // and the last move starts at 0.5.
    seq.Append(Tweens::MoveX(t, 3.f, 0.3f).SetEase(Ease::Linear))                             // [0, 0.3]
        .Join(Tweens::Virtual(0.f, 1.f, 0.2f, [&](float v) { b = v; }).SetEase(Ease::Linear)) // [0, 0.2]
        .AppendInterval(0.2f)                                                                 // to 0.5
        .Insert(0.1f, Tweens::LocalMoveY(u, 1.f, 0.2f).SetEase(Ease::Linear).OnStart(j.Note("C start")))
        .AppendCallback(j.Note("callback")) // at 0.5
        .Append(Tweens::MoveX(t, 10.f, 0.2f).SetEase(Ease::Linear).OnStart([&] {
            dStartX = t->Position().x;
            j.Note("D start")();
        })) // [0.5, 0.7]
        .OnComplete(j.Note("complete"));
    EXPECT_NEAR(seq.Duration(), 0.7f, 1e-6f);

    struct Expect {
        float x, b, y;
    };
    // One row per frame. At 0.2 s the first move is two thirds done (x = 2), the value tween has
    // ended at 1 and the inserted move is halfway (y = 0.5). At 0.6 s the last move is halfway
    // from 3 to 10, so x = 6.5.
    const Expect frames[] = {{1, 0.5f, 0}, {2, 1, 0.5f}, {3, 1, 1}, {3, 1, 1},
                             {3, 1, 1},    {6.5f, 1, 1}, {10, 1, 1}};
    for (const Expect& e : frames) {
        // Counted before the step, so that callbacks run inside it record this frame's number,
        // starting from 1.
        ++j.frame;
        Step();
        SCOPED_TRACE(j.frame);
        EXPECT_NEAR(t->Position().x, e.x, 1e-4f);
        EXPECT_NEAR(b, e.b, 1e-5f);
        EXPECT_NEAR(u->Position().y, e.y, 1e-5f);
    }
    // D read its start when the sequence reached it (x = 3), not when it was built (x = 0).
    EXPECT_NEAR(dStartX, 3.f, 1e-5f);
    // An entry is reached in the frame that ends exactly on its time: the insert at 0.1 starts in
    // frame 1, with y still 0.
    const std::vector<std::string> expected = {"1:C start", "5:callback", "5:D start", "7:complete"};
    EXPECT_EQ(j.lines, expected);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Sequences, PrependShiftsEverythingLater) {
    Transform* t = Make("T");
    Journal j;
    // Each prepend pushes what is already there later by its own length: the x move goes from 0 to
    // 0.1, then to 0.2, and the y move takes 0. InsertCallback comes after both, so its 0.2 is not
    // shifted and meets the x move's new start.
    Tweens::Sequence()
        .Append(Tweens::MoveX(t, 2.f, 0.2f).SetEase(Ease::Linear).OnStart(j.Note("A")))
        .PrependInterval(0.1f)
        .Prepend(Tweens::MoveY(t, 1.f, 0.1f).SetEase(Ease::Linear).OnStart(j.Note("B")))
        .InsertCallback(0.2f, j.Note("at 0.2"));
    const Vector3 expected[] = {{0, 1, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    for (const Vector3& p : expected) {
        ++j.frame;
        Step();
        EXPECT_TRUE(Near(t->Position(), p)) << j.frame;
    }
    // Entries at the same time run in the order they were added.
    const std::vector<std::string> lines = {"1:B", "2:A", "2:at 0.2"};
    EXPECT_EQ(j.lines, lines);
}

TEST_F(Sequences, RestartLoopsRewindToTheStartAndRunCallbacksEachLoop) {
    Transform* t = Make("Pulse");
    int atZero = 0, steps = 0, completes = 0;
    Tweens::Sequence()
        .InsertCallback(0.f, [&] { ++atZero; })
        .Append(Tweens::MoveX(t, 1.f, 0.2f).SetEase(Ease::Linear))
        .Append(Tweens::MoveX(t, 2.f, 0.2f).SetEase(Ease::Linear))
        .AppendInterval(0.1f)
        .SetLoops(2, LoopType::Restart)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completes; });
    // One loop lasts 0.5 s. Frame 5 lands between the loops and already shows the next one's
    // start, x = 0. Frame 10 lands on the end of the last loop, where nothing follows, so x stays
    // 2.
    const float expected[] = {0.5f, 1.f, 1.5f, 2.f, 0.f, 0.5f, 1.f, 1.5f, 2.f, 2.f};
    for (int i = 0; i < 10; ++i) {
        Step();
        EXPECT_NEAR(t->Position().x, expected[i], 1e-4f) << "frame " << i + 1;
        // A callback at time 0 has to run in the first frame, although that frame ends at 0.1. The
        // second loop runs it again, hence the check in this frame alone.
        if (i == 0) {
            EXPECT_EQ(atZero, 1);
        }
    }
    EXPECT_EQ(atZero, 2);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(completes, 1);
}

TEST_F(Sequences, EndlessRestartPulseKeepsItsShape) {
    Transform* button = Make("Button");
    Tween pulse = Tweens::Sequence()
                      .Append(Tweens::Scale(button, 1.5f, 0.2f).SetEase(Ease::Linear))
                      .Append(Tweens::Scale(button, 1.f, 0.1f).SetEase(Ease::Linear))
                      .AppendInterval(0.2f)
                      .SetLoops(-1);
    // One pass takes five frames: two growing, one shrinking and two holding, so each round ends
    // exactly on the loop boundary. Drift from one loop to the next would show as a wrong scale
    // here.
    for (int loop = 0; loop < 4; ++loop) {
        SCOPED_TRACE(loop);
        Step();
        EXPECT_NEAR(button->LocalScale().x, 1.25f, 1e-4f);
        Step();
        EXPECT_NEAR(button->LocalScale().x, 1.5f, 1e-4f);
        Step(3);
        EXPECT_NEAR(button->LocalScale().x, 1.f, 1e-4f);
    }
    EXPECT_EQ(pulse.CompletedLoops(), 4);
    pulse.Kill();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Sequences, YoyoPlaysTheTimelineBackwards) {
    Transform* t = Make("T");
    int calls = 0;
    Tweens::Sequence()
        .Append(Tweens::MoveX(t, 1.f, 0.2f).SetEase(Ease::Linear))
        .Append(Tweens::MoveX(t, 3.f, 0.2f).SetEase(Ease::Linear))
        .InsertCallback(0.3f, [&] { ++calls; })
        .SetLoops(2, LoopType::Yoyo);
    // One way lasts 0.4 s. The callback at 0.3 is met in frame 3 going forward and in frame 5
    // going back, where 0.5 s elapsed mirrors to 0.3.
    const float expected[] = {0.5f, 1.f, 2.f, 3.f, 2.f, 1.f, 0.5f, 0.f};
    for (int i = 0; i < 8; ++i) {
        Step();
        EXPECT_NEAR(t->Position().x, expected[i], 1e-4f) << "frame " << i + 1;
    }
    EXPECT_EQ(calls, 2) << "once each way";
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Sequences, NestedSequenceAndChildDelay) {
    Transform* t = Make("T");
    Tween inner = Tweens::Sequence()
                      .Append(Tweens::MoveX(t, 1.f, 0.2f).SetEase(Ease::Linear))
                      .Append(Tweens::MoveX(t, 2.f, 0.2f).SetEase(Ease::Linear).SetDelay(0.1f));
    Tween outer = Tweens::Sequence().AppendInterval(0.1f).Append(inner);
    // A child's delay counts towards its length: the second move waits from 0.2 to 0.3 and ends at
    // 0.5, so the outer sequence lasts 0.1 + 0.5. Frame 4 below falls on the end of that wait and
    // repeats x = 1.
    EXPECT_NEAR(outer.Duration(), 0.6f, 1e-6f);
    const float expected[] = {0.f, 0.5f, 1.f, 1.f, 1.5f, 2.f};
    for (int i = 0; i < 6; ++i) {
        Step();
        EXPECT_NEAR(t->Position().x, expected[i], 1e-4f) << "frame " << i + 1;
    }
    EXPECT_FALSE(outer.IsActive());
    EXPECT_FALSE(inner.IsActive());
}

TEST_F(Sequences, FloatingLabelAnimation) {
    // Pop in, hold, pop out, while rising the whole time.
    Transform* pivot = Make("Pivot");
    pivot->SetLocalScale(Vector3(0.f));
    int updates = 0;
    bool done = false;
    Tween seq = Tweens::Sequence()
                    .Append(Tweens::Scale(pivot, 1.f, 0.25f).SetEase(Ease::OutBack))
                    .AppendInterval(1.f)
                    .Append(Tweens::Scale(pivot, 0.f, 0.25f).SetEase(Ease::InBack))
                    .Insert(0.f, Tweens::LocalMove(pivot, {0, 2, 0}, 1.5f).SetEase(Ease::InOutQuint))
                    .OnUpdate([&] { ++updates; })
                    .OnComplete([&] { done = true; });
    EXPECT_NEAR(seq.Duration(), 1.5f, 1e-6f);
    // Three frames go past the end of the pop-in at 0.25 s, so the scale is checked at rest;
    // OutBack overshoots its target on the way.
    Step(3);
    EXPECT_TRUE(Near(pivot->LocalScale(), {1, 1, 1}));
    // This reaches 1.4 s, one frame short of the end. OnUpdate also runs in the completing frame,
    // hence 15 updates.
    Step(11);
    EXPECT_FALSE(done);
    Step();
    EXPECT_TRUE(done);
    EXPECT_EQ(updates, 15);
    EXPECT_EQ(pivot->LocalScale(), Vector3(0.f));
    EXPECT_EQ(pivot->LocalPosition(), Vector3(0, 2, 0));

    // A second run killed half-way never completes.
    done = false;
    pivot->SetLocalScale(Vector3(0.f));
    Tween again =
        Tweens::Sequence().Append(Tweens::Scale(pivot, 1.f, 0.25f)).AppendInterval(1.f).OnComplete([&] {
            done = true;
        });
    // This is 0.5 s into a sequence of 1.25 s; the 20 frames after the kill would be enough to
    // finish it if it still ran.
    Step(5);
    again.Kill();
    Step(20);
    EXPECT_FALSE(done);
}

TEST_F(Sequences, WalkThenCallbackThenPause) {
    Transform* player = Make("Player");
    Journal j;
    Tweens::Sequence()
        .Append(Tweens::Move(player, {0, 0, 3}, 3.f).SetEase(Ease::Linear))
        .AppendCallback(j.Note("zero velocity"))
        .AppendInterval(0.5f)
        .OnComplete(j.Note("next level"));
    // The journal's own counter drives the loop, which runs five frames past the end at 3.5 s so
    // that a repeated callback would show.
    for (j.frame = 1; j.frame <= 40; ++j.frame)
        Step();
    const std::vector<std::string> expected = {"30:zero velocity", "35:next level"};
    EXPECT_EQ(j.lines, expected);
    EXPECT_EQ(player->Position(), Vector3(0, 0, 3));
}

TEST_F(Sequences, CompletingAnUnstartedSequenceRunsItAllInOrder) {
    Transform* t = Make("T");
    Journal j;
    Tween seq = Tweens::Sequence()
                    .Append(Tweens::MoveX(t, 1.f, 1.f).OnComplete(j.Note("a")))
                    .AppendCallback(j.Note("cb"))
                    .Append(Tweens::MoveX(t, 5.f, 1.f).OnStart(j.Note("b start")).OnComplete(j.Note("b")))
                    .OnComplete(j.Note("seq"))
                    .OnKill(j.Note("kill"));
    // No frame has been stepped, so the whole timeline runs inside this call and each note carries
    // frame 0.
    seq.Complete();
    const std::vector<std::string> expected = {"0:a", "0:cb", "0:b start", "0:b", "0:seq", "0:kill"};
    EXPECT_EQ(j.lines, expected);
    EXPECT_EQ(t->Position().x, 5.f);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(Sequences, OwnsItsTweens) {
    Transform* t = Make("T");
    LogCapture log;
    Tween child = Tweens::MoveX(t, 1.f, 0.5f).SetEase(Ease::Linear);
    Tween seq = Tweens::Sequence().AppendInterval(0.2f).Append(child);
    EXPECT_EQ(Tweens::ActiveCount(), 1) << "the child no longer runs on its own";
    // Two frames only just reach the child's start at 0.2 s. Three more bring it 0.3 s into its
    // 0.5 s, so x = 0.6 shows that the refused Kill and Pause changed nothing.
    Step(2);
    EXPECT_EQ(t->Position().x, 0.f);
    // A nested tween is controlled through its sequence only.
    child.Kill();
    child.Pause();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "inside a sequence"));
    EXPECT_TRUE(child.IsActive());
    Step(3);
    EXPECT_NEAR(t->Position().x, 0.6f, 1e-4f);
    EXPECT_TRUE(child.IsPlaying());
    seq.Pause();
    EXPECT_FALSE(child.IsPlaying());
    seq.Kill();
    EXPECT_FALSE(child.IsActive()) << "killing a sequence kills its tweens";
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Sequences, RefusesWhatItCannotHold) {
    Transform* t = Make("T");
    LogCapture log;
    Tween running = Tweens::MoveX(t, 1.f, 1.f);
    // One frame is enough for the tween to count as started, which bars it from being added.
    Step();
    Tween seq = Tweens::Sequence().Append(running);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has not started"));
    EXPECT_TRUE(running.IsPlaying()) << "still on its own";

    // Cleared so that an earlier warning cannot satisfy the next check.
    log.Clear();
    Tween endless = Tweens::MoveY(t, 1.f, 0.2f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::Linear);
    seq.Append(endless);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "plays once"));
    // This is a single pass of the endless tween. The refused first tween added nothing, or the
    // length would be 1.2.
    EXPECT_NEAR(seq.Duration(), 0.2f, 1e-6f);

    log.Clear();
    seq.Append(seq);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "can be added"));
    // One frame starts the sequence but leaves it at 0.1 of 0.2 s, so it is still active when the
    // interval is refused.
    Step();
    log.Clear();
    seq.AppendInterval(1.f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has started"));
    EXPECT_NEAR(seq.Duration(), 0.2f, 1e-6f);
    Tweens::MoveX(t, 1.f, 1.f).Append(endless);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "only for sequences"));
}
