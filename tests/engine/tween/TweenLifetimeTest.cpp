// How tweens end: callback order, killing and creating from callbacks, destroyed targets, kill by
// target, handles that outlive their tween, pause and completion.
#include "TweenFixture.h"

#include "engine/math/Random.h"
#include "engine/tween/TweenSystem.h"

#include <algorithm>

using namespace engine;
using tween_test::Near;
using TweenLifetime = tween_test::TweenFixture;

namespace {

struct Journal {
    std::vector<std::string> lines;
    std::function<void()> Note(std::string what) {
        return [this, what] { lines.push_back(what); };
    }
};

/// A component that starts a tween in its first Update and keeps the handle.
class Starter : public Component {
public:
    CF_COMPONENT_NAME("Starter")
    Tween tween;
    void Update() override {
        if (!tween && !started) {
            started = true;
            tween = Tweens::MoveX(transform(), 1.f, 1.f).SetEase(Ease::Linear);
        }
    }
    bool started = false;
};

} // namespace

TEST_F(TweenLifetime, CallbacksRunInOrderUpToTheLastFrame) {
    Transform* t = Make("T");
    Journal j;
    Vector3 atUpdate;
    Tweens::MoveX(t, 2.f, 0.2f)
        .SetEase(Ease::Linear)
        .SetLoops(2, LoopType::Incremental)
        .OnStart(j.Note("start"))
        .OnUpdate([&] {
            atUpdate = t->Position();
            j.Note("update")();
        })
        .OnStepComplete(j.Note("step"))
        .OnComplete(j.Note("complete"))
        .OnKill(j.Note("kill"));
    Step(4);
    const std::vector<std::string> expected = {"start",  "update", "update",   "step", "update",
                                               "update", "step",   "complete", "kill"};
    EXPECT_EQ(j.lines, expected);
    EXPECT_EQ(atUpdate, Vector3(4, 0, 0)) << "the end value is set before the last OnUpdate";
}

TEST_F(TweenLifetime, NestedCallbacksComeBeforeTheSequenceOnes) {
    Transform* t = Make("T");
    Journal j;
    Tweens::Sequence()
        .Append(Tweens::MoveX(t, 1.f, 0.1f)
                    .OnStart(j.Note("a start"))
                    .OnUpdate(j.Note("a update"))
                    .OnStepComplete(j.Note("a step"))
                    .OnComplete(j.Note("a complete"))
                    .OnKill(j.Note("a kill")))
        .AppendCallback(j.Note("callback"))
        .OnStart(j.Note("start"))
        .OnUpdate(j.Note("update"))
        .OnStepComplete(j.Note("step"))
        .OnComplete(j.Note("complete"))
        .OnKill(j.Note("kill"));
    Step();
    const std::vector<std::string> expected = {"start",    "a start", "a update", "a step",   "a complete",
                                               "callback", "update",  "step",     "complete", "kill"};
    EXPECT_EQ(j.lines, expected);
}

