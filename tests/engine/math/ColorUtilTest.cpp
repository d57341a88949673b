/*
 * Checks colour blending, HSV conversion, hex text and the gamma curve against values worked out
 * by hand, and then against each other by converting there and back. ExpectColor compares the four
 * channels for the tests that yield whole colours. Out-of-range input matters throughout: some
 * conversions clamp it, while others must let values above 1 through.
 */
#include "engine/math/ColorUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

namespace {

// A tolerance of 0 demands exact equality, used where clamping must return an end colour
// unchanged.
void ExpectColor(const Color& actual, const Color& expected, float tol, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, tol) << what;
    EXPECT_NEAR(actual.g, expected.g, tol) << what;
    EXPECT_NEAR(actual.b, expected.b, tol) << what;
    EXPECT_NEAR(actual.a, expected.a, tol) << what;
}

} // namespace

TEST(ColorUtil, LerpClampsOnlyWhenAsked) {
    const Color a(0.f, 0.2f, 1.f, 0.f), b(1.f, 0.4f, 0.f, 1.f);
    ExpectColor(ColorUtil::Lerp(a, b, 0.25f), Color(0.25f, 0.25f, 0.75f, 0.25f), 1e-6f, "inside");
    ExpectColor(ColorUtil::Lerp(a, b, 2.f), b, 0.f, "clamped above");
    ExpectColor(ColorUtil::Lerp(a, b, -1.f), a, 0.f, "clamped below");
    // Each channel keeps going past its end: green is 0.2 + 2 × 0.2 = 0.6 and blue is 1 - 2 = -1,
    // with no clamping of the result.
    ExpectColor(ColorUtil::LerpUnclamped(a, b, 2.f), Color(2.f, 0.6f, -1.f, 2.f), 1e-6f, "extrapolated");
}

TEST(ColorUtil, HsvConversions) {
    struct Case {
        Color rgb;
        // Hue is a fraction of a full turn, not degrees.
        float h, s, v;
    };
    // For (1, 0, 0.5) red is largest, so hue is (0 - 0.5) / 6 = -1/12, wrapped to 11/12. Greys
    // have no spread between channels and black has no maximum to divide by, so hue, and for black
    // saturation too, must come out as 0 instead of NaN.
    const Case cases[] = {
        {{1, 0, 0}, 0.f, 1.f, 1.f},
        {{0, 1, 0}, 1.f / 3.f, 1.f, 1.f},
        {{0, 0, 1}, 2.f / 3.f, 1.f, 1.f},
        {{1, 1, 0}, 1.f / 6.f, 1.f, 1.f},
        {{1, 0, 1}, 5.f / 6.f, 1.f, 1.f},
        {{0, 0, 0}, 0.f, 0.f, 0.f},
        {{0.5f, 0.5f, 0.5f}, 0.f, 0.f, 0.5f},
        {{0.5f, 0.25f, 0.25f}, 0.f, 0.5f, 0.5f},
        {{1, 0, 0.5f}, 11.f / 12.f, 1.f, 1.f},
        {{2, 1, 1}, 0.f, 0.5f, 2.f}, // HDR keeps its value
    };
    for (const auto& c : cases) {
        const ColorUtil::HSV hsv = ColorUtil::RGBToHSV(c.rgb);
        // Only a label: hex clamps, so the HDR case prints as FFFFFF.
        const std::string what = ColorUtil::ToHexRGB(c.rgb);
        EXPECT_NEAR(hsv.h, c.h, 1e-5f) << what;
        EXPECT_NEAR(hsv.s, c.s, 1e-5f) << what;
        EXPECT_NEAR(hsv.v, c.v, 1e-5f) << what;
        ExpectColor(ColorUtil::HSVToRGB(hsv), Color(c.rgb.r, c.rgb.g, c.rgb.b, 1.f), 1e-5f,
                    "round trip " + what);
    }
    // Hue wraps; alpha is ignored on the way in and 1 on the way out.
    ExpectColor(ColorUtil::HSVToRGB(1.25f, 1.f, 1.f), ColorUtil::HSVToRGB(0.25f, 1.f, 1.f), 1e-5f, "wrap");
    ExpectColor(ColorUtil::HSVToRGB(-0.75f, 1.f, 1.f), ColorUtil::HSVToRGB(0.25f, 1.f, 1.f), 1e-5f,
                "negative");
    ExpectColor(ColorUtil::HSVToRGB(1.f, 1.f, 1.f), Color::Red(), 1e-6f, "hue 1 is red");
    // Value 3 at saturation 0.5 gives (3, 1.5, 1.5) before the clamp, hence white.
    ExpectColor(ColorUtil::HSVToRGB(0.f, 0.5f, 3.f, false), Color(1.f, 1.f, 1.f), 0.f, "LDR clamps");
}

