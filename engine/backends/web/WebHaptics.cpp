#include "engine/backends/web/WebHaptics.h"

#include <emscripten.h>

#include <algorithm>

namespace engine {

namespace {

// clang-format off
EM_JS(int, cf_web_can_vibrate, (),
      { return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' ? 1 : 0; });
// clang-format on

// clang-format off
EM_JS(int, cf_web_vibrate, (int ms), {
    try {
        return navigator.vibrate(ms) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
// clang-format on

} // namespace

bool WebHaptics::Supported() {
    return cf_web_can_vibrate() != 0;
}

bool WebHaptics::Vibrate(int milliseconds) {
    if (!Supported()) return false;
    return cf_web_vibrate(std::clamp(milliseconds, 1, 1000)) != 0;
}

void WebHaptics::Cancel() {
    if (Supported()) cf_web_vibrate(0);
}

} // namespace engine
