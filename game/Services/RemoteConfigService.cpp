/*
 * Looks up values by key in one JSON object that comes from an installed source or from a file.
 * GetValue asks CurrentDocument, which compares what Source() or DocumentPath() offers with the
 * cached document and calls ParseInto only on a difference. The source, the cache, the reported
 * messages and the parse count are function-local statics shared by all lookups. Failures end as
 * no value, so callers bring their own defaults.
 */
#include "game/Services/RemoteConfigService.h"

#include "engine/content/Json.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/Framework/ProcessState.h"

#include <fstream>
#include <cstdint>
#include <set>
#include <sstream>

namespace Kaldor::Services {

namespace fs = std::filesystem;

namespace {

// Built on first use, so it can be reached during static initialisation whatever the order of the
// source files.
RemoteConfigService::DocumentSource& Source() {
    static RemoteConfigService::DocumentSource source;
    return source;
}

std::set<std::string>& Reported() {
    static std::set<std::string> reported;
    return reported;
}

// The last document read and parsed. A file is read again only when its path, size or time of
// change differ; a source's text is parsed again only when it differs. Lookups come many times
// per level (and a document can be megabytes), so parsing on each one would stall level loads.
struct ParsedDocument {
    // Tells an unused cache from one whose document was bad. A bad document has valid true and doc
    // empty, so it is not parsed again until it changes.
    bool valid = false;
    std::string origin;
    // Empty for a source's text. CurrentDocument relies on this to drop a file's entry once a
    // source is installed.
    fs::path path;
    std::uintmax_t size = 0;
    fs::file_time_type changed{};
    std::string text; // a source's text (files are identified by their metadata)
    std::optional<engine::Json> doc; // nothing: no usable document
};

ParsedDocument& Cache() {
    static ParsedDocument cache;
    return cache;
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
    // Without a running engine there is neither a data folder nor a content root to search.
    if (engine::Engine::Current() == nullptr) return std::nullopt;
    std::error_code ec;
    if (const std::string& dir = engine::Application::PersistentDataPath(); !dir.empty()) {
        const fs::path p = fs::path(dir) / FileName;
        // The error_code overload turns a file system error into false instead of an exception, so
        // the search moves on to the shipped document.
        if (fs::is_regular_file(p, ec)) return p;
    }
    const fs::path& root = engine::Engine::Get().ContentRoot();
    if (root.empty()) return std::nullopt;
    const fs::path p = root / ContentDocumentPath;
    if (fs::is_regular_file(p, ec)) return p;
    return std::nullopt;
}

namespace {

std::uint64_t& Parses() {
    static std::uint64_t parses = 0;
    return parses;
}

// Parses `text` into the cache (nothing on failure, reported once).
void ParseInto(ParsedDocument& cache, const std::string& text, const std::string& origin) {
    // Counts attempts, so a text that fails to parse is included.
    ++Parses();
    // Cleared first, so both failure paths below leave no document behind.
    cache.doc.reset();
    try {
        engine::Json doc = engine::ParseJsonText(text, origin);
        if (!doc.is_object()) {
            RemoteConfigService::WarnOnce("Remote configuration " + origin +
                                          " is not a JSON object of key -> value; built-in defaults apply");
            return;
        }
        cache.doc = std::move(doc);
    } catch (const engine::ContentError& e) {
        RemoteConfigService::WarnOnce(std::string("Remote configuration unreadable, built-in defaults apply: ") +
                                      e.what());
    }
}

const engine::Json* CurrentDocument() {
    ParsedDocument& cache = Cache();
    if (Source().read) {
        // The source is read on every lookup; only the parsing is saved. When it returns nothing
        // the cache stays, so the same text coming back later needs no new parse.
        std::optional<std::string> text = Source().read();
        if (!text) return nullptr;
        if (!cache.valid || !cache.path.empty() || cache.origin != Source().origin || cache.text != *text) {
            cache = ParsedDocument{};
            cache.valid = true;
            cache.origin = Source().origin;
            cache.text = std::move(*text);
            // Both references point into the cache itself, which works because ParseInto changes
            // only doc.
            ParseInto(cache, cache.text, cache.origin);
        }
        return cache.doc ? &*cache.doc : nullptr;
    }
    const auto path = RemoteConfigService::DocumentPath();
    if (!path) return nullptr;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(*path, ec);
    const fs::file_time_type changed = fs::last_write_time(*path, ec);
    if (ec) return nullptr;
    if (!cache.valid || cache.path != *path || cache.size != size || cache.changed != changed) {
        const std::optional<std::string> text = ReadFile(*path);
        // The cache is replaced only after a successful read, so a failed one is tried again on
        // the next lookup.
        if (!text) return nullptr;
        cache = ParsedDocument{};
        cache.valid = true;
        cache.path = *path;
        cache.origin = path->string();
        cache.size = size;
        cache.changed = changed;
        ParseInto(cache, *text, cache.origin);
    }
    return cache.doc ? &*cache.doc : nullptr;
}

} // namespace

std::optional<std::string> RemoteConfigService::GetValue(std::string_view key) {
    const engine::Json* document = CurrentDocument();
    if (!document) return std::nullopt;
    const engine::Json& doc = *document;
    const std::string& origin = Cache().origin;
    const auto it = doc.find(key);
    if (it == doc.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // Numbers become text too, so 240 and "240" in the document both reach RemoteManager as the
    // same characters.
    if (it->is_number()) return it->dump();
    WarnOnce("Remote configuration " + origin + ": \"" + std::string(key) + "\" is " +
             engine::DescribeJsonType(*it) + ", not text or a number; its built-in default applies");
    return std::nullopt;
}

std::uint64_t RemoteConfigService::DocumentParses() {
    return Parses();
}

void RemoteConfigService::SetDocumentSource(DocumentSource source) {
    // The cache needs no clearing here: CurrentDocument notices a different origin, text or path
    // by itself.
    Source() = std::move(source);
}

namespace {
// Drops the installed source and the memory of reported problems.
void ResetState() {
    Source() = RemoteConfigService::DocumentSource{};
    // The parsed document goes as well, while the count in Parses() carries on for the whole
    // process.
    Cache() = ParsedDocument{};
    Reported().clear();
}
// The constant exists only so that its initialiser registers the reset at program start; nothing
// reads it.
[[maybe_unused]] const bool stateRegistered = ProcessState::Register("RemoteConfigService", &ResetState);
} // namespace

} // namespace Kaldor::Services
