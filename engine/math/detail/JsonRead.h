#pragma once
// Small readers shared by the math types' JSON forms. Each writes "<path>: <problem>" into `error` and
// returns false on bad input, so callers can stop at the first fault and report where it is.
#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine::detail {

inline std::string JsonTypeText(const nlohmann::json& j) {
    if (j.is_string()) return "the text " + j.dump();
    if (j.is_number()) return "the number " + j.dump();
    return j.type_name();
}

inline bool ReadFiniteNumber(const nlohmann::json& j, const std::string& path, float& out,
                             std::string& error) {
    if (!j.is_number()) {
        error = path + ": expected a number, got " + JsonTypeText(j);
        return false;
    }
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 3.4e38) {
        error = path + ": " + j.dump() + " is not a finite float";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

/// Rejects members other than the listed ones, so a misspelt field is reported instead of ignored.
inline bool CheckKnownFields(const nlohmann::json& obj, const std::string& path,
                             std::initializer_list<std::string_view> known, std::string& error) {
    for (const auto& item : obj.items()) {
        bool found = false;
        for (const auto k : known)
            if (item.key() == k) found = true;
        if (!found) {
            std::string list;
            for (const auto k : known) {
                if (!list.empty()) list += ", ";
                list += '"';
                list += k;
                list += '"';
            }
            error = path + ": unknown field \"" + item.key() + "\" (expected " + list + ")";
            return false;
        }
    }
    return true;
}

inline std::string IndexPath(const std::string& base, std::size_t i) {
    return base + "[" + std::to_string(i) + "]";
}

} // namespace engine::detail
