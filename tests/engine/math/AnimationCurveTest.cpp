/*
 * Checks how a keyed curve is built, sampled and read from JSON, with expected values worked out
 * by hand from the keys. Keys enter through factories, AddKey, a key list or FromJson, and
 * Evaluate then blends between neighbouring keys by their tangents or applies a wrap mode outside
 * the key range. The tests read results through Evaluate, Keys and returned indices, and Slope
 * turns Evaluate into a measured derivative to compare with tangents. Refusals show as -1, false
 * or an empty optional with an error text.
 */
#include "engine/math/AnimationCurve.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace engine;
using nlohmann::json;

namespace {

// Central difference over t - h to t + h. Keep t at least h away from a key or range end,
// otherwise the two samples straddle a kink and the result mixes two slopes.
float Slope(const AnimationCurve& c, float t) {
    const float h = 1e-3f;
    return (c.Evaluate(t + h) - c.Evaluate(t - h)) / (2.f * h);
}

} // namespace

TEST(AnimationCurve, EmptyAndSingleKeyCurves) {
    const AnimationCurve empty;
    for (float t : {-1.f, 0.f, 0.5f, 10.f})
        EXPECT_EQ(empty.Evaluate(t), 0.f);

    // A single key spans no time, so Loop has no period to wrap by, and the tangents 5 and -5 have
    // no segment to act on. The key's value must come back unchanged at any distance.
    AnimationCurve one;
    one.AddKey({2.f, 7.f, 5.f, -5.f});
    one.SetPostWrapMode(WrapMode::Loop);
    for (float t : {-100.f, 0.f, 2.f, 2.5f, 1e6f})
        EXPECT_EQ(one.Evaluate(t), 7.f) << t;
}

TEST(AnimationCurve, FactoryShapes) {
    // From (0, 1) to (2, 5) the slope is (5 - 1) / (2 - 0) = 2, hence 1 + 2t below.
    const AnimationCurve linear = AnimationCurve::Linear(0.f, 1.f, 2.f, 5.f);
    for (float t : {0.f, 0.5f, 1.f, 1.7f, 2.f})
        EXPECT_NEAR(linear.Evaluate(t), 1.f + 2.f * t, 1e-5f) << t;
    // Without a wrap mode set, the end values hold: extending the line would give -5 and 19 here.
    EXPECT_EQ(linear.Evaluate(-3.f), 1.f);
    EXPECT_EQ(linear.Evaluate(9.f), 5.f);

    // EaseInOut is a smoothstep: flat at both ends, symmetric, halfway at the middle.
    const AnimationCurve ease = AnimationCurve::EaseInOut(1.f, 0.f, 3.f, 10.f);
    EXPECT_NEAR(ease.Evaluate(2.f), 5.f, 1e-5f);
    // Time 1.5 is a quarter of the way from 1 to 3, so 3u² - 2u³ = 0.1875 - 0.03125 = 0.15625, and
    // the value is 1.5625.
    EXPECT_NEAR(ease.Evaluate(1.5f), 10.f * (3 * 0.0625f - 2 * 0.015625f), 1e-4f);
    EXPECT_NEAR(ease.Evaluate(1.5f) + ease.Evaluate(2.5f), 10.f, 1e-4f);
    // Sampled 0.001 inside the end so that Slope does not reach into the clamped part, which is
    // flat whatever the tangent is. The true slope there is about 0.015, hence the loose
    // tolerance.
    EXPECT_NEAR(Slope(ease, 1.001f), 0.f, 0.05f);
    EXPECT_NEAR(Slope(ease, 2.999f), 0.f, 0.05f);

    const AnimationCurve constant = AnimationCurve::Constant(0.f, 4.f, 3.f);
    for (float t : {-1.f, 0.f, 1.3f, 4.f, 8.f})
        EXPECT_EQ(constant.Evaluate(t), 3.f);

    // Both ends share time 1, and times are unique, so only the first key with value 2 remains.
    const AnimationCurve degenerate = AnimationCurve::Linear(1.f, 2.f, 1.f, 9.f);
    EXPECT_EQ(degenerate.Length(), 1);
    EXPECT_EQ(degenerate.Evaluate(1.f), 2.f);
}

