/*
 * Checks the text and arithmetic that NumericExtensions produces, from shortened amounts and digit
 * grouping to range, remap, absolute value and angle helpers. The tests mostly run a local table
 * of inputs and expected results through one function and stream the input on failure, so a broken
 * row identifies itself. The BigInteger form of ShortenNumber cuts digits and keeps zeros
 * ("1.00K"), while the double and float forms round and drop them ("1K"), so their tables are not
 * interchangeable. PowerOfTen supplies amounts far beyond built-in integers, and CommaLocale
 * supplies separators that differ from the classic ones.
 */
#include "game/Utilities/NumericExtensions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

using Kaldor::Extensions::NumericExtensions;

namespace {

// Multiplies in BigInteger throughout, so a value such as 10^249 - 1 is exact, which a double
// could not hold. An exponent of 0 skips the loop and gives 1.
BigInteger PowerOfTen(int exponent) {
    BigInteger value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// A locale with "," for decimals and "." for groups, built here so the tests need no installed locale.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The escape is a char with the value 3, not the digit '3': groups hold three digits, and the
    // last size repeats, so 1234567 is grouped as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

std::locale CommaLocale() {
    // The locale takes over the facet and deletes it along with the last locale that uses it, so
    // it must come from new and must not be deleted here. Everything except the numeric
    // punctuation stays classic.
    return std::locale(std::locale::classic(), new CommaDecimals);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Suffix table

TEST(ShortenUnits, TableRunsFromThousandsToZZ) {
    const auto& units = NumericExtensions::ShortenUnits();
    // The size is 4 single letters plus three runs of 26 pairs. It is an ASSERT because the loop
    // below indexes up to 81 and would read past the end of a shorter table.
    ASSERT_EQ(units.size(), 82u);
    struct Case {
        std::size_t index;
        const char* suffix;
    };
    const Case cases[] = {{0, "K"},   {1, "M"},   {2, "B"},   {3, "T"},   {4, "aa"},  {5, "bb"},
                          {29, "zz"}, {30, "Aa"}, {31, "Bb"}, {55, "Zz"}, {56, "AA"}, {81, "ZZ"}};
    for (const Case& c : cases)
        EXPECT_EQ(units[c.index], c.suffix) << c.index;
}

// ---------------------------------------------------------------------------------------------------
// Money amounts

TEST(ShortenNumberBigInteger, ThreeDigitsCutNeverRounded) {
    struct Case {
        BigInteger value;
        const char* text;
    };
    // Index i of the table stands for 10^(3(i+1)), so 10^15 is index 4, "aa". The row 1999
    // separates cutting from rounding, which would give "2.00K". 10^249 - 1 is the largest amount
    // that still fits three digits in front of the last suffix.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.00K"},
        {1999, "1.99K"},
        {10000, "10.0K"},
        {12345, "12.3K"},
        {100000, "100K"},
        {999999, "999K"},
        {1000000, "1.00M"},
        {1234567, "1.23M"},
        {BigInteger("999999999999"), "999B"},
        {BigInteger("1000000000000"), "1.00T"},
        {PowerOfTen(15), "1.00aa"},
        {PowerOfTen(90), "1.00zz"},
        {PowerOfTen(93), "1.00Aa"},
        {PowerOfTen(168), "1.00Zz"},
        {PowerOfTen(171), "1.00AA"},
        {PowerOfTen(246), "1.00ZZ"},
        {PowerOfTen(248), "100ZZ"},
        {PowerOfTen(249) - 1, "999ZZ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumericExtensions::ShortenNumber(c.value), c.text) << c.value;
}

TEST(ShortenNumberBigInteger, EveryFactorOfTheTableShowsItsSuffix) {
    const auto& units = NumericExtensions::ShortenUnits();
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Index 0 gives 10^3 and the last index, 81, gives 10^246.
        const int exponent = 3 * static_cast<int>(i + 1);
        EXPECT_EQ(NumericExtensions::ShortenNumber(PowerOfTen(exponent)), "1.00" + units[i]) << exponent;
        // One less than a factor is all nines and must stay in the unit before: 10^6 - 1 is
        // "999K". Below 1000 there is no earlier unit, and i - 1 would wrap around, hence the
        // separate case for index 0.
        EXPECT_EQ(NumericExtensions::ShortenNumber(PowerOfTen(exponent) - 1),
                  i == 0 ? std::string("999") : "999" + units[i - 1])
            << exponent;
    }
}

TEST(ShortenNumberBigInteger, NegativeAmountsKeepTheirThreeDigits) {
    // The sign is not counted as a digit: -999 stays whole instead of turning into "-.99K".
    struct Case {
        BigInteger value;
        const char* text;
    };
    // Digits are cut toward zero here too: -1234 gives "-1.23K", where rounding down would give
    // "-1.24K".
    const Case cases[] = {{-1, "-1"},        {-999, "-999"},     {-1000, "-1.00K"},
                          {-1234, "-1.23K"}, {-100000, "-100K"}, {-1234567, "-1.23M"}};
    for (const Case& c : cases)
        EXPECT_EQ(NumericExtensions::ShortenNumber(c.value), c.text) << c.value;
}

TEST(ShortenNumberBigInteger, AmountsPastTheTableKeepTheirLeadingDigits) {
    // With no unit after "ZZ" the number in front grows instead: 10^249 / 10^246 is 1000, and 3 *
    // 10^251 / 10^246 is 300000.
    EXPECT_EQ(NumericExtensions::ShortenNumber(PowerOfTen(249)), "1000ZZ");
    EXPECT_EQ(NumericExtensions::ShortenNumber(PowerOfTen(251) * 3), "300000ZZ");
}

// ---------------------------------------------------------------------------------------------------
// Prices (double and float forms)

namespace {
struct ScaledCase {
    double value;
    const char* text;
};

// Shared by both forms: every value here is exact enough in single precision to give the same text.
const ScaledCase kScaledCases[] = {
    {0, "0"},
    {5, "5"},
    {12.34, "12.3"},
    {0.456, "0.46"},
    {150, "150"},
    {999, "999"},
    {1000, "1K"},
    {1500, "1.5K"},
    {12345, "12.3K"},
    {2500000, "2.5M"},
    {1000000, "1M"},   // the loop goes on while the divider equals the value
    {999999, "1000K"}, // 999.999 rounds to 1000: no decimals
    {999.6, "1000"},   // below 1000: no suffix
    {9.999, "10"},     // rounds to 10: one decimal, and the trailing zero goes
    {99.4, "99.4"},
    {99.96, "100"},
    {1.5, "1.5"},
    {0.125, "0.13"}, // the displayed digit rounds
                     // half away from zero
    {12.25, "12.3"},
    {100.5, "101"}, // 100.5 has three digits (rounds to 100), its text rounds away
                    // from zero
    {1e12, "1T"},
    {1.5e15, "1.5aa"},
    {-5.5, "-5.5"}, // negative values are never scaled
    {-1500, "-1500"},
    {-0.001, "0"},
};
} // namespace

TEST(ShortenNumberDouble, ScalesRoundsAndDropsTrailingZeros) {
    for (const ScaledCase& c : kScaledCases)
        EXPECT_EQ(NumericExtensions::ShortenNumber(c.value), c.text) << c.value;
}

TEST(ShortenNumberFloat, MatchesTheDoubleFormForTheSameValues) {
    // The cast selects the float overload; without it this loop would repeat the double test.
    for (const ScaledCase& c : kScaledCases)
        EXPECT_EQ(NumericExtensions::ShortenNumber(static_cast<float>(c.value)), c.text) << c.value;
}

TEST(ShortenNumberDouble, DisplayedDigitsRoundOnTheStoredValue) {
    // 2.675 is stored just below 2.675 and 0.455 just above 0.455.
    EXPECT_EQ(NumericExtensions::ShortenNumber(2.675), "2.67");
    // Rounding works on the binary value, not on the decimal literal: rounding the written 2.675
    // half away from zero would have given "2.68" above.
    EXPECT_EQ(NumericExtensions::ShortenNumber(0.455), "0.46");
}

TEST(ShortenNumberDouble, HugeAndNonFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    };
    // From 10^36 the single-precision divider would overflow; the last finite one is used.
    const Case cases[] = {
        {1e36, "1hh"}, {1e37, "10hh"}, {inf, "Infinity"}, {-inf, "-Infinity"}, {std::nan(""), "NaN"}};
    for (const Case& c : cases)
        EXPECT_EQ(NumericExtensions::ShortenNumber(c.value), c.text) << c.value;
    // The finite rows fit in a float, and infinity and NaN survive the cast. Only texts are
    // compared, so NaN being unequal to itself does not matter.
    for (const Case& c : cases)
        EXPECT_EQ(NumericExtensions::ShortenNumber(static_cast<float>(c.value)), c.text) << c.value;
    // The largest float is about 3.4028e38; divided by 10^36 that is 340.28, shown with three
    // digits as 340.
    EXPECT_EQ(NumericExtensions::ShortenNumber(std::numeric_limits<float>::max()), "340hh");
}

TEST(ShortenNumberDouble, DecimalSeparatorIsInvariantUnlessGiven) {
    const std::locale comma = CommaLocale();
    struct Case {
        double value;
        const char* invariant;
        const char* commaText;
    };
    const Case cases[] = {
        {12.34, "12.3", "12,3"}, {1500, "1.5K", "1,5K"}, {0.456, "0.46", "0,46"}, {150, "150", "150"}};
    for (const Case& c : cases) {
        EXPECT_EQ(NumericExtensions::ShortenNumber(c.value), c.invariant);
        // The separator can be given as a plain char or taken from a locale, and both must give
        // the same text.
        EXPECT_EQ(NumericExtensions::ShortenNumber(c.value, ','), c.commaText);
        EXPECT_EQ(NumericExtensions::ShortenNumber(c.value, comma), c.commaText);
        EXPECT_EQ(NumericExtensions::ShortenNumber(static_cast<float>(c.value), ','), c.commaText);
        EXPECT_EQ(NumericExtensions::ShortenNumber(static_cast<float>(c.value), comma), c.commaText);
    }
    // The process-wide locale does not leak into the default form.
    const std::locale previous = std::locale::global(comma);
    // The comma locale is now the global one, which newly created streams pick up, so a default
    // form that relied on it would print "12,3".
    EXPECT_EQ(NumericExtensions::ShortenNumber(12.34), "12.3");
    // The global locale outlives this test and would change later ones if left in place. The check
    // above is an EXPECT, which does not return on failure, so this line is still reached.
    std::locale::global(previous);
}

// ---------------------------------------------------------------------------------------------------
// Digit grouping

TEST(SeparateNumber, GroupsDigitsWithSwappedSeparators) {
    struct Case {
        float value;
        const char* text;
    };
    // Two decimals are kept even for whole numbers. Rounding comes before grouping: 999.999
    // becomes 1000.00 and so gains a separator. 0.125 is stored exactly, so its row shows that a
    // half rounds away from zero.
    const Case cases[] = {
        {1234.5f, "1.234,50"},       {0.f, "0,00"},           {12.f, "12,00"},  {999.f, "999,00"},
        {1234567.f, "1.234.567,00"}, {-1234.5f, "-1.234,50"}, {0.125f, "0,13"}, {999.999f, "1.000,00"}};
    for (const Case& c : cases)
        EXPECT_EQ(NumericExtensions::SeparateNumber(c.value), c.text) << c.value;
}

TEST(SeparateNumber, LocaleFormsSwapTheLocalesSeparators) {
    // The locale's own roles are exchanged: its "." for groups becomes the decimal point and its
    // "," for decimals separates the groups.
    EXPECT_EQ(NumericExtensions::SeparateNumber(1234.5f, CommaLocale()), "1,234.50");
    // The classic locale has no digit groups.
    EXPECT_EQ(NumericExtensions::SeparateNumber(1234.5f, std::locale::classic()), "1234,50");
}

// ---------------------------------------------------------------------------------------------------
// Arithmetic helpers

TEST(NumericHelpers, InRangeIncludesBothEnds) {
    struct Case {
        float value;
        bool inside;
    };
    const Case cases[] = {{4.999f, false}, {5.f, true}, {7.5f, true}, {10.f, true}, {10.001f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(NumericExtensions::InRange(c.value, 5.f, 10.f), c.inside) << c.value;
    // An int argument must compile as well and follow the same inclusive bounds.
    EXPECT_TRUE(NumericExtensions::InRange(5, 5.f, 10.f));
    EXPECT_TRUE(NumericExtensions::InRange(10, 5.f, 10.f));
    EXPECT_FALSE(NumericExtensions::InRange(11, 5.f, 10.f));
}

TEST(NumericHelpers, NormalAndRemap) {
    EXPECT_FLOAT_EQ(NumericExtensions::ToNormal(7.5f, 5.f, 10.f), 0.5f);
    // Values outside the range are not clamped: (12.5 - 5) / (10 - 5) is 1.5.
    EXPECT_FLOAT_EQ(NumericExtensions::ToNormal(12.5f, 5.f, 10.f), 1.5f);
    EXPECT_FLOAT_EQ(NumericExtensions::Remap(5, 0, 10, 100, 200), 150.f);
    EXPECT_FLOAT_EQ(NumericExtensions::Remap(15, 0, 10, 100, 200), 250.f);
    // The target range may run downwards: 2 lies 0.2 of the way from 0 to 10, and 200 + 0.2 * (100
    // - 200) is 180.
    EXPECT_FLOAT_EQ(NumericExtensions::Remap(2, 0, 10, 200, 100), 180.f);
}

TEST(NumericHelpers, AbsoluteValues) {
    struct Case {
        int value;
        int absolute;
    };
    // INT_MIN has no positive counterpart in int, so the expected result is the nearest value that
    // exists, INT_MAX.
    const Case cases[] = {{0, 0}, {5, 5}, {-5, 5}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(NumericExtensions::AbsoluteValue(c.value), c.absolute) << c.value;
    EXPECT_FLOAT_EQ(NumericExtensions::AbsoluteValue(-2.5f), 2.5f);
    EXPECT_FLOAT_EQ(NumericExtensions::AbsoluteValue(2.5f), 2.5f);
}

TEST(NumericHelpers, AngleToVectorIsInTheXYPlane) {
    struct Case {
        float degrees;
        float x, y;
    };
    // The vector is (cos, sin) of an angle in degrees, starting at +x and turning toward +y, so 45
    // gives about 0.7071 on both axes. Negative angles turn the other way.
    const Case cases[] = {{0, 1, 0}, {90, 0, 1}, {180, -1, 0}, {-90, 0, -1}, {45, 0.70710678f, 0.70710678f}};
    for (const Case& c : cases) {
        const engine::Vector3 v = NumericExtensions::AngleToVector(c.degrees);
        // A tolerance is needed because 90 degrees is not exact in radians and its cosine comes
        // out as a tiny non-zero number.
        EXPECT_NEAR(v.x, c.x, 1e-6f) << c.degrees;
        EXPECT_NEAR(v.y, c.y, 1e-6f) << c.degrees;
        EXPECT_EQ(v.z, 0.f);
    }
}
