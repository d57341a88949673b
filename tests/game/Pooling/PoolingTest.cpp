// Tagged pools: building, taking, returning, placement, rebuilding after a scene load, and the
// configuration errors.
#include "engine/content/Registry.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/runtime/Headless.h"
#include "game/Pooling/PoolParticle.h"
#include "game/Pooling/PoolingSystem.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace engine;
using namespace Kaldor::Pooling;
using testing_support::TempDir;

namespace {

/// Counts the phase calls its object gets.
class PoolProbe : public Component {
public:
    // The name by which the JSON templates below ask for this component.
    CF_COMPONENT_NAME("PoolProbe")
    int awakes = 0, enables = 0, disables = 0;
    // Zero awakes on a queued copy shows that it was made without being woken.
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};
// Without the registration the content loader would not know the type "PoolProbe" that the Coin
// and Spark templates use.
CF_REGISTER_COMPONENT(PoolProbe);

// Builds the JSON text of one pool asset. PoolAsset("[]", 3) gives an asset with no templates,
// "Random" stacking, a startCapacity of 3 and isAutoExpand true.
std::string PoolAsset(const std::string& templates, int capacity, bool expand = true,
                      const std::string& stacking = "Random") {
    // `templates` goes in as raw JSON and has to be a complete array, quotes included. Nothing is
    // checked here, so the configuration cases can pass a capacity of -1 or an unknown stacking
    // type straight through to the loader.
    return R"({"type": "Pool", "templateObjects": )" + templates + R"(, "stackingType": ")" + stacking +
           R"(", "startCapacity": )" + std::to_string(capacity) + R"(, "isAutoExpand": )" +
           (expand ? "true" : "false") + "}";
}

// A project in a temporary folder, with two scenes and three templates but no pools. A test writes
// its pool assets first and then calls Start, because the pools are built from what is on disk at
// that moment.
struct PoolFixture : ::testing::Test {
    TempDir dir;
    // Declared after `dir`, so it is destroyed first and the content folder outlives the engine
    // that reads it.
    std::unique_ptr<Headless> runner;

    void SetUp() override {
        dir.Write("Project.json", R"({"productName": "Pool Test", "scenes": ["Scenes/A", "Scenes/B"]})");
        // Holder stands away from the origin and is turned, so that a local placement under it and
        // a world placement give different results.
        dir.Write("Scenes/A.json",
                  R"({"objects": [{"name": "Holder", "position": [1, 2, 3], "rotation": [0, 90, 0]}]})");
        dir.Write("Scenes/B.json", R"({"objects": []})");
        // Coin has no PoolObject of its own. The tests still get one on each copy, so the pool has
        // to supply it.
        dir.Write("Templates/Coin.json", R"({"name": "Coin", "components": [{"type": "PoolProbe"}]})");
        // Gem brings its own PoolObject, the other way a template can come to a pool.
        dir.Write("Templates/Gem.json",
                  R"({"name": "Gem", "components": [{"type": "PoolObject", "custom": true}]})");
        // The particle reference names the child "Effect". The probe on that child counts how
        // often the effect is switched on.
        dir.Write("Templates/Spark.json", R"({"name": "Spark", "components": [
            {"type": "PoolObject"}, {"type": "PoolParticle", "particle": {"ref": "Effect"}}],
            "children": [{"name": "Effect", "components": [{"type": "PoolProbe"}]}]})");
    }

    /// Boots on the temp content (scene A), then builds the pools.
    Headless& Start() {
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        // With the start-up hooks off, the Initialize call below is what builds the pools.
        o.runStartupHooks = false;
        // The assignment creates the new engine before it destroys an old one. A test that starts
        // twice therefore resets `runner` itself first.
        runner = std::make_unique<Headless>(o);
        runner->Boot();
        // Comes after Boot because the copies are made in the active scene, which has to be loaded
        // by then.
        PoolingSystem::Initialize();
        return *runner;
    }

    // Gives the stack of the i-th template in a pool. The tag has to name a pool that exists, as
    // the result of FindPool is dereferenced unchecked. ResetPools replaces the stacks, so a
    // reference from before it does not show the new build.
    PoolStack& Stack(const std::string& tag, std::size_t i = 0) {
        return *PoolingSystem::FindPool(tag)->PoolStacks().at(i);
    }
};

using Pooling = PoolFixture;

