#include "engine/math/Mathf.h"

#include <array>
#include <cstdint>

namespace engine::Mathf {

namespace {

// The lattice hash: a fixed shuffle of 0..255, repeated once so that two chained look-ups never need a wrap.
// It is built from a constant seed at compile time, so noise values never change between builds.
constexpr std::array<std::uint8_t, 512> MakePermutation() {
    std::array<std::uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i)
        p[i] = static_cast<std::uint8_t>(i);
    std::uint32_t s = 0x2545F491u;
    for (int i = 255; i > 0; --i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const int j = static_cast<int>(s % static_cast<std::uint32_t>(i + 1));
        const std::uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    std::array<std::uint8_t, 512> out{};
    for (int i = 0; i < 512; ++i)
        out[i] = p[i & 255];
    return out;
}

constexpr std::array<std::uint8_t, 512> kPerm = MakePermutation();

// Eight unit gradients, 45 degrees apart.
constexpr float kDiag = 0.70710678118654752f;
constexpr float kGradX[8] = {1.f, kDiag, 0.f, -kDiag, -1.f, -kDiag, 0.f, kDiag};
constexpr float kGradY[8] = {0.f, kDiag, 1.f, kDiag, 0.f, -kDiag, -1.f, -kDiag};

float Fade(float t) {
    return t * t * t * (t * (t * 6.f - 15.f) + 10.f);
}

float Corner(int ix, int iy, float dx, float dy) {
    const int g = kPerm[kPerm[ix] + iy] & 7;
    return kGradX[g] * dx + kGradY[g] * dy;
}

// Splits a coordinate into its lattice cell (reduced to 0..255) and the offset inside it. Working in double
// keeps the cast defined for any finite float, however large.
void Split(float v, int& cell, float& frac) {
    const double d = v;
    const double f = std::floor(d);
    frac = static_cast<float>(d - f);
    cell = static_cast<int>(f - 256.0 * std::floor(f / 256.0));
}

} // namespace

float PerlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    int ix, iy;
    float fx, fy;
    Split(x, ix, fx);
    Split(y, iy, fy);
    const int ix1 = (ix + 1) & 255, iy1 = (iy + 1) & 255;

    const float n00 = Corner(ix, iy, fx, fy);
    const float n10 = Corner(ix1, iy, fx - 1.f, fy);
    const float n01 = Corner(ix, iy1, fx, fy - 1.f);
    const float n11 = Corner(ix1, iy1, fx - 1.f, fy - 1.f);

    const float u = Fade(fx), v = Fade(fy);
    const float nx0 = LerpUnclamped(n00, n10, u);
    const float nx1 = LerpUnclamped(n01, n11, u);
    const float n = LerpUnclamped(nx0, nx1, v);
    // With unit gradients the raw value stays within +-sqrt(1/2); scale that onto 0..1.
    return 0.5f + n * kDiag;
}

} // namespace engine::Mathf
