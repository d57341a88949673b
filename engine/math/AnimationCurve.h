#pragma once
// A float-to-float curve made of keyframes joined by cubic Hermite segments.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One point of a curve. Tangents are slopes (value per unit of time) on either side of the key; an
/// infinite tangent makes the segment it touches a step that holds the left key's value.
struct Keyframe {
    float time = 0.f;
    float value = 0.f;
    float inTangent = 0.f;
    float outTangent = 0.f;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

/// What a curve does before its first key (pre) and after its last key (post).
enum class WrapMode {
    Clamp,    ///< hold the end key's value
    Loop,     ///< repeat the keyed range
    PingPong, ///< repeat it forwards and backwards
};

std::optional<WrapMode> WrapModeFromString(std::string_view name);
std::string_view WrapModeToString(WrapMode mode);

class AnimationCurve {
public:
    /// No keys: evaluates to 0 everywhere.
    AnimationCurve() = default;
    /// Keys in any order; they are sorted by time, and of keys sharing a time the first is kept.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    /// A straight line through (t0, v0) and (t1, v1). With t0 == t1 the curve is the single key (t0, v0).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    /// From (t0, v0) to (t1, v1) with flat tangents at both ends (a smoothstep).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    /// `value` from t0 to t1.
    static AnimationCurve Constant(float t0, float t1, float value);

    /// Inserts a key in time order and returns its index, or -1 (nothing added) when a key already has
    /// that time or the time is not finite. The two-number form adds flat tangents.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.f, 0.f}); }
    /// Replaces key `index` (re-sorting if its time changed); returns its new index, or -1 when the index
    /// is out of range or another key has the new time (the curve is then unchanged).
    int MoveKey(int index, const Keyframe& key);
    /// Removes key `index`; false when out of range.
    bool RemoveKey(int index);
    void ClearKeys() { keys_.clear(); }

    /// Sets the tangents of key `index` from its neighbours, as FromJson does for omitted tangents.
    void SmoothTangents(int index);

    const std::vector<Keyframe>& Keys() const { return keys_; }
    int Length() const { return static_cast<int>(keys_.size()); }

    WrapMode PreWrapMode() const { return preWrap_; }
    WrapMode PostWrapMode() const { return postWrap_; }
    void SetPreWrapMode(WrapMode m) { preWrap_ = m; }
    void SetPostWrapMode(WrapMode m) { postWrap_ = m; }

    /// Value at `time`: 0 without keys, the key's value with one key, otherwise the Hermite segment
    /// containing the time, with the wrap modes outside the keyed range. NaN time reads as the first key.
    float Evaluate(float time) const;

    /// Reads a curve from either form:
    ///   [[time, value], [time, value, inTangent, outTangent], ...]
    ///   {"keys": [{"time": t, "value": v, "inTangent": a, "outTangent": b}, ...],
    ///    "preWrapMode": "Clamp" | "Loop" | "PingPong", "postWrapMode": ...}
    /// The key entries of either form may be arrays or objects. Omitted tangents are computed from the
    /// neighbouring keys (Catmull-Rom slopes, flat at local peaks and dips, one-sided at the ends). Keys may
    /// be listed in any order; two keys with the same time are an error. On bad input returns nullopt and
    /// puts a message naming the offending key index and field into `*error` (when given).
    static std::optional<AnimationCurve> FromJson(const nlohmann::json& j, std::string* error);
    /// The object form, with every tangent written out; reads back to an equal curve as long as no tangent
    /// is infinite (JSON has no infinity, such tangents come out as null).
    nlohmann::json ToJson() const;

    friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

private:
    int FindInsertIndex(float time) const;
    float AutoTangent(int index) const;

    std::vector<Keyframe> keys_;
    WrapMode preWrap_ = WrapMode::Clamp;
    WrapMode postWrap_ = WrapMode::Clamp;
};

} // namespace engine