// Uses the shipped content with the start-up hooks left on, so the pools have to appear without a
// call to Initialize.
TEST(PoolingRepoContent, StartupBuildsTheGamePoolsAndSceneLoadRebuildsThem) {
    HeadlessOptions o;
    o.contentRoot = DefaultContentRoot();
    Headless h(o);
    LogCapture log;
    h.Boot(); // start-up hooks, then the start scene (which takes the first copies with it)
    for (const char* tag : {"StackPoint", "StackContainer", "MoneyObject", "InformationText"}) {
        Pool* pool = PoolingSystem::FindPool(tag);
        ASSERT_NE(pool, nullptr) << tag;
        EXPECT_EQ(pool->poolTag, tag);
        // A pool has one stack per template, so these four pools each list a single template.
        EXPECT_EQ(pool->PoolStacks().size(), 1u) << tag;
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();

    h.LoadScene("Game");
    // The copies made earlier went with the start scene. The loop below expects full pools of live
    // copies, which only a rebuild in "Game" provides.
    PoolingSystem::ResetPools();
    for (auto& [tag, pool] : PoolingSystem::PoolDictionary()) {
        for (auto& stack : pool->PoolStacks()) {
            EXPECT_EQ(stack->Size(), pool->startCapacity) << tag;
            // Size counts the copies of a stack, Passive those waiting and Active those lent out.
            // Right after a build nothing is lent, so Passive equals Size.
            EXPECT_EQ(stack->Passive(), pool->startCapacity) << tag;
            EXPECT_EQ(stack->Active(), 0) << tag;
            auto queued = stack->QueuedObjects();
            ASSERT_EQ(static_cast<int>(queued.size()), pool->startCapacity) << tag;
            for (auto& q : queued) {
                ASSERT_TRUE(q) << tag;
                EXPECT_FALSE(q->gameObject()->ActiveSelf()) << tag;
                EXPECT_EQ(q->gameObject()->GetScene(), h.GetEngine().ActiveScene()) << tag;
            }
            // Holds only while each shipped template's root has the same name as its pool's tag
            // and each startCapacity is at least 1.
            EXPECT_EQ(queued.front()->Name(), tag + "/" + tag + "_0");
        }
    }
    PoolObject* p = PoolingSystem::GetPoolObject("MoneyObject");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->gameObject()->ActiveInHierarchy());
}

// Follows a pool of two through lending and returning: the queue starts as 0, 1, lending takes
// from the front, and a return puts copy 0 behind copy 1.
TEST_F(Pooling, CopiesAreMadeInactiveAndWakeOnlyWhenHandedOut) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 2));
    Start();
    PoolStack& stack = Stack("Coin");
    auto queued = stack.QueuedObjects();
    ASSERT_EQ(queued.size(), 2u);
    for (auto& q : queued) {
        EXPECT_FALSE(q->gameObject()->ActiveSelf());
        // The tie to the stack is already made while the copy sleeps, so it cannot depend on
        // Awake, which has not run.
        EXPECT_TRUE(q->IsInitialized());
        EXPECT_EQ(q->GetPoolStack(), &stack);
        EXPECT_EQ(q->gameObject()->GetComponent<PoolProbe>()->awakes, 0);
    }

    int activations = 0, deactivations = 0;
    PoolObject* p = PoolingSystem::GetPoolObject("Coin");
    ASSERT_EQ(p, queued.front().Get());
    auto* probe = p->gameObject()->GetComponent<PoolProbe>();
    EXPECT_TRUE(p->gameObject()->ActiveSelf());
    EXPECT_EQ(probe->awakes, 1);
    EXPECT_EQ(probe->enables, 1);

    // The address of the counter serves as the listener's key. Copy 0 has already been handed out
    // once by now, so the count starts with its second lending.
    p->OnActivate().AddListener(&activations, [&activations] { ++activations; });
    // Listeners run while the copy is still active, so they can still use its components. The
    // probe's state is read inside the callback because it has changed by the time Deactivate
    // returns.
    p->OnDeactivate().AddListener(&deactivations, [&deactivations, probe] {
        ++deactivations;
        EXPECT_TRUE(probe->IsActiveAndEnabled()) << "raised before the copy is deactivated";
    });
    p->Deactivate();
    EXPECT_EQ(deactivations, 1);
    EXPECT_FALSE(p->gameObject()->ActiveSelf());
    EXPECT_EQ(probe->disables, 1);
    EXPECT_EQ(stack.QueuedObjects().back().Get(), p) << "returned copies go to the back of the queue";

    runner->Step();
    // After the return the queue reads copy 1, copy 0, so the next two requests give them in that
    // order.
    EXPECT_EQ(PoolingSystem::GetPoolObject("Coin"), queued[1].Get());
    EXPECT_EQ(PoolingSystem::GetPoolObject("Coin"), p);
    // One and not two: the first lending happened before the listener was added, and copy 1 has no
    // listener.
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(probe->awakes, 1) << "Awake runs once per copy";
}