TEST_F(TweenLifetime, KillingFromCallbacks) {
    // Its own OnUpdate kills the tween: no more updates, no completion, OnKill once.
    {
        Transform* t = Make("A");
        Journal j;
        int updates = 0;
        Tween self;
        self = Tweens::MoveX(t, 1.f, 1.f)
                   .SetEase(Ease::Linear)
                   .OnUpdate([&] {
                       if (++updates == 3) self.Kill();
                   })
                   .OnComplete(j.Note("complete"))
                   .OnKill([&] {
                       j.Note("kill")();
                       self.Kill(); // killing a dead tween again does nothing
                   });
        Step(20);
        EXPECT_EQ(updates, 3);
        EXPECT_NEAR(t->Position().x, 0.3f, 1e-5f);
        EXPECT_EQ(j.lines, std::vector<std::string>{"kill"});
    }
    // A tween that completes kills one that would run later in the same frame.
    {
        Transform* a = Make("B1");
        Transform* b = Make("B2");
        Tween later;
        Tweens::MoveX(a, 1.f, 0.2f).OnComplete([&] { later.Kill(); });
        later = Tweens::MoveX(b, 1.f, 1.f).SetEase(Ease::Linear);
        Step(3);
        EXPECT_NEAR(b->Position().x, 0.1f, 1e-5f);
        EXPECT_FALSE(later.IsActive());
    }
    // A step callback completes its own tween at once. A running callback is never entered again, so
    // the remaining loops end without further step calls.
    {
        Transform* t = Make("C");
        Journal j;
        Tween self;
        self = Tweens::MoveX(t, 1.f, 0.1f)
                   .SetLoops(5, LoopType::Incremental)
                   .OnStepComplete([&] {
                       j.Note("step")();
                       self.Kill(true);
                   })
                   .OnComplete(j.Note("complete"))
                   .OnKill(j.Note("kill"));
        Step();
        const std::vector<std::string> expected = {"step", "complete", "kill"};
        EXPECT_EQ(j.lines, expected);
        EXPECT_NEAR(t->Position().x, 5.f, 1e-5f);
    }
    // A nested tween kills its sequence: the rest never starts.
    {
        Transform* t = Make("D");
        Journal j;
        Tween seq;
        seq = Tweens::Sequence()
                  .Append(Tweens::MoveX(t, 1.f, 0.1f).OnComplete([&] { seq.Kill(); }))
                  .AppendCallback(j.Note("callback"))
                  .Append(Tweens::MoveY(t, 1.f, 0.1f).OnStart(j.Note("second")))
                  .OnComplete(j.Note("complete"))
                  .OnKill(j.Note("kill"));
        Step(5);
        EXPECT_EQ(j.lines, std::vector<std::string>{"kill"});
        EXPECT_EQ(t->Position(), Vector3(1, 0, 0));
    }
    // A callback that replaces itself.
    {
        Transform* t = Make("E");
        Journal j;
        Tween self;
        self = Tweens::MoveX(t, 1.f, 0.3f).OnUpdate([&] {
            j.Note("first")();
            self.OnUpdate(j.Note("second"));
        });
        Step(3);
        const std::vector<std::string> expected = {"first", "second", "second"};
        EXPECT_EQ(j.lines, expected);
    }
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenLifetime, CreatingFromCallbacksStartsNextFrame) {
    // Enough tweens created mid-frame to grow the storage while others are being advanced.
    std::vector<Transform*> movers;
    for (int i = 0; i < 300; ++i)
        movers.push_back(Make("Mover"));
    std::vector<Tween> created;
    std::vector<float> values(600, -1.f);
    Tweens::Virtual(0.f, 1.f, 0.1f, [](float) {}).OnComplete([&] {
        for (int i = 0; i < 600; ++i)
            created.push_back(Tweens::Virtual(0.f, 1.f, 1.f, [&values, i](float v) {
                                  values[i] = v;
                              }).SetEase(Ease::Linear));
    });
    for (Transform* m : movers)
        Tweens::MoveX(m, 1.f, 1.f).SetEase(Ease::Linear);
    Step();
    EXPECT_EQ(created.size(), 600u);
    EXPECT_EQ(values[0], -1.f) << "not advanced in the frame that made them";
    EXPECT_NEAR(movers.back()->Position().x, 0.1f, 1e-5f) << "the others still ran this frame";
    Step();
    EXPECT_NEAR(values[0], 0.1f, 1e-5f);
    EXPECT_NEAR(values[599], 0.1f, 1e-5f);
    EXPECT_EQ(Tweens::ActiveCount(), 900);

    // A second stage built when the first ends, like a throw followed by a homing flight.
    Transform* coin = Make("Coin");
    bool landed = false;
    Tweens::Move(coin, {0, 2, 0}, 0.2f).SetEase(Ease::Linear).OnComplete([&] {
        const Vector3 from = coin->Position();
        Tweens::Virtual(
            0.f, 1.f, 0.2f,
            [&, from](float v) { coin->SetPosition(from + Mathf::Clamp01(v) * (Vector3(4, 0, 0) - from)); })
            .SetEase(Ease::Linear)
            .SetTarget(coin)
            .OnComplete([&] { landed = true; });
    });
    Step(2);
    EXPECT_EQ(coin->Position(), Vector3(0, 2, 0));
    Step(2);
    EXPECT_TRUE(landed);
    EXPECT_TRUE(Near(coin->Position(), {4, 0, 0}));
}

