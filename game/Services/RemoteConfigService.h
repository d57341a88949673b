#pragma once
// Our remote-configuration service: tuning values the publisher can change without a new
// build. On desktop the values come from a JSON document, a flat object of key -> value
// (text or number), parsed once and parsed again only when it changes:
//   1. <data folder>/remote-config.json, when the run has a data folder and the file exists;
//   2. otherwise content/Remote/remote-config.json, the values shipped with the build.
// A web build installs its own document source (the text fetched from its server).
// Lookups never fail: a missing document, a damaged one or a missing key is "no value".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Kaldor::Services {

class RemoteConfigService {
public:
    RemoteConfigService() = delete;

    static constexpr std::string_view FileName = "remote-config.json";
    /// Under the content root.
    static constexpr std::string_view ContentDocumentPath = "Remote/remote-config.json";

    /// The text of a value: a JSON string as it is, a JSON number as written in the document.
    /// Other JSON values (true, null, arrays, objects) are reported once and read as no value.
    static std::optional<std::string> GetValue(std::string_view key);

    /// A source hands out the whole document text (nothing = no document) and names it for messages.
    struct DocumentSource {
        std::function<std::optional<std::string>()> read;
        std::string origin;
    };
    /// Replaces the file lookup (web builds, tests). An empty `read` goes back to the files.
    static void SetDocumentSource(DocumentSource source);
    /// The file the next lookup reads, or nothing when no file exists (and no source is set).
    static std::optional<std::filesystem::path> DocumentPath();

    /// How many times a document text was parsed in this process (diagnostics).
    static std::uint64_t DocumentParses();

    /// Writes `message` to the engine log as a warning once per distinct text, so that a value
    /// read every frame does not flood the log.
    static void WarnOnce(const std::string& message);
};

} // namespace Kaldor::Services