// Two copies are ready and three are requested. The third request finds the queue empty, so the
// stack makes "Coin/Coin_2" and its Size goes from 2 to 3.
TEST_F(Pooling, ExpandingPoolMakesANewCopyWhenItsQueueIsEmpty) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 2));
    Start();
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.push_back(PoolingSystem::GetPoolObject("Coin")->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Coin/Coin_0", "Coin/Coin_1", "Coin/Coin_2"}));
    PoolStack& stack = Stack("Coin");
    EXPECT_EQ(stack.Size(), 3);
    EXPECT_EQ(stack.Active(), 3);
    EXPECT_EQ(stack.Passive(), 0);
    // The extra copy goes straight to its borrower and does not pass through the queue first.
    EXPECT_TRUE(stack.QueuedObjects().empty());
}

// A second return must not queue the copy again, or two later requests would be given the same
// object. The counts have to stay at 0 active and 1 passive, not move to -1 and 2.
TEST_F(Pooling, ReturningTwiceIsReportedAndChangesNothing) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 1));
    Start();
    PoolStack& stack = Stack("Coin");
    PoolObject* p = PoolingSystem::GetPoolObject("Coin");
    EXPECT_EQ(stack.Active(), 1);
    EXPECT_EQ(stack.Passive(), 0);
    LogCapture log;
    p->Deactivate();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(stack.Active(), 0);
    EXPECT_EQ(stack.Passive(), 1);
    p->Deactivate();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Coin - Pool contains - Coin/Coin_0")) << log.Text();
    EXPECT_EQ(stack.Active(), 0);
    EXPECT_EQ(stack.Passive(), 1);
    EXPECT_EQ(stack.Size(), 1);
    EXPECT_EQ(stack.QueuedObjects().size(), 1u) << "queued once only";
}

// Each pool has two templates and so two stacks with one ready copy each. In Order mode requests 1
// and 2 take the ready copies, while requests 3 and 4 find both queues empty and make the copies
// numbered 1.
TEST_F(Pooling, OrderModeAlternatesTemplatesAndRandomModeStartsWithTheFirst) {
    dir.Write("Resources/KaldorBase/Pooling/Ordered.json",
              PoolAsset(R"(["Templates/Coin", "Templates/Gem"])", 1, true, "Order"));
    dir.Write("Resources/KaldorBase/Pooling/Mixed.json",
              PoolAsset(R"(["Templates/Coin", "Templates/Gem"])", 1, true, "Random"));
    // A seed chosen before the pools are built makes the random picks the same on every run, so
    // the check for both templates cannot fail by chance.
    Random::InitState(1234);
    Start();
    std::vector<std::string> ordered;
    for (int i = 0; i < 4; ++i)
        ordered.push_back(PoolingSystem::GetPoolObject("Ordered")->Name());
    EXPECT_EQ(ordered, (std::vector<std::string>{"Coin/Ordered_0", "Gem/Ordered_0", "Coin/Ordered_1",
                                                 "Gem/Ordered_1"}));

    EXPECT_EQ(PoolingSystem::GetPoolObject("Mixed")->Name(), "Coin/Mixed_0");
    std::set<std::string> templates;
    for (int i = 0; i < 40; ++i) {
        PoolObject* p = PoolingSystem::GetPoolObject("Mixed");
        // The part before the slash is the template's root name: "Gem/Mixed_0" counts as "Gem".
        templates.insert(p->Name().substr(0, p->Name().find('/')));
        // Returned at once, so the forty requests do not make the pool grow with each pick.
        p->Deactivate();
    }
    EXPECT_EQ(templates, (std::set<std::string>{"Coin", "Gem"}));
}

