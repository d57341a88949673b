#pragma once
// Layout and sway settings of a stack (a configuration asset):
//
//   { "type": "StackSettings", "space": [0, 0.025, 0], "height": 20, "flexible": true,
//     "flexibilityCurve": {"keys": [[0, 0], [1, 1]]}, "flexibilityHardness": 6, "flexibilityAmount": 0.1 }
#include "engine/content/Registry.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Types.h"

namespace Kaldor::Stacking {

class StackSettings final : public engine::Asset {
public:
    CF_ASSET_NAME("StackSettings")

    /// Gap added after each item within a column; its z is also the distance between columns.
    engine::Vector3 space{0.f, 0.025f, 0.f};
    /// Items per column, at least 1.
    int height = 20;
    /// Whether the pile sways (the stack then creates its flex).
    bool flexible = true;
    /// Sway weight of a slot by its relative height in its column, on [0, 1). Must have keys.
    engine::AnimationCurve flexibilityCurve;
    /// Rate of the sway filter.
    float flexibilityHardness = 6.f;
    /// Scale of the sway.
    float flexibilityAmount = 0.1f;

    void Serialize(engine::Fields& f) override;
    void Validate(engine::Fields& f) override;
};

} // namespace Kaldor::Stacking
