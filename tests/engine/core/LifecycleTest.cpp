// Phase order, destruction and handles, kept-alive objects, scene loading.
#include "engine/content/Registry.h"
#include "engine/content/Resources.h"
#include "engine/content/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/runtime/Headless.h"
#include "engine/math/Mathf.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineOnTempDir.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace engine;
using testing_support::TempDir;

namespace {

std::vector<std::string> g_calls;

/// Records every phase call as "<object>:<phase>".
class Recorder : public Component {
public:
    CF_COMPONENT_NAME("Recorder")
    std::string label;
    int fixedCount = 0;
    int updateCount = 0;
    void Serialize(Fields& f) override { f("label", label); }
    std::string Id() const { return label.empty() ? Name() : label; }
    void Awake() override { g_calls.push_back(Id() + ":Awake"); }
    void OnEnable() override { g_calls.push_back(Id() + ":OnEnable"); }
    void Start() override { g_calls.push_back(Id() + ":Start"); }
    void FixedUpdate() override {
        if (fixedCount++ == 0) g_calls.push_back(Id() + ":FixedUpdate");
    }
    void Update() override {
        if (updateCount++ == 0) g_calls.push_back(Id() + ":Update");
    }
    void OnDisable() override { g_calls.push_back(Id() + ":OnDisable"); }
    void OnDestroy() override { g_calls.push_back(Id() + ":OnDestroy"); }
};
CF_REGISTER_COMPONENT(Recorder);

/// Holds references set from content.
class Linker : public Component {
public:
    CF_COMPONENT_NAME("Linker")
    Handle<GameObject> target;
    Handle<Recorder> recorder;
    std::vector<Handle<Transform>> points;
    TemplateRef spawn;
    void Serialize(Fields& f) override { f("target", target)("recorder", recorder)("points", points)("spawn", spawn); }
    void Awake() override {
        // References are resolved before any Awake of the hierarchy.
        g_calls.push_back(std::string("Linker:Awake target=") + (target ? target->Name() : "none"));
    }
};
CF_REGISTER_COMPONENT(Linker);

/// Notes, as it is freed, whether its own object and its parent still read as alive.
class FreedProbe : public Component {
public:
    CF_COMPONENT_NAME("FreedProbe")
    ~FreedProbe() override {
        const GameObject* parent = up.Get();
        g_calls.push_back(Name() + ":freed self=" + (self ? "alive" : "dead") +
                          " parent=" + (parent ? "alive" : "dead"));
    }
    Handle<GameObject> self;
    Handle<GameObject> up;
};
CF_REGISTER_COMPONENT(FreedProbe);

class KeepAlive : public Component {
public:
    CF_COMPONENT_NAME("KeepAlive")
    void Awake() override { Object::DontDestroyOnLoad(gameObject()); }
};
CF_REGISTER_COMPONENT(KeepAlive);

struct Fixture : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        g_calls.clear();
        dir.Write("Project.json", R"({"productName": "Test Game", "scenes": ["Scenes/A", "Scenes/B"]})");
        dir.Write("Scenes/A.json", R"({"objects": [
            {"name": "Root", "components": [{"type": "Recorder"}],
             "children": [{"name": "Child", "components": [{"type": "Recorder"}]}]},
            {"name": "Keeper", "components": [{"type": "KeepAlive"}, {"type": "Recorder"}]}
        ]})");
        dir.Write("Scenes/B.json", R"({"objects": [
            {"name": "Other", "components": [{"type": "Recorder"}]},
            {"name": "Keeper", "components": [{"type": "KeepAlive"}, {"type": "Recorder", "label": "Keeper2"}]}
        ]})");
        dir.Write("Templates/Box.json", R"({"name": "Box", "components": [
            {"type": "Linker", "target": {"ref": "Lid"}, "recorder": {"ref": "Lid"}, "points": [{"ref": ""}, {"ref": "Lid"}]},
            {"type": "Recorder", "label": "BoxRec"}],
            "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "Recorder", "label": "LidRec"}]}]})");
    }
    HeadlessOptions Options() {
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        return o;
    }
};

using EngineLifecycle = Fixture;

