#pragma once
// Haptics in the browser through navigator.vibrate, where the browser has it (phones'
// Chrome and Firefox; not Safari, not desktops without a motor); elsewhere every call
// is dropped. The call has no strength: each event plays its taps (HapticPulse) at the
// motor's one strength. Browsers also ignore vibration before the first touch, like sound.
#include "engine/haptics/Haptics.h"

#include <string>
#include <vector>

namespace engine {

class WebHaptics final : public IHapticsBackend {
public:
    void PlayPreset(HapticPreset preset) override;
    void PlayEmphasis(float amplitude, float frequency) override;
    /// Whether the browser offers vibration at all (asked each time: a page may stub it).
    bool Available() const override;
    std::string Name() const override { return "navigator.vibrate"; }

    /// Stops a vibration in progress.
    void Cancel();

private:
    void Vibrate(const std::vector<int>& steps);
};

} // namespace engine
