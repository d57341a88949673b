// Trigger messages: once per step per pair, on both objects, and what happens when
// a collider goes away while it touches something.
#include "PhysicsTestSupport.h"

#include "engine/content/Registry.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/scene/SceneManager.h"

#include <functional>
#include <set>

using namespace engine;
using physics_test::PhysicsFixture;
using physics_test::TriggerLog;

CF_REGISTER_COMPONENT(physics_test::TriggerLog);

namespace {

/// Moves its object along x by a fixed distance every physics step, by transform.
class Slider : public Component {
public:
    CF_COMPONENT_NAME("Slider")
    float perStep = 0.1f;
    void FixedUpdate() override {
        transform()->SetPosition(transform()->Position() + Vector3(perStep, 0, 0));
    }
};

/// Runs a function from a trigger message.
class OnEnterDo : public Component {
public:
    CF_COMPONENT_NAME("OnEnterDo")
    std::function<void(Collider&)> action;
    int calls = 0;
    void OnTriggerEnter(Collider& other) override {
        ++calls;
        if (action) action(other);
    }
};

/// Everything any TriggerLog saw, "Receiver<-Message:Other".
std::vector<std::string> g_journal;

class JournalLog : public Component {
public:
    CF_COMPONENT_NAME("JournalLog")
    void OnTriggerEnter(Collider& o) override { g_journal.push_back(Name() + "<-Enter:" + o.Name()); }
    void OnTriggerStay(Collider&) override {}
    void OnTriggerExit(Collider& o) override { g_journal.push_back(Name() + "<-Exit:" + o.Name()); }
};

enum class Kind { Sphere, Box, Capsule };

/// Shapes that all reach 0.5 from the centre along x, so a pair of them touches
/// while the centres are at most 1 apart.
Collider* AddShape(GameObject* go, Kind kind, bool trigger) {
    Collider* c = nullptr;
    switch (kind) {
    case Kind::Sphere:
        c = go->AddComponent<SphereCollider>();
        break;
    case Kind::Box:
        c = go->AddComponent<BoxCollider>();
        break;
    case Kind::Capsule:
        c = go->AddComponent<CapsuleCollider>();
        break;
    }
    c->SetIsTrigger(trigger);
    return c;
}

struct Triggers : PhysicsFixture {
    long long clock = 0;
    TriggerLog* Log(GameObject* go) {
        auto* log = go->AddComponent<TriggerLog>();
        log->stepClock = &clock;
        return log;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            ++clock;
            h->Step();
        }
    }
    /// A body at rest with a sphere of radius 0.5.
    GameObject* RestingBody(const std::string& name, const Vector3& at) {
        auto* go = Object(name, at);
        go->AddComponent<Rigidbody>();
        go->AddComponent<SphereCollider>();
        return go;
    }
    void SetUp() override { g_journal.clear(); }
};

std::vector<std::string> PassThrough(const std::string& other) {
    // Centres start 3.05 apart and close by 0.1 per step: touching from step 21 to 40.
    std::vector<std::string> e{"Enter:" + other + "@21"};
    for (int s = 22; s <= 40; ++s)
        e.push_back("Stay:" + other + "@" + std::to_string(s));
    e.push_back("Exit:" + other + "@41");
    return e;
}

TEST_F(Triggers, BodyMovingThroughATriggerGetsEnterStaysAndExitOncePerStep) {
    struct Case {
        Kind body, zone;
    };
    const Case cases[] = {{Kind::Sphere, Kind::Box},     {Kind::Capsule, Kind::Box},
                          {Kind::Box, Kind::Box},        {Kind::Box, Kind::Sphere},
                          {Kind::Sphere, Kind::Capsule}, {Kind::Capsule, Kind::Capsule},
                          {Kind::Box, Kind::Capsule}};
    for (const auto& c : cases) {
        SCOPED_TRACE("body " + std::to_string(int(c.body)) + " zone " + std::to_string(int(c.zone)));
        Boot();
        clock = 0;
        auto* zone = Object("Gate", {0, 0, 0});
        AddShape(zone, c.zone, true);
        auto* zoneLog = Log(zone);
        auto* runner = Object("Runner", {-3.05f, 0, 0});
        runner->AddComponent<Rigidbody>()->SetVelocity({5, 0, 0});
        AddShape(runner, c.body, false);
        auto* runnerLog = Log(runner);
        Steps(60);
        EXPECT_EQ(zoneLog->events, PassThrough("Runner"));
        EXPECT_EQ(runnerLog->events, PassThrough("Gate"));
        EXPECT_EQ(World().ContactCount(), 0u);
        h.reset();
    }
}

