// The preference store opening arbitrary bytes as its file: it reads what it can, sets a damaged
// file aside or runs from memory, and never crashes; whatever it opened takes a write afterwards.
#include "FuzzSupport.h"
#include "engine/backends/sqlite/SqlitePreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    fuzzing::QuietLog();
    const fs::path dir = fuzzing::ScratchDir() / "prefs";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fuzzing::WriteFile(dir / engine::SqlitePreferenceBackend::kFileName, fuzzing::Text(data, size));
    {
        auto backend = std::make_shared<engine::SqlitePreferenceBackend>(dir);
        engine::PreferenceStore store(backend);
        store.SetInt("fuzz", 7);
        const bool saved = store.Flush();
        if (backend->IsPersistent() && !saved) std::abort();
        if (store.GetInt("fuzz") != 7) std::abort();
    }
    return 0;
}