TEST_F(EngineLifecycle, LoadedSceneRunsPhasesInOrder) {
    Headless h(Options());
    std::vector<std::string> atLoad;
    h.Boot();
    EXPECT_EQ(Application::ProductName(), "Test Game");
    // Creation, Awake and OnEnable object by object; Start only at the next frame.
    const std::vector<std::string> wake = {"Root:Awake",  "Root:OnEnable",   "Child:Awake",
                                           "Child:OnEnable", "Keeper:Awake", "Keeper:OnEnable"};
    EXPECT_EQ(g_calls, wake);
    h.Step();
    std::vector<std::string> expected = wake;
    for (auto s : {"Root:Start", "Child:Start", "Keeper:Start"}) expected.push_back(s);
    // 1/60 s is less than one physics step of 0.02 s: no FixedUpdate in frame 1.
    for (auto s : {"Root:Update", "Child:Update", "Keeper:Update"}) expected.push_back(s);
    EXPECT_EQ(g_calls, expected);
    h.Step();
    for (auto s : {"Root:FixedUpdate", "Child:FixedUpdate", "Keeper:FixedUpdate"}) expected.push_back(s);
    EXPECT_EQ(g_calls, expected);
}

TEST_F(EngineLifecycle, SceneLoadedNotificationComesAfterEnableBeforeStart) {
    Headless h(Options());
    h.Boot();
    h.Step(3);
    g_calls.clear();
    SceneManager::AddSceneLoaded([](Scene& s, LoadSceneMode) { g_calls.push_back("loaded:" + s.Name()); });
    SceneManager::LoadScene("B");
    h.Step();
    // The old scene goes (the kept-alive Keeper stays), the new one wakes, then the listener.
    const std::vector<std::string> expected = {
        "Root:OnDisable", "Child:OnDisable", "Root:OnDestroy", "Child:OnDestroy",
        "Other:Awake",    "Other:OnEnable",
        // The second Keeper is created in the new scene and keeps itself too.
        "Keeper2:Awake", "Keeper2:OnEnable", "loaded:B"};
    EXPECT_EQ(g_calls, expected);
    h.Step();
    ASSERT_GT(g_calls.size(), expected.size());
    EXPECT_EQ(g_calls[expected.size()], "Other:Start");
    EXPECT_NE(h.Find("Keeper"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "B");
    EXPECT_EQ(h.GetEngine().DontDestroyScene()->RootObjects().size(), 2u);
}

TEST_F(EngineLifecycle, InstantiatedTemplateResolvesReferencesBeforeAwake) {
    Headless h(Options());
    h.Boot();
    h.Step();
    g_calls.clear();
    auto t = Template::Load("Templates/Box");
    ASSERT_TRUE(t);
    GameObject* box = Instantiate(*t, Vector3(5, 0, 0), IdentityRotation());
    ASSERT_NE(box, nullptr);
    const std::vector<std::string> expected = {"Linker:Awake target=Lid", "BoxRec:Awake", "BoxRec:OnEnable",
                                               "LidRec:Awake", "LidRec:OnEnable"};
    EXPECT_EQ(g_calls, expected);
    auto* linker = box->GetComponent<Linker>();
    EXPECT_EQ(linker->recorder->label, "LidRec");
    ASSERT_EQ(linker->points.size(), 2u);
    EXPECT_EQ(linker->points[0].Get(), box->transform());
    EXPECT_EQ(linker->points[1]->Position(), Vector3(5, 1, 0));
    h.Step();
    EXPECT_EQ(g_calls[5], "BoxRec:Start");
}

// An instance that overrides a list of references with a longer one: the list's
// storage moves, and only the override's references may be written.
TEST_F(EngineLifecycle, OverriddenReferenceListsResolveIntoTheNewList) {
    dir.Write("Templates/Holder.json", R"({"name": "Holder",
        "components": [{"type": "Linker", "points": [{"ref": "A"}]}],
        "children": [{"name": "A"}, {"name": "B"}]})");
    dir.Write("Templates/Outer.json", R"({"name": "Outer", "children": [
        {"template": "Templates/Holder", "name": "H",
         "overrides": {"": {"Linker": {"points": [{"ref": "H/B"}, {"ref": "H/A"}, {"ref": "H/B"}, {"ref": "H"}, {"ref": ""}]}}}}]})");
    Headless h(Options());
    h.Boot();
    auto t = Template::Load("Templates/Outer");
    ASSERT_TRUE(t);
    GameObject* outer = Instantiate(*t);
    ASSERT_NE(outer, nullptr);
    auto* linker = outer->transform()->Find("H")->gameObject()->GetComponent<Linker>();
    ASSERT_EQ(linker->points.size(), 5u);
    EXPECT_EQ(linker->points[0]->Name(), "B");
    EXPECT_EQ(linker->points[1]->Name(), "A");
    EXPECT_EQ(linker->points[3]->Name(), "H");
    EXPECT_EQ(linker->points[4]->Name(), "Outer");
}