// One call of a GetPoolObject overload and the placement it has to give. The expected position and
// rotation are in world space even when the request is local.
struct PlacementCase {
    // Also used as the test's name by the generator below, so it has to be unique and consist of
    // letters, digits or underscores.
    const char* name;
    int overload; // 1 parent, 2 position, 3 position+rotation, 4 position+rotation+parent
    // Has no effect on overload 1, which takes no such argument.
    bool worldSpace;
    bool startUnderOther; // the copy sits under another parent before it is handed out
    Vector3 expectedPosition;
    Vector3 expectedEuler; // world
    // False only says that the parent is not Holder; the check does not demand the scene root.
    bool expectUnderHolder;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class PoolPlacement : public PoolFixture, public ::testing::WithParamInterface<PlacementCase> {};

// Places the one queued copy through the overload the case names, then checks parent, world
// position, world rotation and activity.
TEST_P(PoolPlacement, PlacesTheCopyAsAsked) {
    const PlacementCase& c = GetParam();
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 1));
    Start();
    Transform* holder = runner->Find("Holder")->transform(); // at (1, 2, 3), turned 90 degrees about y
    // A step along z tells the two spaces apart: Holder's quarter turn about y sends local z to
    // world x, so the offset becomes (1, 0, 0).
    const Vector3 pos{0, 0, 1};
    const Quaternion rot = Mathf::Euler(0, 0, 90);
    // The other parent is Holder itself. The queued copy is moved under it while inactive, so a
    // request that names no parent can show that it leaves the current one in place.
    if (c.startUnderOther) {
        PoolObject* queued = Stack("Coin").QueuedObjects().front().Get();
        queued->transform()->SetParent(holder, false);
    }
    PoolObject* p = nullptr;
    switch (c.overload) {
    case 1:
        // Without a position the copy lands on the parent's origin and takes over its rotation:
        // (1, 2, 3), turned 90 degrees about y.
        p = PoolingSystem::GetPoolObject("Coin", holder);
        break;
    case 2:
        p = PoolingSystem::GetPoolObject("Coin", pos, c.worldSpace);
        break;
    case 3:
        p = PoolingSystem::GetPoolObject("Coin", pos, rot, c.worldSpace);
        break;
    default:
        p = PoolingSystem::GetPoolObject("Coin", pos, rot, holder, c.worldSpace);
        break;
    }
    ASSERT_NE(p, nullptr);
    Transform* t = p->transform();
    EXPECT_EQ(t->Parent() == holder, c.expectUnderHolder);
    const Vector3 at = t->Position();
    // Compared with a tolerance because a quarter turn in floating point does not give exact zeros
    // and ones.
    EXPECT_NEAR(at.x, c.expectedPosition.x, 1e-4f);
    EXPECT_NEAR(at.y, c.expectedPosition.y, 1e-4f);
    EXPECT_NEAR(at.z, c.expectedPosition.z, 1e-4f);
    // Measured as the angle between the two rotations, since a quaternion and its negative
    // describe the same turn and would fail a comparison by components.
    EXPECT_LT(Mathf::Angle(t->Rotation(), Mathf::Euler(c.expectedEuler)), 0.01f);
    EXPECT_TRUE(p->gameObject()->ActiveInHierarchy());
}

// For LocalUnderParent, Holder at (1, 2, 3) plus the turned offset (1, 0, 0) gives (2, 2, 3), and
// the two turns combine to (0, 90, 90). WorldUnderParent asks for the same numbers in world space,
// so the copy stays at (0, 0, 1) although Holder is its parent. LocalPositionKeepsCurrentParent
// passes no rotation, so only Holder's 90 degrees about y remain.
INSTANTIATE_TEST_SUITE_P(
    Overloads, PoolPlacement,
    ::testing::Values(PlacementCase{"ParentOrigin", 1, true, false, {1, 2, 3}, {0, 90, 0}, true},
                      PlacementCase{"WorldPosition", 2, true, false, {0, 0, 1}, {0, 0, 0}, false},
                      PlacementCase{"LocalPositionAtRoot", 2, false, false, {0, 0, 1}, {0, 0, 0}, false},
                      PlacementCase{
                          "LocalPositionKeepsCurrentParent", 2, false, true, {2, 2, 3}, {0, 90, 0}, true},
                      PlacementCase{"WorldPositionRotation", 3, true, false, {0, 0, 1}, {0, 0, 90}, false},
                      PlacementCase{"WorldUnderParent", 4, true, false, {0, 0, 1}, {0, 0, 90}, true},
                      PlacementCase{"LocalUnderParent", 4, false, false, {2, 2, 3}, {0, 90, 90}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A null parent is no failure: the request logs a message at Info level and still hands out an
// active copy, at the scene root.
TEST_F(Pooling, ParentOverloadLogsMissingParentAndGoesOn) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 1));
    Start();
    LogCapture log;
    // The cast gives the null pointer the type of the parent overload, so there is no doubt which
    // overload is meant.
    PoolObject* p = PoolingSystem::GetPoolObject("Coin", static_cast<Transform*>(nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "parent"));
    EXPECT_TRUE(p->gameObject()->ActiveSelf());
    EXPECT_EQ(p->transform()->Parent(), nullptr);
}

TEST_F(Pooling, ReturnDetachesToTheSceneRoot) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 1));
    Start();
    Transform* holder = runner->Find("Holder")->transform();
    PoolObject* p = PoolingSystem::GetPoolObject("Coin", holder);
    p->Deactivate();
    EXPECT_EQ(p->transform()->Parent(), nullptr);
    // Checked from Holder's side too, so the copy has to be gone from its list of children and not
    // only have lost its own parent link.
    EXPECT_EQ(holder->ChildCount(), 0);
    // The copy stood on Holder's origin, so its world x is 1. Keeping its local position on
    // detaching would have moved it to 0.
    EXPECT_NEAR(p->transform()->Position().x, 1.f, 1e-5f) << "world placement kept";
}

