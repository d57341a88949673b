#pragma once
// The browser's localStorage as named text slots (see DocumentPreferenceBackend).
// Where the page has no storage (private modes, a blocked origin) every read
// finds nothing and every write fails, so the game plays from memory.
#include "engine/prefs/DocumentPreferenceBackend.h"

namespace engine {

class WebLocalStorage final : public IDocumentStorage {
public:
    std::optional<std::string> Read(const std::string& name) override;
    WriteResult Write(const std::string& name, const std::string& text) override;
    void Remove(const std::string& name) override;
};

} // namespace engine
