#pragma once
// Haptics on the desktop: the rumble of the first haptic device SDL finds (a game
// controller with rumble or a force-feedback joystick). Without one, every call is
// dropped; Open says so once.
#include "engine/haptics/Haptics.h"

#include <string>

namespace engine {

class DesktopHaptics final : public IHapticsBackend {
public:
    DesktopHaptics() = default;
    ~DesktopHaptics() override;
    DesktopHaptics(const DesktopHaptics&) = delete;
    DesktopHaptics& operator=(const DesktopHaptics&) = delete;

    /// Looks for a device. False when there is none (the reason in `error`).
    bool Open(std::string* error);
    void Close();

    void PlayPreset(HapticPreset preset) override;
    void PlayEmphasis(float amplitude, float frequency) override;
    bool Available() const override { return _haptic != nullptr; }
    std::string Name() const override { return _name.empty() ? "none" : _name; }

private:
    void Rumble(const HapticPulse& pulse);

    void* _haptic = nullptr; // SDL_Haptic
    bool _subsystem = false;
    std::string _name;
};

} // namespace engine
