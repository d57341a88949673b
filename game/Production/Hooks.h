#pragma once
// Calls from the production loop into the haptics. The haptics plug themselves in here when they
// start; until they have, the calls are dropped. Tests set the hook to watch the calls.
#include <functional>
#include <string_view>

class ProductionHooks {
public:
    ProductionHooks() = delete;

    /// Plays the named vibration ("Money", "Unload", an item key).
    static inline std::function<void(std::string_view)> playVibration;

    static void PlayVibration(std::string_view key) {
        if (playVibration) playVibration(key);
    }

    /// Unplugs every hook.
    static void Reset() { playVibration = nullptr; }
};
