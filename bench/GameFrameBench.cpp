// Cost of the game itself in the headless runner:
// - one frame of level 1 in full play: the player walking (a finger on the joystick) with 40
//   items on its stack, the three machines working through full input piles, and 1,000 money
//   objects in the pile (all restored from a saved game, as a returning player's level would be);
// - loading the game scene (the level template built, the pile and stack restored);
// - a frame of the autopilot playing level 1 from a fresh start (its look at the level, its
//   choices and routes, and the frame it steers), and its parts alone: a look at an unchanged
//   level, the floor map, the navigator along a walk.
#include "bench/BenchSupport.h"
#include "engine/content/Template.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "engine/scene/SceneManager.h"
#include "game/Autopilot/AutoplaySession.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Production/Machine.h"
#include "game/Production/MoneyArea.h"
#include "game/Production/Player.h"
#include "game/Stacking/StackSystem.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A saved game in the middle of level 1: 40 items carried, 24 inputs waiting at each machine
/// (the input capacity upgraded to its last level), 1,000 money objects in the pile.
engine::PreferenceMap FullPlaySave(int pile = 1000) {
    const std::string p = "CarryFactoryKaldor";
    engine::PreferenceMap m;
    std::string stack = R"({"data":[)";
    const char* kinds[] = {"Wood", "Metal", "Plastic"};
    for (int i = 0; i < 40; ++i)
        stack += std::string(i ? "," : "") + R"({"key":")" + kinds[i % 3] + R"(","price":10})";
    stack += "]}";
    m[p + "PlayerStack1"] = stack;
    m[p + "Machine_InputCapacity"] = std::int32_t{10};
    for (const char* k : kinds)
        m[p + "1_" + k + "_" + k] = std::int32_t{24};
    m[p + "MoneyCount"] = std::int32_t{pile};
    m[p + "TotalMoneyPrice"] = std::to_string(10 * pile);
    m[p + "FirstTimeUser"] = std::int32_t{0};
    return m;
}

// The measured loops are functions of their own, so an instruction profile can be limited
// to them (valgrind --tool=callgrind --toggle-collect='*FullPlayFrames*').
[[gnu::noinline]] void FullPlayFrames(benchmark::State& state, engine::Headless& h) {
    const engine::Vector2 centre{540, 640};
    const engine::Vector2 sides[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 45 == 0) h.TouchMove(0, centre + sides[(frame / 45) % 4] * 125.f);
        h.Step();
    }
}

[[gnu::noinline]] void LoadAndFirstFrames(benchmark::State& state, engine::Headless& h) {
    for (auto _ : state) {
        h.LoadScene("Game");
        h.Step();
    }
}

