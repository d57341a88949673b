#include "engine/backends/web/WebHaptics.h"

#include <emscripten.h>

#include <algorithm>

namespace engine {

namespace {

// clang-format off
EM_JS(int, cf_web_can_vibrate, (),
      { return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' ? 1 : 0; });
// clang-format on

/// navigator.vibrate with `count` steps (on, off, ...) read from the wasm heap; 0 steps stops.
// clang-format off
EM_JS(int, cf_web_vibrate, (const int* steps, int count), {
    var pattern = [];
    for (var i = 0; i < count; i++) pattern.push(HEAP32[(steps >> 2) + i]);
    try {
        return navigator.vibrate(pattern) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
// clang-format on

} // namespace

bool WebHaptics::Available() const {
    return cf_web_can_vibrate() != 0;
}

void WebHaptics::Vibrate(const std::vector<int>& steps) {
    if (steps.empty() || !Available()) return;
    // Browsers refuse long patterns; ours are a few steps of tens of milliseconds.
    std::vector<int> bounded(steps.begin(), steps.begin() + std::min<std::size_t>(steps.size(), 16));
    for (int& ms : bounded)
        ms = std::clamp(ms, 0, 1000);
    cf_web_vibrate(bounded.data(), static_cast<int>(bounded.size()));
}

void WebHaptics::PlayPreset(HapticPreset preset) {
    Vibrate(VibrationSteps(PulseOf(preset)));
}

void WebHaptics::PlayEmphasis(float amplitude, float frequency) {
    Vibrate(VibrationSteps(EmphasisPulse(amplitude, frequency)));
}

void WebHaptics::Cancel() {
    if (Available()) cf_web_vibrate(nullptr, 0);
}

} // namespace engine