TEST(ColorUtil, HexParsing) {
    struct Case {
        const char* text;
        bool ok;
        Color expected;
    };
    // Accepted text is six or eight hex digits after at most one #. Without alpha digits alpha is
    // 1; 80 is 128, so it gives 128/255, slightly over a half. The refused texts have 0, 3, 7 or 9
    // digits, or a character that is not a digit, including spaces.
    const Case cases[] = {
        {"#FF0000", true, {1, 0, 0, 1}},
        {"#00ff0080", true, {0, 1, 0, 128.f / 255.f}},
        {"0000FF", true, {0, 0, 1, 1}},
        {"#1A2b3C", true, {26.f / 255.f, 43.f / 255.f, 60.f / 255.f, 1}},
        {"#FFFFFF00", true, {1, 1, 1, 0}},
        {"", false, {}},
        {"#", false, {}},
        {"#FFF", false, {}},
        {"#FF00000", false, {}},
        {"#FF0000000", false, {}},
        {"#GG0000", false, {}},
        {"# FF0000", false, {}},
        {"##FF0000", false, {}},
        {"#FF 000", false, {}},
    };
    for (const auto& c : cases) {
        const auto parsed = ColorUtil::ParseHex(c.text);
        // Must stop the test on a mismatch, because the next line dereferences the result.
        ASSERT_EQ(parsed.has_value(), c.ok) << '"' << c.text << '"';
        if (c.ok) ExpectColor(*parsed, c.expected, 1e-6f, c.text);
    }
}

TEST(ColorUtil, HexFormatting) {
    EXPECT_EQ(ColorUtil::ToHexRGB(Color(1.f, 0.f, 0.5f)), "FF0080");
    // 0.92 × 255 = 234.6 rounds to 235, EB, and 0.016 × 255 = 4.08 to 04, padded to two digits.
    EXPECT_EQ(ColorUtil::ToHexRGBA(Color(1.f, 0.92f, 0.016f, 1.f)), "FFEB04FF");
    EXPECT_EQ(ColorUtil::ToHexRGBA(Color(2.f, -1.f, 0.f, 0.f)), "FF000000") << "channels are clamped";
    // NaN becomes 0, so a channel still yields two valid digits.
    EXPECT_EQ(ColorUtil::ToHexRGB(Color(std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f)), "000000");
    // 0.5 x 255 = 127.5 rounds to the even 128.
    EXPECT_EQ(ColorUtil::ToByte(0.5f), 128);
    // Every byte must survive byte / 255 and back, so loading and saving a colour does not drift.
    for (int b = 0; b < 256; ++b) {
        const float f = static_cast<float>(b) / 255.f;
        ASSERT_EQ(ColorUtil::ToByte(f), b);
    }
    const Color c(0.2f, 0.4f, 0.6f, 0.8f);
    // The formatter writes no #, so it is added here. Half a byte step is the most that rounding
    // can lose.
    const auto back = ColorUtil::ParseHex("#" + ColorUtil::ToHexRGBA(c));
    ASSERT_TRUE(back);
    ExpectColor(*back, c, 0.5f / 255.f, "round trip");
}

TEST(ColorUtil, GammaCurve) {
    struct Case {
        float gamma, linear;
    };
    // 0.04045 is where the sRGB curve's straight part meets its power part: 0.04045 / 12.92 =
    // 0.0031308.
    const Case cases[] = {
        {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.2140411f}, {0.04045f, 0.0031308f}, {0.2f, 0.0331048f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(ColorUtil::GammaToLinear(c.gamma), c.linear, 1e-5f) << c.gamma;
        EXPECT_NEAR(ColorUtil::LinearToGamma(c.linear), c.gamma, 1e-5f) << c.linear;
    }
    // Starts below 0 so that the first sample, 0, passes the strict comparison.
    float prev = -1.f;
    for (int i = 0; i <= 1000; ++i) {
        const float g = i / 1000.f;
        const float l = ColorUtil::GammaToLinear(g);
        ASSERT_GT(l, prev) << "the curve is strictly increasing, with no step at the joint";
        ASSERT_NEAR(ColorUtil::LinearToGamma(l), g, 1e-5f);
        prev = l;
    }
    const Color c = ColorUtil::GammaToLinear(Color(0.5f, 1.f, 0.f, 0.5f));
    EXPECT_NEAR(c.r, 0.2140411f, 1e-5f);
    // Red had the same 0.5 and became 0.214, so an equal alpha shows it was left out.
    EXPECT_EQ(c.a, 0.5f) << "alpha is not converted";
}
