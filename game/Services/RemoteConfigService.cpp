#include "game/Services/RemoteConfigService.h"

#include "engine/content/Json.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/Framework/ProcessState.h"

#include <fstream>
#include <set>
#include <sstream>

namespace Kaldor::Services {

namespace fs = std::filesystem;

namespace {

RemoteConfigService::DocumentSource& Source() {
    static RemoteConfigService::DocumentSource source;
    return source;
}

std::set<std::string>& Reported() {
    static std::set<std::string> reported;
    return reported;
}

std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

void RemoteConfigService::WarnOnce(const std::string& message) {
    if (Reported().insert(message).second) engine::Log::Warning(message);
}

std::optional<fs::path> RemoteConfigService::DocumentPath() {
    if (engine::Engine::Current() == nullptr) return std::nullopt;
    std::error_code ec;
    if (const std::string& dir = engine::Application::PersistentDataPath(); !dir.empty()) {
        const fs::path p = fs::path(dir) / FileName;
        if (fs::is_regular_file(p, ec)) return p;
    }
    const fs::path& root = engine::Engine::Get().ContentRoot();
    if (root.empty()) return std::nullopt;
    const fs::path p = root / ContentDocumentPath;
    if (fs::is_regular_file(p, ec)) return p;
    return std::nullopt;
}

std::optional<std::string> RemoteConfigService::GetValue(std::string_view key) {
    std::optional<std::string> text;
    std::string origin;
    if (Source().read) {
        text = Source().read();
        origin = Source().origin;
    } else if (auto path = DocumentPath()) {
        text = ReadFile(*path);
        origin = path->string();
    }
    if (!text) return std::nullopt;

    engine::Json doc;
    try {
        doc = engine::ParseJsonText(*text, origin);
    } catch (const engine::ContentError& e) {
        WarnOnce(std::string("Remote configuration unreadable, built-in defaults apply: ") + e.what());
        return std::nullopt;
    }
    if (!doc.is_object()) {
        WarnOnce("Remote configuration " + origin +
                 " is not a JSON object of key -> value; built-in defaults apply");
        return std::nullopt;
    }
    const auto it = doc.find(key);
    if (it == doc.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    WarnOnce("Remote configuration " + origin + ": \"" + std::string(key) + "\" is " +
             engine::DescribeJsonType(*it) + ", not text or a number; its built-in default applies");
    return std::nullopt;
}

void RemoteConfigService::SetDocumentSource(DocumentSource source) {
    Source() = std::move(source);
}

namespace {
// Drops the installed source and the memory of reported problems.
void ResetState() {
    Source() = RemoteConfigService::DocumentSource{};
    Reported().clear();
}
[[maybe_unused]] const bool stateRegistered = ProcessState::Register("RemoteConfigService", &ResetState);
} // namespace

} // namespace Kaldor::Services
