/*
 * Evaluates a colour ramp held as two independent key lists, one for colour and one for alpha, and
 * converts it to and from JSON. SetKeys cleans the times and sorts both lists, and the constructor
 * and FromJson pass through it, because the binary searches in Sample depend on that order.
 * Evaluate samples each list separately and joins the results. FromJson is stricter than SetKeys:
 * it refuses a time outside 0..1 instead of clamping it, and it stops at the first error, which
 * its helpers write into one shared string.
 */
#include "engine/math/Gradient.h"

#include "engine/math/ColorUtil.h"
#include "engine/math/Mathf.h"
#include "engine/math/detail/JsonRead.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

// Applied to key times and to the sampled position alike. NaN needs its own test because it has no
// place in an ordering.
float SanitiseTime(float t) {
    return std::isnan(t) ? 0.f : Mathf::Clamp01(t);
}

// Shared by colour and alpha keys: the blended or fixed value of a sorted key list at t.
template <typename Key, typename Value, typename Get>
Value Sample(const std::vector<Key>& keys, float t, GradientMode mode, Get get) {
    // The list must be sorted and not empty. Past these two returns t lies strictly between the
    // first and last times, so the searches below always land on a real key.
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    if (mode == GradientMode::Fixed) {
        // Finds the first key at or after t. With keys at 0, 0.5 and 1, both t = 0.3 and t = 0.5
        // take the key at 0.5.
        const auto it = std::lower_bound(keys.begin(), keys.end(), t,
                                         [](const Key& k, float time) { return k.time < time; });
        return get(*it);
    }
    // Finds the first key strictly after t, so k0.time <= t < k1.time and the division below never
    // has a zero divisor, even with equal times. With keys at 0.2, 0.5, 0.5 and 0.8, t = 0.5
    // starts from the second 0.5 key, while values just below it blend towards the first. That is
    // the hard edge.
    const auto hi =
        std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Key& k) { return time < k.time; });
    const Key& k1 = *hi;
    const Key& k0 = *(hi - 1);
    const float f = (t - k0.time) / (k1.time - k0.time);
    return Value::Blend(get(k0), get(k1), f);
}

// Gives Sample the static Blend it expects from its Value type, and leaves out the colour's alpha.
struct Rgb {
    float r, g, b;
    static Rgb Blend(const Rgb& a, const Rgb& b, float f) {
        return {Mathf::LerpUnclamped(a.r, b.r, f), Mathf::LerpUnclamped(a.g, b.g, f),
                Mathf::LerpUnclamped(a.b, b.b, f)};
    }
};

struct Alpha {
    float a;
    static Alpha Blend(const Alpha& x, const Alpha& y, float f) {
        return {Mathf::LerpUnclamped(x.a, y.a, f)};
    }
};

bool ReadTime(const json& j, const std::string& path, float& out, std::string& error) {
    if (!detail::ReadFiniteNumber(j, path, out, error)) return false;
    // Out-of-range times are refused, not clamped, so a typing mistake in the data is reported.
    if (out < 0.f || out > 1.f) {
        error = path + ": " + j.dump() + " is outside 0..1";
        return false;
    }
    return true;
}

bool ReadColor(const json& j, const std::string& path, Color& out, std::string& error) {
    if (j.is_string()) {
        const auto c = ColorUtil::ParseHex(j.get<std::string>());
        if (!c) {
            error = path + ": " + j.dump() + " is not a colour (\"#RRGGBB\" or \"#RRGGBBAA\")";
            return false;
        }
        out = *c;
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so a three-element array gives an opaque colour. No range is imposed
        // on the channels here, which leaves room for HDR values above 1.
        float ch[4] = {0.f, 0.f, 0.f, 1.f};
        static constexpr const char* kNames[] = {".r", ".g", ".b", ".a"};
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!detail::ReadFiniteNumber(j[i], path + kNames[i], ch[i], error)) return false;
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    error =
        path + ": expected \"#RRGGBB\", \"#RRGGBBAA\", [r, g, b] or [r, g, b, a], got " +
        (j.is_array() ? "an array of " + std::to_string(j.size()) + " element(s)" : detail::JsonTypeText(j));
    return false;
}

