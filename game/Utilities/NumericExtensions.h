#pragma once
// Number helpers: short texts for money and prices (1.23K, 45.6M, ... up to "ZZ" = 10^246), digit
// grouping, and small arithmetic conveniences.
#include "engine/math/Types.h"
#include "game/Utilities/BigInteger.h"

#include <array>
#include <locale>
#include <string>

namespace Kaldor::Extensions {

class NumericExtensions {
public:
    NumericExtensions() = delete;

    static constexpr std::size_t ShortenUnitCount = 82;

    /// Suffixes by power of a thousand: index i stands for 1000^(i+1). "K", "M", "B", "T", then "aa".."zz",
    /// "Aa".."Zz", "AA".."ZZ".
    static const std::array<std::string, ShortenUnitCount>& ShortenUnits();

    /// Money text by digit counting: three digits, cut (never rounded), trailing zeros kept:
    /// 999 -> "999", 1999 -> "1.99K", 12345 -> "12.3K", 1234567 -> "1.23M". Always "." as separator.
    /// A negative amount is its magnitude's text after "-". Amounts past the table's last factor show
    /// all their leading digits before "ZZ" (10^249 -> "1000ZZ").
    static std::string ShortenNumber(const BigInteger& value);

    /// Price text by scaling: 5 -> "5", 12.34 -> "12.3", 0.456 -> "0.46", 1500 -> "1.5K",
    /// 2500000 -> "2.5M", 999999 -> "1000K". Up to two decimals below 10, one below 100, none from 100;
    /// shown digits are rounded half away from zero. The decimal separator is "." unless one is given.
    static std::string ShortenNumber(double value, char decimalSeparator);
    static std::string ShortenNumber(double value) { return ShortenNumber(value, '.'); }
    static std::string ShortenNumber(double value, const std::locale& locale) {
        return ShortenNumber(value, DecimalPoint(locale));
    }

    /// As the double form, computed in single precision throughout.
    static std::string ShortenNumber(float value, char decimalSeparator);
    static std::string ShortenNumber(float value) { return ShortenNumber(value, '.'); }
    static std::string ShortenNumber(float value, const std::locale& locale) {
        return ShortenNumber(value, DecimalPoint(locale));
    }

    /// Digit groups and two decimals with the roles of "." and "," swapped: 1234.5 -> "1.234,50".
    /// The locale form groups and separates as the locale does before the swap.
    static std::string SeparateNumber(float value);
    static std::string SeparateNumber(float value, const std::locale& locale);

    /// min <= value <= max.
    static bool InRange(float value, float min, float max);
    static bool InRange(int value, float min, float max);
    /// (value - min) / (max - min); no guard for max == min.
    static float ToNormal(float value, float min, float max);
    /// Maps value from [currentFrom, currentTo] onto [newFrom, newTo], unclamped.
    static float Remap(float value, float currentFrom, float currentTo, float newFrom, float newTo);
    /// |number|; the lowest int, which has no positive counterpart, gives the highest.
    static int AbsoluteValue(int number);
    static float AbsoluteValue(float number);
    /// (cos, sin, 0) of an angle in degrees.
    static engine::Vector3 AngleToVector(float angle);

private:
    static char DecimalPoint(const std::locale& locale) {
        return std::use_facet<std::numpunct<char>>(locale).decimal_point();
    }
};

} // namespace Kaldor::Extensions