TEST_F(Triggers, KinematicBodyMovedByItsTransformTriggersLikeAMovingBody) {
    Boot();
    auto* zone = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    auto* zoneLog = Log(zone->gameObject());
    auto* runner = Object("Runner", {-3.05f, 0, 0});
    runner->AddComponent<Rigidbody>()->SetIsKinematic(true);
    runner->AddComponent<SphereCollider>();
    runner->AddComponent<Slider>();
    Steps(60);
    EXPECT_EQ(zoneLog->events, PassThrough("Runner"));
    EXPECT_NEAR(runner->transform()->Position().x, -3.05f + 6.f, 1e-4f) << "kinematic: nothing else moves it";
}

TEST_F(Triggers, TriggerMovedByTransformOverARestingBody) {
    Boot();
    auto* zone = Box("Gate", {-3.05f, 0, 0}, {1, 1, 1}, true);
    zone->gameObject()->AddComponent<Slider>();
    auto* zoneLog = Log(zone->gameObject());
    RestingBody("Runner", {0, 0, 0});
    Steps(60);
    EXPECT_EQ(zoneLog->events, PassThrough("Runner"));
}

TEST_F(Triggers, KinematicMovePositionCountsAsMovement) {
    Boot();
    auto* zone = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    auto* zoneLog = Log(zone->gameObject());
    auto* runner = Object("Runner", {-3.05f, 0, 0});
    auto* rb = runner->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    runner->AddComponent<SphereCollider>();
    for (int i = 1; i <= 60; ++i) {
        rb->MovePosition({-3.05f + 0.1f * float(i), 0, 0});
        Steps(1);
    }
    EXPECT_EQ(zoneLog->events, PassThrough("Runner"));
}

TEST_F(Triggers, PairsNeedATriggerAndABody) {
    Boot();
    // Static trigger against a static solid: no body, no messages.
    auto* a = Box("StaticZone", {0, 0, 0}, {1, 1, 1}, true);
    auto* aLog = Log(a->gameObject());
    Box("StaticWall", {0.2f, 0, 0}, {1, 1, 1});
    // Two solid colliders with bodies: no trigger, no messages.
    auto* b = RestingBody("SolidA", {10, 0, 0});
    auto* bLog = Log(b);
    RestingBody("SolidB", {10.2f, 0, 0});
    // A trigger carried by a body against a static solid: messages.
    auto* carrier = Object("Carrier", {20, 0, 0});
    carrier->AddComponent<Rigidbody>();
    carrier->AddComponent<SphereCollider>()->SetIsTrigger(true);
    auto* carrierLog = Log(carrier);
    Box("Crate", {20.2f, 0, 0}, {1, 1, 1});
    // Two bodies, one with a trigger: one pair, found once although both sides move.
    auto* d = Object("MovingZone", {30, 0, 0});
    d->AddComponent<Rigidbody>();
    d->AddComponent<SphereCollider>()->SetIsTrigger(true);
    auto* dLog = Log(d);
    RestingBody("Visitor", {30.2f, 0, 0});
    Steps(3);
    EXPECT_EQ(aLog->events.size(), 0u);
    EXPECT_EQ(bLog->events.size(), 0u);
    EXPECT_EQ(carrierLog->events,
              (std::vector<std::string>{"Enter:Crate@1", "Stay:Crate@2", "Stay:Crate@3"}));
    EXPECT_EQ(dLog->events,
              (std::vector<std::string>{"Enter:Visitor@1", "Stay:Visitor@2", "Stay:Visitor@3"}));
}

TEST_F(Triggers, MessagesReachTheBodyObjectOfAChildCollider) {
    Boot();
    auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone->gameObject()->SetTag("UnloadArea");
    auto* player = Object("Player", {0, 0, 0});
    auto* rb = player->AddComponent<Rigidbody>();
    auto* playerLog = Log(player);
    auto* feet = Object("Feet", {0, 0, 0});
    feet->transform()->SetParent(player->transform(), false);
    auto* feetCollider = feet->AddComponent<SphereCollider>();
    auto* feetLog = Log(feet);
    // A trigger child of the same body never pairs with the body's own colliders.
    auto* reach = Object("Reach", {0, 0, 0});
    reach->transform()->SetParent(player->transform(), false);
    reach->AddComponent<SphereCollider>()->SetIsTrigger(true);
    Steps(2);
    EXPECT_EQ(feetCollider->attachedRigidbody(), rb);
    EXPECT_EQ(playerLog->events,
              (std::vector<std::string>{"Enter:Zone@1", "Enter:Zone@1", "Stay:Zone@2", "Stay:Zone@2"}))
        << "one pair for the feet and one for the reach sphere";
    EXPECT_EQ(feetLog->events, (std::vector<std::string>{"Enter:Zone@1", "Stay:Zone@2"}));
    auto* zoneLog = Log(zone->gameObject());
    Steps(1);
    EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"Stay:Feet@3", "Stay:Reach@3"}));
}

