/*
 * Plays rumble pulses on the first SDL haptic device that accepts simple rumble. Open keeps one
 * handle for the life of the connection; presets and emphasis calls are each turned into a pulse
 * that Rumble sends to it. Without a handle those calls return with no effect.
 */
#include "engine/backends/desktop/DesktopHaptics.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

DesktopHaptics::~DesktopHaptics() {
    Close();
}

bool DesktopHaptics::Open(std::string* error) {
    // Drops an earlier device first, so a repeated Open neither leaks the handle nor counts the
    // subsystem twice.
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
    // Gives the subsystem back: _subsystem is already set here, though _haptic is still null.
    Close();
    return false;
}

void DesktopHaptics::Close() {
    if (_haptic) SDL_HapticClose(static_cast<SDL_Haptic*>(_haptic));
    _haptic = nullptr;
    _name.clear();
    // SDL counts inits per subsystem, so the flag pairs one quit with each successful init.
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK);
    _subsystem = false;
}

void DesktopHaptics::Rumble(const HapticPulse& pulse) {
    // SDL's simple rumble is one pulse at a time (a new one replaces it): several taps are
    // played as their whole span.
    if (!_haptic || pulse.Silent()) return;
    SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(_haptic), std::clamp(pulse.strength, 0.f, 1.f),
                         static_cast<Uint32>(pulse.SpanMs()));
}

void DesktopHaptics::PlayPreset(HapticPreset preset) {
    Rumble(PulseOf(preset));
}

void DesktopHaptics::PlayEmphasis(float amplitude, float frequency) {
    Rumble(EmphasisPulse(amplitude, frequency));
}

} // namespace engine
