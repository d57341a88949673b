#pragma once
// Conversions between a linear volume (0..1, 1 = unchanged) and the mixer's decibels.
#include <cmath>

namespace engine::Audio {

/// The quietest level the mixer knows; a group at or below it is silent.
inline constexpr float MinDecibels = -80.f;

/// 20 * log10(v), with everything below 0.0001 (and NaN) mapped to -80 dB. 0.0001 itself
/// gives -80 dB through the logarithm, so the two rules meet. Values above 1 give positive
/// decibels; nothing clamps them.
inline float LinearToDecibel(float v) {
    if (!(v >= 0.0001f)) return MinDecibels;
    return 20.f * std::log10(v);
}

/// 10^(dB / 20): 0 dB gives 1, -80 dB gives 0.0001.
inline float DecibelToLinear(float db) {
    return std::pow(10.f, db / 20.f);
}

} // namespace engine::Audio
