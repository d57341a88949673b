#pragma once
// Colour conversions: blending, HSV, hexadecimal text and the sRGB transfer curve.
#include "engine/math/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::ColorUtil {

/// Hue, saturation and value, each 0..1 for colours in 0..1 (value exceeds 1 for HDR colours).
struct HSV {
    float h = 0.f, s = 0.f, v = 0.f;
};

/// Channel-wise blend, t clamped to [0, 1].
Color Lerp(const Color& a, const Color& b, float t);
/// Channel-wise blend, t used as given (extrapolates outside [0, 1]).
Color LerpUnclamped(const Color& a, const Color& b, float t);

/// Alpha is ignored. Greys (and black) have hue 0 and saturation 0.
HSV RGBToHSV(const Color& c);
/// Hue wraps around (1.25 is the same as 0.25); alpha is 1. With hdr false the result is clamped to 0..1.
Color HSVToRGB(float h, float s, float v, bool hdr = true);
inline Color HSVToRGB(const HSV& hsv, bool hdr = true) {
    return HSVToRGB(hsv.h, hsv.s, hsv.v, hdr);
}

/// Parses "#RRGGBB" or "#RRGGBBAA" (the '#' may be left out, digits in either case). Alpha defaults to 1.
std::optional<Color> ParseHex(std::string_view text);
/// "RRGGBB" and "RRGGBBAA": channels clamped to 0..1, rounded to bytes, upper-case, no '#'.
std::string ToHexRGB(const Color& c);
std::string ToHexRGBA(const Color& c);
/// A channel as a byte: clamped to 0..1, times 255, rounded half to even.
std::uint8_t ToByte(float channel);

/// sRGB transfer curve. Alpha is linear in both spaces and passes through unchanged.
float GammaToLinear(float c);
float LinearToGamma(float c);
Color GammaToLinear(const Color& c);
Color LinearToGamma(const Color& c);

} // namespace engine::ColorUtil
