/*
 * Wraps text in rich-text tags, cuts the leading UTF-8 character off a text, and turns a separated
 * list into integers. The tag methods pass their pieces to Join, which returns a string of its
 * own. GetIntList splits its input and gives each non-empty piece to ParseInt, which returns a
 * message on failure instead of logging; GetIntList logs it and carries on with the next piece.
 */
#include "game/Utilities/StringExtensions.h"

#include "engine/core/Log.h"
#include "engine/math/ColorUtil.h"

#include <charconv>
#include <initializer_list>
#include <limits>
#include <optional>

namespace Kaldor::Extensions {

namespace {
/// Joins the pieces into one string with a single allocation.
std::string Join(std::initializer_list<std::string_view> pieces) {
    std::size_t length = 0;
    for (auto p : pieces)
        length += p.size();
    std::string out;
    out.reserve(length);
    for (auto p : pieces)
        out.append(p);
    return out;
}
} // namespace

std::string StringExtensions::Color(std::string_view text, const engine::Color& color) {
    return Join({"<color=#", engine::ColorUtil::ToHexRGBA(color), ">", text, "</color>"});
}

std::string StringExtensions::Bold(std::string_view text) {
    return Join({"<b>", text, "</b>"});
}

std::string StringExtensions::Italic(std::string_view text) {
    return Join({"<i>", text, "</i>"});
}

std::string StringExtensions::Size(std::string_view text, int size) {
    // The list views the temporary from std::to_string, which lives only until the end of this
    // full expression, so Join has to copy the pieces before it returns.
    return Join({"<size=", std::to_string(size), ">", text, "</size>"});
}

std::string StringExtensions::FirstChar(std::string_view text) {
    if (text.empty()) return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    // The high bits of the lead byte give the length: 0xC3 & 0xE0 is 0xC0, so two bytes. ASCII and
    // a stray continuation byte keep length 1.
    std::size_t length = 1;
    if ((lead & 0xE0u) == 0xC0u)
        length = 2;
    else if ((lead & 0xF0u) == 0xE0u)
        length = 3;
    else if ((lead & 0xF8u) == 0xF0u)
        length = 4;
    // A sequence cut short by the end of the text falls back to one byte, which also keeps the
    // loop below in bounds.
    if (length > text.size()) length = 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) return std::string(text.substr(0, 1));
    return std::string(text.substr(0, length));
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/// Parses a whole piece as a 32-bit integer; on failure returns the reason.
std::optional<std::string> ParseInt(std::string_view piece, int& out) {
    std::string_view s = piece;
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    std::string quoted;
    quoted.reserve(piece.size() + 2);
    quoted.append("\"").append(piece).append("\"");
    // std::from_chars takes a minus but no plus, so one plus is removed here. A second sign is
    // refused, or "+-5" would parse as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return quoted + " is not a whole number";
    }
    if (s.empty()) return quoted + " is not a whole number";
    // The wider type lets 3000000000 parse and then fail the range check below.
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) return quoted + " is outside the 32-bit integer range";
    // Stopping early is a failure too: "12a" ends at the 'a'.
    if (ec != std::errc() || end != s.data() + s.size()) return quoted + " is not a whole number";
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return quoted + " is outside the 32-bit integer range";
    out = static_cast<int>(value);
    return std::nullopt;
}

} // namespace

std::vector<int> StringExtensions::GetIntList(std::string_view str, std::string_view separator) {
    std::vector<int> out;
    auto take = [&out](std::string_view piece) {
        if (piece.empty()) return;
        int value = 0;
        if (auto failure = ParseInt(piece, value))
            engine::Log::Error("Value in string was not an int. " + *failure);
        else
            out.push_back(value);
    };
    // An empty separator is found at every position without moving `start`, so the loop below
    // would never end.
    if (separator.empty()) {
        take(str);
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = str.find(separator, start);
        if (at == std::string_view::npos) {
            take(str.substr(start));
            break;
        }
        take(str.substr(start, at - start));
        start = at + separator.size();
    }
    return out;
}

} // namespace Kaldor::Extensions
