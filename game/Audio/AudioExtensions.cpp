/*
 * Translates volumes between the game's linear scale and the mixer's decibels.
 */
#include "game/Audio/AudioExtensions.h"

#include "engine/audio/Decibels.h"

namespace Kaldor::Extensions {

void AudioExtensions::SetVolume(engine::AudioMixer& mixer, std::string_view exposedName,
                                float decimalVolume) {
    mixer.SetFloat(exposedName, engine::Audio::LinearToDecibel(decimalVolume));
}

float AudioExtensions::GetVolume(const engine::AudioMixer& mixer, std::string_view exposedName) {
    float db = 0.f;
    // Returning here matters: converting the initial 0 dB would report a missing parameter as full
    // volume, 1.
    if (!mixer.GetFloat(exposedName, db)) return 0.f;
    return engine::Audio::DecibelToLinear(db);
}

} // namespace Kaldor::Extensions