// Reads a [time, x] pair or a {"time": t, "<field>": x} object; `readValue` reads x.
template <typename ReadValue>
bool ReadKey(const json& entry, const std::string& path, const char* field, float& time, std::string& error,
             ReadValue readValue) {
    // Both forms of a key report errors under the same field path, even though the array form has
    // no field names.
    const std::string valuePath = path + "." + field;
    if (entry.is_array()) {
        if (entry.size() != 2) {
            error = path + ": expected [time, " + field + "], got " + std::to_string(entry.size()) +
                    " element(s)";
            return false;
        }
        // The value is read only if the time was good, so the first error message is not
        // overwritten.
        return ReadTime(entry[0], path + ".time", time, error) && readValue(entry[1], valuePath);
    }
    if (entry.is_object()) {
        if (!detail::CheckKnownFields(entry, path, {"time", field}, error)) return false;
        // Must come before the lookups below: operator[] on a const json object requires the key
        // to exist.
        for (const char* required : {"time", field}) {
            if (!entry.contains(required)) {
                error = path + ": missing \"" + required + "\"";
                return false;
            }
        }
        return ReadTime(entry["time"], path + ".time", time, error) && readValue(entry[field], valuePath);
    }
    error = path + ": expected [time, " + field + "] or {\"time\": ..., \"" + field + "\": ...}, got " +
            detail::JsonTypeText(entry);
    return false;
}

} // namespace

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode mode)
    : mode_(mode) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    // Runs before sorting because a NaN time would break the strict ordering that the sort needs.
    for (auto& k : colorKeys)
        k.time = SanitiseTime(k.time);
    for (auto& k : alphaKeys)
        k.time = SanitiseTime(k.time);
    // Stability matters for equal times: with red then blue at 0.5, the ramp blends up to red and
    // continues from blue. Swapping them would reverse the edge.
    std::stable_sort(colorKeys.begin(), colorKeys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

Color Gradient::Evaluate(float t) const {
    // A NaN would pass both end checks in Sample, and its upper_bound would then return end(),
    // which is dereferenced.
    t = SanitiseTime(t);
    Rgb rgb{1.f, 1.f, 1.f};
    if (!colorKeys_.empty())
        rgb = Sample<GradientColorKey, Rgb>(colorKeys_, t, mode_, [](const GradientColorKey& k) {
            return Rgb{k.color.r, k.color.g, k.color.b};
        });
    float a = 1.f;
    if (!alphaKeys_.empty())
        a = Sample<GradientAlphaKey, Alpha>(alphaKeys_, t, mode_, [](const GradientAlphaKey& k) {
                return Alpha{k.alpha};
            }).a;
    return {rgb.r, rgb.g, rgb.b, a};
}

std::optional<Gradient> Gradient::FromJson(const json& j, std::string* errorOut) {
    std::string unused;
    // Binding to a scratch string when the caller gives none lets each helper write its message
    // without a null check.
    std::string& error = errorOut ? *errorOut : unused;
    // These point into j and are used only during this call. alphaKeys staying null means the
    // alphas come from the colour keys.
    const json* colorKeys = nullptr;
    const json* alphaKeys = nullptr;
    GradientMode mode = GradientMode::Blend;
    if (j.is_array()) {
        colorKeys = &j;
    } else if (j.is_object()) {
        if (!detail::CheckKnownFields(j, "gradient", {"mode", "colorKeys", "alphaKeys"}, error))
            return std::nullopt;
        if (j.contains("mode")) {
            const json& m = j["mode"];
            // A mode that is not a string ends in the same error as an unknown name, instead of
            // get throwing.
            const std::string name = m.is_string() ? m.get<std::string>() : std::string();
            if (name == "Blend") {
                mode = GradientMode::Blend;
            } else if (name == "Fixed") {
                mode = GradientMode::Fixed;
            } else {
                error = "gradient.mode: expected \"Blend\" or \"Fixed\", got " + detail::JsonTypeText(m);
                return std::nullopt;
            }
        }
        if (!j.contains("colorKeys")) {
            error = "gradient: missing \"colorKeys\"";
            return std::nullopt;
        }
        colorKeys = &j["colorKeys"];
        if (j.contains("alphaKeys")) alphaKeys = &j["alphaKeys"];
    } else {
        error = "gradient: expected an object or an array of colour keys, got " + detail::JsonTypeText(j);
        return std::nullopt;
    }

    if (!colorKeys->is_array()) {
        error = "colorKeys: expected an array, got " + detail::JsonTypeText(*colorKeys);
        return std::nullopt;
    }
    if (colorKeys->empty()) {
        error = "colorKeys: at least one key is needed";
        return std::nullopt;
    }
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
    for (std::size_t i = 0; i < colorKeys->size(); ++i) {
        GradientColorKey key;
        const std::string path = detail::IndexPath("colorKeys", i);
        if (!ReadKey((*colorKeys)[i], path, "color", key.time, error,
                     [&](const json& v, const std::string& p) { return ReadColor(v, p, key.color, error); }))
            return std::nullopt;
        colors.push_back(key);
        // Aggregate order is alpha, then time. A key [0.5, [1, 0, 0, 0.25]] adds an alpha key of
        // 0.25 at 0.5.
        if (!alphaKeys) alphas.push_back({key.color.a, key.time});
    }
    // An explicit empty array is accepted and means alpha 1 everywhere; unlike a missing field, it
    // ignores the alphas in the colours.
    if (alphaKeys) {
        if (!alphaKeys->is_array()) {
            error = "alphaKeys: expected an array, got " + detail::JsonTypeText(*alphaKeys);
            return std::nullopt;
        }
        for (std::size_t i = 0; i < alphaKeys->size(); ++i) {
            GradientAlphaKey key;
            const std::string path = detail::IndexPath("alphaKeys", i);
            if (!ReadKey((*alphaKeys)[i], path, "alpha", key.time, error,
                         [&](const json& v, const std::string& p) {
                             return detail::ReadFiniteNumber(v, p, key.alpha, error);
                         }))
                return std::nullopt;
            alphas.push_back(key);
        }
    }
    // Done only after those alphas were copied above. It also matches what the three channels
    // written by ToJson read back as.
    for (auto& c : colors)
        c.color.a = 1.f; // alpha lives in the alpha keys
    // Sorting happens in the constructor, after parsing, so the indices in error messages follow
    // the input order.
    return Gradient(std::move(colors), std::move(alphas), mode);
}

json Gradient::ToJson() const {
    // Starts as an explicit array because a default json value is null, and an empty key list must
    // be written as [].
    json colors = json::array();
    for (const auto& k : colorKeys_)
        colors.push_back({{"time", k.time}, {"color", json::array({k.color.r, k.color.g, k.color.b})}});
    json alphas = json::array();
    for (const auto& k : alphaKeys_)
        alphas.push_back({{"time", k.time}, {"alpha", k.alpha}});
    // Alpha keys are written even if they were derived from colours, since the colours are saved
    // without alpha and could not restore them.
    return {{"mode", mode_ == GradientMode::Fixed ? "Fixed" : "Blend"},
            {"colorKeys", std::move(colors)},
            {"alphaKeys", std::move(alphas)}};
}

} // namespace engine