TEST_F(Pooling, DelayedReturnWaitsAndNeverTakesBackALaterLending) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 1));
    Start();
    Headless& h = *runner;
    PoolStack& stack = Stack("Coin");
    PoolObject* p = PoolingSystem::GetPoolObject("Coin");
    p->Deactivate(0.5f);
    // The return is due after 0.5 seconds. At 0.4 the copy is still lent, and after 0.2 more, at
    // 0.6, it is back.
    h.StepSeconds(0.4f);
    EXPECT_TRUE(p->gameObject()->ActiveSelf());
    EXPECT_EQ(stack.Active(), 1);
    h.StepSeconds(0.2f);
    EXPECT_FALSE(p->gameObject()->ActiveSelf());
    EXPECT_EQ(stack.Passive(), 1);

    // Returned early, then lent again: the pending return belongs to the earlier lending.
    PoolObject* q = PoolingSystem::GetPoolObject("Coin");
    // The case needs the same object to be lent again, which a single-copy pool with its copy
    // returned provides.
    ASSERT_EQ(q, p);
    q->Deactivate(0.5f);
    // Returns the copy while the delayed return from the line above is still pending.
    q->Deactivate();
    ASSERT_EQ(PoolingSystem::GetPoolObject("Coin"), p);
    LogCapture log;
    // A full second runs well past the moment the delayed return was due. If it still acted, the
    // copy would be taken from its new borrower.
    h.StepSeconds(1.f);
    EXPECT_TRUE(p->gameObject()->ActiveSelf()) << "the new borrower keeps it";
    EXPECT_EQ(stack.Active(), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
}

TEST_F(Pooling, SceneLoadThenResetGivesFreshCopiesAndRequestsInBetweenStillWork) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json",
              PoolAsset(R"(["Templates/Coin", "Templates/Gem"])", 3));
    Start();
    Headless& h = *runner;
    PoolObject* lent = PoolingSystem::GetPoolObject("Coin");
    // The scene load destroys the copy, after which the raw pointer must not be used. The handle
    // can still be asked and turns false.
    Handle<PoolObject> lentHandle(lent);
    auto oldStack = PoolingSystem::FindPool("Coin")->PoolStacks().front();

    h.LoadScene("B");
    EXPECT_FALSE(lentHandle) << "copies belong to the scene they were made in";
    // Before the rebuild the queues hold only destroyed copies: they are dropped, not handed out.
    PoolObject* between = PoolingSystem::GetPoolObject("Coin");
    ASSERT_NE(between, nullptr);
    // Tested apart from null, since a pointer to a destroyed copy left in the queue would not be
    // null either.
    EXPECT_TRUE(IsAlive(between));
    // Returned before the reset, so nothing is on loan when the pools are rebuilt.
    between->Deactivate();

    PoolingSystem::ResetPools();
    Pool* pool = PoolingSystem::FindPool("Coin");
    // One stack for Coin and one for Gem, each with its own three copies: the startCapacity counts
    // per template and not for the whole pool.
    ASSERT_EQ(pool->PoolStacks().size(), 2u);
    for (auto& stack : pool->PoolStacks()) {
        EXPECT_NE(stack, oldStack);
        EXPECT_EQ(stack->Size(), 3);
        EXPECT_EQ(stack->Passive(), 3);
        EXPECT_EQ(stack->Active(), 0);
        for (auto& q : stack->QueuedObjects()) {
            ASSERT_TRUE(q);
            EXPECT_FALSE(q->gameObject()->ActiveSelf());
            EXPECT_EQ(q->gameObject()->GetScene()->Name(), "B");
        }
    }
}

// A copy lent before a reset goes back to the stack that made it. The old stack rises from 1 to 2
// passive, while the new one keeps its own two copies and gains no stranger.
TEST_F(Pooling, ResetLeavesCopiesOfTheEarlierBuildWithTheirOwnStack) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 2));
    Start();
    PoolObject* old = PoolingSystem::GetPoolObject("Coin");
    PoolStack* oldStack = old->GetPoolStack();
    PoolingSystem::ResetPools();
    PoolStack& fresh = Stack("Coin");
    EXPECT_NE(&fresh, oldStack);
    LogCapture log;
    old->Deactivate();
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(oldStack->Passive(), 2);
    // A 3 here would mean that the old copy had been queued in the new stack.
    EXPECT_EQ(fresh.Passive(), 2);
    EXPECT_EQ(fresh.Size(), 2);
}

