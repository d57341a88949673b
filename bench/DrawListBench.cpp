// Gathering a frame's drawing and finding the main camera:
// - level 1 in full play with 1,000 money objects in the pile (as GameFrameBench restores it):
//   the draw list of the frame, and Camera::Main() (asked several times a frame by the game);
// - a synthetic scene of 100 boxes beside a tree of N objects with nothing to draw (a canvas, a
//   pool of parked objects), with one of them moved each frame: the quiet tree should cost next
//   to nothing whatever its size.
#include "bench/BenchSupport.h"
#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Headless.h"
#include "game/Autopilot/AutoplaySession.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<engine::Headless> GameWithPile(int pile) {
    const std::string p = "CarryFactoryKaldor";
    engine::PreferenceMap save;
    save[p + "MoneyCount"] = std::int32_t{pile};
    save[p + "TotalMoneyPrice"] = std::to_string(10 * pile);
    save[p + "FirstTimeUser"] = std::int32_t{0};
    return bench_support::GameOn(std::move(save));
}

void BM_DrawListOfTheGame(benchmark::State& state) {
    auto h = GameWithPile(1000);
    engine::DrawList list;
    engine::BuildDrawList(list);
    for (auto _ : state) {
        engine::BuildDrawList(list);
        benchmark::DoNotOptimize(list.batches.data());
    }
    state.counters["instances"] = static_cast<double>(list.InstanceCount());
    state.counters["objects"] = static_cast<double>(h->GetEngine().LiveObjectCount());
}
BENCHMARK(BM_DrawListOfTheGame)->Unit(benchmark::kMicrosecond);

void BM_MainCameraOfTheGame(benchmark::State& state) {
    auto h = GameWithPile(1000);
    if (!engine::Camera::Main()) {
        state.SkipWithError("the game scene has no main camera");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::Camera::Main());
}
BENCHMARK(BM_MainCameraOfTheGame);

void BM_DrawListBesideAQuietTree(benchmark::State& state) {
    engine::Headless h(bench_support::EngineOnly());
    h.Boot();
    for (int i = 0; i < 100; ++i) {
        auto* box = new engine::GameObject("Box");
        box->transform()->SetPosition({static_cast<float>(i % 10), 0.f, static_cast<float>(i / 10)});
        box->AddComponent<engine::MeshRenderer>();
    }
    // N quiet objects, ten under each of N / 10 panels.
    auto* canvas = new engine::GameObject("Canvas");
    std::vector<engine::Transform*> panels;
    for (int i = 0; i < state.range(0) / 10; ++i) {
        auto* panel = new engine::GameObject("Panel");
        panel->transform()->SetParent(canvas->transform(), false);
        panels.push_back(panel->transform());
        for (int j = 0; j < 9; ++j)
            (new engine::GameObject("Item"))->transform()->SetParent(panel->transform(), false);
    }
    engine::DrawList list;
    std::size_t frame = 0;
    for (auto _ : state) {
        // Something in the quiet tree changes shape every frame, as in a game.
        engine::Transform* moved = panels[frame % panels.size()]->GetChild(0);
        moved->SetParent(panels[(frame + 1) % panels.size()], false);
        ++frame;
        engine::BuildDrawList(list);
        benchmark::DoNotOptimize(list.batches.data());
    }
    state.counters["instances"] = static_cast<double>(list.InstanceCount());
}
BENCHMARK(BM_DrawListBesideAQuietTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
