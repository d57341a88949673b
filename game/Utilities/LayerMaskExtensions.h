#pragma once
// Bit operations on physics layer masks (32 layers, bit n = layer n).
#include "engine/core/GameObject.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Kaldor::Extensions {

class Temp {
public:
    /// Whether bit `layerNumber` is set; false for numbers outside 0..31.
    static bool MaskContains(std::int32_t mask, int layerNumber);
    /// A mask with the bits of the given layers set; numbers outside 0..31 are ignored.
    static std::int32_t Create(const std::vector<int>& layerNumbers) {
        return LayerNumbersToMask(layerNumbers);
    }
    static std::int32_t Create(std::initializer_list<int> layerNumbers) {
        return LayerNumbersToMask(std::vector<int>(layerNumbers));
    }
    static std::int32_t LayerNumbersToMask(const std::vector<int>& layerNumbers);
    static std::int32_t Inverse(std::int32_t mask) { return ~mask; }
    /// Whether the bit of the object's layer is set (false for no object).
    static bool IsInLayerMask(const engine::GameObject* obj, std::int32_t mask);
};

} // namespace Kaldor::Extensions