TEST_F(Triggers, DisabledComponentsStillGetMessages) {
    Boot();
    auto* zone = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    auto* log = Log(zone->gameObject());
    log->SetEnabled(false);
    RestingBody("Runner", {0, 0, 0});
    Steps(2);
    EXPECT_EQ(log->enter, 1);
    EXPECT_EQ(log->stay, 1);
}

TEST_F(Triggers, DisablingAColliderEndsItsContactsAtOnce) {
    Boot();
    auto* zone = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    auto* zoneLog = Log(zone->gameObject());
    auto* runner = RestingBody("Runner", {0, 0, 0});
    auto* runnerLog = Log(runner);
    Steps(3);
    zone->SetEnabled(false);
    // Both sides hear of it now, not at the next step: the disabled side is still alive.
    EXPECT_EQ(runnerLog->events.back(), "Exit:Gate@3");
    EXPECT_EQ(zoneLog->events.back(), "Exit:Runner@3");
    Steps(2);
    EXPECT_EQ(runnerLog->exit, 1);
    EXPECT_EQ(runnerLog->events.size(), 4u);
    zone->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(runnerLog->events.back(), "Enter:Gate@6") << "back again: a new contact";

    // Deactivating the body's object ends the contact too, for both sides.
    runner->SetActive(false);
    EXPECT_EQ(zoneLog->events.back(), "Exit:Runner@6");
    EXPECT_EQ(runnerLog->events.back(), "Exit:Gate@6");
    EXPECT_EQ(World().ContactCount(), 0u);
}

TEST_F(Triggers, DestroyingAnObjectTellsOnlyTheOtherSide) {
    Boot();
    auto* zone = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    zone->gameObject()->AddComponent<JournalLog>();
    auto* runner = RestingBody("Runner", {0, 0, 0});
    runner->AddComponent<JournalLog>();
    auto* other = RestingBody("Other", {0.3f, 0, 0});
    other->AddComponent<JournalLog>();
    Steps(2);
    g_journal.clear();
    Object::Destroy(runner);
    Steps(1); // destroyed at the end of this frame
    EXPECT_EQ(g_journal, std::vector<std::string>{"Gate<-Exit:Runner"});

    g_journal.clear();
    Object::Destroy(zone->gameObject());
    Steps(1);
    EXPECT_EQ(g_journal, std::vector<std::string>{"Other<-Exit:Gate"});
    EXPECT_EQ(World().ContactCount(), 0u);
}

TEST_F(Triggers, DestroyingOnlyTheColliderTellsBothSides) {
    Boot();
    auto* zone = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    zone->gameObject()->AddComponent<JournalLog>();
    RestingBody("Runner", {0, 0, 0})->AddComponent<JournalLog>();
    Steps(2);
    g_journal.clear();
    Object::Destroy(zone);
    Steps(1);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"Runner<-Exit:Gate", "Gate<-Exit:Runner"}));
}

TEST_F(Triggers, ADoorThatDisablesItsTriggerOnEntryOpensOnce) {
    Boot();
    auto* door = Box("Door", {0, 0, 0}, {1, 1, 1}, true);
    auto* opener = door->gameObject()->AddComponent<OnEnterDo>();
    int opened = 0;
    opener->action = [&](Collider& other) {
        if (!other.CompareTag("Player")) return;
        ++opened;
        door->SetEnabled(false);
    };
    auto* player = Object("Player", {-2.05f, 0, 0});
    player->SetTag("Player");
    player->AddComponent<Rigidbody>()->SetVelocity({5, 0, 0});
    player->AddComponent<SphereCollider>();
    auto* playerLog = Log(player);
    Steps(40);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(opener->calls, 1);
    EXPECT_EQ(playerLog->events, (std::vector<std::string>{"Enter:Door@11", "Exit:Door@11"}));
}