TEST_F(EngineLifecycle, DestructionIsDeferredAndHandlesEmpty) {
    Headless h(Options());
    h.Boot();
    h.Step(3);
    GameObject* root = h.Find("Root");
    Handle<GameObject> rootH(root);
    Handle<Recorder> childRec(h.Find("Child")->GetComponent<Recorder>());
    g_calls.clear();
    Object::Destroy(root);
    EXPECT_TRUE(rootH) << "still there until the end of the frame";
    h.Step();
    EXPECT_FALSE(rootH);
    EXPECT_FALSE(childRec) << "children go with their parent";
    EXPECT_EQ(h.Find("Child"), nullptr);
    const std::vector<std::string> expected = {"Root:OnDisable", "Child:OnDisable", "Root:OnDestroy",
                                               "Child:OnDestroy"};
    EXPECT_EQ(g_calls, expected);
}

// Life tokens are reused once nothing refers to them: a handle to a destroyed object must stay
// empty however many objects are made after it, and a copy of it as well, and the objects made
// from reused tokens must read as alive through their own handles only.
TEST_F(EngineLifecycle, HandlesToDestroyedObjectsStayEmptyWhileTokensAreReused) {
    Headless h(Options());
    h.Boot();
    struct Made {
        Handle<GameObject> object;
        Handle<Recorder> recorder;
        std::uint64_t id;
    };
    std::vector<Made> gone, living;
    for (int round = 0; round < 4; ++round) {
        // More objects per round than a block of tokens, and every second one destroyed: tokens freed
        // in one round are handed out in the next.
        for (int i = 0; i < 1500; ++i) {
            auto* go = new GameObject("Made");
            auto* rec = go->AddComponent<Recorder>();
            Made m{Handle<GameObject>(go), Handle<Recorder>(rec), go->InstanceId()};
            (i % 2 ? living : gone).push_back(m);
            if (i % 2 == 0) Object::DestroyImmediate(go);
        }
        // Some handles to the destroyed let go (their tokens can be reused), some are kept.
        for (std::size_t i = 0; i < gone.size(); i += 3)
            gone[i] = Made{{}, {}, gone[i].id};
        h.Step();
        for (const Made& m : gone) {
            ASSERT_FALSE(m.object) << "round " << round << ", object " << m.id;
            ASSERT_FALSE(m.recorder) << "round " << round << ", object " << m.id;
            const Handle<GameObject> copy = m.object;
            ASSERT_EQ(copy.Get(), nullptr);
        }
        for (const Made& m : living) {
            ASSERT_TRUE(m.object) << "round " << round;
            ASSERT_EQ(m.object->InstanceId(), m.id) << "a handle reads its own object, not a newer one";
            ASSERT_EQ(m.recorder->gameObject(), m.object.Get());
        }
    }
    // Destroying the living now empties exactly their handles, and copies made before.
    std::vector<Handle<GameObject>> copies;
    for (const Made& m : living)
        copies.push_back(m.object);
    for (std::size_t i = 0; i < living.size(); i += 2)
        Object::Destroy(living[i].object.Get());
    h.Step();
    for (std::size_t i = 0; i < living.size(); ++i) {
        EXPECT_EQ(static_cast<bool>(living[i].object), i % 2 == 1) << i;
        EXPECT_EQ(static_cast<bool>(copies[i]), i % 2 == 1) << i;
        EXPECT_EQ(static_cast<bool>(living[i].recorder), i % 2 == 1) << i;
    }
}

