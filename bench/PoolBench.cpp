// Cost of taking a copy from a pool and returning it, on the repository's pools in a headless
// engine: the bare queue operations, a hand-out in place, and one placed under a parent (the
// stack-slot path: attach, place, activate, then detach and deactivate on return).
#include "engine/core/GameObject.h"
#include "engine/runtime/Headless.h"
#include "game/Pooling/PoolingSystem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Kaldor::Pooling::PoolingSystem;
using Kaldor::Pooling::PoolObject;

std::unique_ptr<engine::Headless> BootGame() {
    engine::HeadlessOptions o;
    o.contentRoot = engine::DefaultContentRoot();
    auto h = std::make_unique<engine::Headless>(o);
    h->Boot();
    h->LoadScene("Game");
    PoolingSystem::ResetPools();
    return h;
}

void BM_PoolQueueTakeReturn(benchmark::State& state) {
    auto h = BootGame();
    auto& stack = *PoolingSystem::FindPool("StackPoint")->PoolStacks().front();
    for (auto _ : state) {
        PoolObject* p = stack.GetObject();
        stack.ReturnObject(p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PoolQueueTakeReturn);

void BM_PoolGetAndDeactivate(benchmark::State& state) {
    auto h = BootGame();
    for (auto _ : state) {
        PoolObject* p = PoolingSystem::GetPoolObject("StackPoint");
        p->Deactivate();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PoolGetAndDeactivate);

void BM_PoolGetUnderParentAndDeactivate(benchmark::State& state) {
    auto h = BootGame();
    engine::Transform* holder = (new engine::GameObject("Holder"))->transform();
    for (auto _ : state) {
        PoolObject* p = PoolingSystem::GetPoolObject("StackPoint", holder);
        p->Deactivate();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PoolGetUnderParentAndDeactivate);

// A burst as a full stack makes it: take `n` slots under a parent, then return them all.
void BM_PoolBurst(benchmark::State& state) {
    auto h = BootGame();
    const int n = static_cast<int>(state.range(0));
    engine::Transform* holder = (new engine::GameObject("Holder"))->transform();
    std::vector<PoolObject*> taken;
    taken.reserve(static_cast<std::size_t>(n));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            taken.push_back(PoolingSystem::GetPoolObject("StackPoint", holder));
        for (PoolObject* p : taken)
            p->Deactivate();
        taken.clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PoolBurst)->Arg(20);

} // namespace
