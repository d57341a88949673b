#pragma once
// Numbers as text and back, the same on every platform and in every locale.
// The web toolchain's standard library has no floating-point to_chars or
// from_chars, so these are built on the C formatting and parsing functions,
// with the locale's decimal separator taken out of the picture.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// The shortest text that reads back as exactly `v`, written like the plain
/// std::to_chars(float): fixed notation unless scientific is shorter
/// ("0.1", "1e+20", "1.5e-07", "-0"); "inf", "-inf" and "nan" for those values.
std::string ShortestFloatText(float v);

/// `v` with `decimals` digits after a '.' (0..9), rounded to nearest.
std::string FixedFloatText(double v, int decimals);

/// A plain decimal number, the whole text: optional sign, digits with an optional
/// '.' fraction (at least one digit in all), optional exponent ("e-3"). Anything
/// else — spaces, hexadecimal, "inf", "nan", a value past the double range —
/// gives nothing.
std::optional<double> ParseDecimal(std::string_view text);

} // namespace engine