TEST_F(Triggers, CallbacksMayDestroyObjectsOnTheSpot) {
    Boot();
    auto* zone = Box("Crusher", {0, 0, 0}, {4, 4, 4}, true);
    auto* crusher = zone->gameObject()->AddComponent<OnEnterDo>();
    Handle<GameObject> a(RestingBody("A", {0, 0, 0}));
    Handle<GameObject> b(RestingBody("B", {0.5f, 0, 0}));
    a->AddComponent<JournalLog>();
    b->AddComponent<JournalLog>();
    // Each visitor is destroyed on the spot; after the second the crusher goes too.
    int seen = 0;
    crusher->action = [&seen](Collider& other) {
        GameObject* self = nullptr;
        if (++seen == 2) self = GameObject::Find("Crusher");
        Object::DestroyImmediate(other.gameObject());
        if (self) Object::Destroy(self);
    };
    Steps(3);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(h->Find("Crusher"), nullptr);
    EXPECT_EQ(World().ContactCount(), 0u);
    EXPECT_EQ(World().ColliderCount(), 0u);
}

TEST_F(Triggers, PairsThatStopQualifyingExitAtTheNextStep) {
    Boot();
    auto* zone = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    auto* log = Log(zone->gameObject());
    auto* runner = RestingBody("Runner", {0, 0, 0});
    Steps(2);
    // Without its body the runner is a static collider, and static pairs do not count.
    runner->GetComponent<Rigidbody>()->SetEnabled(false);
    Steps(1);
    EXPECT_EQ(log->events.back(), "Exit:Runner@3");
    runner->GetComponent<Rigidbody>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(log->events.back(), "Enter:Runner@4");
    // Two solid colliders are no trigger pair either.
    zone->SetIsTrigger(false);
    Steps(1);
    EXPECT_EQ(log->events.back(), "Exit:Runner@5");
    EXPECT_EQ(log->enter, 2);
    EXPECT_EQ(log->exit, 2);
}

TEST_F(Triggers, IgnoredLayerPairsGetNoMessages) {
    Boot();
    auto* zone = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    zone->gameObject()->SetLayer(8);
    auto* log = Log(zone->gameObject());
    RestingBody("Runner", {0, 0, 0})->SetLayer(9);
    Physics::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Steps(2);
    EXPECT_EQ(log->events.size(), 0u);
    Physics::IgnoreLayerCollision(9, 8, false);
    Steps(1);
    EXPECT_EQ(log->enter, 1);
}

/// The names of the colliders its object is in contact with, from its Enter and Exit messages.
class Touching : public Component {
public:
    CF_COMPONENT_NAME("Touching")
    std::set<std::string> names;
    void OnTriggerEnter(Collider& other) override { names.insert(other.Name()); }
    void OnTriggerExit(Collider& other) override { names.erase(other.Name()); }
};

// A step looks around each moving collider before its push-out and again for its trigger pairs, and
// keeps that look while its box and everything a look reads stay the same, from one step to the
// next too. A body at rest keeps the same box: after each change around it and one step, its
// contacts must be the triggers its shape overlaps (worked out from the shapes alone), and a wall
// moved into it must have pushed it out.
TEST_F(Triggers, ABodyAtRestSeesEveryChangeAroundItAtTheNextStep) {
    Boot();
    GameObject* body = RestingBody("Body", {0, 0, 0});
    auto* touching = body->AddComponent<Touching>();
    Collider* own = body->GetComponent<SphereCollider>();
    SphereCollider* a = Sphere("A", {5, 0, 0}, 0.5f, true);
    SphereCollider* b = Sphere("B", {0, 0, 2}, 0.5f, true);
    BoxCollider* wall = Box("Wall", {10, 0, 0}, {1, 1, 1});
    CapsuleCollider* d = Capsule("D", {0, 0, -1.3f}, 0.3f, 2.f, 1, true);
    BoxCollider* c = nullptr;
    auto touchedByShape = [&] {
        std::set<std::string> out;
        const geom::Shape mine = own->WorldShape();
        for (const Collider* o : World().Colliders())
            if (o != own && o->IsTrigger() && geom::Overlap(mine, o->WorldShape())) out.insert(o->Name());
        return out;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing changed", [] {}},
        {"a trigger moved onto the body", [&] { a->transform()->SetPosition({0.8f, 0, 0}); }},
        {"moved off it without leaving its cells", [&] { a->transform()->SetPosition({1.2f, 0, 0}); }},
        {"moved back onto it", [&] { a->transform()->SetPosition({0.9f, 0, 0}); }},
        {"a capsule trigger turned about its own axis, its box kept",
         [&] { d->transform()->SetRotation(Mathf::Euler(0, 45, 0)); }},
        {"and laid down to reach the body within its cells",
         [&] { d->transform()->SetRotation(Mathf::Euler(90, 0, 0)); }},
        {"and stood up again", [&] { d->transform()->SetRotation(Mathf::Euler(0, 45, 0)); }},
        {"a trigger grown to reach the body", [&] { b->SetRadius(1.6f); }},
        {"a trigger made where the body is",
         [&] { c = Box("C", {0, 0.6f, 0}, {0.5f, 0.5f, 0.5f}, true); }},
        {"a trigger disabled", [&] { a->SetEnabled(false); }},
        {"and enabled again", [&] { a->SetEnabled(true); }},
        {"a trigger's object deactivated", [&] { c->gameObject()->SetActive(false); }},
        {"the grid's cells made smaller", [&] { World().SetCellSize(0.5f); }},
        {"a trigger too big for the grid made around everything",
         [&] { Box("Huge", {0, 0, 0}, {40, 40, 40}, true); }},
        {"a trigger moved far away, into other cells", [&] { a->transform()->SetPosition({30, 0, 0}); }},
        {"and from there back onto the body in one go", [&] { a->transform()->SetPosition({0.2f, 0, 0}); }},
        {"the deactivated trigger active again", [&] { c->gameObject()->SetActive(true); }},
        {"a wall moved into the body", [&] { wall->transform()->SetPosition({0.8f, 0, 0}); }},
    };
    Steps(1);
    for (const Case& k : cases) {
        k.change();
        Steps(1);
        EXPECT_EQ(touching->names, touchedByShape()) << k.what;
    }
    Vector3 n;
    float depth = 0.f;
    EXPECT_LT(body->transform()->Position().x, -0.05f) << "pushed out of the wall";
    EXPECT_FALSE(geom::Penetration(own->WorldShape(), wall->WorldShape(), n, depth) && depth > 1e-3f) << depth;
}

