#include "engine/content/Json.h"

#include <fstream>
#include <sstream>

namespace engine {

namespace {

std::string Place(const std::string& text, std::size_t offset) {
    std::size_t line = 1, col = 1;
    const std::size_t end = std::min(offset, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return std::to_string(line) + ":" + std::to_string(col);
}

// Where the text nests deeper than the limit, or npos. Brackets inside strings do not count;
// comments are rare and short in content, so a bracket in one only makes the count stricter.
std::size_t TooDeepAt(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string::npos;
}

} // namespace

Json ParseJsonText(const std::string& text, const std::string& origin) {
    // Everything that reads a value walks it recursively; a limit here keeps hostile nesting
    // from overflowing the stack anywhere after.
    if (const std::size_t at = TooDeepAt(text); at != std::string::npos)
        throw ContentError(origin + ":" + Place(text, at) + ": nested deeper than " +
                           std::to_string(kMaxJsonDepth) + " levels of arrays and objects");
    try {
        return Json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line and column a designer can find.
        std::string what = e.what();
        if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
        throw ContentError(origin + ":" + Place(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + what);
    } catch (const Json::exception& e) {
        // A number beyond the range of a double (1e400) and the like.
        std::string what = e.what();
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        throw ContentError(origin + ": " + what);
    }
}

Json ReadJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(file.string() + ": cannot open the file");
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseJsonText(ss.str(), file.string());
}

std::string DescribeJsonType(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
    }
}

} // namespace engine
