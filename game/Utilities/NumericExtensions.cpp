#include "game/Utilities/NumericExtensions.h"

#include "engine/math/Mathf.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace Kaldor::Extensions {

namespace {

// The exact decimal digits of |value| × 10^decimals, rounded to an integer half away from zero. Working
// on the exact binary value means a displayed digit rounds up only when the value really is at or past
// the half (0.125 -> "0.13", but 2.675, stored just below, -> "2.67").
std::string ScaledDigits(double value, int decimals) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent); // |value| = fraction × 2^exponent
    BigInteger scaled(static_cast<std::int64_t>(std::ldexp(fraction, 53)));
    exponent -= 53;
    for (int i = 0; i < decimals; ++i)
        scaled *= 10;
    if (exponent >= 0) {
        scaled <<= exponent;
    } else {
        const unsigned shift = static_cast<unsigned>(-exponent);
        BigInteger quotient = scaled >> shift;
        const BigInteger remainder = scaled - (quotient << shift);
        if (remainder * 2 >= (BigInteger(1) << shift)) ++quotient;
        scaled = std::move(quotient);
    }
    return scaled.str();
}

struct FixedText {
    bool negative = false;
    std::string integer;
    std::string fraction;
};

// value with exactly `decimals` decimals; the sign is kept only when a shown digit is not zero.
FixedText ToFixed(double value, int decimals) {
    std::string digits = ScaledDigits(value, decimals);
    if (digits.size() < static_cast<std::size_t>(decimals) + 1)
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    FixedText text;
    text.integer = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    text.fraction = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    text.negative = std::signbit(value) && digits.find_first_not_of('0') != std::string::npos;
    return text;
}

// The custom patterns "F0", "0.#" and "0.##": at most `decimals` decimals, with trailing zeros and a
// bare separator dropped.
std::string FormatUpTo(double value, int decimals, char decimalSeparator) {
    FixedText text = ToFixed(value, decimals);
    while (!text.fraction.empty() && text.fraction.back() == '0')
        text.fraction.pop_back();
    // Dropping zeros may leave nothing but zeros: "-0" is shown as "0".
    if (text.fraction.empty() && text.integer.find_first_not_of('0') == std::string::npos)
        text.negative = false;
    std::string result = text.negative ? "-" : "";
    result += text.integer;
    if (!text.fraction.empty()) {
        result += decimalSeparator;
        result += text.fraction;
    }
    return result;
}

// How many characters the integer-valued r has as decimal text, counted up to 3.
int TextLengthUpTo3(double r) {
    if (r == 0) return 1; // "0", whatever the sign of zero
    const double magnitude = std::fabs(r);
    const int digits = magnitude < 10 ? 1 : magnitude < 100 ? 2 : 3;
    const int length = digits + (r < 0 ? 1 : 0);
    return length < 3 ? length : 3;
}

int DecimalsFor(int textLength) {
    return textLength >= 3 ? 0 : textLength == 2 ? 1 : 2;
}

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

// The "n2" pattern: two decimals, integer digits grouped as `grouping` says (numpunct's encoding).
std::string FormatGrouped(double value, char decimalPoint, char groupSeparator, const std::string& grouping) {
    const FixedText text = ToFixed(value, 2);
    std::string integer;
    std::size_t group = 0;
    std::size_t inGroup = 0;
    for (std::size_t i = text.integer.size(); i-- > 0;) {
        const char size =
            group < grouping.size() ? grouping[group] : (grouping.empty() ? 0 : grouping.back());
        if (size > 0 && size != CHAR_MAX && inGroup == static_cast<std::size_t>(size)) {
            integer.insert(integer.begin(), groupSeparator);
            inGroup = 0;
            if (group + 1 < grouping.size()) ++group;
        }
        integer.insert(integer.begin(), text.integer[i]);
        ++inGroup;
    }
    std::string result = text.negative ? "-" : "";
    return result + integer + decimalPoint + text.fraction;
}

std::string SwapSeparators(std::string text) {
    for (char& c : text)
        if (c == '.') c = '_';
    for (char& c : text)
        if (c == ',') c = '.';
    for (char& c : text)
        if (c == '_') c = ',';
    return text;
}

