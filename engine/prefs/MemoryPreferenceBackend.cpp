/*
 * Keeps persisted entries in one map under a mutex that each method here holds for its whole body,
 * so a batch is applied and counted as one step and readers get copies.
 */
#include "engine/prefs/MemoryPreferenceBackend.h"

namespace engine {

PreferenceLoadResult MemoryPreferenceBackend::Load() {
    std::lock_guard lock(mutex_);
    return PreferenceLoadResult{entries_, {}};
}

void MemoryPreferenceBackend::Persist(PreferenceBatch batch) {
    std::lock_guard lock(mutex_);
    ApplyPreferenceBatch(entries_, batch);
    ++batches_;
}

PreferenceMap MemoryPreferenceBackend::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::size_t MemoryPreferenceBackend::BatchCount() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

} // namespace engine