// A destroyed tree is freed after every callback, each object seeing itself and its ancestors gone.
TEST_F(EngineLifecycle, ATreeIsFreedWithItsObjectsAndAncestorsReadingGone) {
    Headless h(Options());
    h.Boot();
    auto* root = new GameObject("Top");
    std::vector<Handle<GameObject>> all{Handle<GameObject>(root)};
    std::vector<GameObject*> level{root};
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<GameObject*> next;
        for (GameObject* parent : level)
            for (int i = 0; i < 2; ++i) {
                auto* go = new GameObject(parent->Name() + std::to_string(i));
                go->transform()->SetParent(parent->transform(), false);
                auto* probe = go->AddComponent<FreedProbe>();
                probe->self = Handle<GameObject>(go);
                probe->up = Handle<GameObject>(parent);
                all.emplace_back(go);
                next.push_back(go);
            }
        level = next;
    }
    g_calls.clear();
    Object::Destroy(root);
    h.Step();
    std::vector<std::string> freed;
    for (const auto& call : g_calls)
        if (call.find(":freed ") != std::string::npos) freed.push_back(call);
    ASSERT_EQ(freed.size(), 14u) << ::testing::PrintToString(g_calls);
    for (const auto& call : freed)
        EXPECT_NE(call.find("freed self=dead parent=dead"), std::string::npos) << call;
    for (const auto& handle : all)
        EXPECT_FALSE(handle);
}

// A scene file changed on disk is read again at the next load of the scene.
TEST_F(EngineLifecycle, ASceneFileChangedOnDiskIsReadAgain) {
    Headless h(Options());
    h.Boot();
    h.LoadScene("B");
    EXPECT_NE(h.Find("Other"), nullptr);
    dir.Write("Scenes/B.json", R"({"objects": [{"name": "Changed", "components": [{"type": "Recorder"}]}]})");
    h.LoadScene("B");
    EXPECT_EQ(h.Find("Other"), nullptr);
    EXPECT_NE(h.Find("Changed"), nullptr);
    h.LoadScene("A");
    h.LoadScene("B");
    EXPECT_NE(h.Find("Changed"), nullptr) << "the same file twice";
}

// File systems that keep whole seconds (the web build's among them) give a file rewritten within
// the second the same time; with the same size, only its text shows the change.
TEST_F(EngineLifecycle, ASceneRewrittenToTheSameSizeAndTimeIsReadAgain) {
    Headless h(Options());
    h.Boot();
    const auto file = dir.Path() / "Scenes/B.json";
    // Names of one length, so that every text has the same size.
    const auto text = [](const std::string& name) {
        return R"({"objects": [{"name": ")" + name + R"(", "components": [{"type": "Recorder"}]}]})";
    };
    dir.Write("Scenes/B.json", text("First"));
    const auto time = std::filesystem::last_write_time(file);
    h.LoadScene("B");
    ASSERT_NE(h.Find("First"), nullptr);
    std::string before = "First";
    for (const std::string name : {"Other", "Other", "Third", "First"}) {
        dir.Write("Scenes/B.json", text(name));
        std::filesystem::last_write_time(file, time);
        h.LoadScene("B");
        EXPECT_NE(h.Find(name), nullptr) << name;
        if (before != name) {
            EXPECT_EQ(h.Find(before), nullptr) << name;
        }
        before = name;
    }
}

TEST_F(EngineLifecycle, DelayedDestructionWaitsGameTime) {
    Headless h(Options());
    h.Boot();
    Handle<GameObject> keeper(h.Find("Keeper"));
    Object::Destroy(keeper.Get(), 0.5f);
    h.StepSeconds(0.45f);
    EXPECT_TRUE(keeper);
    h.StepSeconds(0.1f);
    EXPECT_FALSE(keeper);
}

TEST_F(EngineLifecycle, DisabledComponentSkipsUpdateAndStartWaitsForEnable) {
    Headless h(Options());
    h.Boot();
    auto* go = new GameObject("Late");
    auto* r = go->AddComponent<Recorder>();
    r->SetEnabled(false);
    g_calls.clear();
    h.Step(3);
    EXPECT_TRUE(g_calls.end() == std::find(g_calls.begin(), g_calls.end(), "Late:Start"));
    r->SetEnabled(true);
    h.Step();
    EXPECT_EQ(r->updateCount, 1);
    go->SetActive(false);
    h.Step(2);
    EXPECT_EQ(r->updateCount, 1);
    EXPECT_FALSE(r->IsActiveAndEnabled());
}