// The price text of ShortenNumber, in the precision of T (double or float) throughout.
template <class T> std::string ShortenScaled(T value, char decimalSeparator) {
    if (!std::isfinite(value)) return NonFinite(static_cast<double>(value));
    std::string suffix;
    if (value >= static_cast<T>(1000)) {
        // The divider is kept in single precision, as the prices were always shown; past the single
        // range (values of 10^36 and more) the last finite divider is used instead of an infinite one.
        float divider = 1000.f;
        float previous = divider;
        int index = -1;
        do {
            previous = divider;
            divider = divider * 1000.f;
            ++index;
        } while (static_cast<T>(divider) <= value);
        const float scale = std::isinf(divider) ? previous : divider / 1000.f;
        value = value / static_cast<T>(scale);
        suffix = NumericExtensions::ShortenUnits()[static_cast<std::size_t>(index)];
    }
    const double rounded = engine::Mathf::RoundHalfToEven(static_cast<double>(value));
    return FormatUpTo(static_cast<double>(value), DecimalsFor(TextLengthUpTo3(rounded)), decimalSeparator) +
           suffix;
}

} // namespace

const std::array<std::string, NumericExtensions::ShortenUnitCount>& NumericExtensions::ShortenUnits() {
    static const std::array<std::string, ShortenUnitCount> units = [] {
        std::array<std::string, ShortenUnitCount> table;
        const char thousands[] = {'K', 'M', 'B', 'T'};
        for (int i = 0; i < 4; ++i)
            table[i] = std::string(1, thousands[i]);
        for (int letter = 0; letter < 26; ++letter) {
            const char lower = static_cast<char>('a' + letter);
            const char upper = static_cast<char>('A' + letter);
            table[4 + letter] = std::string{lower, lower};
            table[30 + letter] = std::string{upper, lower};
            table[56 + letter] = std::string{upper, upper};
        }
        return table;
    }();
    return units;
}

std::string NumericExtensions::ShortenNumber(const BigInteger& value) {
    // The digits are counted on the magnitude so that a negative amount keeps its three digits.
    const BigInteger magnitude = boost::multiprecision::abs(value);
    const std::string digits = magnitude.str();
    const std::string sign = value < 0 ? "-" : "";
    const std::size_t length = digits.size();
    if (length <= 3) return sign + digits;

    const std::size_t index = (length - 4) / 3;
    if (index >= ShortenUnitCount) {
        // Past "ZZ" (10^246): every digit above that factor goes before the suffix.
        return sign + digits.substr(0, length - 246) + ShortenUnits().back();
    }
    const std::size_t lead = (length - 4) % 3 + 1;
    std::string text = sign + digits.substr(0, lead);
    if (lead == 1)
        text += "." + digits.substr(1, 2);
    else if (lead == 2)
        text += "." + digits.substr(2, 1);
    return text + ShortenUnits()[index];
}

std::string NumericExtensions::ShortenNumber(double value, char decimalSeparator) {
    return ShortenScaled(value, decimalSeparator);
}

std::string NumericExtensions::ShortenNumber(float value, char decimalSeparator) {
    return ShortenScaled(value, decimalSeparator);
}

std::string NumericExtensions::SeparateNumber(float value) {
    return SwapSeparators(FormatGrouped(static_cast<double>(value), '.', ',', "\3"));
}

std::string NumericExtensions::SeparateNumber(float value, const std::locale& locale) {
    const auto& punct = std::use_facet<std::numpunct<char>>(locale);
    return SwapSeparators(FormatGrouped(static_cast<double>(value), punct.decimal_point(),
                                        punct.thousands_sep(), punct.grouping()));
}

bool NumericExtensions::InRange(float value, float min, float max) {
    return min <= value && value <= max;
}

bool NumericExtensions::InRange(int value, float min, float max) {
    return InRange(static_cast<float>(value), min, max);
}

float NumericExtensions::ToNormal(float value, float min, float max) {
    return (value - min) / (max - min);
}

float NumericExtensions::Remap(float value, float currentFrom, float currentTo, float newFrom, float newTo) {
    return (value - currentFrom) / (currentTo - currentFrom) * (newTo - newFrom) + newFrom;
}

int NumericExtensions::AbsoluteValue(int number) {
    if (number == INT_MIN) return INT_MAX;
    return number < 0 ? -number : number;
}

float NumericExtensions::AbsoluteValue(float number) {
    return std::fabs(number);
}

engine::Vector3 NumericExtensions::AngleToVector(float angle) {
    const float radians = angle * 0.017453292f;
    return {std::cos(radians), std::sin(radians), 0.f};
}

} // namespace Kaldor::Extensions
