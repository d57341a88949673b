// Objects, hierarchy and the frame loop.
#include "bench/BenchSupport.h"
#include "engine/core/GameObject.h"
#include "engine/runtime/Headless.h"

#include <benchmark/benchmark.h>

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
