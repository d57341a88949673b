#pragma once
// Seedable pseudo-random numbers. The generator (xoshiro128**, seeded through splitmix32) uses only
// 32-bit integer arithmetic, so a seed gives the same sequence on every platform and compiler.
//
// `Rng` is an instance with its own state; `Random` is a static facade over one process-wide Rng for
// game code that just wants "a random number". The facade is meant for the main thread: it is not
// synchronised, so code on other threads owns an Rng of its own.
#include "engine/math/Types.h"

#include <array>
#include <cstdint>

namespace engine {

class Rng {
public:
    using State = std::array<std::uint32_t, 4>;

    static constexpr std::uint32_t kDefaultSeed = 0x9E3779B9u;

    Rng() { SetSeed(kDefaultSeed); }
    explicit Rng(std::uint32_t seed) { SetSeed(seed); }

    /// Restarts the sequence; equal seeds give equal sequences.
    void SetSeed(std::uint32_t seed);
    const State& GetState() const { return state_; }
    /// Resumes a sequence saved with GetState(). An all-zero state (which would only ever yield zeros)
    /// is replaced by the default seed's state.
    void SetState(const State& state);

    /// 32 uniformly distributed bits.
    std::uint32_t NextUInt();
    /// Uniform in [0, 1], both ends included.
    float Value();
    /// Uniform in [min, max], both ends included (the bounds may be given in either order).
    float Range(float min, float max);
    /// Uniform in [min, max): the top is excluded. Returns min when max <= min.
    int Range(int min, int max);

    /// Uniform point in the ball of radius 1 (surface included).
    Vector3 InsideUnitSphere();
    /// Uniform point on the sphere of radius 1.
    Vector3 OnUnitSphere();
    /// Uniform point in the disc of radius 1 (edge included).
    Vector2 InsideUnitCircle();
    /// Uniformly distributed rotation (unit quaternion).
    Quaternion RotationUniform();
    /// Colour from hue, saturation, value and alpha each drawn uniformly from its range (in this order).
    Color ColorHSV(float hueMin = 0.f, float hueMax = 1.f, float saturationMin = 0.f,
                   float saturationMax = 1.f, float valueMin = 0.f, float valueMax = 1.f,
                   float alphaMin = 1.f, float alphaMax = 1.f);

    /// The [0, 1] float a 32-bit draw maps to: the top 24 bits over 2^24 - 1, so 0 and 1 are both reachable.
    static float UnitFromBits(std::uint32_t bits);

private:
    State state_{};
};

/// The process-wide generator. Until InitState is called it runs from Rng::kDefaultSeed, so a run that
/// never seeds it is reproducible; the application seeds it at start-up when it wants variety.
class Random {
public:
    Random() = delete;

    static Rng& Global();
    static void InitState(std::uint32_t seed) { Global().SetSeed(seed); }
    /// Seeds the global generator from the operating system's entropy source; returns the seed used.
    static std::uint32_t InitStateFromEntropy();
    static Rng::State GetState() { return Global().GetState(); }
    static void SetState(const Rng::State& state) { Global().SetState(state); }

    static float Value() { return Global().Value(); }
    static float Range(float min, float max) { return Global().Range(min, max); }
    static int Range(int min, int max) { return Global().Range(min, max); }
    static Vector3 InsideUnitSphere() { return Global().InsideUnitSphere(); }
    static Vector3 OnUnitSphere() { return Global().OnUnitSphere(); }
    static Vector2 InsideUnitCircle() { return Global().InsideUnitCircle(); }
    static Quaternion RotationUniform() { return Global().RotationUniform(); }
    static Color ColorHSV(float hueMin = 0.f, float hueMax = 1.f, float saturationMin = 0.f,
                          float saturationMax = 1.f, float valueMin = 0.f, float valueMax = 1.f,
                          float alphaMin = 1.f, float alphaMax = 1.f) {
        return Global().ColorHSV(hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax, alphaMin,
                                 alphaMax);
    }
};

} // namespace engine
