/*
 * Exercises colour gradients: evaluating them at a time, and reading and writing them as JSON.
 * Colour and alpha come from two separate key lists, so each expected colour combines two
 * independent lookups. The blend and fixed tests evaluate the same keys under different modes; the
 * JSON tests parse text, then either evaluate the resulting gradient or match the error message it
 * was refused with.
 */
#include "engine/math/Gradient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace engine;
using nlohmann::json;

namespace {

// Channels are checked one by one within a small tolerance, because blending rounds. The label
// tells which case of a table failed.
void ExpectColor(const Color& actual, const Color& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

// The colour keys are passed out of time order (0.2, 1, 0.6), so the tests built on them also rely
// on the constructor sorting. Alpha runs from 1 at time 0 to 0 at time 1, which makes it 1 - t
// when blending.
Gradient RedYellowGreen(GradientMode mode) {
    return Gradient({{Color(1, 0, 0), 0.2f}, {Color(0, 1, 0), 1.f}, {Color(1, 1, 0), 0.6f}},
                    {{1.f, 0.f}, {0.f, 1.f}}, mode);
}

} // namespace

TEST(Gradient, BlendMode) {
    const Gradient g = RedYellowGreen(GradientMode::Blend);
    EXPECT_FLOAT_EQ(g.ColorKeys()[1].time, 0.6f) << "keys are sorted by time";
    struct Case {
        float t;
        Color expected;
    };
    // At 0.4, halfway from red at 0.2 to yellow at 0.6, green is 0.5 and alpha is 1 - 0.4 = 0.6.
    // Times before the first key or after the last hold that key's colour, and NaN evaluates like
    // the start.
    const Case cases[] = {
        {0.f, {1, 0, 0, 1}},
        {0.2f, {1, 0, 0, 0.8f}},
        {0.4f, {1, 0.5f, 0, 0.6f}},
        {0.6f, {1, 1, 0, 0.4f}},
        {0.8f, {0.5f, 1, 0, 0.2f}},
        {1.f, {0, 1, 0, 0}},
        {-3.f, {1, 0, 0, 1}},
        {7.f, {0, 1, 0, 0}},
        {std::numeric_limits<float>::quiet_NaN(), {1, 0, 0, 1}},
    };
    for (const auto& c : cases)
        ExpectColor(g.Evaluate(c.t), c.expected, "t = " + std::to_string(c.t));
}

TEST(Gradient, FixedMode) {
    const Gradient g = RedYellowGreen(GradientMode::Fixed);
    struct Case {
        float t;
        Color expected;
    };
    // Each key covers the span from the previous key up to its own time; alpha keys work the same way
    // (alpha 1 only up to t = 0, then the key at 1 with alpha 0).
    const Case cases[] = {
        {0.f, {1, 0, 0, 1}},   {0.2f, {1, 0, 0, 0}}, {0.3f, {1, 1, 0, 0}}, {0.6f, {1, 1, 0, 0}},
        {0.61f, {0, 1, 0, 0}}, {1.f, {0, 1, 0, 0}},  {-1.f, {1, 0, 0, 1}},
    };
    // A span includes its end: 0.6 still gives yellow, while 0.61 has passed that key and gives
    // green.
    for (const auto& c : cases)
        ExpectColor(g.Evaluate(c.t), c.expected, "t = " + std::to_string(c.t));
}

TEST(Gradient, MissingKeysAndHardEdges) {
    ExpectColor(Gradient().Evaluate(0.5f), Color::White(), "no keys");
    // A single key covers the whole range, and without alpha keys the result is opaque.
    const Gradient onlyColor({{Color(0.2f, 0.4f, 0.6f), 0.5f}}, {});
    ExpectColor(onlyColor.Evaluate(0.1f), Color(0.2f, 0.4f, 0.6f, 1.f), "one colour key, no alpha keys");
    // Two keys at the same time switch colour there without blending.
    const Gradient edge(
        {{Color::Black(), 0.f}, {Color::Black(), 0.5f}, {Color::White(), 0.5f}, {Color::White(), 1.f}}, {});
    // The two keys at 0.5 must stay in the order given. If sorting swapped them, 0.49 would take
    // its colour from the white key.
    ExpectColor(edge.Evaluate(0.49f), Color::Black(), "before the edge");
    ExpectColor(edge.Evaluate(0.51f), Color::White(), "after the edge");
    // Key times outside 0..1 are clamped onto it.
    const Gradient clamped({{Color::Red(), -2.f}, {Color::Blue(), 5.f}}, {});
    // Exact comparison is right here, since clamping yields the bound itself: -2 becomes 0 and 5
    // becomes 1.
    EXPECT_EQ(clamped.ColorKeys().front().time, 0.f);
    EXPECT_EQ(clamped.ColorKeys().back().time, 1.f);
}

TEST(Gradient, JsonForms) {
    std::string error;
    // Keys may be objects or [time, value] pairs, mixed in one list and in no particular time
    // order. Colours may be hex strings of either case or number arrays. These are the same keys
    // as in RedYellowGreen, so 0.4 and 0.8 must give the same colours as in the blend test.
    const auto full = Gradient::FromJson(json::parse(R"({
        "mode": "Blend",
        "colorKeys": [{"time": 0, "color": "#FF0000"}, [1, [0, 1, 0]], {"time": 0.6, "color": "#ffff00"}, [0.2, "#FF0000"]],
        "alphaKeys": [[0, 1], {"time": 1, "alpha": 0}]})"),
                                         &error);
    ASSERT_TRUE(full) << error;
    ExpectColor(full->Evaluate(0.4f), Color(1, 0.5f, 0, 0.6f), "object form");
    ExpectColor(full->Evaluate(0.8f), Color(0.5f, 1, 0, 0.2f), "object form");