// A pool that may not expand has to serve a third request from its two copies. It goes round the
// queue and gives the first one again, so two borrowers can hold the same object.
TEST_F(Pooling, FixedPoolHandsItsCopiesOutInTurn) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 2, false));
    Start();
    PoolStack& stack = Stack("Coin");
    PoolObject* a = PoolingSystem::GetPoolObject("Coin");
    PoolObject* b = PoolingSystem::GetPoolObject("Coin");
    EXPECT_NE(a, b);
    EXPECT_EQ(stack.Active(), 2);
    EXPECT_EQ(stack.Passive(), 0);
    EXPECT_EQ(PoolingSystem::GetPoolObject("Coin"), a) << "the oldest again, though still in use";
    // Lending a copy that is already lent must not count it twice, so Active stays at 2 and does
    // not pass Size.
    EXPECT_EQ(stack.Active(), 2);
    EXPECT_EQ(stack.Size(), 2);

    LogCapture log;
    b->Deactivate();
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "a normal return is no error: " << log.Text();
    EXPECT_EQ(stack.Active(), 1);
    EXPECT_EQ(stack.Passive(), 1);
    // Copy a is still lent and yet in the queue: a pool of this kind keeps its lent copies queued
    // so that it can hand them out in turn.
    EXPECT_EQ(stack.QueuedObjects().size(), 2u);
    // Because lent copies are queued too, being in the queue does not show that a copy was
    // returned. The second return still has to be reported and leave the counts alone.
    b->Deactivate();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Coin - Pool contains - Coin/Coin_1"));
    EXPECT_EQ(stack.Active(), 1);
    EXPECT_EQ(stack.Passive(), 1);
}

TEST_F(Pooling, ParticleCopiesPlayOnEveryHandOutAndReturnAfterASecond) {
    dir.Write("Resources/KaldorBase/Pooling/Spark.json", PoolAsset(R"(["Templates/Spark"])", 1));
    Start();
    Headless& h = *runner;
    PoolObject* p = PoolingSystem::GetPoolObject("Spark", Vector3(0, 1, 0), true);
    // The copy's own component counts the plays, while the probe on its child "Effect" shows
    // whether the effect was really switched off and on.
    auto* particle = p->gameObject()->GetComponent<PoolParticle>();
    auto* effect = p->transform()->Find("Effect")->gameObject()->GetComponent<PoolProbe>();
    EXPECT_EQ(particle->PlayCount(), 1);
    EXPECT_EQ(effect->enables, 2) << "woken with the copy, then restarted by the play";
    // The copy returns itself one second after the hand-out: still lent at 0.9 seconds, back in
    // its pool at 1.1.
    h.StepSeconds(0.9f);
    EXPECT_TRUE(p->gameObject()->ActiveSelf());
    h.StepSeconds(0.2f);
    EXPECT_FALSE(p->gameObject()->ActiveSelf());
    EXPECT_EQ(Stack("Spark").Passive(), 1);
    EXPECT_EQ(PoolingSystem::GetPoolObject("Spark"), p);
    // The same copy is lent a second time, and its count goes on from 1, so the play belongs to
    // the hand-out and not to the copy's first waking.
    EXPECT_EQ(particle->PlayCount(), 2);
}

// Asks through two overloads, so that both the plain request and the one with a position give null
// for a tag without a pool.
TEST_F(Pooling, AnUnknownTagIsReportedAndGivesNothing) {
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 1));
    Start();
    LogCapture log;
    EXPECT_EQ(PoolingSystem::GetPoolObject("Nope"), nullptr);
    EXPECT_EQ(PoolingSystem::GetPoolObject("Nope", Vector3(0.f), true), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no pool has the tag \"Nope\"")) << log.Text();
}

// One set of content files with a mistake in it, the request made afterwards and the messages it
// has to leave in the log.
struct ConfigCase {
    const char* name;
    // Pairs of a path inside the content folder and the text to write there, added to the files
    // from SetUp.
    std::vector<std::pair<std::string, std::string>> files;
    std::string tag; // requested after Initialize ("" = no request)
    // Read only when a tag is given.
    bool requestGivesObject;
    std::vector<std::string> logged; // every one must appear in the log
};

void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class PoolConfiguration : public PoolFixture, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(PoolConfiguration, ErrorsAreReportedWithoutCrashing) {
    const ConfigCase& c = GetParam();
    // The files have to be on disk before Start, which loads the content and builds the pools.
    for (auto& [file, text] : c.files)
        dir.Write(file, text);
    // Opened before Start because part of the messages come from loading and building, and others
    // only from the request.
    LogCapture log;
    Start();
    if (!c.tag.empty()) {
        PoolObject* p = PoolingSystem::GetPoolObject(c.tag);
        EXPECT_EQ(p != nullptr, c.requestGivesObject);
    }
    for (auto& text : c.logged)
        EXPECT_TRUE(log.Contains(text)) << "missing \"" << text << "\" in:\n" << log.Text();
}

