#pragma once
// A headless runner on this tree's content with an empty scene: no start-up hooks and
// no scene of the build list, so each test builds exactly the objects it needs.
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"

#include <cstdio>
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

/// "(x,y)" with up to four significant digits.
inline std::string Text(engine::Vector2 v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.4g,%.4g)", v.x, v.y);
    return buf;
}

} // namespace input_test
