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
    /// Writes stored text (ToJson's, or a StackSaveText's) under the logical key `key`.
    static void SaveText(std::string_view text, std::string_view key);
    /// Reads the string under `key` (default empty) and decodes it; nothing for an empty string.
    /// A damaged string is reported in the log, naming the key and the field, and yields the entries
    /// before the first damaged one (nothing at all when the text is not JSON of the right shape).
    static std::optional<StackSaveObject> Load(std::string_view key);

    /// The stored text of `data`.
    static std::string ToJson(const StackSaveObject& data);
    /// Decodes stored text. `origin` names the text in log messages.
    static std::optional<StackSaveObject> FromJson(std::string_view text, std::string_view origin);
    /// Appends the text of one entry, {"key":...,"price":...}.
    static void AppendEntry(std::string& out, const StackSaveData& entry);
};

/// ToJson's text of a list of entries, kept up to date as entries are added at the end and taken
/// out anywhere: a pile is saved at every pick-up and drop, and only the entry that changed is
/// written.
class StackSaveText {
public:
    StackSaveText() { Clear(); }

    const std::string& Text() const { return _text; }
    std::size_t Count() const { return _starts.size(); }

    void Clear();
    void Append(const StackSaveData& entry);
    /// Takes out entry `index`; an index past the end changes nothing.
    void Erase(std::size_t index);

private:
    std::string _text;
    std::vector<std::size_t> _starts; // where each entry's '{' is in _text
};

} // namespace Kaldor::Stacking
