/*
 * Keeps all preferences in a map in memory and saves them as one JSON document in a named storage
 * slot. Load fills the map from the slot, or moves an undecodable document aside and starts empty.
 * Persist merges a batch into the map and rewrites the whole document at once, and Flush tries
 * again if that write failed. Load has to come before the first Persist, because a save holds only
 * what is in the map and would replace the entries still in the slot.
 */
#include "engine/prefs/DocumentPreferenceBackend.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace engine {

using Json = nlohmann::json;

std::optional<std::string> MemoryDocumentStorage::Read(const std::string& name) {
    const auto it = _slots.find(name);
    if (it == _slots.end()) return std::nullopt;
    return it->second;
}

IDocumentStorage::WriteResult MemoryDocumentStorage::Write(const std::string& name, const std::string& text) {
    // A quota of 0 means no limit. Names count as well as texts, and the slot being written is
    // left out of the sum because its old text is replaced. With a quota of 100 and another slot
    // using 41, a one-letter name can carry 58 bytes but not 59. A refused write leaves the old
    // text in place.
    if (_quota > 0) {
        std::size_t used = 0;
        for (const auto& [slot, value] : _slots)
            if (slot != name) used += slot.size() + value.size();
        if (used + name.size() + text.size() > _quota) return WriteResult::QuotaExceeded;
    }
    _slots[name] = text;
    return WriteResult::Ok;
}

DocumentPreferenceBackend::DocumentPreferenceBackend(std::shared_ptr<IDocumentStorage> storage,
                                                     std::string slotName)
    : _storage(std::move(storage)), _slot(std::move(slotName)) {}

// Each entry becomes a pair of type tag and value, since a bare JSON number would not reliably
// tell an Int from a Float: the integer 3 is stored as ["i", 3] and the float as ["f", 3.0].
std::string DocumentPreferenceBackend::Encode(const PreferenceMap& entries) {
    Json list = Json::object();
    for (const auto& [key, value] : entries) {
        switch (TypeOf(value)) {
        case PreferenceType::Int:
            list[key] = Json::array({"i", std::get<std::int32_t>(value)});
            break;
        case PreferenceType::Float: {
            const float f = std::get<float>(value);
            // JSON has no numbers for infinity or NaN, so these are stored as words that Decode
            // turns back. Finite floats widen to double without loss and so read back unchanged.
            if (std::isfinite(f))
                list[key] = Json::array({"f", static_cast<double>(f)});
            else
                list[key] = Json::array({"f", std::isnan(f) ? "nan" : (f < 0 ? "-inf" : "inf")});
            break;
        }
        case PreferenceType::String:
            list[key] = Json::array({"s", std::get<std::string>(value)});
            break;
        }
    }
    // Text that is not UTF-8 cannot go into a browser string as it is; it is
    // replaced rather than failing the whole save (the game stores decimal text).
    return Json{{"format", FormatVersion}, {"entries", std::move(list)}}.dump(-1, ' ', false,
                                                                              Json::error_handler_t::replace);
}

// All or nothing: the first bad entry drops the whole document and puts the cause in the reason,
// so a caller never gets a partly read map.
std::optional<PreferenceMap> DocumentPreferenceBackend::Decode(const std::string& text, std::string& reason) {
    // With exceptions turned off, broken text comes back as a discarded value, tested next.
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        reason = "not JSON";
        return std::nullopt;
    }
    // The order matters: on a const document, operator[] must not be used with a missing key, so
    // contains comes first.
    if (!doc.is_object() || !doc.contains("format") || !doc["format"].is_number_integer()) {
        reason = "no format number";
        return std::nullopt;
    }
    const auto format = doc["format"].get<std::int64_t>();
    if (format != FormatVersion) {
        reason = "format " + std::to_string(format) + ", this build reads " + std::to_string(FormatVersion);
        return std::nullopt;
    }
    if (!doc.contains("entries") || !doc["entries"].is_object()) {
        reason = "no \"entries\" object";
        return std::nullopt;
    }
    PreferenceMap entries;
    for (const auto& [key, entry] : doc["entries"].items()) {
        const std::string where = "entry \"" + key + "\"";
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string()) {
            reason = where + ": expected [type, value]";
            return std::nullopt;
        }
        const std::string type = entry[0].get<std::string>();
        const Json& v = entry[1];
        if (type == "i" && v.is_number_integer()) {
            const auto n = v.get<std::int64_t>();
            // Checked in 64 bits before narrowing, so 2147483648 is reported instead of wrapping
            // to a negative number.
            if (n < std::numeric_limits<std::int32_t>::min() ||
                n > std::numeric_limits<std::int32_t>::max()) {
                reason = where + ": " + std::to_string(n) + " is outside the 32-bit range";
                return std::nullopt;
            }
            entries.emplace(key, static_cast<std::int32_t>(n));
        } else if (type == "f" && v.is_number()) {
            // Whole numbers are accepted here too, so ["f", 3] reads as 3.0. A value such as 1e39
            // has to be refused before the cast, which is undefined outside the float range.
            const double d = v.get<double>();
            if (std::fabs(d) > std::numeric_limits<float>::max()) {
                reason = where + ": outside the float range";
                return std::nullopt;
            }
            entries.emplace(key, static_cast<float>(d));
        } else if (type == "f" && v.is_string() && (v == "inf" || v == "-inf" || v == "nan")) {
            const float f = v == "nan" ? std::numeric_limits<float>::quiet_NaN()
                                       : (v == "inf" ? 1.f : -1.f) * std::numeric_limits<float>::infinity();
            entries.emplace(key, f);
        } else if (type == "s" && v.is_string()) {
            entries.emplace(key, v.get<std::string>());
        } else {
            // Reached by unknown tags and by known tags with the wrong kind of value, such as
            // ["i", 1.5].
            reason = where + ": a value of type \"" + type + "\" cannot be " + std::string(v.type_name());
            return std::nullopt;
        }
    }
    return entries;
}

