// Objects, hierarchy and the frame loop.
#include "bench/BenchSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/runtime/Headless.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// 10,000 empty objects under one root, each placed, then the whole tree destroyed.
void BM_CreateParentPlaceDestroy10k(benchmark::State& state) {
    Headless h(bench_support::EngineOnly());
    const int n = 10000;
    for (auto _ : state) {
        auto* root = new GameObject("Root");
        for (int i = 0; i < n; ++i) {
            auto* go = new GameObject("Placeholder");
            go->transform()->SetParent(root->transform(), false);
            go->transform()->SetLocalPosition({float(i % 100), 0.f, float(i / 100)});
        }
        Object::DestroyImmediate(root);
    }
    state.counters["ns_per_object"] = benchmark::Counter(
        double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateParentPlaceDestroy10k)->Unit(benchmark::kMillisecond);

void BM_HeadlessFrameEmpty(benchmark::State& state) {
    Headless h(bench_support::EngineOnly());
    for (auto _ : state)
        h.Step();
}
BENCHMARK(BM_HeadlessFrameEmpty);

struct Spinner : Component {
    float angle = 0.f;
    void Update() override {
        angle += 90.f * Time::DeltaTime();
        transform()->SetLocalEulerAngles({0.f, angle, 0.f});
    }
};

void BM_HeadlessFrame1000Updaters(benchmark::State& state) {
    Headless h(bench_support::EngineOnly());
    for (int i = 0; i < 1000; ++i)
        (new GameObject("Spinner"))->AddComponent<Spinner>();
    h.Step();
    for (auto _ : state)
        h.Step();
}
BENCHMARK(BM_HeadlessFrame1000Updaters)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// A carried pile: 40 items on a holder under a moving character. Every frame the character moves
// and every item's world position is read, while the items' own placements stay as they are.
void BM_MovingParentWith40StillChildren(benchmark::State& state) {
    Headless h(bench_support::EngineOnly());
    auto* character = (new GameObject("Character"))->transform();
    auto* holder = (new GameObject("Holder"))->transform();
    holder->SetParent(character, false);
    holder->SetLocalPosition({0.f, 1.f, -0.5f});
    std::vector<Transform*> items;
    for (int i = 0; i < 40; ++i) {
        auto* item = (new GameObject("Item"))->transform();
        item->SetParent(holder, false);
        item->SetLocalPosition({0.f, 0.25f * float(i), 0.f});
        item->SetLocalEulerAngles({0.f, 7.f * float(i), 0.f});
        items.push_back(item);
    }
    float x = 0.f;
    for (auto _ : state) {
        x += 0.01f;
        character->SetLocalPosition({x, 0.f, 0.f});
        for (auto* item : items)
            benchmark::DoNotOptimize(item->Position());
    }
}
BENCHMARK(BM_MovingParentWith40StillChildren);

// A figure's five pivots posed every frame from angles about one or two axes; the first run of
// each pose changes them, the second gives the same angles again (a figure standing still).
void BM_PoseFivePivotsByEulerAngles(benchmark::State& state) {
    Headless h(bench_support::EngineOnly());
    auto* body = (new GameObject("Body"))->transform();
    std::vector<Transform*> pivots;
    for (int i = 0; i < 5; ++i) {
        auto* p = (new GameObject("Pivot"))->transform();
        p->SetParent(body, false);
        pivots.push_back(p);
    }
    const bool still = state.range(0) != 0;
    float phase = 0.f;
    for (auto _ : state) {
        if (!still) phase += 0.1f;
        const float swing = 30.f * std::sin(phase);
        pivots[0]->SetLocalEulerAngles({swing, 0.f, 0.f});
        pivots[1]->SetLocalEulerAngles({-swing, 0.f, 0.f});
        pivots[2]->SetLocalEulerAngles({145.f - swing, 0.f, -12.f});
        pivots[3]->SetLocalEulerAngles({145.f + swing, 0.f, 12.f});
        pivots[4]->SetLocalEulerAngles({8.f, 0.f, 0.f});
        for (auto* p : pivots)
            benchmark::DoNotOptimize(p->Position());
    }
}
BENCHMARK(BM_PoseFivePivotsByEulerAngles)->Arg(0)->Arg(1);

} // namespace
