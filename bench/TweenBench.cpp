// Cost of the tween system: one step of 1,000 running tweens (moves writing a transform's position,
// floats feeding a callback, sequences), of 250 floating labels, and creating then killing a tween.
// Run with repetitions and read the medians:
//   ./build/release/bench/carry_bench --benchmark_filter=Tween --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/runtime/Headless.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace engine;

constexpr float kStep = 1.f / 60.f;

/// A headless engine without content; tweens are stepped through the system directly.
struct Bench {
    Bench() {
        Log::SetConsoleEnabled(false);
        const auto dir = std::filesystem::temp_directory_path() / "cf-tween-bench";
        std::filesystem::create_directories(dir);
        HeadlessOptions o;
        o.contentRoot = dir;
        o.frameTime = kStep;
        headless = std::make_unique<Headless>(o);
        headless->Step(); // a first frame, so the time values are set
        system = TweenSystem::Instance();
    }
    std::unique_ptr<Headless> headless;
    TweenSystem* system = nullptr;
};

void ReportPerTween(benchmark::State& state, int count) {
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_tween"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TweenStepMoves(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Bench b;
    for (int i = 0; i < count; ++i) {
        auto* go = new GameObject("Mover");
        // Endless yoyo loops keep every tween running however long the benchmark runs.
        Tweens::Move(go->transform(), Vector3(10.f, static_cast<float>(i), 0.f), 5.f)
            .SetLoops(-1, LoopType::Yoyo);
    }
    for (auto _ : state)
        b.system->OnUpdate(kStep);
    ReportPerTween(state, count);
}
BENCHMARK(BM_TweenStepMoves)->Arg(1000);

void BM_TweenStepLocalMovesOfChildren(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Bench b;
    auto* parent = new GameObject("Parent");
    for (int i = 0; i < count; ++i) {
        auto* go = new GameObject("Child");
        go->transform()->SetParent(parent->transform(), false);
        Tweens::LocalMove(go->transform(), Vector3(1.f, 2.f, 3.f), 5.f).SetLoops(-1, LoopType::Yoyo);
    }
    for (auto _ : state)
        b.system->OnUpdate(kStep);
    ReportPerTween(state, count);
}
BENCHMARK(BM_TweenStepLocalMovesOfChildren)->Arg(1000);

void BM_TweenStepFloatsWithCallback(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Bench b;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        Tweens::Virtual(0.f, 1.f, 5.f, [&sum](float v) { sum += v; }).SetLoops(-1, LoopType::Yoyo);
    for (auto _ : state)
        b.system->OnUpdate(kStep);
    benchmark::DoNotOptimize(sum);
    ReportPerTween(state, count);
}
BENCHMARK(BM_TweenStepFloatsWithCallback)->Arg(1000);

void BM_TweenStepSequences(benchmark::State& state) {
    // The button pulse: four scale steps and a pause, looping; `count` nested tweens in all.
    const int count = static_cast<int>(state.range(0));
    Bench b;
    for (int i = 0; i < count / 4; ++i) {
        Transform* t = (new GameObject("Button"))->transform();
        Tweens::Sequence()
            .Append(Tweens::Scale(t, 1.05f, 0.15f).SetEase(Ease::Flash))
            .Append(Tweens::Scale(t, 1.f, 0.1f).SetEase(Ease::Flash))
            .Append(Tweens::Scale(t, 1.15f, 0.15f).SetEase(Ease::Flash))
            .Append(Tweens::Scale(t, 1.f, 0.1f).SetEase(Ease::Flash))
            .AppendInterval(0.5f)
            .SetLoops(-1);
    }
    for (auto _ : state)
        b.system->OnUpdate(kStep);
    ReportPerTween(state, count);
}
BENCHMARK(BM_TweenStepSequences)->Arg(1000);

void BM_TweenStepLabelSequences(benchmark::State& state) {
    // The floating label's shape: a scale in, a hold, a scale out, and a rise joined over the whole,
    // with an update callback on the sequence; restarting, so that every label keeps running.
    // `count` labels, three nested tweens each.
    const int count = static_cast<int>(state.range(0));
    Bench b;
    int updates = 0;
    for (int i = 0; i < count; ++i) {
        Transform* pivot = (new GameObject("Pivot"))->transform();
        pivot->SetParent((new GameObject("Label"))->transform(), false);
        Tweens::Sequence()
            .Append(Tweens::Scale(pivot, 1.f, 0.25f).SetEase(Ease::OutBack))
            .AppendInterval(1.f)
            .Append(Tweens::Scale(pivot, 0.f, 0.25f).SetEase(Ease::InBack))
            .Insert(0.f, Tweens::LocalMove(pivot, Vector3(0.f, 2.f, 0.f), 1.5f).SetEase(Ease::InOutQuint))
            .OnUpdate([&updates] { ++updates; })
            .SetLoops(-1);
    }
    for (auto _ : state)
        b.system->OnUpdate(kStep);
    benchmark::DoNotOptimize(updates);
    ReportPerTween(state, count);
}
BENCHMARK(BM_TweenStepLabelSequences)->Arg(250);

void BM_TweenCreateAndKillMove(benchmark::State& state) {
    Bench b;
    Transform* t = (new GameObject("Target"))->transform();
    for (auto _ : state) {
        Tween tween = Tweens::Move(t, Vector3(1.f, 2.f, 3.f), 1.f).SetEase(Ease::Linear);
        tween.Kill();
    }
}
BENCHMARK(BM_TweenCreateAndKillMove);

void BM_TweenCreateAndKillVirtualWithCallbacks(benchmark::State& state) {
    Bench b;
    int calls = 0;
    for (auto _ : state) {
        Tween tween =
            Tweens::Virtual(0.f, 1.f, 1.f, [&calls](float) { ++calls; }).OnComplete([&calls] { ++calls; });
        tween.Kill();
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_TweenCreateAndKillVirtualWithCallbacks);

} // namespace