TEST_F(EngineLifecycle, AsyncLoadHoldsAtNinetyPercent) {
    Headless h(Options());
    h.Boot();
    auto op = SceneManager::LoadSceneAsync("B");
    op->SetAllowSceneActivation(false);
    bool completed = false;
    op->OnCompleted([&](AsyncOperation&) { completed = true; });
    h.Step(20);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "A");
    op->SetAllowSceneActivation(true);
    h.Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(op->Progress(), 1.f);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "B");
}

TEST_F(EngineLifecycle, FixedStepsFollowTheAccumulatorAndClamp) {
    Headless h(Options());
    h.Boot();
    auto* go = new GameObject("Counter");
    auto* r = go->AddComponent<Recorder>();
    h.Step(60); // one second at 60 fps: 50 steps of 0.02 s
    EXPECT_EQ(r->fixedCount, 50);
    // A ten-second stall is clamped to a third of a second: 16 steps, not 500.
    h.GetEngine().Frame(10.f);
    EXPECT_EQ(r->fixedCount, 66);
}

// A broken template is reported with the file and field, and leaves nothing behind.
TEST_F(EngineLifecycle, BadContentIsReportedWithFileAndField) {
    Headless h(Options());
    h.Boot();
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"components": [{"type": "Nope"}]})", "unknown component type \"Nope\""},
        {R"({"components": [{"type": "Recorder", "label": 3}]})", "components[0](Recorder).label: expected a string"},
        {R"({"components": [{"type": "Recorder", "lable": "x"}]})", "lable: unknown field"},
        {R"({"components": [{"type": "Linker", "target": {"ref": "Missing"}}]})", "no object at \"Missing\""},
        {R"({"position": [1, 2]})", "expected 3 numbers"},
        {R"({"name": "X", )", "Bad.json:1:"},
    };
    for (const auto& c : cases) {
        dir.Write("Templates/Bad.json", c.json);
        Resources::ClearCache();
        const auto before = h.GetEngine().LiveObjectCount();
        LogCapture log;
        auto t = Template::Load("Templates/Bad", nullptr);
        GameObject* go = t ? Instantiate(*t) : nullptr;
        EXPECT_EQ(go, nullptr) << c.json;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.json << "\n" << log.Text();
        EXPECT_TRUE(log.Contains("Bad.json")) << log.Text();
        EXPECT_EQ(h.GetEngine().LiveObjectCount(), before);
    }
}

TEST_F(EngineLifecycle, TasksResumeOnTheMainThreadAndDieWithTheirOwner) {
    struct Waiter : Component {
        std::vector<float>* times;
        Task Run() {
            co_await WaitForSeconds(0.5f);
            times->push_back(Time::TimeSinceStart());
            co_await NextFrame();
            times->push_back(Time::TimeSinceStart());
            co_await WaitForSeconds(10.f);
            times->push_back(-1.f); // never: the owner is destroyed first
        }
    };
    Headless h(Options());
    h.Boot();
    std::vector<float> times;
    auto* go = new GameObject("W");
    auto* w = go->AddComponent<Waiter>();
    w->times = &times;
    w->Run();
    h.StepSeconds(0.6f);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 0.5f, 1.f / 60.f + 1e-4f);
    EXPECT_NEAR(times[1] - times[0], 1.f / 60.f, 1e-4f);
    Object::Destroy(go);
    h.StepSeconds(11.f);
    EXPECT_EQ(times.size(), 2u);
}

TEST_F(EngineLifecycle, DelayedCallsRespectOwnerAndCancel) {
    Headless h(Options());
    h.Boot();
    int fired = 0;
    auto* go = new GameObject("Owner");
    Scheduler::Delay(0.1f, [&] { ++fired; });
    Scheduler::Delay(0.1f, [&] { fired += 10; }, go);
    const auto id = Scheduler::Delay(0.1f, [&] { fired += 100; });
    Scheduler::Cancel(id);
    Object::Destroy(go);
    h.StepSeconds(0.2f);
    EXPECT_EQ(fired, 1);
}

