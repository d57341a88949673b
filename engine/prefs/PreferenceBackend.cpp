/*
 * Holds the exact comparison the store uses to skip unchanged writes, the replay of a batch onto a
 * map, and the process-wide slot for the backend factory.
 */
#include "engine/prefs/PreferenceBackend.h"

#include "engine/math/FloatBits.h"

#include <cstdint>
#include <cstring>

namespace engine {

bool SameValue(const PreferenceValue& a, const PreferenceValue& b) {
    // Keeps int 1 and float 1 apart, and guarantees that std::get<float>(b) below cannot throw.
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        // Bit patterns, so -0 differs from 0 and a NaN equals itself.
        return BitsOf(*fa) == BitsOf(std::get<float>(b));
    }
    return a == b;
}

void ApplyPreferenceBatch(PreferenceMap& map, const PreferenceBatch& batch) {
    for (const PreferenceChange& c : batch) {
        switch (c.kind) {
        case PreferenceChange::Kind::Set:
            map.insert_or_assign(c.key, c.value);
            break;
        case PreferenceChange::Kind::Delete:
            map.erase(c.key);
            break;
        case PreferenceChange::Kind::DeleteAll:
            map.clear();
            break;
        }
    }
}

} // namespace engine

namespace engine {
PersistentBackendFactory& PersistentPreferenceBackend() {
    // Built on first call, so registrars running during static initialisation find it ready.
    static PersistentBackendFactory f;
    return f;
}
} // namespace engine
