#include "engine/math/FloatText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

/// printf and strtod use the locale's decimal separator; the text always uses '.'.
char LocaleSeparator() {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    return buf[1];
}

void ToPoint(char* s) {
    const char sep = LocaleSeparator();
    if (sep == '.') return;
    for (; *s; ++s)
        if (*s == sep) *s = '.';
}

} // namespace

std::string ShortestFloatText(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    if (v == 0.f) return std::signbit(v) ? "-0" : "0";

    // The fewest significant digits that read back as v (at most 9 for a float).
    // printf rounds correctly, so at each length it gives the nearest candidate.
    char buf[48];
    const char sep = LocaleSeparator();
    for (int precision = 0; precision <= 8; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    // buf is "[-]d[.ddd]e(+|-)XX": split into digits and a decimal exponent.
    const bool negative = buf[0] == '-';
    std::string digits;
    const char* p = buf + (negative ? 1 : 0);
    for (; *p && *p != 'e'; ++p)
        if (*p != sep && *p != '.') digits.push_back(*p);
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int n = static_cast<int>(digits.size());

    std::string scientific(1, digits[0]);
    if (n > 1) scientific.append(".").append(digits, 1, std::string::npos);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exp;

    std::string fixed;
    if (exponent >= n - 1) {
        // A whole number in fixed notation is written with its exact digits, not
        // the shortest ones padded with zeros (as std::to_chars does): 435924064,
        // not 435924060. Same length, so the choice below is unchanged.
        char whole[64];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(v)));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
                digits.substr(static_cast<std::size_t>(exponent) + 1);
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    std::string out = negative ? "-" : "";
    out += fixed.size() <= scientific.size() ? fixed : scientific;
    return out;
}

std::string FixedFloatText(double v, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 9), v);
    ToPoint(buf);
    return buf;
}

std::optional<double> ParseDecimal(std::string_view text) {
    // Check the shape first, so strtod never sees what it would also accept
    // (leading spaces, "0x1p3", "inf", "nan").
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digitsFrom = [&](std::size_t& at) {
        const std::size_t start = at;
        while (at < n && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - start;
    };
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digitsFrom(i);
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digitsFrom(i);
    }
    if (mantissa == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (digitsFrom(i) == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;

    std::string copy(text);
    const char sep = LocaleSeparator();
    if (sep != '.') std::replace(copy.begin(), copy.end(), '.', sep);
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    if (errno == ERANGE && std::isinf(v)) return std::nullopt; // past the double range
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace engine