// A mistake in one entry costs the whole pool: in NullTemplate the good "Templates/Coin" beside
// the null does not save it. FixedWithoutCopies and EmptyTemplateList expect two messages, one
// about the asset and one about the pool. In TagDiffersFromAssetName the request for "Coin"
// succeeds although poolTag says "Money", so the asset name decides the tag.
INSTANTIATE_TEST_SUITE_P(
    Errors, PoolConfiguration,
    ::testing::Values(
        ConfigCase{"EmptyTemplateList",
                   {{"Resources/KaldorBase/Pooling/Empty.json", PoolAsset("[]", 3)}},
                   "Empty",
                   false,
                   {"pool \"Empty\" (Resources/KaldorBase/Pooling/Empty.json) lists no templateObjects",
                    "Pool \"Empty\" (Resources/KaldorBase/Pooling/Empty.json) has no template objects"}},
        ConfigCase{
            "DuplicateTags",
            {{"Resources/KaldorBase/Pooling/A/Coin.json", PoolAsset(R"(["Templates/Coin"])", 1)},
             {"Resources/KaldorBase/Pooling/B/Coin.json", PoolAsset(R"(["Templates/Gem"])", 1)}},
            "Coin",
            true,
            {"Resources/KaldorBase/Pooling/B/Coin.json and Resources/KaldorBase/Pooling/A/Coin.json both "
             "declare the pool tag \"Coin\""}},
        ConfigCase{
            "FixedWithoutCopies",
            {{"Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 0, false)}},
            "Coin",
            false,
            {"is fixed (isAutoExpand false) with startCapacity 0",
             "Pool \"Coin\" is a fixed pool (isAutoExpand false) without copies of \"Templates/Coin\""}},
        ConfigCase{"NegativeCapacity",
                   {{"Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", -1)}},
                   "Coin",
                   false,
                   {"Coin.json: startCapacity: must be 0 or more, got -1", "no pool has the tag \"Coin\""}},
        ConfigCase{"MissingTemplate",
                   {{"Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Nowhere"])", 1)}},
                   "Coin",
                   false,
                   {"Coin.json: templateObjects[0]: cannot load template \"Templates/Nowhere\""}},
        ConfigCase{"NullTemplate",
                   {{"Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin", null])", 1)}},
                   "Coin",
                   false,
                   {"Coin.json: templateObjects[1]: names no template (null)"}},
        ConfigCase{"UnknownStackingType",
                   {{"Resources/KaldorBase/Pooling/Coin.json",
                     PoolAsset(R"(["Templates/Coin"])", 1, true, "Shuffled")}},
                   "",
                   false,
                   {"stackingType: unknown value \"Shuffled\" (one of: Order, Random)"}},
        ConfigCase{
            "BrokenTemplateContent",
            {{"Templates/Broken.json", R"({"name": "Broken", "components": [{"type": "NoSuchThing"}]})"},
             {"Resources/KaldorBase/Pooling/Broken.json", PoolAsset(R"(["Templates/Broken"])", 2)}},
            "Broken",
            false,
            {"unknown component type \"NoSuchThing\"",
             "Pool \"Broken\": cannot make a copy of \"Templates/Broken\""}},
        ConfigCase{
            "TagDiffersFromAssetName",
            {{"Resources/KaldorBase/Pooling/Coin.json",
              R"({"type": "Pool", "poolTag": "Money", "templateObjects": ["Templates/Coin"], "startCapacity": 1})"}},
            "Coin",
            true,
            {"poolTag \"Money\" differs from the asset name \"Coin\""}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Finding a pool by tag remembers the last one found; every answer must match a plain lookup in
// the dictionary, through repeats, near-miss tags, a reused tag buffer and a rebuild that gives a
// tag a different pool.
TEST_F(Pooling, FindingByTagMatchesTheDictionaryThroughRepeatsAndRebuilds) {
    // Two pools are needed so that requests can switch between them and replace the remembered
    // one.
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 1));
    dir.Write("Resources/KaldorBase/Pooling/Gem.json", PoolAsset(R"(["Templates/Gem"])", 1));
    Start();
    // The reference answer: a direct lookup in the dictionary that does not go through FindPool
    // and what it remembers.
    auto plain = [](std::string_view tag) -> Pool* {
        const auto& d = PoolingSystem::PoolDictionary();
        auto it = d.find(tag);
        return it == d.end() ? nullptr : it->second.get();
    };
    // Names a pool by its content. A missing pool gives "-", so two misses compare equal and no
    // null pointer is followed.
    auto firstTemplate = [](Pool* pool) {
        return pool ? pool->templateObjects.at(0)->Path() : std::string("-");
    };
    // Hits are repeated and followed by misses that resemble them: "Coi" is shorter than "Coin",
    // "CoinX" is longer, "gem" differs in case and one tag is empty. A comparison by prefix or by
    // length alone would give a wrong pool.
    const std::vector<std::string> requests = {"Coin",  "Coin", "Gem",  "Gem", "Coin", "Coi",  "Coin",
                                               "CoinX", "",     "Coin", "gem", "Gem",  "Nope", "Gem"};
    std::string buffer; // one buffer rewritten for every request, as a caller building tags would
    auto check = [&](const char* round) {
        for (const std::string& tag : requests) {
            // Rewriting the buffer changes the text behind any view of it. A lookup that
            // remembered the caller's view instead of its own text would find the new tag equal to
            // itself and return the previous pool.
            buffer = tag;
            SCOPED_TRACE(std::string(round) + " \"" + tag + "\"");
            Pool* expected = plain(buffer);
            Pool* found = PoolingSystem::FindPool(buffer);
            EXPECT_EQ(found, expected);
            EXPECT_EQ(firstTemplate(found), firstTemplate(expected));
        }
    };
    check("first build");
    // Besides checking the first build, this leaves "Coin" as the last pool found. The second
    // round opens with "Coin", so an answer remembered across the rebuild would show at once.
    ASSERT_EQ(firstTemplate(PoolingSystem::FindPool("Coin")), "Templates/Coin");

    // A rebuild on other content: "Coin" now names another pool and "Gem" none. The first build's
    // pools are kept alive so the new ones cannot take their addresses.
    const PoolingSystem::Dictionary firstBuild = PoolingSystem::PoolDictionary();
    std::filesystem::remove(dir.Path() / "Resources/KaldorBase/Pooling/Gem.json");
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Spark"])", 1));
    // Ends the old engine before Start creates the next one, so the two do not exist at the same
    // time.
    runner.reset();
    Start();
    check("second build");
    EXPECT_EQ(firstTemplate(PoolingSystem::FindPool("Coin")), "Templates/Spark");
    // The old "Gem" pool is still alive in firstBuild, so a stale answer would be a valid pointer
    // and not crash. Only this comparison reveals it.
    EXPECT_EQ(PoolingSystem::FindPool("Gem"), nullptr);
}