TEST_F(EngineLifecycle, AWaitConditionMayScheduleAndCancelCallsWhileTheWaitingOnesAreSorted) {
    // A condition runs while the scheduler sorts its waiting calls from the due ones. What it schedules
    // (enough to move the list in memory) waits for its time in the order it was made, and a call it
    // cancels does not run, even one already found due in the same frame.
    struct Waiter : Component {
        Task Run(std::function<bool()> condition, std::vector<std::string>* order) {
            co_await WaitUntil(std::move(condition));
            order->push_back("waited");
        }
    };
    Headless h(Options());
    h.Boot();
    std::vector<std::string> order;
    const auto early = Scheduler::Delay(0.f, [&] { order.push_back("early"); });
    int asked = 0;
    auto* w = (new GameObject("W"))->AddComponent<Waiter>();
    w->Run(
        [&] {
            if (asked++ > 0) return true;
            Scheduler::Cancel(early);
            for (int i = 0; i < 64; ++i)
                Scheduler::Delay(1.f, [&order, i] { order.push_back(std::to_string(i)); });
            return false;
        },
        &order);
    Scheduler::Delay(0.05f, [&] { order.push_back("late"); });
    h.StepSeconds(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"waited", "late"}));
    h.StepSeconds(1.f);
    ASSERT_EQ(order.size(), 66u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i) + 2], std::to_string(i));
}

TEST_F(EngineLifecycle, PhaseListsKeepTheOrderComponentsBecameLiveThroughEnablesDisablesAndDestruction) {
    // The engine walks a list per phase and closes the gaps left by components that went; the order
    // of the calls must stay that of a plain list kept by hand: a component enabled again goes to the
    // end at once, a new one when it starts, one that goes leaves no trace.
    static std::vector<int>* calls[2] = {nullptr, nullptr};
    struct Ticker : Component {
        int id = 0;
        void Update() override { calls[0]->push_back(id); }
        void LateUpdate() override { calls[1]->push_back(id); }
    };
    std::vector<int> updates, lates;
    calls[0] = &updates;
    calls[1] = &lates;
    Headless h(Options());
    h.Boot();
    std::vector<Handle<Ticker>> tickers;
    std::vector<int> model;   // ids in the order their calls must come
    std::vector<int> waiting; // made since the last frame: they join when they start
    auto create = [&] {
        auto* t = (new GameObject("T"))->AddComponent<Ticker>();
        t->id = static_cast<int>(tickers.size());
        tickers.emplace_back(t);
        waiting.push_back(t->id);
    };
    for (int i = 0; i < 48; ++i)
        create();
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int frame = 0; frame < 400; ++frame) {
        // Bursts of changes between frames: from none to a third of the list at once.
        // Components made in this burst are left alone until they have started.
        const std::uint32_t changes = frame % 50 == 25 ? 20 : next(4);
        const std::size_t started = tickers.size();
        for (std::uint32_t c = 0; c < changes; ++c) {
            const auto id = static_cast<int>(next(static_cast<std::uint32_t>(started)));
            Ticker* t = tickers[static_cast<std::size_t>(id)].Get();
            if (!t) {
                create();
                continue;
            }
            const auto at = std::find(model.begin(), model.end(), id);
            switch (next(3)) {
            case 0: // disable, or enable again at the end
                t->SetEnabled(!t->Enabled());
                if (at != model.end()) model.erase(at);
                else model.push_back(id);
                break;
            case 1:
                Object::DestroyImmediate(t->gameObject());
                if (at != model.end()) model.erase(at);
                break;
            default:
                create();
            }
        }
        model.insert(model.end(), waiting.begin(), waiting.end());
        waiting.clear();
        updates.clear();
        lates.clear();
        h.Step();
        ASSERT_EQ(updates, model) << "frame " << frame;
        ASSERT_EQ(lates, model) << "frame " << frame;
    }
    calls[0] = calls[1] = nullptr;
}

} // namespace

