#include "engine/backends/desktop/DesktopHaptics.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

namespace {
/// Strength and length of each preset as a rumble: impacts by weight, notifications longer.
struct RumbleShape {
    float strength;
    unsigned ms;
};
RumbleShape ShapeOf(HapticPreset p) {
    switch (p) {
    case HapticPreset::Selection:
        return {0.25f, 15};
    case HapticPreset::Success:
        return {0.5f, 60};
    case HapticPreset::Warning:
        return {0.65f, 90};
    case HapticPreset::Failure:
        return {0.8f, 120};
    case HapticPreset::LightImpact:
        return {0.3f, 20};
    case HapticPreset::MediumImpact:
        return {0.55f, 30};
    case HapticPreset::HeavyImpact:
        return {0.85f, 40};
    case HapticPreset::RigidImpact:
        return {0.7f, 15};
    case HapticPreset::SoftImpact:
        return {0.4f, 45};
    case HapticPreset::None:
        break;
    }
    return {0.f, 0};
}
} // namespace

DesktopHaptics::~DesktopHaptics() {
    Close();
}

bool DesktopHaptics::Open(std::string* error) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK) != 0) {
        if (error) *error = std::string("haptics unavailable: ") + SDL_GetError();
        return false;
    }
    _subsystem = true;
    const int count = SDL_NumHaptics();
    for (int i = 0; i < count; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            _haptic = h;
            const char* name = SDL_HapticName(i);
            _name = name ? name : "haptic device";
            return true;
        }
        SDL_HapticClose(h);
    }
    if (error) *error = count == 0 ? "no haptic device" : "no haptic device with rumble";
    Close();
    return false;
}

void DesktopHaptics::Close() {
    if (_haptic) SDL_HapticClose(static_cast<SDL_Haptic*>(_haptic));
    _haptic = nullptr;
    _name.clear();
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK);
    _subsystem = false;
}

void DesktopHaptics::Rumble(float strength, unsigned milliseconds) {
    if (!_haptic || strength <= 0.f || milliseconds == 0) return;
    SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(_haptic), std::clamp(strength, 0.f, 1.f), milliseconds);
}

void DesktopHaptics::PlayPreset(HapticPreset preset) {
    const RumbleShape s = ShapeOf(preset);
    Rumble(s.strength, s.ms);
}

void DesktopHaptics::PlayEmphasis(float amplitude, float frequency) {
    // A rumble motor has no pitch: a sharper pulse is a shorter one.
    const float sharp = std::clamp(frequency, 0.f, 1.f);
    Rumble(amplitude, static_cast<unsigned>(40.f - 25.f * sharp));
}

} // namespace engine
