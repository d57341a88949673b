#pragma once
// A colour ramp over 0..1: colour keys and alpha keys are interpolated independently.
#include "engine/math/Types.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace engine {

/// The key's alpha is not used; opacity comes from the alpha keys.
struct GradientColorKey {
    Color color;
    float time = 0.f;

    friend bool operator==(const GradientColorKey&, const GradientColorKey&) = default;
};

struct GradientAlphaKey {
    float alpha = 1.f;
    float time = 0.f;

    friend bool operator==(const GradientAlphaKey&, const GradientAlphaKey&) = default;
};

enum class GradientMode {
    Blend, ///< linear blend between neighbouring keys
    Fixed, ///< no blending: a key's colour covers the span from the previous key up to its own time
};

class Gradient {
public:
    /// No keys: evaluates to opaque white everywhere.
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
             GradientMode mode = GradientMode::Blend);

    /// Replaces the keys. They are sorted by time (keys with equal times keep their order and make a hard
    /// edge); times are clamped to [0, 1] and a NaN time reads as 0.
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys_; }
    GradientMode Mode() const { return mode_; }
    void SetMode(GradientMode mode) { mode_ = mode; }

    /// Colour at t (clamped to [0, 1]; NaN reads as 0). Before the first key a channel holds the first
    /// key's value, after the last key the last one's. No colour keys give white, no alpha keys alpha 1.
    Color Evaluate(float t) const;

    /// Reads a gradient from
    ///   {"mode": "Blend" | "Fixed", "colorKeys": [...], "alphaKeys": [...]}
    /// or just the colour-key array. A colour key is [time, colour] or {"time": t, "color": colour}, with
    /// the colour "#RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, a] (channels 0..1). An alpha key is
    /// [time, alpha] or {"time": t, "alpha": a}. Without "alphaKeys" the alpha keys are taken from the colour
    /// keys' own alphas. Times must lie in [0, 1], and at least one colour key is needed. On bad input
    /// returns nullopt with a message naming the key index and field in `*error` (when given).
    static std::optional<Gradient> FromJson(const nlohmann::json& j, std::string* error);
    /// The object form with colours as [r, g, b] (exact, HDR-safe) and explicit alpha keys.
    nlohmann::json ToJson() const;

    friend bool operator==(const Gradient&, const Gradient&) = default;

private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
    GradientMode mode_ = GradientMode::Blend;
};

} // namespace engine
