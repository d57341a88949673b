// The input script of carry-factory --script: parsed into events at frames >= 0 with positions in
// 0..1, or refused with "<name>:<line>: <reason>"; never a crash.
#include "FuzzSupport.h"
#include "apps/carry-factory/InputScript.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<carry::ScriptedEvent> events;
    std::string error;
    if (carry::ParseInputScript(fuzzing::Text(data, size), "fuzz.txt", events, &error)) {
        for (const auto& e : events)
            if (e.frame < 0 || !(e.at.x >= 0.f && e.at.x <= 1.f) || !(e.at.y >= 0.f && e.at.y <= 1.f)) std::abort();
    } else if (error.rfind("fuzz.txt:", 0) != 0) {
        std::abort();
    }
    return 0;
}
