// Cost of the physics world at the size of a level: about a thousand colliders
// (item boxes, zones, walls) and a handful of moving bodies.
#include "engine/core/GameObject.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Headless.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace engine;

class ContactCounter : public Component {
public:
    CF_COMPONENT_NAME("ContactCounter")
    long long messages = 0;
    void OnTriggerEnter(Collider&) override { ++messages; }
    void OnTriggerStay(Collider&) override { ++messages; }
    void OnTriggerExit(Collider&) override { ++messages; }
};

std::unique_ptr<Headless> MakeEngine() {
    HeadlessOptions o;
    o.runStartupHooks = false;
    auto h = std::make_unique<Headless>(o);
    h->Boot();
    return h;
}

/// `count` static colliders scattered over a 100 x 100 floor: boxes of 0.5 to 2
/// units, every `triggerEvery`-th one a trigger.
void Scatter(int count, int triggerEvery, Rng& rng) {
    for (int i = 0; i < count; ++i) {
        auto* go = new GameObject("Static");
        go->transform()->SetPosition({rng.Range(-50.f, 50.f), rng.Range(0.f, 2.f), rng.Range(-50.f, 50.f)});
        auto* box = go->AddComponent<BoxCollider>();
        const float s = rng.Range(0.5f, 2.f);
        box->SetSize({s, s, s});
        box->SetIsTrigger(triggerEvery > 0 && i % triggerEvery == 0);
    }
}

struct Walker {
    Rigidbody* rb;
    Vector3 velocity;
};

std::vector<Walker> Walkers(int count, Rng& rng) {
    std::vector<Walker> out;
    for (int i = 0; i < count; ++i) {
        auto* go = new GameObject("Walker");
        go->transform()->SetPosition({rng.Range(-40.f, 40.f), 0.f, rng.Range(-40.f, 40.f)});
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
        auto* capsule = go->AddComponent<CapsuleCollider>();
        capsule->SetCenter({0, 1, 0});
        go->AddComponent<ContactCounter>();
        const Vector3 dir = glm::normalize(Vector3(rng.Range(-1.f, 1.f), 0.f, rng.Range(-1.f, 1.f)) + 1e-3f);
        out.push_back({rb, dir * 6.f});
    }
    return out;
}

void KeepOnTheFloor(std::vector<Walker>& walkers) {
    for (auto& w : walkers) {
        const Vector3 p = w.rb->Position();
        if (p.x < -45.f || p.x > 45.f)
            w.velocity.x = p.x < 0.f ? std::abs(w.velocity.x) : -std::abs(w.velocity.x);
        if (p.z < -45.f || p.z > 45.f)
            w.velocity.z = p.z < 0.f ? std::abs(w.velocity.z) : -std::abs(w.velocity.z);
        w.rb->SetVelocity(w.velocity);
    }
}

/// One physics step with 1,000 static trigger colliders and 5 walking bodies.
void BM_PhysicsStep_1000Triggers_5Bodies(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(42);
    Scatter(1000, 1, rng);
    auto walkers = Walkers(5, rng);
    auto& world = *PhysicsWorld::Current();
    for (auto _ : state) {
        KeepOnTheFloor(walkers);
        world.Step(0.02f);
    }
    long long messages = 0;
    for (auto& w : walkers)
        messages += w.rb->GetComponent<ContactCounter>()->messages;
    state.counters["messagesPerStep"] = double(messages) / double(state.iterations());
}
BENCHMARK(BM_PhysicsStep_1000Triggers_5Bodies);

/// The same with the bodies standing still (a player at a machine): each step looks around the
/// same boxes as the one before.
void BM_PhysicsStep_1000Triggers_5BodiesAtRest(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(42);
    Scatter(1000, 1, rng);
    auto walkers = Walkers(5, rng);
    for (auto& w : walkers)
        w.rb->SetVelocity(Vector3(0.f));
    auto& world = *PhysicsWorld::Current();
    for (auto _ : state)
        world.Step(0.02f);
    long long messages = 0;
    for (auto& w : walkers)
        messages += w.rb->GetComponent<ContactCounter>()->messages;
    state.counters["messagesPerStep"] = double(messages) / double(state.iterations());
}
BENCHMARK(BM_PhysicsStep_1000Triggers_5BodiesAtRest);

