#pragma once
// Layer masks of the 32 physics layers (bit n = layer n), by number and by name. Names come from
// the project file's "layers" (engine::LayerMask::NameToLayer), so a mask written by name follows
// the project when layers are renumbered.
//
//   const std::int32_t ground = Temp::Create({"Default", "Item"});
//   Temp::MaskToString(Temp::RemoveFromMask(ground, {"Item"}));   // "Default"
//
// A name no layer carries (a typo, a layer removed from the project) is logged as a warning that
// names it, and leaves the mask as it was: it never sets or clears some other layer's bit.
#include "engine/core/GameObject.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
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

    /// A mask with the bit of every named layer set; unknown names are logged and left out.
    static std::int32_t Create(const std::vector<std::string>& layerNames) { return NamesToMask(layerNames); }
    static std::int32_t Create(std::initializer_list<std::string_view> layerNames) {
        return NamesToMask(layerNames);
    }
    static std::int32_t NamesToMask(const std::vector<std::string>& layerNames);
    static std::int32_t NamesToMask(std::initializer_list<std::string_view> layerNames);

    static std::int32_t Inverse(std::int32_t mask) { return ~mask; }

    /// The mask with the named layers' bits set / cleared; unknown names are logged and skipped.
    static std::int32_t AddToMask(std::int32_t mask, const std::vector<std::string>& layerNames);
    static std::int32_t AddToMask(std::int32_t mask, std::initializer_list<std::string_view> layerNames);
    static std::int32_t RemoveFromMask(std::int32_t mask, const std::vector<std::string>& layerNames);
    static std::int32_t RemoveFromMask(std::int32_t mask, std::initializer_list<std::string_view> layerNames);

    /// Names of the layers 0..31 whose bit is set, in layer order. A set bit of a layer without a
    /// name contributes nothing (the project never named it, so there is nothing to show).
    static std::vector<std::string> MaskToNames(std::int32_t mask);
    /// MaskToNames joined with ", " (or with `delimiter`); empty when no named layer is set.
    static std::string MaskToString(std::int32_t mask) { return MaskToString(mask, ", "); }
    static std::string MaskToString(std::int32_t mask, std::string_view delimiter);

    /// Whether the bit of the object's layer is set (false for no object).
    static bool IsInLayerMask(const engine::GameObject* obj, std::int32_t mask);
};

} // namespace Kaldor::Extensions
