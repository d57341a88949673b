#include "game/Utilities/LayerMaskExtensions.h"

namespace Kaldor::Extensions {

namespace {
constexpr std::uint32_t Bit(int layer) {
    return std::uint32_t{1} << layer;
}
} // namespace

bool Temp::MaskContains(std::int32_t mask, int layerNumber) {
    if (layerNumber < 0 || layerNumber > 31) return false;
    return (static_cast<std::uint32_t>(mask) & Bit(layerNumber)) != 0;
}

std::int32_t Temp::LayerNumbersToMask(const std::vector<int>& layerNumbers) {
    std::uint32_t mask = 0;
    for (int n : layerNumbers)
        if (n >= 0 && n <= 31) mask |= Bit(n);
    return static_cast<std::int32_t>(mask);
}

bool Temp::IsInLayerMask(const engine::GameObject* obj, std::int32_t mask) {
    return obj != nullptr && MaskContains(mask, obj->Layer());
}

} // namespace Kaldor::Extensions