// A look over many cells passes over rows of cells that hold no collider, but keeps the order of the
// plain pass over every collider that such a look always had: a body's trigger far taller than the
// grid takes meets its neighbours in the world's order of colliders, not in the order of their cells.
TEST_F(Triggers, ATallTriggerMeetsItsNeighboursInTheWorldsOrderOfColliders) {
    Boot();
    Box("High", {0, 6, 0}, {1, 1, 1});
    Box("Low", {0, 1, 0}, {1, 1, 1});
    Box("Middle", {0.2f, 3.5f, 0}, {1, 1, 1});
    Box("Beside", {0.9f, 2, 0.1f}, {1, 1, 1});
    GameObject* body = Object("Mast", {0, 1400, 0});
    body->AddComponent<Rigidbody>();
    auto* mast = body->AddComponent<CapsuleCollider>();
    mast->SetRadius(0.5f);
    mast->SetHeight(3000.f);
    mast->SetIsTrigger(true);
    body->AddComponent<JournalLog>();
    Steps(1);
    std::vector<std::string> expected;
    for (const Collider* c : World().Colliders())
        if (c != mast) expected.push_back("Mast<-Enter:" + c->Name());
    EXPECT_EQ(g_journal, expected);
}

struct SceneTriggers : Triggers {
    void SetUp() override {
        Triggers::SetUp();
        dir.Write("Scenes/A.json", R"({"objects": [
            {"name": "Gate", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                                            {"type": "JournalLog"}]}]})");
        dir.Write("Scenes/B.json", R"({"objects": []})");
        Boot("", R"(["Scenes/A", "Scenes/B"])");
    }
};
CF_REGISTER_COMPONENT(JournalLog);

TEST_F(SceneTriggers, SceneLoadTellsOnlyObjectsThatStay) {
    auto* keeper = RestingBody("Keeper", {0, 0, 0});
    keeper->AddComponent<JournalLog>();
    Object::DontDestroyOnLoad(keeper);
    RestingBody("Local", {0.5f, 0, 0})->AddComponent<JournalLog>();
    Steps(2);
    EXPECT_EQ(g_journal.size(), 4u) << ::testing::PrintToString(g_journal);
    g_journal.clear();
    ASSERT_TRUE(h->LoadScene("B"));
    EXPECT_EQ(g_journal, std::vector<std::string>{"Keeper<-Exit:Gate"});
    EXPECT_EQ(World().ContactCount(), 0u);
}

TEST_F(SceneTriggers, ShutdownSendsNothing) {
    RestingBody("Local", {0.5f, 0, 0})->AddComponent<JournalLog>();
    Steps(2);
    g_journal.clear();
    h.reset();
    EXPECT_TRUE(g_journal.empty()) << ::testing::PrintToString(g_journal);
}

} // namespace
