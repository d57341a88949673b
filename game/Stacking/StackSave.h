#pragma once
// The saved contents of a stack: one entry per slot, in stack order, stored as one compact JSON
// string preference:
//
//   {"data":[{"key":"Box","price":10},{"key":"Crate","price":15}]}
//
// An empty pile is {"data":[]}. A missing preference reads as the empty string, which decodes to
// no contents.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kaldor::Stacking {

struct StackSaveData {
    std::string key;
    int price = 0;

    friend bool operator==(const StackSaveData&, const StackSaveData&) = default;
};

struct StackSaveObject {
    std::vector<StackSaveData> data;

    friend bool operator==(const StackSaveObject&, const StackSaveObject&) = default;
};

class StackSave {
public:
    StackSave() = delete;

    /// Writes `data` as compact JSON under the logical key `key`.
    static void Save(const StackSaveObject& data, std::string_view key);
    /// Reads the string under `key` (default empty) and decodes it; nothing for an empty string.
    /// A damaged string is reported in the log, naming the key and the field, and yields the entries
    /// before the first damaged one (nothing at all when the text is not JSON of the right shape).
    static std::optional<StackSaveObject> Load(std::string_view key);

    /// The stored text of `data`.
    static std::string ToJson(const StackSaveObject& data);
    /// Decodes stored text. `origin` names the text in log messages.
    static std::optional<StackSaveObject> FromJson(std::string_view text, std::string_view origin);
};

} // namespace Kaldor::Stacking