namespace {

/// Counts its wake-up, to show an object made under a parent during a load is woken with the load.
class WakeCount : public Component {
public:
    CF_COMPONENT_NAME("WakeCount")
    int awakes = 0, enables = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
};

struct Chain {
    GameObject* root;
    GameObject* mid;
};

Chain MakeChain(const char* name, bool rootActive, bool midActive, bool keep) {
    auto* root = new GameObject(std::string(name) + "Root");
    auto* mid = new GameObject("Mid");
    mid->transform()->SetParent(root->transform(), false);
    root->transform()->SetLocalPositionAndRotation({1, 2, 3}, Mathf::Euler({0, 90, 0}));
    mid->transform()->SetLocalScale({2, 2, 2});
    if (keep) Object::DontDestroyOnLoad(root);
    root->SetActive(rootActive);
    mid->SetActive(midActive);
    return {root, mid};
}

using ObjectsMadeUnderAParent = testing_support::EngineOnTempDir;

// Content builds and clones make children straight under their parent; the result must be that
// of making the object at the root and parenting it there, in everything the engine counts.
TEST_F(ObjectsMadeUnderAParent, EndAsIfMadeAtTheRootAndThenParented) {
    struct Case {
        const char* name;
        bool rootActive, midActive, keep, deferred;
    };
    const Case cases[] = {
        {"active", true, true, false, false},     {"parent inactive", true, false, false, false},
        {"root inactive", false, true, false, false}, {"kept alive", true, true, true, false},
        {"during a load", true, true, false, true}, {"inactive during a load", true, false, false, true},
    };
    Engine& e = Engine::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Chain a = MakeChain("A", c.rootActive, c.midActive, c.keep);
        const Chain b = MakeChain("B", c.rootActive, c.midActive, c.keep);
        const std::size_t activeRoots = e.ActiveScene()->RootObjects().size();
        const std::size_t keptRoots = e.DontDestroyScene()->RootObjects().size();
        if (c.deferred) e.BeginDeferredActivation();

        const auto rootA = a.root->TreeVersion(), midA = a.mid->TreeVersion();
        const auto hierarchyA = Transform::HierarchyVersion(), placementA = Transform::PlacementVersion();
        auto* made = new GameObject("Child", 1, a.mid->transform());
        const auto hierarchyStepA = Transform::HierarchyVersion() - hierarchyA;
        const auto placementStepA = Transform::PlacementVersion() - placementA;
        EXPECT_EQ(e.ActiveScene()->RootObjects().size(), activeRoots) << "never a root";
        EXPECT_EQ(e.DontDestroyScene()->RootObjects().size(), keptRoots);

        const auto rootB = b.root->TreeVersion(), midB = b.mid->TreeVersion();
        const auto hierarchyB = Transform::HierarchyVersion(), placementB = Transform::PlacementVersion();
        auto* parented = new GameObject("Child", 1);
        parented->transform()->SetParent(b.mid->transform(), false);
        EXPECT_EQ(Transform::HierarchyVersion() - hierarchyB, hierarchyStepA);
        EXPECT_EQ(Transform::PlacementVersion() - placementB, placementStepA);

        EXPECT_EQ(made->Parent(), a.mid);
        EXPECT_EQ(a.mid->transform()->Children().back(), made->transform());
        EXPECT_EQ(made->GetScene(), a.mid->GetScene()) << "the parent's, as SetParent gives it";
        EXPECT_EQ(parented->GetScene(), b.mid->GetScene());
        EXPECT_EQ(made->ActiveInHierarchy(), parented->ActiveInHierarchy());
        EXPECT_EQ(made->ActiveSelf(), parented->ActiveSelf());
        EXPECT_EQ(made->TreeVersion(), parented->TreeVersion());
        EXPECT_EQ(a.mid->TreeVersion() - midA, b.mid->TreeVersion() - midB);
        EXPECT_EQ(a.root->TreeVersion() - rootA, b.root->TreeVersion() - rootB);
        const Matrix4x4 ma = made->transform()->LocalToWorldMatrix(), mb = parented->transform()->LocalToWorldMatrix();
        EXPECT_EQ(std::memcmp(&ma, &mb, sizeof ma), 0);
        EXPECT_EQ(made->transform()->PlacedAt() > placementA, parented->transform()->PlacedAt() > placementB);

        // Components added now wake as the parented one's do, with the load when there is one.
        auto* wa = made->AddComponent<WakeCount>();
        auto* wb = parented->AddComponent<WakeCount>();
        if (c.deferred) {
            EXPECT_EQ(wa->awakes, 0);
            e.EndDeferredActivation();
        }
        EXPECT_EQ(wa->awakes, wb->awakes);
        EXPECT_EQ(wa->enables, wb->enables);
        EXPECT_EQ(wa->awakes, made->ActiveInHierarchy() ? 1 : 0);
        // And they go with their tree.
        Object::DestroyImmediate(a.root);
        Object::DestroyImmediate(b.root);
        EXPECT_EQ(e.ActiveScene()->RootObjects().size(), activeRoots - (c.keep ? 0 : 2));
    }
}

} // namespace
