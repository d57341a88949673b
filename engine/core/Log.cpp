/*
 * Sends each log line to stderr and to the registered sinks, and lets a capture object collect
 * lines for later inspection. The Info, Warning and Error shortcuts funnel into Write, which
 * snapshots the shared state under its mutex and then prints and calls sinks unlocked. LogCapture
 * is itself a sink, registered for its own lifetime.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    bool consoleEnabled = true;
    LogLevel consoleLevel = LogLevel::Info;
};

LogState& State() {
    // Built on first call, so logging already works while other static objects are being
    // constructed.
    static LogState s;
    return s;
}

const char* Prefix(LogLevel l) {
    switch (l) {
    case LogLevel::Info: return "";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
    }
    return "";
}

} // namespace

void Log::Info(std::string_view m) { Write(LogLevel::Info, m); }
void Log::Warning(std::string_view m) { Write(LogLevel::Warning, m); }
void Log::Error(std::string_view m) { Write(LogLevel::Error, m); }

std::string Log::PlainText(std::string_view message) {
    // Rich-text colour tags ("<color=#FF0000FF>...</color>") colour a line in an editor's console;
    // a terminal would print them as they are.
    std::string out;
    out.reserve(message.size());
    std::size_t i = 0;
    while (i < message.size()) {
        // Only a complete colour tag is skipped: "<color=red>Hi</color>" gives "Hi", while "<b>"
        // or a "<color=" with no closing '>' stays as text.
        if (message[i] == '<') {
            const std::string_view rest = message.substr(i);
            const bool open = rest.starts_with("<color=");
            const bool close = rest.starts_with("</color>");
            const std::size_t end = rest.find('>');
            if ((open || close) && end != std::string_view::npos) {
                i += end + 1;
                continue;
            }
        }
        out += message[i++];
    }
    return out;
}

void Log::Write(LogLevel level, std::string_view message) {
    LogLine line{level, std::string(message)};
    // Sinks are copied so they run without the lock: the mutex is not recursive, and a sink that
    // logs or adds a sink would otherwise deadlock.
    std::vector<Sink> sinks;
    bool console;
    LogLevel consoleLevel;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        sinks.reserve(s.sinks.size());
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
        console = s.consoleEnabled;
        consoleLevel = s.consoleLevel;
    }
    // Relies on LogLevel being declared in rising severity. The threshold applies to the console
    // alone; sinks get every level.
    if (console && level >= consoleLevel)
        std::fprintf(stderr, "%s%s\n", Prefix(level), PlainText(line.message).c_str());
    for (auto& sink : sinks) sink(line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids start at 1 and are not reused after removal.
    const int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& p) { return p.first == id; });
}

void Log::SetConsoleLevel(LogLevel minimum) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = minimum;
}

void Log::SetConsoleEnabled(bool enabled) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleEnabled = enabled;
}

LogCapture::LogCapture(bool quiet) : _quiet(quiet) {
    // The lock must end with this block, because AddSink takes the same mutex.
    if (_quiet) {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        _wasConsoleEnabled = s.consoleEnabled;
        s.consoleEnabled = false;
    }
    _sink = Log::AddSink([this](const LogLine& l) { _lines.push_back(l); });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(_sink);
    // Puts back the saved setting rather than true, so an inner quiet capture leaves an outer one
    // quiet.
    if (_quiet) Log::SetConsoleEnabled(_wasConsoleEnabled);
}

bool LogCapture::Contains(std::string_view text) const {
    for (auto& l : _lines)
        if (l.message.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (auto& l : _lines)
        if (l.level == level && l.message.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (auto& l : _lines) n += l.level == level;
    return n;
}

std::string LogCapture::Text() const {
    std::string out;
    for (auto& l : _lines) {
        // A warning "low" becomes "warning: low" plus a newline; colour tags are kept.
        out += Prefix(l.level);
        out += l.message;
        out += '\n';
    }
    return out;
}

} // namespace engine