    // The bare colour-key array; alphas come from the colours.
    const auto shorthand = Gradient::FromJson(json::parse(R"([[0, "#00000000"], [1, [1, 1, 1, 1]]])"), &error);
    ASSERT_TRUE(shorthand) << error;
    // The bare array has no place for a mode, so it falls back to Blend.
    EXPECT_EQ(shorthand->Mode(), GradientMode::Blend);
    // The first colour has alpha 0 and the second alpha 1, so halfway alpha is 0.5 like the other
    // channels.
    ExpectColor(shorthand->Evaluate(0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f), "shorthand");

    const auto fixed = Gradient::FromJson(
        json::parse(R"({"mode": "Fixed", "colorKeys": [[0.5, "#0000FF"], [1, "#FF0000"]]})"), &error);
    ASSERT_TRUE(fixed) << error;
    // 0.7 is past the blue key at 0.5 and so lies in the span of the red key at 1.
    ExpectColor(fixed->Evaluate(0.7f), Color::Red(), "fixed");

    const auto back = Gradient::FromJson(full->ToJson(), &error);
    ASSERT_TRUE(back) << error;
    // Whole gradients are compared, so writing to JSON and reading back must lose nothing that
    // equality looks at.
    EXPECT_EQ(*back, *full);
}

TEST(Gradient, MalformedJsonNamesTheFault) {
    struct Case {
        const char* text;
        const char* expectedError;
    };
    // Messages start with the path to the fault, with indices counted from zero and a channel
    // letter where one component is wrong. A bare array is reported under colorKeys as well.
    const Case cases[] = {
        {"\"#FF0000\"", "gradient: expected an object or an array of colour keys"},
        {R"({"alphaKeys": []})", "gradient: missing \"colorKeys\""},
        {R"({"colorKeys": [[0, "#FFF"]], "blend": 1})", "gradient: unknown field \"blend\""},
        {R"({"mode": "Smooth", "colorKeys": [[0, "#FFFFFF"]]})",
         "gradient.mode: expected \"Blend\" or \"Fixed\""},
        {"[]", "colorKeys: at least one key is needed"},
        {R"({"colorKeys": {}})", "colorKeys: expected an array"},
        {R"([[0, "#FFFFFF"], [0.5, "#GG0000"]])", "colorKeys[1].color: \"#GG0000\" is not a colour"},
        {R"([[0, "#FFFFFF"], [1.5, "#000000"]])", "colorKeys[1].time: 1.5 is outside 0..1"},
        {R"([[0, [1, 0]]])", "colorKeys[0].color: expected \"#RRGGBB\", \"#RRGGBBAA\", [r, g, b] or [r, g, "
                             "b, a], got an array of 2"},
        {R"([[0, [1, "0", 0]]])", "colorKeys[0].color.g: expected a number"},
        {R"([[0, "#FFFFFF", 1]])", "colorKeys[0]: expected [time, color], got 3"},
        {R"([{"time": 0}])", "colorKeys[0]: missing \"color\""},
        {R"([{"time": 0, "colour": "#FFFFFF"}])", "colorKeys[0]: unknown field \"colour\""},
        {R"({"colorKeys": [[0, "#FFFFFF"]], "alphaKeys": [[0, 1], [0.5]]})",
         "alphaKeys[1]: expected [time, alpha], got 1"},
        {R"({"colorKeys": [[0, "#FFFFFF"]], "alphaKeys": [{"time": -0.1, "alpha": 1}]})",
         "alphaKeys[0].time: -0.1 is outside 0..1"},
        {R"({"colorKeys": [[0, "#FFFFFF"]], "alphaKeys": [[0, "opaque"]]})",
         "alphaKeys[0].alpha: expected a number"},
        {R"({"colorKeys": [[0, "#FFFFFF"]], "alphaKeys": 1})", "alphaKeys: expected an array"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case keeps an earlier message from satisfying a later search.
        std::string error;
        // Each text is well-formed JSON, so json::parse does not throw and the refusal comes from
        // FromJson.
        const auto g = Gradient::FromJson(json::parse(c.text), &error);
        EXPECT_FALSE(g.has_value()) << c.text;
        // The expected text may appear anywhere in the message, which leaves room for words around
        // it.
        EXPECT_NE(error.find(c.expectedError), std::string::npos) << c.text << "\n  got: " << error;
    }
}
