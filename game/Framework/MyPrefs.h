#pragma once
// The one gateway to the preference store: logical keys become
// product name without spaces + "Kaldor" + key ("CarryFactoryKaldorLevel").
// Booleans are stored as the integers 1 and 0, vectors as three floats.
#include "engine/math/Types.h"

#include <string>
#include <string_view>

namespace Wexa::Utilities {

class MyPrefs {
public:
    static constexpr std::string_view Unique = "Kaldor";

    static std::string GetKey(std::string_view key);

    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int newValue);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static void SetFloat(std::string_view key, float newValue);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetString(std::string_view key, std::string_view newValue);
    /// True only for a stored 1; any other stored integer reads as false.
    /// Deletes every key of one level: those whose logical key begins with the level's number
    /// followed by something other than a digit ("3MetalArea...", "3_Wood_Wood", "3collectedItems";
    /// not "31..."). Returns how many went.
    static int DeleteLevelKeys(int level);

    static bool GetBool(std::string_view key, bool defaultValue = false);
    static void SetBool(std::string_view key, bool newValue);
    /// Each missing component reads 0.
    static engine::Vector3 GetVector3(std::string_view key);
    static void SetVector3(std::string_view key, const engine::Vector3& newValue);
};

} // namespace Wexa::Utilities

namespace Kaldor::Extensions {

/// Saves a value under a logical key (as MyPrefs does): `SaveExtensions::Save(volume, "Volume")`.
/// The value comes first, so a call reads as "save this value under that key".
class SaveExtensions {
public:
    static void Save(float value, std::string_view key);
    static void Save(int value, std::string_view key);
    static void Save(bool value, std::string_view key);
    static void Save(std::string_view value, std::string_view key);
    static void Save(const char* value, std::string_view key) { Save(std::string_view(value), key); }
    static void Save(const engine::Vector3& value, std::string_view key);
};

} // namespace Kaldor::Extensions
