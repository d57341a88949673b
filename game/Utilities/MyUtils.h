#pragma once
#include <string>

namespace Wexa::Utilities {

/// Small helpers that need the engine's application facts.
class MyUtils {
public:
    /// The product name with every space (U+0020) removed; other characters stay.
    static std::string GetProjectNameNoSpace();
};

} // namespace Wexa::Utilities
