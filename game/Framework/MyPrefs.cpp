#include "game/Framework/MyPrefs.h"

#include "engine/core/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/Utilities/MyUtils.h"

namespace Wexa::Utilities {

using engine::PlayerPrefs;

std::string MyPrefs::GetKey(std::string_view key) {
    // Every saved value asks for its key, many of them each frame: one allocation, no copy of the
    // name on the way (the key is MyUtils::GetProjectNameNoSpace() + Unique + key).
    std::string_view name = engine::Application::ProductName();
    std::string k;
    k.reserve(name.size() + Unique.size() + key.size());
    for (std::size_t space; (space = name.find(' ')) != std::string_view::npos; name.remove_prefix(space + 1))
        k.append(name.substr(0, space));
    k += name;
    k += Unique;
    k += key;
    return k;
}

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
    return PlayerPrefs::GetInt(GetKey(key), d);
}
void MyPrefs::SetInt(std::string_view key, int v) {
    PlayerPrefs::SetInt(GetKey(key), v);
}
float MyPrefs::GetFloat(std::string_view key, float d) {
    return PlayerPrefs::GetFloat(GetKey(key), d);
}
void MyPrefs::SetFloat(std::string_view key, float v) {
    PlayerPrefs::SetFloat(GetKey(key), v);
}
std::string MyPrefs::GetString(std::string_view key, std::string_view d) {
    return PlayerPrefs::GetString(GetKey(key), std::string(d));
}
void MyPrefs::SetString(std::string_view key, std::string_view v) {
    PlayerPrefs::SetString(GetKey(key), std::string(v));
}
bool MyPrefs::GetBool(std::string_view key, bool d) {
    return PlayerPrefs::GetInt(GetKey(key), d ? 1 : 0) == 1;
}
void MyPrefs::SetBool(std::string_view key, bool v) {
    PlayerPrefs::SetInt(GetKey(key), v ? 1 : 0);
}

engine::Vector3 MyPrefs::GetVector3(std::string_view key) {
    const std::string k = GetKey(key);
    return {PlayerPrefs::GetFloat(k + "X", 0.f), PlayerPrefs::GetFloat(k + "Y", 0.f),
            PlayerPrefs::GetFloat(k + "Z", 0.f)};
}

void MyPrefs::SetVector3(std::string_view key, const engine::Vector3& v) {
    const std::string k = GetKey(key);
    PlayerPrefs::SetFloat(k + "X", v.x);
    PlayerPrefs::SetFloat(k + "Y", v.y);
    PlayerPrefs::SetFloat(k + "Z", v.z);
}

} // namespace Wexa::Utilities

namespace Kaldor::Extensions {

using Wexa::Utilities::MyPrefs;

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