PreferenceLoadResult DocumentPreferenceBackend::Load() {
    PreferenceLoadResult result;
    // Clearing first lets Load be called again without keeping old entries or a pending write. A
    // missing slot then gives an empty result with no message.
    _entries.clear();
    _dirty = false;
    const std::optional<std::string> text = _storage->Read(_slot);
    if (!text) return result;
    std::string reason;
    if (auto entries = Decode(*text, reason)) {
        _entries = std::move(*entries);
        result.entries = _entries;
        return result;
    }
    // Keep the damaged text for whoever wants to look at it, under the first free name.
    std::string aside;
    // Earlier damaged copies are not overwritten: if the name ending in 1 is taken, 2 is tried, up
    // to 999. With all of them taken, aside stays empty and nothing is copied.
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = _slot + ".damaged-" + std::to_string(n);
        if (!_storage->Read(candidate)) {
            aside = candidate;
            break;
        }
    }
    std::string message = "Saved game \"" + _slot + "\" is damaged (" + reason + ")";
    // The copy is written before the original is removed, so a failed write does not lose the
    // text. Both must fit in the storage for a moment.
    if (!aside.empty() && _storage->Write(aside, *text) == IDocumentStorage::WriteResult::Ok) {
        _storage->Remove(_slot);
        message += "; it was set aside as \"" + aside + "\" and a new, empty saved game was started";
    } else {
        // Not reused either way: the next write replaces it, so this is said loudly.
        message += " and could not be set aside; a new, empty saved game replaces it";
    }
    Log::Error(message);
    result.messages.push_back(message);
    return result;
}

void DocumentPreferenceBackend::Persist(PreferenceBatch batch) {
    if (batch.empty()) return;
    ApplyPreferenceBatch(_entries, batch);
    // Set before writing, so that a failed write leaves the change pending for Flush or the next
    // Persist.
    _dirty = true;
    WriteNow();
}

bool DocumentPreferenceBackend::Flush() {
    // True means nothing is left to write; storage is touched only when a change is pending.
    return !_dirty || WriteNow();
}

bool DocumentPreferenceBackend::WriteNow() {
    switch (_storage->Write(_slot, Encode(_entries))) {
    case IDocumentStorage::WriteResult::Ok:
        _dirty = false;
        // The two flags let each kind of failure be logged once rather than at every save. A
        // success clears both, so a later failure is reported again.
        if (_quotaReported || _failureReported)
            Log::Info("Saved game \"" + _slot + "\" is being saved again");
        _quotaReported = _failureReported = false;
        return true;
    case IDocumentStorage::WriteResult::QuotaExceeded:
        if (!_quotaReported)
            Log::Error(
                "Storage is full: the saved game \"" + _slot +
                "\" cannot be written; the game plays on from memory and progress from now on may be lost");
        _quotaReported = true;
        return false;
    case IDocumentStorage::WriteResult::Failed:
        if (!_failureReported)
            Log::Error("Storage refused the saved game \"" + _slot +
                       "\"; the game plays on from memory and progress from now on may be lost");
        _failureReported = true;
        return false;
    }
    return false;
}

} // namespace engine
