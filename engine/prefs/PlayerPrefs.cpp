/*
 * Forwards static calls to the one store held in g_current, a plain pointer with no ownership.
 * Reads test the pointer themselves and fall back silently, while writes and Save go through
 * Writable, which reports the first loss. A store must be set before any write that is to be kept.
 */
#include "engine/prefs/PlayerPrefs.h"

#include "engine/prefs/PreferenceStore.h"

#include <atomic>
#include <cstdio>

namespace engine {

namespace {

PreferenceStore* g_current = nullptr;
// Never reset, so detaching a store later in the run brings no second report.
std::atomic<bool> g_reportedMissing{false};

// Returns the store to write to, reporting once per run that writes are lost.
PreferenceStore* Writable(const char* operation) {
    if (g_current) return g_current;
    // exchange returns the previous value, so one caller alone sees false and prints; the message
    // names that first operation and no later one.
    if (!g_reportedMissing.exchange(true))
        std::fprintf(stderr,
                     "[prefs] PlayerPrefs::%s called before a preference store was set; "
                     "writes are dropped until PlayerPrefs::SetCurrent is called\n",
                     operation);
    return nullptr;
}

} // namespace

void PlayerPrefs::SetCurrent(PreferenceStore* store) {
    g_current = store;
}
PreferenceStore* PlayerPrefs::Current() {
    return g_current;
}

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    return g_current ? g_current->GetInt(key, defaultValue) : defaultValue;
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return g_current ? g_current->GetFloat(key, defaultValue) : defaultValue;
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return g_current ? g_current->GetString(key, defaultValue) : std::string(defaultValue);
}
bool PlayerPrefs::HasKey(std::string_view key) {
    return g_current && g_current->HasKey(key);
}
std::vector<std::string> PlayerPrefs::KeysWithPrefix(std::string_view prefix) {
    return g_current ? g_current->KeysWithPrefix(prefix) : std::vector<std::string>{};
}

void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    if (PreferenceStore* s = Writable("SetInt")) s->SetInt(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    if (PreferenceStore* s = Writable("SetFloat")) s->SetFloat(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    if (PreferenceStore* s = Writable("SetString")) s->SetString(key, value);
}
void PlayerPrefs::DeleteKey(std::string_view key) {
    if (PreferenceStore* s = Writable("DeleteKey")) s->DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
    if (PreferenceStore* s = Writable("DeleteAll")) s->DeleteAll();
}
bool PlayerPrefs::Save() {
    PreferenceStore* s = Writable("Save");
    // Without a store the && stops before Flush. Flush also ends the store's current batch, so
    // saving in mid-frame splits that frame's changes into two batches that persist separately.
    return s && s->Flush();
}

} // namespace engine
