/*
 * Stores keyframes in strictly increasing time order and evaluates the cubic Hermite segments
 * between them. AddKey, MoveKey and FromJson keep that order, which the binary searches and the
 * divisions by time differences in Evaluate and AutoTangent rely on. Evaluate folds a time outside
 * the keyed range back into it by the wrap mode, then finds the segment and blends its two keys.
 * FromJson parses the entries, sorts them, rejects repeated times and fills omitted tangents once
 * all keys are in place; ToJson writes a form it can read back.
 */
#include "engine/math/AnimationCurve.h"

#include "engine/math/Mathf.h"
#include "engine/math/detail/JsonRead.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

// The match is exact and case-sensitive; "loop" gives nullopt.
std::optional<WrapMode> WrapModeFromString(std::string_view name) {
    if (name == "Clamp") return WrapMode::Clamp;
    if (name == "Loop") return WrapMode::Loop;
    if (name == "PingPong") return WrapMode::PingPong;
    return std::nullopt;
}

std::string_view WrapModeToString(WrapMode mode) {
    switch (mode) {
    case WrapMode::Clamp:
        return "Clamp";
    case WrapMode::Loop:
        return "Loop";
    case WrapMode::PingPong:
        return "PingPong";
    }
    // A value outside the enum is written as Clamp, so the text is still one that
    // WrapModeFromString accepts.
    return "Clamp";
}

// Keys that AddKey refuses (a repeated or non-finite time) are dropped silently, so the curve can
// end up shorter than the input.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    keys_.reserve(keys.size());
    for (const auto& k : keys)
        AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    AnimationCurve c;
    // With both tangents equal to the slope between the keys, the Hermite segment is a straight
    // line: (0, 1) to (2, 5) gives slope 2. Equal times would divide by zero; the slope is then 0
    // and the second AddKey is refused.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
    c.AddKey({t0, v0, slope, slope});
    c.AddKey({t1, v1, slope, slope});
    return c;
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    AnimationCurve c;
    c.AddKey({t0, v0, 0.f, 0.f});
    c.AddKey({t1, v1, 0.f, 0.f});
    return c;
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    AnimationCurve c;
    c.AddKey({t0, value, 0.f, 0.f});
    c.AddKey({t1, value, 0.f, 0.f});
    return c;
}

// Returns the position of the first key later than the time, or -1 if a key has exactly that time.
// Refusing equal times keeps every segment longer than zero.
int AnimationCurve::FindInsertIndex(float time) const {
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), time,
                                     [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == time) return -1;
    return static_cast<int>(it - keys_.begin());
}

int AnimationCurve::AddKey(const Keyframe& key) {
    if (!std::isfinite(key.time)) return -1;
    const int at = FindInsertIndex(key.time);
    if (at < 0) return -1;
    keys_.insert(keys_.begin() + at, key);
    return at;
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= Length() || !std::isfinite(key.time)) return -1;
    if (keys_[index].time == key.time) {
        keys_[index] = key;
        return index;
    }
    // The old key comes out first, so the returned index counts positions in the final list: with
    // keys at 0, 1 and 2, moving key 0 to time 1.5 returns 1. If the new time is taken, the old
    // key goes back to its former place.
    const Keyframe old = keys_[index];
    keys_.erase(keys_.begin() + index);
    const int at = AddKey(key);
    if (at < 0) keys_.insert(keys_.begin() + index, old);
    return at;
}

bool AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= Length()) return false;
    keys_.erase(keys_.begin() + index);
    return true;
}

// Computes a slope from the times and values of the neighbouring keys, without reading any
// tangents. The index must be in range; a lone key gets 0.
float AnimationCurve::AutoTangent(int i) const {
    const int n = Length();
    if (n < 2) return 0.f;
    auto secant = [this](int a) {
        return (keys_[a + 1].value - keys_[a].value) / (keys_[a + 1].time - keys_[a].time);
    };
    if (i == 0) return secant(0);
    if (i == n - 1) return secant(n - 2);
    const float left = secant(i - 1), right = secant(i);
    // A peak, a dip or a plateau gets a flat tangent so the curve does not overshoot the key.
    if (left * right <= 0.f) return 0.f;
    // For keys (0, 0), (1, 1) and (2, 10) the secants at the middle key are 1 and 9. The slope
    // across both is 5, which the limit of 3 * 1 cuts to 3.
    float m = (keys_[i + 1].value - keys_[i - 1].value) / (keys_[i + 1].time - keys_[i - 1].time);
    // Limiting the slope to three times the gentler neighbouring secant keeps a monotonic run of keys
    // monotonic between them as well.
    const float limit = 3.f * std::min(std::fabs(left), std::fabs(right));
    if (std::fabs(m) > limit) m = std::copysign(limit, m);
    return m;
}

