#include "game/Stacking/StackSave.h"

#include "engine/content/Json.h"
#include "engine/core/Log.h"
#include "game/Framework/MyPrefs.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace Kaldor::Stacking {

using Wexa::Utilities::MyPrefs;

namespace {
// A key of printable ASCII without quote or backslash is written by the JSON library exactly as
// it stands, between quotes. Item keys are such names, and a stack is saved at every pick-up and
// drop, so they skip the library; anything else goes through it.
bool NeedsNoEscape(std::string_view key) {
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
    }
    return true;
}
} // namespace

std::string StackSave::ToJson(const StackSaveObject& data) {
    // Written by hand so that the member order ("key" before "price") and the absence of
    // white space do not depend on the JSON library's object ordering.
    std::string out;
    // A stack is saved at every pick-up and drop: one allocation for the whole text.
    std::size_t size = 11;
    for (const auto& entry : data.data)
        size += entry.key.size() + 32;
    out.reserve(size);
    out += "{\"data\":[";
    bool first = true;
    for (const auto& entry : data.data) {
        if (!first) out += ',';
        first = false;
        AppendEntry(out, entry);
    }
    out += "]}";
    return out;
}

void StackSave::AppendEntry(std::string& out, const StackSaveData& entry) {
    out += "{\"key\":";
    if (NeedsNoEscape(entry.key)) {
        out += '"';
        out += entry.key;
        out += '"';
    } else {
        out += engine::Json(entry.key).dump(-1, ' ', false, engine::Json::error_handler_t::replace);
    }
    out += ",\"price\":";
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof(digits), entry.price);
    out.append(digits, written.ptr);
    out += '}';
}

// ---- StackSaveText ----------------------------------------------------------------------------

namespace {
constexpr std::string_view kOpen = "{\"data\":[";
constexpr std::string_view kClose = "]}";
} // namespace

void StackSaveText::Clear() {
    _text.assign(kOpen);
    _text += kClose;
    _starts.clear();
}

void StackSaveText::Append(const StackSaveData& entry) {
    _text.resize(_text.size() - kClose.size());
    if (!_starts.empty()) _text += ',';
    _starts.push_back(_text.size());
    StackSave::AppendEntry(_text, entry);
    _text += kClose;
}

void StackSaveText::Erase(std::size_t index) {
    if (index >= _starts.size()) return;
    // The entry goes with the comma after it, or, for the last of several, the comma before it.
    std::size_t from = _starts[index], to;
    if (index + 1 < _starts.size()) {
        to = _starts[index + 1];
    } else {
        to = _text.size() - kClose.size();
        if (index > 0) --from;
    }
    _text.erase(from, to - from);
    const std::size_t removed = to - from;
    for (std::size_t i = index + 1; i < _starts.size(); ++i)
        _starts[i] -= removed;
    _starts.erase(_starts.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<StackSaveObject> StackSave::FromJson(std::string_view text, std::string_view origin) {
    if (text.empty()) return std::nullopt;
    const auto fail = [&](const std::string& where, const std::string& what) {
        engine::Log::Error("Stack save " + std::string(origin) + (where.empty() ? "" : ": " + where) + ": " +
                           what);
    };
    engine::Json root = engine::Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        fail("", "not valid JSON; nothing restored");
        return std::nullopt;
    }
    if (!root.is_object()) {
        fail("", "expected an object, got " + engine::DescribeJsonType(root) + "; nothing restored");
        return std::nullopt;
    }
    const auto data = root.find("data");
    if (data == root.end()) {
        fail("data", "missing; nothing restored");
        return std::nullopt;
    }
    if (!data->is_array()) {
        fail("data", "expected an array, got " + engine::DescribeJsonType(*data) + "; nothing restored");
        return std::nullopt;
    }
    StackSaveObject result;
    for (std::size_t i = 0; i < data->size(); ++i) {
        const engine::Json& e = (*data)[i];
        const std::string where = "data[" + std::to_string(i) + "]";
        const auto stop = [&](const std::string& field, const std::string& what) {
            fail(where + field, what + "; the entries from here on are not restored");
        };
        if (!e.is_object()) {
            stop("", "expected an object, got " + engine::DescribeJsonType(e));
            break;
        }
        const auto key = e.find("key");
        if (key == e.end() || !key->is_string()) {
            stop(".key",
                 key == e.end() ? "missing" : "expected a string, got " + engine::DescribeJsonType(*key));
            break;
        }
        const auto price = e.find("price");
        if (price == e.end() || !(price->is_number_integer() || price->is_number_unsigned())) {
            stop(".price", price == e.end()
                               ? "missing"
                               : "expected a whole number, got " + engine::DescribeJsonType(*price));
            break;
        }
        bool inRange = false;
        std::int64_t value = 0;
        if (price->is_number_unsigned()) {
            const auto u = price->get<std::uint64_t>();
            inRange = u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
            value = static_cast<std::int64_t>(u);
        } else {
            value = price->get<std::int64_t>();
            inRange = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
        }
        if (!inRange) {
            stop(".price", "out of range for a 32-bit price");
            break;
        }
        result.data.push_back({key->get<std::string>(), static_cast<int>(value)});
    }
    return result;
}

void StackSave::Save(const StackSaveObject& data, std::string_view key) {
    SaveText(ToJson(data), key);
}

void StackSave::SaveText(std::string_view text, std::string_view key) {
    MyPrefs::SetString(key, text);
}

std::optional<StackSaveObject> StackSave::Load(std::string_view key) {
    const std::string text = MyPrefs::GetString(key, "");
    // Built by appending: GCC 12 warns falsely about "literal" + std::string in release builds.
    std::string origin = "\"";
    origin.append(key).append("\"");
    return FromJson(text, origin);
}

} // namespace Kaldor::Stacking
