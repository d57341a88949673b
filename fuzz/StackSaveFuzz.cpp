// The carried stack's save text: whatever is stored under the key must come back as a valid stack
// or as nothing, and what comes back writes and reads back as itself.
#include "FuzzSupport.h"
#include "game/Stacking/StackSave.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::QuietLog();
    using Kaldor::Stacking::StackSave;
    const auto read = StackSave::FromJson(fuzzing::Text(data, size), "fuzz");
    if (!read) return 0;
    const std::string again = StackSave::ToJson(*read);
    const auto back = StackSave::FromJson(again, "fuzz again");
    if (!back || StackSave::ToJson(*back) != again) std::abort();
    return 0;
}
