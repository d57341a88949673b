// Cost of the event channels: raising with member-operation listeners on objects, and subscribing and
// unsubscribing (which copies the listener list).
#include "game/Framework/MyEvent.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct Receiver {
    void OnEvent() { ++calls; }
    void OnValue(int value) { sum += value; }
    long long calls = 0;
    long long sum = 0;
};

std::vector<std::unique_ptr<Receiver>> MakeReceivers(int count) {
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (int i = 0; i < count; ++i)
        receivers.push_back(std::make_unique<Receiver>());
    return receivers;
}

void BM_RaiseNoListeners(benchmark::State& state) {
    MyEventSystem::MyEvent<> channel;
    for (auto _ : state)
        channel.Invoke();
}
BENCHMARK(BM_RaiseNoListeners);

void BM_RaiseMember(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto receivers = MakeReceivers(count);
    MyEventSystem::MyEvent<> channel;
    for (auto& r : receivers)
        channel.AddListener(r.get(), &Receiver::OnEvent);
    for (auto _ : state)
        channel.Invoke();
    benchmark::DoNotOptimize(receivers.front()->calls);
    state.SetItemsProcessed(state.iterations() * count); // listener calls
}
BENCHMARK(BM_RaiseMember)->Arg(1)->Arg(10)->Arg(100);

void BM_RaiseMemberWithPayload(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto receivers = MakeReceivers(count);
    MyEventSystem::MyEvent<int> channel;
    for (auto& r : receivers)
        channel.AddListener(r.get(), &Receiver::OnValue);
    int value = 0;
    for (auto _ : state)
        channel.Invoke(++value);
    benchmark::DoNotOptimize(receivers.front()->sum);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RaiseMemberWithPayload)->Arg(1)->Arg(10)->Arg(100);

// For comparison: a plain vector of std::function walked in place, with no identity and no safety
// against changes during the walk.
void BM_StdFunctionVectorBaseline(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto receivers = MakeReceivers(count);
    std::vector<std::function<void()>> listeners;
    for (auto& r : receivers)
        listeners.emplace_back([p = r.get()] { p->OnEvent(); });
    for (auto _ : state)
        for (const auto& l : listeners)
            l();
    benchmark::DoNotOptimize(receivers.front()->calls);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StdFunctionVectorBaseline)->Arg(1)->Arg(10)->Arg(100);

// One AddListener plus the matching RemoveListener on a channel that already holds `range` listeners.
void BM_AddRemoveMember(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto receivers = MakeReceivers(count);
    MyEventSystem::MyEvent<> channel;
    for (auto& r : receivers)
        channel.AddListener(r.get(), &Receiver::OnEvent);
    Receiver extra;
    for (auto _ : state) {
        channel.AddListener(&extra, &Receiver::OnEvent);
        channel.RemoveListener(&extra, &Receiver::OnEvent);
    }
}
BENCHMARK(BM_AddRemoveMember)->Arg(0)->Arg(10)->Arg(100);

// The same for a keyed lambda, whose callable is shared by every copy of the list.
void BM_AddRemoveKeyedLambda(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto receivers = MakeReceivers(count);
    MyEventSystem::MyEvent<> channel;
    for (auto& r : receivers)
        channel.AddListener(r.get(), &Receiver::OnEvent);
    Receiver extra;
    for (auto _ : state) {
        channel.AddListener(&extra, [&extra] { extra.OnEvent(); });
        channel.RemoveListener(&extra);
    }
}
BENCHMARK(BM_AddRemoveKeyedLambda)->Arg(0)->Arg(10)->Arg(100);

} // namespace
