#pragma once
// Reading JSON content files with messages that name the file and the place.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {

using Json = nlohmann::json;

/// A content problem: the message names the file and the offending field.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Deepest nesting of arrays and objects a JSON text may have.
inline constexpr int kMaxJsonDepth = 64;

/// Parses a JSON file (comments allowed). Throws ContentError with the path and,
/// for syntax errors and too deep nesting, the line and column; numbers beyond the
/// range of a double are errors too.
Json ReadJsonFile(const std::filesystem::path& file);
/// The same, for text already in memory; `origin` names it in messages.
Json ParseJsonText(const std::string& text, const std::string& origin);

/// Short name of a JSON value's type for messages ("a number", "an array"...).
std::string DescribeJsonType(const Json& j);

} // namespace engine
