#pragma once
// A group's linear volume (0..1) as the mixer's exposed decibel parameter, and back.
#include "engine/audio/AudioMixer.h"

#include <memory>
#include <string_view>

namespace Kaldor::Extensions {

class AudioExtensions {
public:
    AudioExtensions() = delete;
    /// Sets `exposedName` to 20·log10(volume) dB, or -80 dB (silence) below 0.0001.
    static void SetVolume(engine::AudioMixer& mixer, std::string_view exposedName, float decimalVolume);
    /// 10^(dB / 20) of the parameter; 0 when the mixer has no such parameter.
    static float GetVolume(const engine::AudioMixer& mixer, std::string_view exposedName);
};

} // namespace Kaldor::Extensions
