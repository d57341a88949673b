/*
 * Stores typed values in PlayerPrefs under keys prefixed with the product name and a fixed marker.
 * Each accessor builds a temporary StoredKey, which lives until the PlayerPrefs call returns, so
 * the view passed on stays valid for that call. Booleans are kept as ints and vectors as three
 * floats. The Save overloads at the end forward to the same setters, so both routes reach the same
 * entries.
 */
#include "game/Framework/MyPrefs.h"

#include "engine/core/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/Utilities/MyUtils.h"

#include <algorithm>

namespace Wexa::Utilities {

using engine::PlayerPrefs;

namespace {

// A logical key in its stored form, MyUtils::GetProjectNameNoSpace() + Unique + key (+ suffix),
// built in place. Saved values are read and written many times a frame and the stored form is
// only needed for the lookup, so the usual key costs no allocation; a longer one goes to the heap.
class StoredKey {
public:
    explicit StoredKey(std::string_view key, std::string_view suffix = {}) {
        const std::string& name = engine::Application::ProductName();
        const std::size_t most = name.size() + MyPrefs::Unique.size() + key.size() + suffix.size();
        // The size is an upper bound, since it counts the spaces that remove_copy then drops: "My
        // Game" counts as 7 but writes 6. Up to 96 characters fit in local_. The view covers only
        // what was written, with no terminating null.
        char* const start = most <= sizeof local_ ? local_ : (heap_.resize(most), heap_.data());
        char* at = std::remove_copy(name.begin(), name.end(), start, ' ');
        at = std::copy(MyPrefs::Unique.begin(), MyPrefs::Unique.end(), at);
        at = std::copy(key.begin(), key.end(), at);
        at = std::copy(suffix.begin(), suffix.end(), at);
        view_ = std::string_view(start, static_cast<std::size_t>(at - start));
    }
    // view_ may point into this object's own local_, so a copied view would still refer to the
    // source object's buffer.
    StoredKey(const StoredKey&) = delete;
    StoredKey& operator=(const StoredKey&) = delete;

    operator std::string_view() const { return view_; }

private:
    char local_[96];
    std::string heap_;
    std::string_view view_;
};

} // namespace

std::string MyPrefs::GetKey(std::string_view key) {
    // The text is copied out because the StoredKey and its buffer end with this statement.
    return std::string(std::string_view(StoredKey(key)));
}

// Deletes the keys made of the level number alone or the number followed by a non-digit, and
// returns how many. For level 1, "1" and "1Money" go, while "12Money" stays because a digit
// follows the prefix. Other keys must not start with a number, or they are deleted with that
// level.
int MyPrefs::DeleteLevelKeys(int level) {
    if (level < 1) return 0;
    const std::string prefix = GetKey(std::to_string(level));
    int deleted = 0;
    for (const auto& key : PlayerPrefs::KeysWithPrefix(prefix)) {
        const char next = key.size() > prefix.size() ? key[prefix.size()] : '\0';
        if (next >= '0' && next <= '9') continue; // a later level that starts with the same digits
        PlayerPrefs::DeleteKey(key);
        ++deleted;
    }
    return deleted;
}

int MyPrefs::GetInt(std::string_view key, int d) {
    return PlayerPrefs::GetInt(StoredKey(key), d);
}
void MyPrefs::SetInt(std::string_view key, int v) {
    PlayerPrefs::SetInt(StoredKey(key), v);
}
float MyPrefs::GetFloat(std::string_view key, float d) {
    return PlayerPrefs::GetFloat(StoredKey(key), d);
}
void MyPrefs::SetFloat(std::string_view key, float v) {
    PlayerPrefs::SetFloat(StoredKey(key), v);
}
std::string MyPrefs::GetString(std::string_view key, std::string_view d) {
    return PlayerPrefs::GetString(StoredKey(key), d);
}
void MyPrefs::SetString(std::string_view key, std::string_view v) {
    PlayerPrefs::SetString(StoredKey(key), v);
}
bool MyPrefs::GetBool(std::string_view key, bool d) {
    // Only a stored 1 reads as true; any other stored int is false, whatever the default.
    return PlayerPrefs::GetInt(StoredKey(key), d ? 1 : 0) == 1;
}
void MyPrefs::SetBool(std::string_view key, bool v) {
    PlayerPrefs::SetInt(StoredKey(key), v ? 1 : 0);
}

engine::Vector3 MyPrefs::GetVector3(std::string_view key) {
    // Each axis is its own entry, so "Pos" reads "PosX", "PosY" and "PosZ", and a missing one
    // gives 0 for that axis alone. A separate float saved as "PosX" would share the entry.
    return {PlayerPrefs::GetFloat(StoredKey(key, "X"), 0.f), PlayerPrefs::GetFloat(StoredKey(key, "Y"), 0.f),
            PlayerPrefs::GetFloat(StoredKey(key, "Z"), 0.f)};
}

void MyPrefs::SetVector3(std::string_view key, const engine::Vector3& v) {
    PlayerPrefs::SetFloat(StoredKey(key, "X"), v.x);
    PlayerPrefs::SetFloat(StoredKey(key, "Y"), v.y);
    PlayerPrefs::SetFloat(StoredKey(key, "Z"), v.z);
}

} // namespace Wexa::Utilities

namespace Kaldor::Extensions {

using Wexa::Utilities::MyPrefs;

// The value comes first here and the key second, the reverse of the MyPrefs setters; the value's
// type picks the overload and so the stored form.
void SaveExtensions::Save(float value, std::string_view key) {
    MyPrefs::SetFloat(key, value);
}
void SaveExtensions::Save(int value, std::string_view key) {
    MyPrefs::SetInt(key, value);
}
void SaveExtensions::Save(bool value, std::string_view key) {
    MyPrefs::SetBool(key, value);
}
void SaveExtensions::Save(std::string_view value, std::string_view key) {
    MyPrefs::SetString(key, value);
}
void SaveExtensions::Save(const engine::Vector3& value, std::string_view key) {
    MyPrefs::SetVector3(key, value);
}

} // namespace Kaldor::Extensions
