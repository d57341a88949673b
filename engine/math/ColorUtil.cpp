/*
 * Blends colours and converts them to and from HSV, hexadecimal text and the sRGB curve, with pure
 * functions that share no state. Both HSV directions treat hue as six sectors scaled to 0..1. Hex
 * output goes through ToByte, which clamps, so HDR values are lost there, while LerpUnclamped and
 * the transfer curves leave the range open.
 */
#include "engine/math/ColorUtil.h"

#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace engine::ColorUtil {

Color LerpUnclamped(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Lerp(const Color& a, const Color& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

HSV RGBToHSV(const Color& c) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float delta = mx - mn;
    HSV out;
    out.v = mx;
    // This also keeps the divisions by mx and delta below away from zero.
    if (mx <= 0.f || delta <= 0.f) return out; // black or grey: hue and saturation stay 0
    out.s = delta / mx;
    float h;
    if (c.r == mx)
        h = (c.g - c.b) / delta; // between yellow and magenta
    else if (c.g == mx)
        h = 2.f + (c.b - c.r) / delta; // between cyan and yellow
    else
        h = 4.f + (c.r - c.g) / delta; // between magenta and cyan
    // So far hue counts sixths of the circle, with red at 0, green at 2 and blue at 4. Reds
    // leaning to magenta come out negative: (1, 0, 0.5) gives -0.5, then -0.083, and wraps to
    // 0.917.
    h /= 6.f;
    if (h < 0.f) h += 1.f;
    // Adding 1 to a tiny negative hue can round to exactly 1, which is hue 0 again.
    if (h >= 1.f) h -= 1.f;
    out.h = h;
    return out;
}

Color HSVToRGB(float h, float s, float v, bool hdr) {
    // Without this, a NaN or infinite hue would reach the cast to int below, which is undefined
    // for NaN.
    if (!std::isfinite(h)) h = 0.f;
    h -= std::floor(h);
    Color c{v, v, v, 1.f};
    if (s > 0.f) {
        const float h6 = h * 6.f;
        // A tiny negative hue can wrap to exactly 1 and make h6 equal 6. Held in sector 5, f is 1
        // and q equals p, which gives the same colour as hue 0.
        const int sector = std::min(5, static_cast<int>(h6));
        const float f = h6 - static_cast<float>(sector);
        const float p = v * (1.f - s);
        const float q = v * (1.f - s * f);
        const float t = v * (1.f - s * (1.f - f));
        // Hue 0.25 with s = v = 1 gives h6 = 1.5, so sector 1 with f = 0.5 and q = 0.5: the colour
        // (0.5, 1, 0).
        switch (sector) {
        case 0:
            c = {v, t, p, 1.f};
            break;
        case 1:
            c = {q, v, p, 1.f};
            break;
        case 2:
            c = {p, v, t, 1.f};
            break;
        case 3:
            c = {p, q, v, 1.f};
            break;
        case 4:
            c = {t, p, v, 1.f};
            break;
        default:
            c = {v, p, q, 1.f};
            break;
        }
    }
    if (!hdr) {
        c.r = Mathf::Clamp01(c.r);
        c.g = Mathf::Clamp01(c.g);
        c.b = Mathf::Clamp01(c.b);
    }
    return c;
}

namespace {

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

void AppendByte(std::string& out, std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
}

} // namespace

std::optional<Color> ParseHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // The length is even from here on, so text[i + 1] stays in range. With six digits the alpha
    // slot keeps its 1.
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    float channels[4] = {0.f, 0.f, 0.f, 1.f};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Two digits make one byte: "80" is 8 * 16 + 0 = 128, which reads as about 0.502.
        channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::uint8_t ToByte(float channel) {
    // NaN would survive the clamp; treat it as 0 rather than casting garbage.
    if (std::isnan(channel)) return 0;
    // The clamp keeps the product within 0..255, so the cast cannot overflow; 0.5 gives 127.5 and
    // rounds to 128.
    return static_cast<std::uint8_t>(Mathf::Round(Mathf::Clamp01(channel) * 255.f));
}

std::string ToHexRGB(const Color& c) {
    std::string out;
    out.reserve(6);
    AppendByte(out, ToByte(c.r));
    AppendByte(out, ToByte(c.g));
    AppendByte(out, ToByte(c.b));
    return out;
}

std::string ToHexRGBA(const Color& c) {
    std::string out = ToHexRGB(c);
    AppendByte(out, ToByte(c.a));
    return out;
}

float GammaToLinear(float c) {
    // Negative channels take this straight part too, so pow never gets a negative base.
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToGamma(float c) {
    if (c <= 0.0031308f) return c * 12.92f;
    return 1.055f * std::pow(c, 1.f / 2.4f) - 0.055f;
}

Color GammaToLinear(const Color& c) {
    return {GammaToLinear(c.r), GammaToLinear(c.g), GammaToLinear(c.b), c.a};
}
Color LinearToGamma(const Color& c) {
    return {LinearToGamma(c.r), LinearToGamma(c.g), LinearToGamma(c.b), c.a};
}

} // namespace engine::ColorUtil