TEST_F(TweenLifetime, TweenStartedInUpdateAdvancesThatFrame) {
    auto* go = new GameObject("Owner");
    auto* starter = go->AddComponent<Starter>();
    Step();
    EXPECT_TRUE(starter->tween.IsActive());
    EXPECT_NEAR(go->transform()->Position().x, 0.1f, 1e-5f);
}

TEST_F(TweenLifetime, DestroyedTargetIsLeftAlone) {
    // A transform tween whose object is destroyed: nothing is written or called afterwards.
    Transform* t = Make("Doomed");
    Journal j;
    Tween move = Tweens::MoveX(t, 1.f, 1.f)
                     .OnUpdate(j.Note("update"))
                     .OnComplete(j.Note("complete"))
                     .OnKill(j.Note("kill"));
    Step(3);
    Object::Destroy(t->gameObject());
    Step(); // destroyed at the end of this frame
    EXPECT_EQ(j.lines.size(), 4u);
    Step(20);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(j.lines, std::vector<std::string>(4, "update"));

    // A value tween bound with SetTarget stops with its owner.
    auto* owner = new GameObject("Owner");
    float last = -1.f;
    int calls = 0;
    Tween fade = Tweens::Virtual(0.f, 1.f, 1.f, [&](float v) {
                     last = v;
                     ++calls;
                 }).SetTarget(owner);
    Step(2);
    Object::DestroyImmediate(owner);
    Step(20);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_LT(last, 1.f);
}

TEST_F(TweenLifetime, SequenceStopsWhenATargetIsDestroyed) {
    Transform* box = Make("Box");
    Transform* other = Make("Other");
    Journal j;
    Tween seq = Tweens::Sequence()
                    .Append(Tweens::MoveX(box, 1.f, 0.2f).OnComplete([&] {
                        // Destroyed at once from a callback: the next tween of the box must not touch it.
                        Object::DestroyImmediate(box->gameObject());
                    }))
                    .Append(Tweens::MoveY(box, 1.f, 0.2f).OnStart(j.Note("second start")))
                    .Join(Tweens::MoveY(other, 1.f, 0.2f))
                    .AppendCallback(j.Note("callback"))
                    .OnComplete(j.Note("complete"))
                    .OnKill(j.Note("kill"));
    Step(10);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_TRUE(j.lines.empty()) << j.lines.front();
    EXPECT_EQ(other->Position().y, 0.f);
}

TEST_F(TweenLifetime, SequenceStopsWhenATargetIsDestroyedInTheMiddleOfAMove) {
    // Between two frames, and from the update of the tween swept just before it, each while both
    // tweens are half-way.
    for (const bool fromCallback : {false, true}) {
        SCOPED_TRACE(fromCallback ? "from a callback" : "between frames");
        Transform* box = Make("Box");
        Transform* other = Make("Other");
        bool destroyNow = false;
        Journal j;
        Tween seq = Tweens::Sequence()
                        .Append(Tweens::MoveX(other, 1.f, 1.f).SetEase(Ease::Linear).OnUpdate([&] {
                            if (!destroyNow) return;
                            destroyNow = false;
                            Object::DestroyImmediate(box->gameObject());
                        }))
                        .Join(Tweens::MoveX(box, 1.f, 1.f).SetEase(Ease::Linear))
                        .OnComplete(j.Note("complete"))
                        .OnKill(j.Note("kill"));
        Step(3);
        const Vector3 otherBefore = other->Position();
        EXPECT_GT(otherBefore.x, 0.2f);
        if (fromCallback)
            destroyNow = true;
        else
            Object::DestroyImmediate(box->gameObject());
        Step(2);
        EXPECT_FALSE(seq.IsActive());
        EXPECT_TRUE(j.lines.empty()) << j.lines.front();
        EXPECT_LE(other->Position().x, otherBefore.x + 0.1f + 1e-5f) << "at most one frame further";
        Object::DestroyImmediate(other->gameObject());
    }
}

