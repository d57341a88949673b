#include "engine/prefs/PreferenceBackend.h"

#include <bit>

namespace engine {

bool SameValue(const PreferenceValue& a, const PreferenceValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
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