// Sets the tangents once; they do not follow later changes to the neighbouring keys, so call it
// again after moving one.
void AnimationCurve::SmoothTangents(int index) {
    if (index < 0 || index >= Length()) return;
    const float m = AutoTangent(index);
    keys_[index].inTangent = m;
    keys_[index].outTangent = m;
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.f;
    const Keyframe& first = keys_.front();
    const Keyframe& last = keys_.back();
    if (keys_.size() == 1) return first.value;
    // NaN fails both range tests below and would otherwise end up at the last key.
    if (std::isnan(time)) return first.value;

    // Greater than zero, since two or more keys have distinct times; the folding below needs that.
    const float length = last.time - first.time;
    if (time < first.time) {
        // An infinite time has no position within a cycle, so it reads the end key whatever the
        // wrap mode.
        if (preWrap_ == WrapMode::Clamp || !std::isfinite(time)) return first.value;
        time = first.time + (preWrap_ == WrapMode::Loop ? Mathf::Repeat(time - first.time, length)
                                                        : Mathf::PingPong(time - first.time, length));
    } else if (time > last.time) {
        if (postWrap_ == WrapMode::Clamp || !std::isfinite(time)) return last.value;
        // With keys from 0 to 2, time 2.5 becomes 0.5 under Loop and 1.5 under PingPong.
        time = first.time + (postWrap_ == WrapMode::Loop ? Mathf::Repeat(time - first.time, length)
                                                         : Mathf::PingPong(time - first.time, length));
    }

    // The segment [k0, k1) holding the time; the last key's own time reads the last value.
    const auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
    if (it == keys_.end()) return last.value;
    // There is no key before the first one, so it - 1 below must not be reached from here.
    if (it == keys_.begin()) return first.value;
    const Keyframe& k0 = *(it - 1);
    const Keyframe& k1 = *it;

    const float dt = k1.time - k0.time;
    // Tangents are slopes per unit of time, while the weights below work on s from 0 to 1, so the
    // slopes are scaled by the segment's length.
    const float m0 = k0.outTangent * dt;
    const float m1 = k1.inTangent * dt;
    // An infinite tangent on either side of the segment makes it a step. The test must come before
    // the blend, where infinity times a zero weight would give NaN.
    if (!std::isfinite(m0) || !std::isfinite(m1)) return k0.value;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // At s = 0 only h00 is 1 and at s = 1 only h01 is, so the curve passes through both keys.
    // Halfway the weights are 0.5, 0.125, 0.5 and -0.125.
    const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
    const float h10 = s3 - 2.f * s2 + s;
    const float h01 = -2.f * s3 + 3.f * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * m0 + h01 * k1.value + h11 * m1;
}

namespace {

// The flags tell an omitted tangent, to be computed later, from one given as 0.
struct ParsedKey {
    Keyframe key;
    bool hasIn = false, hasOut = false;
    std::size_t source = 0; // index in the input, for messages
};

// Stops at the first problem with a message that starts with the path; out may then be partly
// filled, and FromJson discards it. The array form has either no tangents or both, the object form
// may give just one.
bool ParseKey(const json& entry, const std::string& path, ParsedKey& out, std::string& error) {
    if (entry.is_array()) {
        if (entry.size() != 2 && entry.size() != 4) {
            error = path + ": expected [time, value] or [time, value, inTangent, outTangent], got " +
                    std::to_string(entry.size()) + " element(s)";
            return false;
        }
        if (!detail::ReadFiniteNumber(entry[0], path + ".time", out.key.time, error)) return false;
        if (!detail::ReadFiniteNumber(entry[1], path + ".value", out.key.value, error)) return false;
        if (entry.size() == 4) {
            if (!detail::ReadFiniteNumber(entry[2], path + ".inTangent", out.key.inTangent, error))
                return false;
            if (!detail::ReadFiniteNumber(entry[3], path + ".outTangent", out.key.outTangent, error))
                return false;
            out.hasIn = out.hasOut = true;
        }
        return true;
    }
    if (entry.is_object()) {
        if (!detail::CheckKnownFields(entry, path, {"time", "value", "inTangent", "outTangent"}, error))
            return false;
        for (const char* required : {"time", "value"}) {
            if (!entry.contains(required)) {
                error = path + ": missing \"" + required + "\"";
                return false;
            }
        }
        if (!detail::ReadFiniteNumber(entry["time"], path + ".time", out.key.time, error)) return false;
        if (!detail::ReadFiniteNumber(entry["value"], path + ".value", out.key.value, error)) return false;
        if (entry.contains("inTangent")) {
            if (!detail::ReadFiniteNumber(entry["inTangent"], path + ".inTangent", out.key.inTangent, error))
                return false;
            out.hasIn = true;
        }
        if (entry.contains("outTangent")) {
            if (!detail::ReadFiniteNumber(entry["outTangent"], path + ".outTangent", out.key.outTangent,
                                          error))
                return false;
            out.hasOut = true;
        }
        return true;
    }
    error = path + ": expected a key ([time, value, ...] or {\"time\": ..., \"value\": ...}), got " +
            detail::JsonTypeText(entry);
    return false;
}

// A missing field succeeds and leaves out as it was, which for a new curve is Clamp. A value that
// is not a string fails the same way as an unknown name.
bool ReadWrapMode(const json& obj, const char* field, WrapMode& out, std::string& error) {
    if (!obj.contains(field)) return true;
    const json& v = obj[field];
    const auto mode = v.is_string() ? WrapModeFromString(v.get<std::string>()) : std::nullopt;
    if (!mode) {
        error = std::string("curve.") + field + ": expected \"Clamp\", \"Loop\" or \"PingPong\", got " +
                detail::JsonTypeText(v);
        return false;
    }
    out = *mode;
    return true;
}

} // namespace

