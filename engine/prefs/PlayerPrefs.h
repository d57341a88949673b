#pragma once
// Static access to the current preference store, for code that has no store at
// hand. The engine sets the current store at start-up. Without one, reads
// return their defaults and writes are dropped (reported once on stderr).
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PreferenceStore;

class PlayerPrefs {
public:
    PlayerPrefs() = delete;

    /// The store the calls below go to; null detaches. PlayerPrefs does not take
    /// ownership and a destroyed store detaches itself.
    static void SetCurrent(PreferenceStore* store);
    static PreferenceStore* Current();

    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static void SetInt(std::string_view key, std::int32_t value);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    /// Every stored key that begins with `prefix`, sorted (none without a store).
    static std::vector<std::string> KeysWithPrefix(std::string_view prefix);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    /// Blocks until every write so far is durable (PreferenceStore::Flush).
    /// Returns false without a store or when the store cannot save.
    static bool Save();
};

} // namespace engine
