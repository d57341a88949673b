/*
 * Answers reads from values_ and records a write in two places: at once in values_, and as a
 * change in frame_ for the backend. EndFrame moves frame_ out as one batch, and Flush does that
 * before waiting on the backend. Code that alters values_ must also record the change, or memory
 * and storage drift apart.
 */
#include "engine/prefs/PreferenceStore.h"

#include <algorithm>

#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PlayerPrefs.h"

namespace engine {

PreferenceStore::PreferenceStore(std::shared_ptr<IPreferenceBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_shared<MemoryPreferenceBackend>()) {
    // The only load: what another store persists to the same backend afterwards does not show up
    // here.
    PreferenceLoadResult loaded = backend_->Load();
    values_ = std::move(loaded.entries);
    loadMessages_ = std::move(loaded.messages);
}

PreferenceStore::~PreferenceStore() {
    // Detaches first so PlayerPrefs is not left pointing at a destroyed store; if another store is
    // current, it stays attached.
    if (PlayerPrefs::Current() == this) PlayerPrefs::SetCurrent(nullptr);
    Flush();
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // get_if gives null for another type and nothing is converted, so a key holding float 2.5
    // reads as defaultValue here.
    const std::int32_t* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it != values_.end())
        if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(defaultValue);
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    Set(key, value);
}
void PreferenceStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

void PreferenceStore::Set(std::string_view key, PreferenceValue value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        // Games often store the same value every frame; an unchanged entry needs
        // no disk write.
        if (SameValue(it->second, value)) return;
        // Copied, not moved, because the change recorded below still needs the value.
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    frame_.push_back(PreferenceChange{PreferenceChange::Kind::Set, std::string(key), std::move(value)});
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::vector<std::string> PreferenceStore::KeysWithPrefix(std::string_view prefix) const {
    std::vector<std::string> keys;
    // The map has no order, so this scans all entries and sorts afterwards. An empty prefix
    // matches every key.
    for (const auto& [key, value] : values_)
        if (std::string_view(key).starts_with(prefix)) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

void PreferenceStore::DeleteKey(std::string_view key) {
    // Recorded even when the key is not in memory: the file may hold a row under
    // it that was skipped at load because its value was unreadable.
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
    frame_.push_back(PreferenceChange{PreferenceChange::Kind::Delete, std::string(key), {}});
}

void PreferenceStore::DeleteAll() {
    values_.clear();
    // Nothing written earlier in the frame can survive this, so it need not be sent.
    frame_.clear();
    // Sent even when values_ was already empty. Sets made later in the frame follow it in the
    // batch and so survive it.
    frame_.push_back(PreferenceChange{PreferenceChange::Kind::DeleteAll, {}, {}});
}

void PreferenceStore::EndFrame() {
    if (frame_.empty()) return;
    const std::size_t size = frame_.size();
    backend_->Persist(std::move(frame_));
    // A moved-from vector has unspecified contents, so it is cleared before reuse; reserving the
    // old size spares regrowth when the next frame is similar.
    frame_.clear();
    frame_.reserve(size);
}

bool PreferenceStore::Flush() {
    EndFrame();
    return backend_->Flush();
}

} // namespace engine