// A copy raises its hand-out and return channels only once someone has taken them; the calls
// listeners get must be the same as if every channel were raised every time.
TEST_F(Pooling, ChannelsReachTheirListenersHoweverTheyWereTaken) {
    // One copy that is never replaced: each of the three lendings gives the same object, so the
    // counts belong to a single pair of channels.
    dir.Write("Resources/KaldorBase/Pooling/Coin.json", PoolAsset(R"(["Templates/Coin"])", 1, false));
    struct Case {
        const char* name;
        bool onActivate, onDeactivate; // subscribe to these
        bool removeAfterFirst;         // unsubscribe after the first lending
        // The calls expected over three lendings, each followed by a return.
        int activations, deactivations;
    };
    const Case cases[] = {
        {"none", false, false, false, 0, 0},
        {"activate", true, false, false, 3, 0},
        {"deactivate", false, true, false, 0, 3},
        {"both", true, true, false, 3, 3},
        {"both, then removed", true, true, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case boots anew, so its copy starts with channels that no earlier case has taken.
        Start();
        int activations = 0, deactivations = 0;
        // Taken from the queue before the first lending, so a listener added here hears all three
        // hand-outs.
        PoolObject* p = Stack("Coin").QueuedObjects().at(0).Get();
        ASSERT_NE(p, nullptr);
        // Asking for the channel already counts as taking it, so a case that does not subscribe
        // must not even call OnActivate.
        if (c.onActivate) p->OnActivate().AddListener(&activations, [&activations] { ++activations; });
        if (c.onDeactivate)
            p->OnDeactivate().AddListener(&deactivations, [&deactivations] { ++deactivations; });
        for (int lending = 0; lending < 3; ++lending) {
            ASSERT_EQ(PoolingSystem::GetPoolObject("Coin"), p);
            p->Deactivate();
            // From here on the channels have been taken but have no listener left. Lendings 2 and
            // 3 must then add nothing, which leaves both counts at 1.
            if (lending == 0 && c.removeAfterFirst) {
                // Removal goes by the same key the listener was added with, the address of its
                // counter.
                p->OnActivate().RemoveListener(&activations);
                p->OnDeactivate().RemoveListener(&deactivations);
            }
        }
        EXPECT_EQ(activations, c.activations);
        EXPECT_EQ(deactivations, c.deactivations);
        // The engine has to be gone before the next case calls Start, and the copy `p` goes with
        // it.
        runner.reset();
    }
}
