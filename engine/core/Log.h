#pragma once
// The engine log. Every refused operation and content error ends up here.
// Tests read it back line by line through LogCapture.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string message;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    /// Adds a sink; returns an id for RemoveSink. Sinks are called in order of addition.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    /// The console sink (stderr) is on by default; headless tools and tests may turn it off.
    static void SetConsoleLevel(LogLevel minimum);
    static void SetConsoleEnabled(bool enabled);
    /// `message` without rich-text colour tags: what the console prints (sinks get the line as written).
    static std::string PlainText(std::string_view message);
};

/// Records every line written while it exists (RAII).
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return _lines; }
    /// True when some line of the level (any level if not given) contains `text`.
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level) const;
    std::string Text() const;
    void Clear() { _lines.clear(); }

private:
    std::vector<LogLine> _lines;
    int _sink = -1;
    bool _quiet;
    bool _wasConsoleEnabled = true;
};

} // namespace engine
