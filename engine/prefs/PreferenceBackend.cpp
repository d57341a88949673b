#include "engine/prefs/PreferenceBackend.h"

#include <cstdint>
#include <cstring>

namespace engine {

bool SameValue(const PreferenceValue& a, const PreferenceValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        // Bit patterns, so -0 differs from 0 and a NaN equals itself (memcpy, as
        // std::bit_cast is missing from the web toolchain).
        std::uint32_t x = 0, y = 0;
        std::memcpy(&x, fa, sizeof x);
        std::memcpy(&y, &std::get<float>(b), sizeof y);
        return x == y;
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
    static PersistentBackendFactory f;
    return f;
}
} // namespace engine
