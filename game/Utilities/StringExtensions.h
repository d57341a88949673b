#pragma once
// Rich-text markup for labels and log lines, and a couple of text helpers.
#include "engine/math/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kaldor::Extensions {

class StringExtensions {
public:
    /// "<color=#RRGGBBAA>text</color>", channels as upper-case hexadecimal byte pairs.
    static std::string Color(std::string_view text, const engine::Color& color);
    static std::string Bold(std::string_view text);
    static std::string Italic(std::string_view text);
    /// "<size=N>text</size>".
    static std::string Size(std::string_view text, int size);
    /// The first character (a whole UTF-8 sequence) as a text; empty for an empty text.
    static std::string FirstChar(std::string_view text);
    /// The integers in `str` between occurrences of `separator`, empty pieces dropped. A piece that
    /// is not a 32-bit integer (surrounding spaces are allowed) is logged and skipped. An empty
    /// separator leaves the text whole.
    static std::vector<int> GetIntList(std::string_view str, std::string_view separator);
};

} // namespace Kaldor::Extensions