TEST(AnimationCurve, KeysStaySortedAndUniqueInTime) {
    AnimationCurve c;
    // AddKey returns the index where the key lands after sorting: time 0 goes before 1 and takes
    // index 0, 0.5 goes between them at 1, and 2 goes last at 3.
    EXPECT_EQ(c.AddKey(1.f, 10.f), 0);
    EXPECT_EQ(c.AddKey(0.f, 0.f), 0);
    EXPECT_EQ(c.AddKey(0.5f, 3.f), 1);
    EXPECT_EQ(c.AddKey(2.f, 4.f), 3);
    EXPECT_EQ(c.AddKey(0.5f, 99.f), -1) << "a second key at the same time is refused";
    // NaN has no place in a sorted order, so it is refused like a duplicate. The length of 4 below
    // shows that neither refused key was stored.
    EXPECT_EQ(c.AddKey(std::numeric_limits<float>::quiet_NaN(), 1.f), -1);
    ASSERT_EQ(c.Length(), 4);
    for (int i = 1; i < c.Length(); ++i)
        EXPECT_LT(c.Keys()[i - 1].time, c.Keys()[i].time);
    EXPECT_EQ(c.Keys()[1].value, 3.f);

    // Times are 0, 0.5, 1, 2. Moving the second key to 1.5 gives 0, 1, 1.5, 2, so its index
    // changes from 1 to 2; an index held from before the move would now name another key.
    EXPECT_EQ(c.MoveKey(1, {1.5f, 6.f, 0.f, 0.f}), 2);
    EXPECT_EQ(c.Keys()[2].time, 1.5f);
    EXPECT_EQ(c.MoveKey(0, {2.f, 0.f, 0.f, 0.f}), -1) << "moving onto another key's time is refused";
    EXPECT_EQ(c.Keys()[0].time, 0.f) << "a refused move leaves the key in place";
    EXPECT_EQ(c.MoveKey(7, {3.f, 0.f, 0.f, 0.f}), -1);
    EXPECT_TRUE(c.RemoveKey(0));
    EXPECT_FALSE(c.RemoveKey(5));
    EXPECT_EQ(c.Keys().front().time, 1.f);

    const AnimationCurve fromList({{3.f, 3.f, 0, 0}, {1.f, 1.f, 0, 0}, {3.f, 9.f, 0, 0}, {2.f, 2.f, 0, 0}});
    ASSERT_EQ(fromList.Length(), 3);
    EXPECT_EQ(fromList.Keys()[2].value, 3.f) << "of keys sharing a time the first is kept";
}

TEST(AnimationCurve, HermiteSegmentsHonourKeysAndTangents) {
    // Fields are time, value, in tangent, out tangent. A segment uses the out tangent of its left
    // key and the in tangent of its right one: 2 and -1 on the first, 0.5 and 4 on the second.
    AnimationCurve c({{0.f, 0.f, 0.f, 2.f}, {1.f, 1.f, -1.f, 0.5f}, {3.f, -2.f, 4.f, 0.f}});
    for (const auto& k : c.Keys())
        EXPECT_NEAR(c.Evaluate(k.time), k.value, 1e-6f) << k.time;
    // Slopes leaving and entering each key match its tangents.
    EXPECT_NEAR(Slope(c, 0.002f), 2.f, 0.02f);
    EXPECT_NEAR(Slope(c, 0.998f), -1.f, 0.02f);
    // Samples at 1.001 and 1.003 stay right of the key at 1, while the check above stays left of
    // it, so the two different tangents are measured apart.
    EXPECT_NEAR(Slope(c, 1.002f), 0.5f, 0.02f);
    EXPECT_NEAR(Slope(c, 2.998f), 4.f, 0.05f);
    // Continuous inside and at the keys.
    float prev = c.Evaluate(0.f);
    // At steps of 0.001 the limit of 0.02 allows slopes up to 20, far above this curve's, but
    // catches a jump at a key.
    for (int i = 1; i <= 3000; ++i) {
        const float v = c.Evaluate(i * 0.001f);
        ASSERT_LT(std::fabs(v - prev), 0.02f) << i * 0.001f;
        prev = v;
    }
    // An infinite tangent holds the left key's value until the next key (a step).
    AnimationCurve step({{0.f, 1.f, 0.f, std::numeric_limits<float>::infinity()}, {1.f, 5.f, 0.f, 0.f}});
    EXPECT_EQ(step.Evaluate(0.5f), 1.f);
    // The step ends exactly at the next key: its own time already gives the new value.
    EXPECT_EQ(step.Evaluate(1.f), 5.f);
}

