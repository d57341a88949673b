/*
 * Checks conversions between floating-point numbers and text in both directions: the shortest text
 * for a float, strict parsing of decimals, and text with a fixed number of decimals. Tables pin
 * exact strings and results, while a sweep over random bit patterns feeds each written text back
 * through the parser, so writer and parser are held to one another.
 */
#include "engine/math/FloatText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using engine::FixedFloatText;
using engine::ParseDecimal;
using engine::ShortestFloatText;

namespace {

// Copying the bytes reinterprets the bits without breaking aliasing rules. Subnormals, infinities
// and NaN can come out as well as ordinary values; 0x3F800000 gives 1.
float FromBits(std::uint32_t bits) {
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(FloatText, ShortestTextOfKnownValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.f, "0"},
        {-0.f, "-0"},
        {1.f, "1"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {100.f, "100"},
        {1e20f, "1e+20"},
        {1.5e-7f, "1.5e-07"},
        {123456.7f, "123456.7"},
        {0.001f, "0.001"},
        {16777216.f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
        {1e-45f, "1e-45"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortestFloatText(c.value), c.text) << c.text;
    EXPECT_EQ(ShortestFloatText(std::nanf("")), "nan");
}

TEST(FloatText, ShortestTextReadsBackExactly) {
    // The fixed seed repeats the same patterns on each run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        const float v = FromBits(static_cast<std::uint32_t>(rng()));
        // The parser refuses the texts of infinities and NaN, so they cannot make the round trip.
        if (!std::isfinite(v)) continue;
        const std::string text = ShortestFloatText(v);
        const auto back = ParseDecimal(text);
        ASSERT_TRUE(back) << text;
        // The parser yields a double; narrowing it must land on the very float that was written.
        EXPECT_EQ(static_cast<float>(*back), v) << text;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        // Where the standard library has it, the text is exactly what to_chars writes.
        char buf[64];
        // to_chars writes no terminating zero, so the string is built from the range ending at
        // r.ptr.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        EXPECT_EQ(text, std::string(buf, r.ptr));
#endif
    }
}

TEST(FloatText, ParseTakesPlainDecimalsOnly) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"0", true, 0},       {"-12.5", true, -12.5}, {"+3", true, 3},         {".5", true, 0.5},
        {"5.", true, 5},      {"1e3", true, 1000},    {"2.5E-1", true, 0.25},  {"", false, 0},
        {".", false, 0},      {"-", false, 0},        {"e5", false, 0},        {"1e", false, 0},
        {"1e+", false, 0},    {" 1", false, 0},       {"1 ", false, 0},        {"0x10", false, 0},
        {"0x1p3", false, 0},  {"inf", false, 0},      {"-infinity", false, 0}, {"nan", false, 0},
        {"NaN", false, 0},    {"1,5", false, 0},      {"--1", false, 0},       {"1e999", false, 0},
        {"-1e999", false, 0}, {"12abc", false, 0},
    };
    for (const auto& c : cases) {
        const auto v = ParseDecimal(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
        // Refused rows carry a filler 0, so values are compared only where a number was both
        // expected and returned. Overflow such as 1e999 counts as refused, not as infinity.
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(FloatText, FixedDecimals) {
    EXPECT_EQ(FixedFloatText(1.25, 1), "1.2"); // 1.25 is exact: ties go to even
    EXPECT_EQ(FixedFloatText(-0.06, 1), "-0.1");
    EXPECT_EQ(FixedFloatText(3, 0), "3");
    // Missing decimals are padded with zeros.
    EXPECT_EQ(FixedFloatText(2.5, 3), "2.500");
}

} // namespace
