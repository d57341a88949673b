/*
 * Holds a process-wide list of owner names, each with a reset function, and runs one or all of
 * them on request. The methods share the vector behind Entries().
 */
#include "game/Framework/ProcessState.h"

#include <string>
#include <utility>

namespace {

struct Entry {
    std::string owner;
    ProcessState::ResetFunction reset;
};

// Built on first use, so registrations from any translation unit's static initialisation find it.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

bool ProcessState::Register(std::string_view owner, ResetFunction reset) {
    for (Entry& entry : Entries()) {
        if (entry.owner == owner) {
            // Overwritten in place, so a replaced reset keeps its turn in ResetAll.
            entry.reset = reset;
            return true;
        }
    }
    Entries().push_back({std::string(owner), reset});
    return true;
}

void ProcessState::ResetAll() {
    for (const Entry& entry : Entries())
        if (entry.reset) entry.reset();
}

bool ProcessState::Reset(std::string_view owner) {
    for (const Entry& entry : Entries()) {
        if (entry.owner != owner) continue;
        if (entry.reset) entry.reset();
        return true;
    }
    return false;
}

// The views point into the stored names, so use them before the next Register, which may move the
// strings.
std::vector<std::string_view> ProcessState::Owners() {
    std::vector<std::string_view> out;
    out.reserve(Entries().size());
    for (const Entry& entry : Entries())
        out.emplace_back(entry.owner);
    return out;
}