TEST(AnimationCurve, WrapModes) {
    // Inside the range 1 to 3 the value is t - 1, so an expected value directly shows the wrapped
    // time.
    AnimationCurve c = AnimationCurve::Linear(1.f, 0.f, 3.f, 2.f);
    struct Case {
        WrapMode pre, post;
        float t, expected;
    };
    // Loop repeats every 2: at 3.5 the offset 2.5 wraps to 0.5, and before the start -0.5 wraps to
    // 1.5. PingPong repeats every 4 with the second half mirrored: offset 2.5 becomes 4 - 2.5 =
    // 1.5. Infinity cannot be wrapped, so it takes the end value even under Loop.
    const Case cases[] = {
        {WrapMode::Clamp, WrapMode::Clamp, -5.f, 0.f},
        {WrapMode::Clamp, WrapMode::Clamp, 50.f, 2.f},
        {WrapMode::Clamp, WrapMode::Loop, 3.5f, 0.5f},
        {WrapMode::Clamp, WrapMode::Loop, 6.f, 1.f},
        {WrapMode::Loop, WrapMode::Clamp, 0.5f, 1.5f},
        {WrapMode::Loop, WrapMode::Clamp, -3.f, 0.f},
        {WrapMode::Clamp, WrapMode::PingPong, 3.5f, 1.5f},
        {WrapMode::Clamp, WrapMode::PingPong, 5.5f, 0.5f},
        {WrapMode::PingPong, WrapMode::Clamp, 0.5f, 0.5f},
        {WrapMode::PingPong, WrapMode::Clamp, -2.f, 1.f},
        {WrapMode::Loop, WrapMode::Loop, 2.f, 1.f},
        {WrapMode::Loop, WrapMode::Loop, std::numeric_limits<float>::infinity(), 2.f},
    };
    // The curve is shared by the cases, so both modes are set each time to keep one case from
    // leaking into the next.
    for (const auto& k : cases) {
        c.SetPreWrapMode(k.pre);
        c.SetPostWrapMode(k.post);
        EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f)
            << WrapModeToString(k.pre) << "/" << WrapModeToString(k.post) << " at " << k.t;
    }
    EXPECT_EQ(c.Evaluate(std::numeric_limits<float>::quiet_NaN()), 0.f);
}

TEST(AnimationCurve, JsonPairsGetSmoothTangents) {
    std::string error;
    // Two keys: one-sided slopes make the segment a straight line.
    const auto line = AnimationCurve::FromJson(json::parse("[[0, 0], [2, 1]]"), &error);
    ASSERT_TRUE(line) << error;
    EXPECT_NEAR(line->Evaluate(0.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(line->Evaluate(1.5f), 0.75f, 1e-6f);

    // A peak gets a flat tangent, so the curve does not rise above it.
    const auto hump = AnimationCurve::FromJson(json::parse("[[0, 0], [0.5, 1], [1, 0.5]]"), &error);
    ASSERT_TRUE(hump) << error;
    // The neighbouring slopes are 2 and -1. Their signs differ, so the tangent is exactly 0 rather
    // than their average.
    EXPECT_EQ(hump->Keys()[1].inTangent, 0.f);
    EXPECT_EQ(hump->Keys()[1].outTangent, 0.f);
    for (int i = 0; i <= 100; ++i)
        EXPECT_LE(hump->Evaluate(i / 100.f), 1.f + 1e-6f);

    // A monotonic run stays monotonic between the keys, even with uneven spacing.
    const auto ramp = AnimationCurve::FromJson(json::parse("[[0, 0], [0.1, 0.9], [1, 1]]"), &error);
    // The segment slopes are 9 and about 0.11. A plain slope across both neighbours would be 1 at
    // the middle key, steep enough to carry the second segment above 1, so the tangent has to be
    // limited.
    ASSERT_TRUE(ramp) << error;
    float prev = 0.f;
    for (int i = 0; i <= 1000; ++i) {
        const float v = ramp->Evaluate(i / 1000.f);
        ASSERT_GE(v, prev - 1e-6f) << i / 1000.f;
        ASSERT_LE(v, 1.f + 1e-6f);
        prev = v;
    }
    // Interior keys of an even run get the Catmull-Rom slope.
    const auto even = AnimationCurve::FromJson(json::parse("[[0, 0], [1, 1], [2, 4], [3, 9]]"), &error);
    ASSERT_TRUE(even) << error;
    // Slope across the neighbours: (4 - 0) / 2 = 2 at time 1, and (9 - 1) / 2 = 4 at time 2.
    EXPECT_FLOAT_EQ(even->Keys()[1].outTangent, 2.f);
    EXPECT_FLOAT_EQ(even->Keys()[2].inTangent, 4.f);
}

TEST(AnimationCurve, JsonFormsReadTheSameCurve) {
    std::string error;
    const auto fromArrays = AnimationCurve::FromJson(json::parse("[[1, 2, 0.5, -0.5], [0, 1, 3, 4]]"), &error);
    ASSERT_TRUE(fromArrays) << error;
    const auto fromObjects = AnimationCurve::FromJson(json::parse(R"({"keys": [
        {"time": 0, "value": 1, "inTangent": 3, "outTangent": 4},
        {"time": 1, "value": 2, "inTangent": 0.5, "outTangent": -0.5}]})"),
                                                      &error);
    ASSERT_TRUE(fromObjects) << error;
    EXPECT_EQ(*fromArrays, *fromObjects);
    EXPECT_EQ(fromArrays->Keys()[0], (Keyframe{0.f, 1.f, 3.f, 4.f})) << "keys are sorted by time";

    // One tangent given, the other computed.
    const auto mixed = AnimationCurve::FromJson(
        json::parse(R"({"keys": [{"time": 0, "value": 0, "outTangent": 5}, {"time": 1, "value": 1}],
                        "postWrapMode": "PingPong", "preWrapMode": "Loop"})"),
        &error);
    ASSERT_TRUE(mixed) << error;
    EXPECT_EQ(mixed->Keys()[0].outTangent, 5.f);
    // The missing tangent falls back to the segment's slope, (1 - 0) / (1 - 0) = 1, without
    // disturbing the given 5.
    EXPECT_EQ(mixed->Keys()[0].inTangent, 1.f);
    EXPECT_EQ(mixed->PostWrapMode(), WrapMode::PingPong);
    EXPECT_EQ(mixed->PreWrapMode(), WrapMode::Loop);

    // No keys at all is a valid curve, not an error.
    const auto empty = AnimationCurve::FromJson(json::array(), &error);
    ASSERT_TRUE(empty) << error;
    EXPECT_EQ(empty->Evaluate(1.f), 0.f);

    // Written and read back, a curve is unchanged.
    const auto back = AnimationCurve::FromJson(mixed->ToJson(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, *mixed);
}

