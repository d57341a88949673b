#pragma once
// Shared by the benchmarks.
#include "engine/runtime/Headless.h"

namespace bench_support {

/// A runner on this tree's content without the game's start-up hooks: the engine alone, with only
/// what a benchmark builds itself.
inline engine::HeadlessOptions EngineOnly() {
    engine::HeadlessOptions o;
    o.contentRoot = engine::DefaultContentRoot();
    o.runStartupHooks = false;
    return o;
}

} // namespace bench_support
