#pragma once
// The key-value preference store: a string-keyed map of 32-bit ints, 32-bit
// floats and strings that survives restarts.
//
// Reads are served from memory. Writes change memory at once and are collected
// into the current frame's batch; EndFrame() hands that batch to the backend,
// which persists it as a whole (all of a frame's changes or none of them).
// Main thread only.
#include "engine/prefs/PreferenceBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PreferenceStore {
public:
    /// Loads every entry from `backend`. A null backend means an in-memory one.
    explicit PreferenceStore(std::shared_ptr<IPreferenceBackend> backend);
    /// Hands over the pending changes and waits until they are durable. If this
    /// store is PlayerPrefs' current one, PlayerPrefs is left without a store.
    ~PreferenceStore();

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// Reads return `defaultValue` when the key is missing or holds another type.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    /// Writes replace any entry under the key, whatever its type.
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    /// Every key that begins with `prefix`, sorted.
    std::vector<std::string> KeysWithPrefix(std::string_view prefix) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Number of entries.
    std::size_t Count() const { return values_.size(); }

    /// Called by the engine once at the end of every frame: hands this frame's
    /// changes to the backend as one batch. Does nothing if there were none.
    void EndFrame();

    /// Ends the current batch and blocks until everything written so far is
    /// durable. Returns false if the backend cannot store it (see LoadMessages
    /// and stderr). For quitting and tests; the running game never needs it.
    bool Flush();

    /// What went wrong while loading (damaged file set aside, rows skipped,
    /// storage unavailable). Empty after a clean load.
    const std::vector<std::string>& LoadMessages() const { return loadMessages_; }

    IPreferenceBackend& Backend() { return *backend_; }

private:
    void Set(std::string_view key, PreferenceValue value);

    std::shared_ptr<IPreferenceBackend> backend_;
    PreferenceMap values_;
    PreferenceBatch frame_;
    std::vector<std::string> loadMessages_;
};

} // namespace engine
