/*
 * Turns a context object and a message into one line and passes it to the engine log at the given
 * level. Write asks FormatLine for the text, which gets the name from ContextName. The sink flag
 * is not tested in Write: the Log and LogWarning templates check it first, while LogError goes
 * straight through.
 */
#include "game/Framework/DebugLogExtensions.h"

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Framework/DebugColoring.h"
#include "game/Framework/ProcessState.h"
#include "game/Utilities/StringExtensions.h"

namespace Kaldor::Extensions {

std::string Detail::UnprintableText(const std::type_info& type) {
    std::string text = "<";
    text.append(engine::Demangle(type.name())).append(">");
    return text;
}

void DebugLogExtensions::SetDevelopmentSink(bool enabled) {
    s_developmentSink = enabled;
    if (enabled) Coloring::DebugColoring::LoadColors();
}

namespace {
// The initialiser exists for its side effect: it registers a callback that turns the sink off.
// That path does not touch the loaded colours.
[[maybe_unused]] const bool sinkRegistered =
    ProcessState::Register("DebugLogExtensions", [] { DebugLogExtensions::SetDevelopmentSink(false); });
}

namespace {
const std::string* ContextName(const engine::Object* obj) {
    if (!engine::IsAlive(obj)) return nullptr;
    if (auto* go = dynamic_cast<const engine::GameObject*>(obj)) return &go->Name();
    // A component without a game object yields no name, so its message is written without a label.
    if (auto* c = dynamic_cast<const engine::Component*>(obj); c && c->gameObject()) return &c->Name();
    return nullptr;
}
} // namespace

std::optional<std::string> DebugLogExtensions::FormatLine(const engine::Object* obj, std::string_view msg,
                                                          const std::optional<engine::Color>& color) {
    if (msg.empty()) return std::nullopt;
    const std::string* name = ContextName(obj);
    if (!name) return std::string(msg);
    std::string label;
    label.reserve(name->size() + 2);
    label.append("[").append(*name).append("]");
    // The markup wraps the brackets too, while the message stays outside it. Uncoloured, the name
    // "Player" and the message "hit" give "[Player] hit".
    if (color) label = StringExtensions::Color(label, *color);
    label.append(" ").append(msg);
    return label;
}

void DebugLogExtensions::Write(DebugLogLevel level, const engine::Object* obj, const std::string& msg,
                               const std::optional<engine::Color>& color) {
    const auto line = FormatLine(obj, msg, color);
    if (!line) return;
    switch (level) {
    case DebugLogLevel::Info:
        engine::Log::Info(*line);
        break;
    case DebugLogLevel::Warning:
        engine::Log::Warning(*line);
        break;
    case DebugLogLevel::Error:
        engine::Log::Error(*line);
        break;
    }
}

} // namespace Kaldor::Extensions
