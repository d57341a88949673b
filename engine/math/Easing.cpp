/*
 * Maps elapsed time to an eased fraction through one switch over the ease. Evaluate settles the
 * start, the end and bad input first, so the curve formulas only see x strictly between 0 and 1,
 * and exact end values do not depend on their rounding. Back, elastic and flash eases each read
 * the two tuning parameters their own way; for the last two a Make function turns them into a
 * small shape struct that the In, Out and InOut variants share. Nothing here is mutable shared
 * state. The name lookups are separate and use one constant table.
 */
#include "engine/math/Easing.h"

#include "engine/math/Mathf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace engine {

namespace {

constexpr float kHalfPi = Mathf::PI * 0.5f;
constexpr float kTwoPi = Mathf::PI * 2.f;

// Four parabolas of equal curvature, where k is d squared, so the first reaches 1 at x = 1/d. Each
// later arc is centred on its offset and bottoms out at 1 - 1/4, 1 - 1/16 and 1 - 1/64, meeting
// its neighbours at 1. For x = 0.5 the second arc applies: x becomes about -0.045 and the result
// is 0.0156 + 0.75 = 0.7656.
float OutBounce(float x) {
    constexpr float k = 7.5625f, d = 2.75f;
    if (x < 1.f / d) return k * x * x;
    if (x < 2.f / d) {
        x -= 1.5f / d;
        return k * x * x + 0.75f;
    }
    if (x < 2.5f / d) {
        x -= 2.25f / d;
        return k * x * x + 0.9375f;
    }
    x -= 2.625f / d;
    return k * x * x + 0.984375f;
}

float InBounce(float x) {
    return 1.f - OutBounce(1.f - x);
}

// Elastic: a sine of period p (fraction of the duration) under an exponential envelope. The phase s makes
// the curve pass exactly through the end value.
struct ElasticShape {
    float a, p, s;
};

// Converts the period from time units to a fraction of the duration. The default is used for a
// period that is zero, negative or NaN, and again if the division gives zero or a non-finite
// value.
ElasticShape MakeElastic(float amplitude, float period, float duration, float defaultPeriod) {
    float p = period > 0.f ? period / duration : defaultPeriod;
    if (!(p > 0.f) || !std::isfinite(p)) p = defaultPeriod;
    float a = amplitude;
    float s;
    // Written as a negated comparison so that NaN also falls back to amplitude 1. asin(1 / a)
    // needs a >= 1, and p / 4 is what the other branch would give at a = 1. An amplitude of
    // 1.70158 with p = 0.3 gives s of about 0.03.
    if (!(a >= 1.f) || !std::isfinite(a)) {
        a = 1.f;
        s = p / 4.f;
    } else {
        s = p / kTwoPi * std::asin(1.f / a);
    }
    return {a, p, s};
}

// At x = 1 the sine term is -1/a, which cancels the amplitude and gives 1. Near x = 0 the envelope
// is still about 1/1024, so the exact 0 comes from Evaluate's early return.
float InElastic(float x, const ElasticShape& e) {
    x -= 1.f;
    return -(e.a * std::exp2(10.f * x) * std::sin((x - e.s) * kTwoPi / e.p));
}

float OutElastic(float x, const ElasticShape& e) {
    return e.a * std::exp2(-10.f * x) * std::sin((x - e.s) * kTwoPi / e.p) + 1.f;
}

// Both halves give 0.5 at the middle, where the envelope is 1 and a times the sine is -1, so the
// curve has no jump there.
float InOutElastic(float x, const ElasticShape& e) {
    x = x * 2.f - 1.f; // -1..1 around the middle
    if (x < 0.f) return -0.5f * (e.a * std::exp2(10.f * x) * std::sin((x - e.s) * kTwoPi / e.p));
    return 0.5f * e.a * std::exp2(-10.f * x) * std::sin((x - e.s) * kTwoPi / e.p) + 1.f;
}

// Flash: a raised cosine with n crests of height 1 (the last one exactly at x = 1) under a decay envelope.
struct FlashShape {
    float halfWaves; // 2n - 1 half periods of the cosine
    float decay;     // -1..1
};

FlashShape MakeFlash(float count, float decay) {
    // Bound the count before rounding so absurd input cannot overflow the conversion.
    const float bounded = std::isfinite(count) ? std::clamp(count, 1.f, 100000.f) : 1.f;
    // Rounded half to even (as Mathf::RoundToInt), worked out here because every frame of a flashing
    // tween asks: in this range adding a half is exact in double, so truncating rounds half up, and a
    // tie is then moved down to the even neighbour.
    int n = static_cast<int>(static_cast<double>(bounded) + 0.5);
    // 2.5 truncates to 3, which is a tie and odd, so it drops to 2; 3.5 becomes 4 and stays.
    if (static_cast<double>(n) - static_cast<double>(bounded) == 0.5 && (n & 1)) --n;
    n = std::max(1, n);
    const float d = std::isfinite(decay) ? Mathf::Clamp(decay, -1.f, 1.f) : 0.f;
    return {static_cast<float>(2 * n - 1), d};
}

// An odd number of half periods makes the wave start at 0 and end at 1. With n = 2 there are 3
// half periods: crests at x = 1/3 and 1, and a dip to 0 at 2/3.
float FlashWave(float x, const FlashShape& f) {
    return 0.5f * (1.f - std::cos(f.halfWaves * Mathf::PI * x));
}

// How far the flashes have decayed: 0 at the start, 1 at the end, shaped by the decay setting.
float FlashProgress(float x, const FlashShape& f) {
    // The exponent runs from 1 to 3 with the strength of the decay. At x = 0.5, decay 1 gives
    // 0.875, decay 0 gives 0.5 and decay -1 gives 0.125.
    const float k = 1.f + 2.f * std::fabs(f.decay);
    if (f.decay > 0.f) return 1.f - std::pow(1.f - x, k);
    if (f.decay < 0.f) return std::pow(x, k);
    return x;
}

float OutFlash(float x, const FlashShape& f) {
    const float envelope = 1.f - FlashProgress(x, f);
    // Scales the wave's distance below 1, so crests stay at 1 while dips rise. With n = 2 and
    // decay 0, the dip at x = 2/3 reads 1 - 1/3 = 2/3.
    return 1.f - (1.f - FlashWave(x, f)) * envelope;
}

float InFlash(float x, const FlashShape& f) {
    return 1.f - OutFlash(1.f - x, f);
}

// Blinks around the straight line. The wave and the line meet at both ends, so the envelope need not reach
// zero; stopping it at one half keeps every flash visible however fast the decay is.
float PlainFlash(float x, const FlashShape& f) {
    const float envelope = 1.f - 0.5f * FlashProgress(x, f);
    const float wave = FlashWave(x, f);
    return x + (wave - x) * envelope;
}

float InOutFlash(float x, const FlashShape& f) {
    // Each half runs the full flash count with its own complete decay, so the whole tween shows 2n
    // flashes.
    if (x < 0.5f) return 0.5f * InFlash(2.f * x, f);
    return 0.5f + 0.5f * OutFlash(2.f * x - 1.f, f);
}

// Both name lookups scan this table, so a new enumerator needs a row and a larger size. Raising
// the size without adding the row would leave a value-initialised entry that pairs Unset with an
// empty name.
constexpr std::array<std::pair<Ease, std::string_view>, 36> kNames{{
    {Ease::Unset, "Unset"},           {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},         {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},   {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},       {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},       {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"}, {Ease::InQuart, "InQuart"},
    {Ease::OutQuart, "OutQuart"},     {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},       {Ease::OutQuint, "OutQuint"},
    {Ease::InOutQuint, "InOutQuint"}, {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},       {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},         {Ease::OutCirc, "OutCirc"},
    {Ease::InOutCirc, "InOutCirc"},   {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"}, {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBack, "InBack"},         {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},   {Ease::InBounce, "InBounce"},
    {Ease::OutBounce, "OutBounce"},   {Ease::InOutBounce, "InOutBounce"},
    {Ease::Flash, "Flash"},           {Ease::InFlash, "InFlash"},
    {Ease::OutFlash, "OutFlash"},     {Ease::InOutFlash, "InOutFlash"},
}};

} // namespace

namespace Easing {

float Evaluate(Ease ease, float time, float duration, float overshoot, float period) {
    // The negated comparison catches NaN as well. This precedes the time check, so a zero duration
    // is finished even at time 0.
    if (!(duration > 0.f) || !std::isfinite(duration)) return 1.f;
    const float x = time / duration;
    // NaN time lands here too: an undefined position reads as the start.
    if (!(x > 0.f)) return 0.f;
    if (x >= 1.f) return 1.f;
    if (ease == Ease::Unset) ease = kDefaultEase;

    switch (ease) {
    case Ease::Unset:
    case Ease::Linear:
        return x;

    case Ease::InSine:
        return 1.f - std::cos(x * kHalfPi);
    case Ease::OutSine:
        return std::sin(x * kHalfPi);
    case Ease::InOutSine:
        return -0.5f * (std::cos(Mathf::PI * x) - 1.f);

    case Ease::InQuad:
        return x * x;
    case Ease::OutQuad:
        return -x * (x - 2.f);
    // The InOut polynomials stretch x to 0..2 and join two half-height curves at y = 1. Here x =
    // 0.75 gives y = 1.5, z = 0.5 and a result of 0.875.
    case Ease::InOutQuad: {
        const float y = x * 2.f;
        if (y < 1.f) return 0.5f * y * y;
        const float z = y - 1.f;
        return -0.5f * (z * (z - 2.f) - 1.f);
    }

    case Ease::InCubic:
        return x * x * x;
    case Ease::OutCubic: {
        const float y = x - 1.f;
        return y * y * y + 1.f;
    }
    case Ease::InOutCubic: {
        const float y = x * 2.f;
        if (y < 1.f) return 0.5f * y * y * y;
        const float z = y - 2.f;
        return 0.5f * (z * z * z + 2.f);
    }

    case Ease::InQuart:
        return x * x * x * x;
    case Ease::OutQuart: {
        const float y = x - 1.f;
        return -(y * y * y * y - 1.f);
    }
    case Ease::InOutQuart: {
        const float y = x * 2.f;
        if (y < 1.f) return 0.5f * y * y * y * y;
        const float z = y - 2.f;
        return -0.5f * (z * z * z * z - 2.f);
    }

    case Ease::InQuint:
        return x * x * x * x * x;
    case Ease::OutQuint: {
        const float y = x - 1.f;
        return y * y * y * y * y + 1.f;
    }
    case Ease::InOutQuint: {
        const float y = x * 2.f;
        if (y < 1.f) return 0.5f * y * y * y * y * y;
        const float z = y - 2.f;
        return 0.5f * (z * z * z * z * z + 2.f);
    }

    case Ease::InExpo:
        return std::exp2(10.f * (x - 1.f));
    case Ease::OutExpo:
        return 1.f - std::exp2(-10.f * x);
    case Ease::InOutExpo: {
        const float y = x * 2.f;
        if (y < 1.f) return 0.5f * std::exp2(10.f * (y - 1.f));
        return 0.5f * (2.f - std::exp2(-10.f * (y - 1.f)));
    }

    case Ease::InCirc:
        // max keeps the argument of sqrt from going below zero, which would yield NaN.
        return -(std::sqrt(std::max(0.f, 1.f - x * x)) - 1.f);
    case Ease::OutCirc: {
        const float y = x - 1.f;
        return std::sqrt(std::max(0.f, 1.f - y * y));
    }
    case Ease::InOutCirc: {
        const float y = x * 2.f;
        if (y < 1.f) return -0.5f * (std::sqrt(std::max(0.f, 1.f - y * y)) - 1.f);
        const float z = y - 2.f;
        return 0.5f * (std::sqrt(std::max(0.f, 1.f - z * z)) + 1.f);
    }

    case Ease::InElastic:
        return InElastic(x, MakeElastic(overshoot, period, duration, 0.3f));
    case Ease::OutElastic:
        return OutElastic(x, MakeElastic(overshoot, period, duration, 0.3f));
    case Ease::InOutElastic:
        return InOutElastic(x, MakeElastic(overshoot, period, duration, 0.45f));

    case Ease::InBack: {
        const float s = overshoot;
        // Negative while x < s / (s + 1). With s = 1.70158 it dips to about -0.1 near x = 0.42.
        return x * x * ((s + 1.f) * x - s);
    }
    case Ease::OutBack: {
        const float s = overshoot;
        const float y = x - 1.f;
        return y * y * ((s + 1.f) * y + s) + 1.f;
    }
    case Ease::InOutBack: {
        // Each half is drawn at half height, which would also halve the overshoot. Scaling 1.70158
        // to about 2.595 brings the dip back to about -0.1.
        const float s = overshoot * 1.525f;
        const float y = x * 2.f;
        if (y < 1.f) return 0.5f * (y * y * ((s + 1.f) * y - s));
        const float z = y - 2.f;
        return 0.5f * (z * z * ((s + 1.f) * z + s) + 2.f);
    }

    case Ease::InBounce:
        return InBounce(x);
    case Ease::OutBounce:
        return OutBounce(x);
    case Ease::InOutBounce:
        if (x < 0.5f) return 0.5f * InBounce(x * 2.f);
        return 0.5f * OutBounce(x * 2.f - 1.f) + 0.5f;

    case Ease::Flash:
        // For the flash eases overshoot is the count and period is the decay, which is not divided
        // by the duration.
        return PlainFlash(x, MakeFlash(overshoot, period));
    case Ease::InFlash:
        return InFlash(x, MakeFlash(overshoot, period));
    case Ease::OutFlash:
        return OutFlash(x, MakeFlash(overshoot, period));
    case Ease::InOutFlash:
        return InOutFlash(x, MakeFlash(overshoot, period));
    }
    return x; // an out-of-range enumerator value
}

// Judges the ease alone, without its parameters: InBack with overshoot 0 is plain x cubed but
// still answers false. A new enumerator also gets false until it is listed. Unset is listed
// because kDefaultEase is monotonic, so the two must change together.
bool IsMonotonic(Ease ease) {
    switch (ease) {
    case Ease::Unset:
    case Ease::Linear:
    case Ease::InSine:
    case Ease::OutSine:
    case Ease::InOutSine:
    case Ease::InQuad:
    case Ease::OutQuad:
    case Ease::InOutQuad:
    case Ease::InCubic:
    case Ease::OutCubic:
    case Ease::InOutCubic:
    case Ease::InQuart:
    case Ease::OutQuart:
    case Ease::InOutQuart:
    case Ease::InQuint:
    case Ease::OutQuint:
    case Ease::InOutQuint:
    case Ease::InExpo:
    case Ease::OutExpo:
    case Ease::InOutExpo:
    case Ease::InCirc:
    case Ease::OutCirc:
    case Ease::InOutCirc:
        return true;
    default:
        return false;
    }
}

} // namespace Easing

// The match is case-sensitive, and "Unset" is a valid name that yields Ease::Unset, not nullopt.
std::optional<Ease> EaseFromString(std::string_view name) {
    for (const auto& [ease, text] : kNames)
        if (text == name) return ease;
    return std::nullopt;
}

// The view points at a string literal, so it stays valid for the whole program. A value without a
// row gives an empty view.
std::string_view EaseToString(Ease ease) {
    for (const auto& [e, text] : kNames)
        if (e == ease) return text;
    return {};
}

} // namespace engine
