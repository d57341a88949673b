#pragma once
// A headless runner on this tree's content with an empty scene: no start-up hooks and
// no scene of the build list, so each test builds exactly the objects it needs.
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"

#include <memory>
#include <string>
#include <vector>

namespace input_test {

inline engine::HeadlessOptions Options(float dpi = 440.f, float frameTime = 0.02f) {
    engine::HeadlessOptions o;
    o.contentRoot = engine::DefaultContentRoot();
    o.prefsBackend = std::make_shared<engine::MemoryPreferenceBackend>();
    o.runStartupHooks = false;
    o.frameTime = frameTime; // one physics step per frame
    o.dpi = dpi;
    return o;
}

/// Everything the channels under test raised, in order, as readable lines.
using Trace = std::vector<std::string>;

} // namespace input_test
