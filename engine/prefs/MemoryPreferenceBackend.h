#pragma once
// A backend that keeps everything in memory: for tests and headless runs. Two
// stores opened one after the other on the same instance see the first one's
// writes, which simulates a restart without touching the disk.
#include "engine/prefs/PreferenceBackend.h"

#include <mutex>

namespace engine {

class MemoryPreferenceBackend final : public IPreferenceBackend {
public:
    MemoryPreferenceBackend() = default;
    explicit MemoryPreferenceBackend(PreferenceMap initial) : entries_(std::move(initial)) {}

    PreferenceLoadResult Load() override;
    void Persist(PreferenceBatch batch) override;
    bool Flush() override { return true; }

    /// Copy of what has been persisted so far.
    PreferenceMap Entries() const;
    /// Number of batches persisted so far.
    std::size_t BatchCount() const;

private:
    mutable std::mutex mutex_;
    PreferenceMap entries_;
    std::size_t batches_ = 0;
};

} // namespace engine