TEST_F(TweenLifetime, KillByTarget) {
    Transform* a = Make("A");
    Transform* b = Make("B");
    Tween move = Tweens::MoveX(a, 1.f, 1.f);
    Tween scale = Tweens::Scale(a, 2.f, 1.f);
    Tween seq = Tweens::Sequence().Append(Tweens::MoveY(b, 1.f, 1.f)).Join(Tweens::MoveZ(a, 1.f, 1.f));
    Tween keep = Tweens::MoveX(b, 1.f, 1.f);
    Step();
    EXPECT_TRUE(Tweens::IsTweening(a));
    EXPECT_EQ(Tweens::Kill(a), 3) << "the move, the scale and the sequence holding a tween of it";
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_TRUE(keep.IsActive());
    EXPECT_FALSE(Tweens::IsTweening(a));

    int completes = 0;
    Tweens::Scale(b, 3.f, 1.f).OnComplete([&] { ++completes; });
    EXPECT_EQ(Tweens::Kill(b, true), 2);
    EXPECT_EQ(b->LocalScale(), Vector3(3.f));
    EXPECT_EQ(b->Position().x, 1.f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_EQ(Tweens::Kill(nullptr), 0);
}

TEST_F(TweenLifetime, HandlesReadDeadOnceTheirTweenIsGone) {
    Tween empty;
    EXPECT_FALSE(empty.IsActive());
    empty.Kill();
    empty.SetEase(Ease::Linear).Pause();

    Transform* t = Make("T");
    Tween first = Tweens::MoveX(t, 1.f, 0.1f);
    Step();
    EXPECT_FALSE(first.IsActive());
    // The next tween may reuse the slot: the old handle must not reach it.
    Tween second = Tweens::MoveX(t, 2.f, 1.f).SetEase(Ease::Linear);
    first.Kill();
    first.Pause();
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(second.IsPlaying());
    EXPECT_NE(first, second);

    // A handle from an engine that is gone never names a tween of a newer one.
    TearDown();
    SetUp();
    Tween third = Tweens::MoveX(Make("U"), 1.f, 1.f);
    EXPECT_FALSE(second.IsActive());
    EXPECT_TRUE(third.IsActive());
}

TEST_F(TweenLifetime, PausePlayAndComplete) {
    Transform* t = Make("T");
    Journal j;
    Tween move = Tweens::MoveX(t, 1.f, 1.f)
                     .SetEase(Ease::Linear)
                     .OnComplete(j.Note("complete"))
                     .OnKill(j.Note("kill"));
    Step(2);
    move.Pause();
    EXPECT_FALSE(move.IsPlaying());
    EXPECT_TRUE(move.IsActive());
    Step(5);
    EXPECT_NEAR(t->Position().x, 0.2f, 1e-5f);
    move.Play();
    Step();
    EXPECT_NEAR(t->Position().x, 0.3f, 1e-5f);
    move.Complete();
    EXPECT_EQ(t->Position().x, 1.f);
    EXPECT_FALSE(move.IsActive());
    const std::vector<std::string> expected = {"complete", "kill"};
    EXPECT_EQ(j.lines, expected);

    // Completing an endless tween does nothing; killing it with completion just kills it.
    Tween endless =
        Tweens::MoveY(t, 1.f, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete(j.Note("endless complete"));
    Step();
    endless.Complete();
    EXPECT_TRUE(endless.IsActive());
    endless.Kill(true);
    EXPECT_FALSE(endless.IsActive());
    EXPECT_EQ(j.lines.size(), 2u);

    // KillAll with completion.
    Tweens::MoveZ(t, 3.f, 1.f).OnComplete(j.Note("z"));
    Tweens::Scale(t, 2.f, 1.f);
    EXPECT_EQ(Tweens::KillAll(true), 2);
    EXPECT_EQ(t->Position().z, 3.f);
    EXPECT_EQ(j.lines.back(), "z");
}

TEST_F(TweenLifetime, TransformTweenLinkedToAnOwnerStopsWithEither) {
    auto* owner = new GameObject("Owner");
    Transform* a = Make("A");
    Transform* b = Make("B");
    Tween first = Tweens::MoveX(a, 1.f, 1.f).SetTarget(owner);
    Tween second = Tweens::MoveX(b, 1.f, 1.f).SetTarget(owner);
    Step();
    Object::DestroyImmediate(a->gameObject()); // the written transform goes, the owner stays
    Step();
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
    EXPECT_EQ(Tweens::Kill(owner), 1);
    EXPECT_FALSE(second.IsActive());
}

TEST_F(TweenLifetime, KillByGameObjectFindsItsTransformTweens) {
    Transform* t = Make("T");
    Tween move = Tweens::MoveX(t, 1.f, 1.f);
    Tween paused = Tweens::Scale(t, 2.f, 1.f).Pause();
    EXPECT_TRUE(Tweens::IsTweening(t->gameObject()));
    EXPECT_EQ(Tweens::Kill(t->gameObject()), 2);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(paused.IsActive());
}

// Kill and IsTweening look tweens up by the objects they are bound to; the lookup must follow
// retargeting and recycled slots, and completions that start new tweens on the same target.
TEST_F(TweenLifetime, KillByTargetFollowsRetargetingAndRecycledSlots) {
    Transform* a = Make("A");
    Transform* b = Make("B");
    auto* owner = new GameObject("Owner");
    auto* later = new GameObject("Later");

    Tween bound = Tweens::MoveX(a, 1.f, 1.f).SetTarget(owner);
    bound.SetTarget(later); // the last binding counts
    EXPECT_EQ(Tweens::Kill(owner), 0);
    EXPECT_TRUE(Tweens::IsTweening(later));
    EXPECT_TRUE(Tweens::IsTweening(a)) << "still bound to the transform it writes";
    EXPECT_EQ(Tweens::Kill(later), 1);
    EXPECT_FALSE(bound.IsActive());

    // Ended tweens free their slots; new tweens on another target take them over.
    Tween shortOne = Tweens::MoveY(a, 1.f, 0.1f);
    Step(2);
    EXPECT_FALSE(shortOne.IsActive());
    Tween onB = Tweens::MoveY(b, 1.f, 1.f);
    EXPECT_FALSE(Tweens::IsTweening(a));
    EXPECT_FALSE(Tweens::IsTweening(a->gameObject()));
    EXPECT_EQ(Tweens::Kill(a), 0);
    EXPECT_TRUE(onB.IsActive());

    // Completing with callbacks that start more tweens on the same target: those survive, and
    // the completions run in the order the tweens were made.
    std::vector<std::string> order;
    Tween restarted;
    Tweens::MoveZ(b, 2.f, 1.f).OnComplete([&] {
        order.push_back("z");
        restarted = Tweens::Scale(b, 2.f, 1.f);
    });
    Tweens::Scale(b, 3.f, 1.f).OnComplete([&] { order.push_back("scale"); });
    EXPECT_EQ(Tweens::Kill(b, true), 3);
    const std::vector<std::string> expected = {"z", "scale"};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(restarted.IsActive());
    EXPECT_EQ(Tweens::Kill(b->gameObject()), 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenLifetime, PausedTweenOfADestroyedTargetGoesToo) {
    Transform* t = Make("T");
    Tween paused = Tweens::MoveX(t, 1.f, 1.f).Pause();
    Object::DestroyImmediate(t->gameObject());
    Step();
    EXPECT_FALSE(paused.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenLifetime, LoopsFarShorterThanAFrameStayBounded) {
    Transform* t = Make("T");
    int steps = 0;
    Tweens::MoveX(t, 1.f, 1e-7f).SetLoops(-1, LoopType::Yoyo).OnStepComplete([&] { ++steps; });
    int loopCalls = 0;
    Tween seq = Tweens::Sequence()
                    .Append(Tweens::MoveY(t, 1.f, 1e-7f))
                    .AppendCallback([&] { ++loopCalls; })
                    .SetLoops(-1, LoopType::Yoyo);
    Step();
    EXPECT_EQ(steps, 1000);
    EXPECT_GT(loopCalls, 0);
    EXPECT_LE(loopCalls, 2000);
    EXPECT_TRUE(seq.IsPlaying());
}

// The index Kill and IsTweening look tweens up in keeps an object's entry once its last tween is
// gone, for its next tween, and forgets such entries once they are many. A seeded run of building,
// killing, completing, retargeting and retiring (objects left alone or destroyed, their addresses
// reused) must give, after every step, the answers of a plain list of what is bound to what, and
// the index must stay bounded however many objects have come and gone.
TEST_F(TweenLifetime, LookupByTargetMatchesWhatIsBoundThroughChurn) {
    struct Live {
        Tween handle;
        std::vector<const Object*> bound;
    };
    std::vector<Live> live;
    std::vector<GameObject*> actors, owners;
    int made = 0;
    auto fresh = [&made](const char* kind) { return new GameObject(kind + std::to_string(made++)); };
    for (int i = 0; i < 10; ++i)
        actors.push_back(fresh("Actor"));
    for (int i = 0; i < 4; ++i)
        owners.push_back(fresh("Owner"));
    auto boundTo = [&live](const Object* o) {
        int n = 0;
        for (const Live& l : live)
            if (std::find(l.bound.begin(), l.bound.end(), o) != l.bound.end()) ++n;
        return n;
    };
    auto forget = [&live](const Object* o) {
        std::erase_if(live, [o](const Live& l) {
            return std::find(l.bound.begin(), l.bound.end(), o) != l.bound.end();
        });
    };
    Rng rng(1224);
    auto pick = [&rng](auto& list) -> auto& {
        return list[static_cast<std::size_t>(rng.Range(0, static_cast<int>(list.size())))];
    };
    // A move or a scale of an actor, bound to its transform and game object (and an owner when given).
    auto build = [&](Live& into) {
        GameObject* a = pick(actors);
        Tween t = rng.Range(0, 2) == 0 ? Tweens::MoveX(a->transform(), 5.f, 100.f)
                                       : Tweens::Scale(a->transform(), 2.f, 100.f);
        into.bound.push_back(a->transform());
        into.bound.push_back(a);
        return t;
    };
    TweenSystem* system = TweenSystem::Instance();
    ASSERT_NE(system, nullptr);
    std::size_t mostKeys = 0;
    for (int step = 0; step < 8000; ++step) {
        const int op = rng.Range(0, 10);
        if (op <= 1) { // a tween of its own, sometimes bound to an owner too
            Live l;
            l.handle = build(l);
            if (rng.Range(0, 4) == 0) {
                GameObject* owner = pick(owners);
                l.handle.SetTarget(owner);
                l.bound.push_back(owner);
            }
            live.push_back(l);
        } else if (op == 2) { // a sequence of one or two
            Live l;
            l.handle = Tweens::Sequence().Append(build(l));
            if (rng.Range(0, 2) == 0) l.handle.Join(build(l));
            live.push_back(l);
        } else if (op == 3 && !live.empty()) { // killed or completed through its handle
            const std::size_t i = static_cast<std::size_t>(rng.Range(0, static_cast<int>(live.size())));
            if (rng.Range(0, 2) == 0)
                live[i].handle.Kill();
            else
                live[i].handle.Complete();
            EXPECT_FALSE(live[i].handle.IsActive());
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op == 4) { // killed by something it is bound to
            GameObject* a = pick(actors);
            const Object* o = rng.Range(0, 2) == 0 ? static_cast<const Object*>(a) : a->transform();
            EXPECT_EQ(Tweens::Kill(o), boundTo(o)) << "step " << step;
            forget(o);
        } else if (op == 5 || op == 7) { // an actor or an owner retires, every other one destroyed
            const bool actor = rng.Range(0, 3) != 0;
            GameObject*& slot = actor ? pick(actors) : pick(owners);
            GameObject* old = slot;
            Tweens::Kill(old);
            forget(old);
            if (actor) forget(old->transform());
            if (made % 2 == 0) Object::DestroyImmediate(old);
            slot = fresh(actor ? "Actor" : "Owner");
        } else if (op == 6) {
            Step();
        }
        for (GameObject* a : actors) {
            EXPECT_EQ(Tweens::IsTweening(a), boundTo(a) > 0) << "step " << step;
            EXPECT_EQ(Tweens::IsTweening(a->transform()), boundTo(a->transform()) > 0) << "step " << step;
        }
        for (GameObject* o : owners)
            EXPECT_EQ(Tweens::IsTweening(o), boundTo(o) > 0) << "step " << step;
        if (::testing::Test::HasFailure()) break;
        mostKeys = std::max(mostKeys, system->IndexedKeys());
    }
    EXPECT_EQ(Tweens::ActiveCount(), static_cast<int>(live.size()));
    EXPECT_GT(made, static_cast<int>(TweenSystem::kKeptEmptyKeys)) << "enough objects came and went";
    // Live keys are at most the 10 actors' two and the 4 owners; the rest are kept empty ones.
    EXPECT_LE(mostKeys, TweenSystem::kKeptEmptyKeys + 2 * 24);
}
