#pragma once
// The record every outside service of ours keeps: each call becomes one JSON line
//   {"service": "...", "name": "...", "level": 3, "parameters": {...}, "time": 12.5}
// appended to events.jsonl in the user's data folder (Application::PersistentDataPath();
// nothing is written when there is none). Tests watch the same events in memory through
// ServiceEventCapture.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Kaldor::Services {

using ServiceParameterValue = std::variant<std::string, std::int64_t, double>;

struct ServiceParameter {
    std::string name;
    ServiceParameterValue value;
};

/// Ordered: services receive the parameters in the order they were added.
using ServiceParameters = std::vector<ServiceParameter>;

struct ServiceEvent {
    std::string service;
    std::string name;
    std::optional<int> level;
    ServiceParameters parameters;
    /// Seconds of real time since start-up (the simulated clock in the headless runner).
    double time = 0.0;

    /// The parameter's value as text (numbers in decimal), or nothing.
    std::optional<std::string> Parameter(std::string_view parameterName) const;
};

class ServiceEventLog {
public:
    ServiceEventLog() = delete;

    static constexpr std::string_view FileName = "events.jsonl";

    /// Stamps the time and records the event (file and active captures).
    static void Record(std::string_view service, std::string_view name, std::optional<int> level = {},
                       ServiceParameters parameters = {});
    /// The JSON line of an event (without the line break).
    static std::string ToJsonLine(const ServiceEvent& event);
    /// <data folder>/events.jsonl, or empty when the run has no data folder.
    static std::string FilePath();
};

/// Collects every service event recorded while it exists (RAII, like engine::LogCapture).
class ServiceEventCapture {
public:
    ServiceEventCapture();
    ~ServiceEventCapture();
    ServiceEventCapture(const ServiceEventCapture&) = delete;
    ServiceEventCapture& operator=(const ServiceEventCapture&) = delete;

    const std::vector<ServiceEvent>& Events() const { return _events; }
    /// The events of one service, in order.
    std::vector<ServiceEvent> Of(std::string_view service) const;
    /// Names of the events of one service, in order.
    std::vector<std::string> Names(std::string_view service) const;
    int Count(std::string_view service, std::string_view name) const;
    void Clear() { _events.clear(); }

private:
    friend class ServiceEventLog;
    std::vector<ServiceEvent> _events;
};

} // namespace Kaldor::Services
