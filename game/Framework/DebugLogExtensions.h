#pragma once
// The framework's diagnostic log operations. A component reports through them with itself as the
// context and, where it has one, its subsystem colour:
//
//   Kaldor::Extensions::DebugLogExtensions::LogError(this, "Music list is empty: " + name, LogColor());
//
// Errors always reach the engine log, as "[object name] message" (the name wrapped in the colour
// markup when a colour is given). Information and warnings are written only while the development
// sink is on (SetDevelopmentSink); callers still evaluate their arguments, so keep such calls off
// per-frame paths. With the sink on, the subsystem colours come from the "KaldorBase/DebugColoring"
// table.
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <concepts>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace Kaldor::Extensions {

namespace Detail {

template <class T>
concept Streamable = requires(std::ostream& os, const T& v) {
    os << v;
};

std::string UnprintableText(const std::type_info& type);

/// Text of any message value: strings as they are, booleans as true/false, streamable values as
/// they print, anything else as its type name in angle brackets. A null C string is empty.
template <class T> std::string ToLogText(const T& value) {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return value ? std::string(value) : std::string();
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (Streamable<T>) {
        std::ostringstream os;
        os << value;
        return os.str();
    } else {
        return UnprintableText(typeid(T));
    }
}

} // namespace Detail

enum class DebugLogLevel { Info, Warning, Error };

class DebugLogExtensions {
public:
    template <class T> static void Log(const engine::Object* obj, const T& msg) {
        if (DevelopmentSinkEnabled()) Write(DebugLogLevel::Info, obj, Detail::ToLogText(msg), std::nullopt);
    }
    template <class T> static void Log(const engine::Object* obj, const T& msg, const engine::Color& color) {
        if (DevelopmentSinkEnabled()) Write(DebugLogLevel::Info, obj, Detail::ToLogText(msg), color);
    }
    template <class T> static void LogWarning(const engine::Object* obj, const T& msg) {
        if (DevelopmentSinkEnabled())
            Write(DebugLogLevel::Warning, obj, Detail::ToLogText(msg), std::nullopt);
    }
    template <class T>
    static void LogWarning(const engine::Object* obj, const T& msg, const engine::Color& color) {
        if (DevelopmentSinkEnabled()) Write(DebugLogLevel::Warning, obj, Detail::ToLogText(msg), color);
    }
    /// Always written: an error nobody sees is not reported.
    template <class T> static void LogError(const engine::Object* obj, const T& msg) {
        Write(DebugLogLevel::Error, obj, Detail::ToLogText(msg), std::nullopt);
    }
    template <class T>
    static void LogError(const engine::Object* obj, const T& msg, const engine::Color& color) {
        Write(DebugLogLevel::Error, obj, Detail::ToLogText(msg), color);
    }

    /// Off by default (information and warnings). Switching it on (re)reads the colour table from
    /// the running engine's content.
    static void SetDevelopmentSink(bool enabled);
    static bool DevelopmentSinkEnabled() { return s_developmentSink; }

    /// The line the development sink writes: "[name] message" ("message" without a live context
    /// object), the name in colour markup when a colour is given. Empty messages give no line.
    static std::optional<std::string> FormatLine(const engine::Object* obj, std::string_view msg,
                                                 const std::optional<engine::Color>& color);

private:
    static void Write(DebugLogLevel level, const engine::Object* obj, const std::string& msg,
                      const std::optional<engine::Color>& color);
    static inline bool s_developmentSink = false;
};

} // namespace Kaldor::Extensions