TEST(AnimationCurve, MalformedJsonNamesTheFault) {
    struct Case {
        const char* text;
        // Matched as a substring, so it may hold just the start of a longer message.
        const char* expectedError;
    };
    // Each text is valid JSON, since json::parse would throw otherwise; the fault is in the
    // curve's shape. Indices in messages follow the order as written, before sorting. A repeated
    // time fails the whole curve here, whereas the key list constructor drops the later key.
    const Case cases[] = {
        {"42", "curve: expected an array of keys or an object"},
        {R"({"kees": []})", "curve: unknown field \"kees\""},
        {R"({"preWrapMode": "Loop"})", "curve: missing \"keys\""},
        {R"({"keys": 3})", "curve.keys: expected an array"},
        {R"({"keys": [], "postWrapMode": "Bounce"})", "curve.postWrapMode: expected \"Clamp\""},
        {"[[0, 0], [1]]", "keys[1]: expected [time, value] or [time, value, inTangent, outTangent], got 1"},
        {"[[0, 0, 1]]", "keys[0]: expected [time, value] or"},
        {R"([[0, 0], ["1", 2]])", "keys[1].time: expected a number, got the text \"1\""},
        {"[[0, 0], [1, null]]", "keys[1].value: expected a number, got null"},
        {"[[0, 0], [1, 2, 3, true]]", "keys[1].outTangent: expected a number"},
        {R"([[0, 0], [1, 1e300]])", "keys[1].value: 1e+300 is not a finite float"},
        {R"([{"time": 0}])", "keys[0]: missing \"value\""},
        {R"([{"time": 0, "value": 1, "intangent": 2}])", "keys[0]: unknown field \"intangent\""},
        {R"([{"value": 1}])", "keys[0]: missing \"time\""},
        {R"([[0, 1], "x"])", "keys[1]: expected a key"},
        {"[[0.5, 1], [0, 0], [0.5, 2]]", "keys[2].time: 0.5 repeats the time of keys[0]"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto curve = AnimationCurve::FromJson(json::parse(c.text), &error);
        EXPECT_FALSE(curve.has_value()) << c.text;
        EXPECT_NE(error.find(c.expectedError), std::string::npos) << c.text << "\n  got: " << error;
    }
}
