#pragma once
// The storage side of the preference store: what it loads at open and how it
// is handed each frame's changes. The store serves every read from memory, so a
// backend only ever sees whole batches going out and one load coming in.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

/// One stored value. The index of the alternative is the entry's type; writing a
/// value of another type replaces the entry.
using PreferenceValue = std::variant<std::int32_t, float, std::string>;

/// Type tags as stored by persistent backends (the index of the variant + 1).
enum class PreferenceType : int { Int = 1, Float = 2, String = 3 };

inline PreferenceType TypeOf(const PreferenceValue& v) {
    return static_cast<PreferenceType>(v.index() + 1);
}

/// Exact equality: floats compare by bit pattern, so -0 differs from 0 and a NaN
/// equals the same NaN.
bool SameValue(const PreferenceValue& a, const PreferenceValue& b);

struct PreferenceKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

/// Key -> value map that can be searched with a string_view without allocating.
using PreferenceMap = std::unordered_map<std::string, PreferenceValue, PreferenceKeyHash, std::equal_to<>>;

struct PreferenceChange {
    enum class Kind { Set, Delete, DeleteAll };
    Kind kind = Kind::Set;
    std::string key;       // empty for DeleteAll
    PreferenceValue value; // meaningful for Set only
};

/// Changes in the order they were made. A backend applies a batch all or nothing.
using PreferenceBatch = std::vector<PreferenceChange>;

/// Applies `batch` to `map` in order.
void ApplyPreferenceBatch(PreferenceMap& map, const PreferenceBatch& batch);

struct PreferenceLoadResult {
    PreferenceMap entries;
    /// Problems met while opening or reading: damaged files set aside, rows
    /// skipped, storage that could not be opened. Empty after a clean load.
    std::vector<std::string> messages;
};

class IPreferenceBackend {
public:
    virtual ~IPreferenceBackend() = default;

    /// Everything persisted so far. Called when a store opens on this backend.
    virtual PreferenceLoadResult Load() = 0;

    /// Takes one batch of changes. May return before the batch is durable, but
    /// batches become durable in the order given and each one as a whole.
    virtual void Persist(PreferenceBatch batch) = 0;

    /// Blocks until every batch handed to Persist so far is durable. Returns
    /// false if that cannot be achieved (storage unavailable, writes failing).
    virtual bool Flush() = 0;

    /// False when the backend could not open its storage at all, so that changes
    /// live in memory only and are lost at exit (LoadMessages say why). The game
    /// must tell the player; tools stop.
    virtual bool Available() const { return true; }
};

} // namespace engine

namespace engine {
/// The platform's persistent backend for a data folder (SQLite on desktop).
/// Registered by the backend's library with CF_REGISTER_PREFS_BACKEND.
using PersistentBackendFactory = std::function<std::shared_ptr<IPreferenceBackend>(const std::filesystem::path&)>;
PersistentBackendFactory& PersistentPreferenceBackend();
namespace detail {
struct PrefsBackendRegistrar {
    explicit PrefsBackendRegistrar(PersistentBackendFactory f) { PersistentPreferenceBackend() = std::move(f); }
};
} // namespace detail
} // namespace engine
#define CF_REGISTER_PREFS_BACKEND(factory)                                                                   \
    static ::engine::detail::PrefsBackendRegistrar cf_prefs_backend_registrar_(factory)
