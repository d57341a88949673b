/*
 * Maps a stack's layout and sway settings to their named fields and reports values the pile cannot
 * work with.
 */
#include "game/Stacking/StackSettings.h"

CF_REGISTER_ASSET(Kaldor::Stacking::StackSettings);

namespace Kaldor::Stacking {

void StackSettings::Serialize(engine::Fields& f) {
    f("space", space)("height", height)("flexible", flexible)("flexibilityCurve", flexibilityCurve);
    f("flexibilityHardness", flexibilityHardness)("flexibilityAmount", flexibilityAmount);
}

void StackSettings::Validate(engine::Fields& f) {
    // StackSystem divides by the height and takes slot indices modulo it, so zero would break the
    // layout.
    if (height < 1) f.Fail(f.Child("height"), "must be at least 1, got " + std::to_string(height));
    if (flexibilityCurve.Keys().empty())
        f.Fail(f.Child("flexibilityCurve"), "must be set (a curve with keys)");
}

} // namespace Kaldor::Stacking
