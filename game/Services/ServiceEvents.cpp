/*
 * Records service events in memory and as JSON lines in a file. Record builds the event, copies it
 * into every registered capture, then appends the line from ToJsonLine when FilePath gives a path.
 * A ServiceEventCapture joins the shared Captures() list on construction and leaves it on
 * destruction, so it holds the events recorded in between. Without an engine or data folder the
 * captures still fill and no file is written.
 */
#include "game/Services/ServiceEvents.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Kaldor::Services {

namespace {

// The list does not own its captures; each removes itself in its destructor, or Record would write
// through a dangling pointer.
std::vector<ServiceEventCapture*>& Captures() {
    static std::vector<ServiceEventCapture*> captures;
    return captures;
}

std::string ValueText(const ServiceParameterValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    // JSON formatting gives "2.0" for 2.0, where std::to_string would give "2.000000", and keeps
    // it distinct from the integer text "2".
    return nlohmann::json(std::get<double>(v)).dump();
}

} // namespace

std::optional<std::string> ServiceEvent::Parameter(std::string_view parameterName) const {
    // The first match wins when a name occurs twice, whereas ToJsonLine keeps the last value.
    for (const auto& p : parameters)
        if (p.name == parameterName) return ValueText(p.value);
    return std::nullopt;
}

std::string ServiceEventLog::FilePath() {
    if (engine::Engine::Current() == nullptr) return {};
    const std::string& dir = engine::Application::PersistentDataPath();
    if (dir.empty()) return {};
    return (std::filesystem::path(dir) / FileName).string();
}

std::string ServiceEventLog::ToJsonLine(const ServiceEvent& event) {
    // The ordered type keeps keys in insertion order; plain nlohmann::json would sort them by
    // name.
    nlohmann::ordered_json line;
    line["service"] = event.service;
    line["name"] = event.name;
    line["level"] = event.level ? nlohmann::ordered_json(*event.level) : nlohmann::ordered_json(nullptr);
    // Made an object up front, so an event without parameters is written with {} and not null.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& p : event.parameters)
        std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    line["parameters"] = std::move(params);
    line["time"] = event.time;
    return line.dump();
}

void ServiceEventLog::Record(std::string_view service, std::string_view name, std::optional<int> level,
                             ServiceParameters parameters) {
    ServiceEvent event{std::string(service), std::string(name), level, std::move(parameters), 0.0};
    // Without an engine the time stays 0.0.
    if (engine::Engine::Current() != nullptr) event.time = engine::Time::RealtimeSinceStartup();

    // Captures come before the file, so a missing path or failed open does not cost them the
    // event.
    for (auto* capture : Captures())
        capture->_events.push_back(event);

    const std::string path = FilePath();
    if (path.empty()) return;
    // Opened in append mode for each event and closed on return, so earlier lines are kept. Binary
    // mode writes the line end as a single byte on every platform.
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) {
        // One line per failed write would flood the log; the first one says it all.
        static bool reported = false;
        if (!reported) engine::Log::Warning("Service events cannot be written to \"" + path + "\"");
        reported = true;
        return;
    }
    out << ToJsonLine(event) << '\n';
}

ServiceEventCapture::ServiceEventCapture() {
    Captures().push_back(this);
}

ServiceEventCapture::~ServiceEventCapture() {
    std::erase(Captures(), this);
}

std::vector<ServiceEvent> ServiceEventCapture::Of(std::string_view service) const {
    std::vector<ServiceEvent> out;
    // Copies events in the order they were recorded, so the result stays valid after the capture
    // is gone.
    for (const auto& e : _events)
        if (e.service == service) out.push_back(e);
    return out;
}

std::vector<std::string> ServiceEventCapture::Names(std::string_view service) const {
    std::vector<std::string> out;
    for (const auto& e : _events)
        if (e.service == service) out.push_back(e.name);
    return out;
}

int ServiceEventCapture::Count(std::string_view service, std::string_view name) const {
    return static_cast<int>(std::count_if(_events.begin(), _events.end(), [&](const ServiceEvent& e) {
        return e.service == service && e.name == name;
    }));
}

} // namespace Kaldor::Services
