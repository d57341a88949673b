#include "engine/math/Random.h"

#include "engine/math/ColorUtil.h"
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace engine {

namespace {

std::uint32_t Rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

// splitmix32: spreads one 32-bit seed over the four state words so that nearby seeds start far apart.
std::uint32_t SplitMix32(std::uint32_t& s) {
    std::uint32_t z = (s += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

} // namespace

void Rng::SetSeed(std::uint32_t seed) {
    std::uint32_t s = seed;
    for (auto& word : state_)
        word = SplitMix32(s);
    // splitmix32 is a bijection per step, but guard the degenerate all-zero state anyway.
    if (state_ == State{}) state_[0] = 1u;
}

void Rng::SetState(const State& state) {
    if (state == State{})
        SetSeed(kDefaultSeed);
    else
        state_ = state;
}

std::uint32_t Rng::NextUInt() {
    const std::uint32_t result = Rotl(state_[1] * 5u, 7) * 9u;
    const std::uint32_t t = state_[1] << 9;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 11);
    return result;
}

float Rng::UnitFromBits(std::uint32_t bits) {
    // 24 bits fit a float mantissa exactly, and the division is correctly rounded, so the top value gives
    // exactly 1.
    return static_cast<float>(bits >> 8) / 16777215.f;
}

float Rng::Value() {
    return UnitFromBits(NextUInt());
}

float Rng::Range(float min, float max) {
    const float u = Value();
    // The two-product form is exact at u = 0 and u = 1 and does not overflow for bounds of opposite sign
    // near the float limits, where (max - min) would.
    const float v = min * (1.f - u) + max * u;
    return std::clamp(v, std::min(min, max), std::max(min, max));
}

int Rng::Range(int min, int max) {
    if (max <= min) return min;
    const std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    // Multiply-shift with rejection of the short tail: unbiased for every span.
    std::uint64_t m = static_cast<std::uint64_t>(NextUInt()) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(NextUInt()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

Vector3 Rng::InsideUnitSphere() {
    // Rejection from the enclosing cube keeps the density exactly uniform; about half the tries succeed.
    for (;;) {
        const Vector3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (Mathf::SqrMagnitude(p) <= 1.f) return p;
    }
}

Vector3 Rng::OnUnitSphere() {
    // Archimedes: the height is uniform on a sphere, the longitude independent of it.
    const float z = Range(-1.f, 1.f);
    const float phi = Range(0.f, 2.f * Mathf::PI);
    const float r = std::sqrt(std::max(0.f, 1.f - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

Vector2 Rng::InsideUnitCircle() {
    for (;;) {
        const Vector2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (p.x * p.x + p.y * p.y <= 1.f) return p;
    }
}

Quaternion Rng::RotationUniform() {
    // Three uniforms mapped onto the unit 3-sphere; the result is uniform over rotations.
    const float u1 = Value();
    const float a = 2.f * Mathf::PI * Value();
    const float b = 2.f * Mathf::PI * Value();
    const float s1 = std::sqrt(1.f - u1), s2 = std::sqrt(u1);
    return Mathf::Normalize(
        Quaternion(s2 * std::cos(b), s1 * std::sin(a), s1 * std::cos(a), s2 * std::sin(b)));
}

Color Rng::ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                    float valueMax, float alphaMin, float alphaMax) {
    const float h = Range(hueMin, hueMax);
    const float s = Range(saturationMin, saturationMax);
    const float v = Range(valueMin, valueMax);
    const float a = Range(alphaMin, alphaMax);
    Color c = ColorUtil::HSVToRGB(h, s, v, true);
    c.a = a;
    return c;
}

Rng& Random::Global() {
    static Rng rng;
    return rng;
}

std::uint32_t Random::InitStateFromEntropy() {
    std::random_device device;
    const std::uint32_t seed = static_cast<std::uint32_t>(device());
    InitState(seed);
    return seed;
}

} // namespace engine
