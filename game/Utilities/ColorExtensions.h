#pragma once
#include "engine/math/Types.h"

namespace Kaldor::Extensions {

class ColorExtensions {
public:
    /// The colour with its alpha replaced.
    static engine::Color WithAlpha(const engine::Color& color, float alpha) {
        return {color.r, color.g, color.b, alpha};
    }
};

} // namespace Kaldor::Extensions
