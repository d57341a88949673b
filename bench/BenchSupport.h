#pragma once
// Shared by the benchmarks.
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "game/Autopilot/AutoplaySession.h"

#include <memory>
#include <utility>

namespace bench_support {

/// A runner on this tree's content without the game's start-up hooks: the engine alone, with only
/// what a benchmark builds itself.
inline engine::HeadlessOptions EngineOnly() {
    engine::HeadlessOptions o;
    o.contentRoot = engine::DefaultContentRoot();
    o.runStartupHooks = false;
    return o;
}

/// The game on a saved game held in memory, booted and run until its level is playable.
inline std::unique_ptr<engine::Headless> GameOn(engine::PreferenceMap save) {
    engine::HeadlessOptions o;
    o.contentRoot = engine::DefaultContentRoot();
    o.prefsBackend = std::make_shared<engine::MemoryPreferenceBackend>(std::move(save));
    auto h = std::make_unique<engine::Headless>(o);
    h->Boot();
    h->RunUntil([] { return Autoplay::AutoplaySession::WhatIsMissing().empty(); }, 600);
    h->Step(2);
    return h;
}

} // namespace bench_support