std::optional<AnimationCurve> AnimationCurve::FromJson(const json& j, std::string* errorOut) {
    std::string unused;
    // The helpers can write a message without checking whether the caller wants one.
    std::string& error = errorOut ? *errorOut : unused;
    const json* keys = nullptr;
    AnimationCurve curve;
    if (j.is_array()) {
        // The bare array form has no place for wrap modes, so both stay Clamp.
        keys = &j;
    } else if (j.is_object()) {
        if (!detail::CheckKnownFields(j, "curve", {"keys", "preWrapMode", "postWrapMode"}, error))
            return std::nullopt;
        if (!j.contains("keys")) {
            error = "curve: missing \"keys\"";
            return std::nullopt;
        }
        keys = &j["keys"];
        if (!keys->is_array()) {
            error = "curve.keys: expected an array, got " + detail::JsonTypeText(*keys);
            return std::nullopt;
        }
        if (!ReadWrapMode(j, "preWrapMode", curve.preWrap_, error)) return std::nullopt;
        if (!ReadWrapMode(j, "postWrapMode", curve.postWrap_, error)) return std::nullopt;
    } else {
        error = "curve: expected an array of keys or an object with \"keys\", got " + detail::JsonTypeText(j);
        return std::nullopt;
    }

    std::vector<ParsedKey> parsed(keys->size());
    for (std::size_t i = 0; i < keys->size(); ++i) {
        parsed[i].source = i;
        if (!ParseKey((*keys)[i], detail::IndexPath("keys", i), parsed[i], error)) return std::nullopt;
    }
    // Sorting puts equal times side by side, so comparing neighbours finds every repeat. The
    // source index still names an entry by its place in the input.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ParsedKey& a, const ParsedKey& b) { return a.key.time < b.key.time; });
    for (std::size_t i = 1; i < parsed.size(); ++i) {
        if (parsed[i].key.time == parsed[i - 1].key.time) {
            const auto& a = parsed[i - 1];
            const auto& b = parsed[i];
            // The later entry in the input is reported as repeating the earlier one: if entries 0
            // and 2 share a time, 2 is the one named first.
            error = detail::IndexPath("keys", std::max(a.source, b.source)) +
                    ".time: " + json(b.key.time).dump() + " repeats the time of " +
                    detail::IndexPath("keys", std::min(a.source, b.source));
            return std::nullopt;
        }
    }

    // The keys are already sorted and distinct, so they are appended without AddKey's search.
    curve.keys_.reserve(parsed.size());
    for (const auto& p : parsed)
        curve.keys_.push_back(p.key);
    // This needs a pass of its own because AutoTangent looks at the key on either side. Only the
    // omitted side is filled; a given tangent is kept.
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i].hasIn && parsed[i].hasOut) continue;
        const float m = curve.AutoTangent(static_cast<int>(i));
        if (!parsed[i].hasIn) curve.keys_[i].inTangent = m;
        if (!parsed[i].hasOut) curve.keys_[i].outTangent = m;
    }
    return curve;
}

json AnimationCurve::ToJson() const {
    // Starting from an explicit array makes a curve without keys write [] rather than null, which
    // FromJson would reject.
    json keys = json::array();
    for (const auto& k : keys_)
        keys.push_back(
            {{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent}});
    return {{"keys", std::move(keys)},
            {"preWrapMode", std::string(WrapModeToString(preWrap_))},
            {"postWrapMode", std::string(WrapModeToString(postWrap_))}};
}

} // namespace engine