/// The same with solid colliders: the bodies are pushed out of the boxes they walk into.
void BM_PhysicsStep_1000Solids_5Bodies(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(42);
    Scatter(1000, 0, rng);
    auto walkers = Walkers(5, rng);
    auto& world = *PhysicsWorld::Current();
    for (auto _ : state) {
        KeepOnTheFloor(walkers);
        world.Step(0.02f);
    }
}
BENCHMARK(BM_PhysicsStep_1000Solids_5Bodies);

/// The step when 100 of the 1,000 static colliders were moved by their transforms.
void BM_PhysicsStep_1000Colliders_100Moved(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(42);
    Scatter(1000, 1, rng);
    auto walkers = Walkers(5, rng);
    auto& world = *PhysicsWorld::Current();
    std::vector<Transform*> moved;
    for (auto* root : h->GetEngine().AllRoots())
        if (root->Name() == "Static" && moved.size() < 100) moved.push_back(root->transform());
    float phase = 0.f;
    for (auto _ : state) {
        phase += 0.1f;
        for (auto* t : moved)
            t->SetPosition(t->Position() + Vector3(std::sin(phase) * 0.2f, 0.f, 0.f));
        KeepOnTheFloor(walkers);
        world.Step(0.02f);
    }
}
BENCHMARK(BM_PhysicsStep_1000Colliders_100Moved);

/// The step when something was reparented since the last one (an item picked up, a
/// pooled object handed out): every collider looks up its body again.
void BM_PhysicsStep_1000Triggers_AfterReparent(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(42);
    Scatter(1000, 1, rng);
    auto walkers = Walkers(5, rng);
    auto& world = *PhysicsWorld::Current();
    auto* slot = new GameObject("Slot");
    auto* holderA = new GameObject("HolderA");
    auto* holderB = new GameObject("HolderB");
    bool flip = false;
    for (auto _ : state) {
        slot->transform()->SetParent((flip = !flip) ? holderA->transform() : holderB->transform());
        KeepOnTheFloor(walkers);
        world.Step(0.02f);
    }
}
BENCHMARK(BM_PhysicsStep_1000Triggers_AfterReparent);

/// The player's pick-up sweep: radius 1.5 straight up for 25 units among 1,000 colliders.
void BM_SphereCastAll_1000Colliders(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(7);
    Scatter(1000, 4, rng);
    std::size_t found = 0;
    Vector3 origin(0.f);
    for (auto _ : state) {
        origin.x = origin.x > 40.f ? -40.f : origin.x + 0.37f;
        auto hits = Physics::SphereCastAll(origin, 1.5f, Vectors::Up, 25.f);
        found += hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hitsPerCast"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_SphereCastAll_1000Colliders);

/// A diagonal sweep across the whole floor (the grid gives way to a plain pass).
void BM_SphereCastAll_1000Colliders_Long(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(7);
    Scatter(1000, 4, rng);
    for (auto _ : state) {
        auto hits = Physics::SphereCastAll({-50, 1, -50}, 0.5f, {1, 0, 1}, 150.f);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_SphereCastAll_1000Colliders_Long);

/// A screen tap: a ray of 1,000 units from a camera above the floor.
void BM_Raycast_1000Colliders(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(7);
    Scatter(1000, 4, rng);
    for (auto _ : state) {
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::Raycast({0, 30, -30}, {0.1f, -1, 1}, hit, 1000.f));
    }
}
BENCHMARK(BM_Raycast_1000Colliders);

/// Bringing 1,000 shapes up to date when nothing moved (every query and step starts so).
void BM_SyncTransforms_1000Colliders(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(7);
    Scatter(1000, 4, rng);
    auto& world = *PhysicsWorld::Current();
    for (auto _ : state)
        world.SyncTransforms();
}
BENCHMARK(BM_SyncTransforms_1000Colliders);

/// The same when something without a collider moved before each sync (a tween on a sign, the
/// camera): the common case between the queries of a frame.
void BM_SyncTransforms_1000Colliders_OtherObjectMoved(benchmark::State& state) {
    auto h = MakeEngine();
    Rng rng(7);
    Scatter(1000, 4, rng);
    auto& world = *PhysicsWorld::Current();
    auto* sign = new GameObject("Sign");
    float x = 0.f;
    for (auto _ : state) {
        x = x > 10.f ? 0.f : x + 0.25f;
        sign->transform()->SetPosition({x, 2.f, 0.f});
        world.SyncTransforms();
    }
}
BENCHMARK(BM_SyncTransforms_1000Colliders_OtherObjectMoved);

} // namespace
