#include "game/Utilities/MyUtils.h"

#include "engine/core/Application.h"

#include <algorithm>

namespace Wexa::Utilities {

std::string MyUtils::GetProjectNameNoSpace() {
    std::string name = engine::Application::ProductName();
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

} // namespace Wexa::Utilities