void BM_GameFrameInFullPlay(benchmark::State& state) {
    auto h = bench_support::GameOn(FullPlaySave());
    const auto* player = Player::Instance();
    const auto* money = MoneyArea::Instance();
    if (!player || !player->Stack() || !money) {
        state.SkipWithError("level 1 did not start");
        return;
    }
    // A finger on the joystick walking the character round a square behind the start, well clear of
    // the piles and zones: a quarter turn to the right every 45 frames.
    const engine::Vector2 centre{540, 640};
    const engine::Vector2 sides[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    h->TouchDown(0, centre);
    h->TouchMove(0, centre + sides[0] * 125.f);
    FullPlayFrames(state, *h);
    int working = 0;
    for (auto* m :
         Autoplay::SceneProbe::CurrentLevel()->GetComponentsInChildren<Kaldor::MachineSystem::Machine>())
        working += m->State() != Kaldor::MachineSystem::Machine::MachineState::Waiting ? 1 : 0;
    state.counters["stack"] = player->Stack()->GetTotalCount();
    state.counters["z"] = player->transform()->Position().z;
    state.counters["pile"] = money->Count();
    state.counters["machinesWorking"] = working;
}
// 2,000 frames are 33 s of play: the machines' 24 inputs at 2 s each last all of it.
BENCHMARK(BM_GameFrameInFullPlay)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_LoadGameScene(benchmark::State& state) {
    auto h = bench_support::GameOn(FullPlaySave());
    for (auto _ : state)
        h->LoadScene("Game");
}
BENCHMARK(BM_LoadGameScene)->Unit(benchmark::kMillisecond);

// The load and the level's first frame, where the piles spawn, the stack and the money pile
// (1,000 objects) are rebuilt and the machines start on their restored inputs.
void BM_LoadGameSceneAndFirstFrame(benchmark::State& state) {
    auto h = bench_support::GameOn(FullPlaySave());
    LoadAndFirstFrames(state, *h);
    state.counters["pile"] = MoneyArea::Instance() ? MoneyArea::Instance()->Count() : 0;
}
BENCHMARK(BM_LoadGameSceneAndFirstFrame)->Unit(benchmark::kMillisecond);

// The same with a pile of 1,000 and of 10,000 money objects (the pile's restoring is what grows).
void BM_LoadGameSceneWithPile(benchmark::State& state) {
    const int pile = static_cast<int>(state.range(0));
    auto h = bench_support::GameOn(FullPlaySave(pile));
    LoadAndFirstFrames(state, *h);
    state.counters["pile"] = MoneyArea::Instance() ? MoneyArea::Instance()->Count() : 0;
}
BENCHMARK(BM_LoadGameSceneWithPile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Starting the game with a pile of 1,000 and of 10,000 money objects in a fresh engine: the boot,
// the first load of the game scene and its first frames, where no earlier pile is torn down and no
// original to clone from exists yet (what a returning player waits for once per session).
void BM_StartGameWithPile(benchmark::State& state) {
    const int pile = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto h = bench_support::GameOn(FullPlaySave(pile));
        state.PauseTiming();
        state.counters["pile"] = MoneyArea::Instance() ? MoneyArea::Instance()->Count() : 0;
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartGameWithPile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A frame of full play with 1, 4, 16 and 64 copies of level 1 side by side (the copies' own
// singletons step down, so one player plays; the others are scenery that works: piles,
// machines, colliders, renderers). The frame should grow no worse than linearly.
void BM_GameFrameWithLevelCopies(benchmark::State& state) {
    auto h = bench_support::GameOn(FullPlaySave());
    auto* level = Autoplay::SceneProbe::CurrentLevel();
    const auto* levels = LevelManager::Instance();
    if (!level || !levels || levels->levels.empty()) {
        state.SkipWithError("level 1 did not start");
        return;
    }
    const int copies = static_cast<int>(state.range(0));
    for (int i = 1; i < copies; ++i) {
        // A grid of copies 60 units apart, away from the playing one.
        const engine::Vector3 at(60.f * static_cast<float>(i % 8), 0.f, 60.f * static_cast<float>(1 + i / 8));
        engine::Instantiate(*levels->levels[0], at, engine::IdentityRotation(), nullptr);
    }
    h->Step(3);
    const engine::Vector2 centre{540, 640};
    h->TouchDown(0, centre);
    h->TouchMove(0, centre + engine::Vector2{125.f, 0.f});
    FullPlayFrames(state, *h);
    state.counters["copies"] = copies;
}
BENCHMARK(BM_GameFrameWithLevelCopies)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

void BM_AutopilotFrame(benchmark::State& state) {
    auto h = bench_support::GameOn({});
    Autoplay::Autopilot pilot(Autoplay::PointerOf(*h));
    for (auto _ : state) {
        pilot.Tick(h->FrameTime());
        h->Step();
    }
    state.counters["level"] = Autoplay::SceneProbe::CurrentLevelNumber();
}
// 3,600 frames: the first minute of level 1.
BENCHMARK(BM_AutopilotFrame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

// The autopilot's parts on their own, on level 1 after half a minute of its play (items picked up,
// some on the stack, machines working): the look at a level where nothing changed since the last
// one (what most frames cost), the floor map built for a level, and the navigator's choice of
// where to head along a walk across the floor.
[[gnu::noinline]] void ProbeLooks(benchmark::State& state, Autoplay::SceneProbe& probe,
                                  Autoplay::WorldView& view) {
    for (auto _ : state) {
        probe.Observe(view);
        benchmark::DoNotOptimize(view.items.data());
    }
}

void BM_SceneProbeObserveUnchanged(benchmark::State& state) {
    auto h = bench_support::GameOn({});
    Autoplay::Autopilot pilot(Autoplay::PointerOf(*h));
    for (int i = 0; i < 1800; ++i) {
        pilot.Tick(h->FrameTime());
        h->Step();
    }
    Autoplay::SceneProbe probe;
    Autoplay::WorldView view;
    probe.Observe(view);
    ProbeLooks(state, probe, view);
    state.counters["items"] = static_cast<double>(view.items.size());
    state.counters["stack"] = view.stackCount;
}
BENCHMARK(BM_SceneProbeObserveUnchanged)->Iterations(200000)->Unit(benchmark::kMicrosecond);

void BM_SceneProbeBuildNavGrid(benchmark::State& state) {
    auto h = bench_support::GameOn({});
    Autoplay::SceneProbe probe;
    probe.Observe();
    int cells = 0;
    for (auto _ : state) {
        const Autoplay::NavGrid grid = probe.BuildNavGrid();
        cells = grid.Width() * grid.Height();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_SceneProbeBuildNavGrid)->Iterations(500)->Unit(benchmark::kMillisecond);

[[gnu::noinline]] void Waypoints(benchmark::State& state, Autoplay::Navigator& nav,
                                 const std::vector<engine::Vector2>& walk,
                                 const std::vector<Autoplay::Intent>& intents) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nav.Waypoint(walk[i], intents[i], 1.f / 60.f));
        i = (i + 1) % walk.size();
    }
}

void BM_NavigatorWaypoint(benchmark::State& state) {
    auto h = bench_support::GameOn({});
    Autoplay::SceneProbe probe;
    const Autoplay::WorldView view = probe.Observe();
    Autoplay::Navigator nav;
    nav.SetGrid(probe.BuildNavGrid());
    nav.Grid().SetTemporary(probe.ItemObstacles(view), probe.ItemObstacleRadius());
    if (nav.Grid().Empty() || view.unloadZones.empty()) {
        state.SkipWithError("level 1 has no map or no unload zone");
        return;
    }
    // From the start through every zone, the money area and the door, and back, 3 cm a frame (a
    // walk at 1.8 m/s), heading for the next stop: the plain sight tests, the route's corners and a
    // plan every second.
    std::vector<engine::Vector2> stops{view.playerPosition};
    for (const auto& zone : view.unloadZones)
        stops.push_back(zone.area.center);
    for (const auto& zone : view.upgradeZones)
        stops.push_back(zone.area.center);
    if (view.hasMoneyArea) stops.push_back(view.moneyArea.center);
    if (view.hasDoor) stops.push_back(view.doorEntrance);
    stops.push_back(view.playerPosition);
    std::vector<engine::Vector2> walk;
    std::vector<Autoplay::Intent> intents;
    for (std::size_t s = 1; s < stops.size(); ++s) {
        Autoplay::Intent intent;
        intent.task = Autoplay::Task::Collect;
        intent.move = true;
        intent.target = stops[s];
        intent.arriveRadius = 0.5f;
        const engine::Vector2 from = stops[s - 1], to = stops[s];
        const int frames = std::max(2, static_cast<int>(glm::distance(from, to) / 0.03f));
        for (int i = 0; i < frames; ++i) {
            walk.push_back(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
            intents.push_back(intent);
        }
    }
    Waypoints(state, nav, walk, intents);
    state.counters["plans"] = nav.Plans();
    state.counters["walk"] = static_cast<double>(walk.size());
}
BENCHMARK(BM_NavigatorWaypoint)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace
