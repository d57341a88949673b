/*
 * Converts between layer numbers, layer names and 32-bit masks. The name-based calls all gather
 * their bits in one helper, which drops unknown names, and then set or clear those bits in the
 * given mask. Bit work is done on unsigned values and turned back into the signed mask type at the
 * end, so layer 31, the sign bit, behaves like the others.
 */
#include "game/Utilities/LayerMaskExtensions.h"

#include "engine/core/Log.h"
#include "engine/physics/LayerMask.h"

namespace Kaldor::Extensions {

namespace {

// The layer must already be known to lie in 0..31, since shifting a 32-bit value by more, or by a
// negative count, is undefined.
constexpr std::uint32_t Bit(int layer) {
    return std::uint32_t{1} << layer;
}

/// The bits of the named layers. `operation` names the caller in the warning for an unknown name,
/// so a designer can tell which call carried the typo.
template <class Names> std::uint32_t BitsOf(const Names& names, std::string_view operation) {
    std::uint32_t bits = 0;
    for (const auto& name : names) {
        const std::string_view n(name);
        const int layer = engine::LayerMask::NameToLayer(n);
        // This check also protects the shift in Bit. The warning is not limited to once: it
        // repeats on every call with the bad name.
        if (layer < 0 || layer > 31) {
            engine::Log::Warning(
                "Temp." + std::string(operation) + ": no layer is named \"" + std::string(n) +
                "\" (layers are named in Project.json \"layers\"); it is left out of the mask");
            continue;
        }
        // Or-ing makes a name listed twice harmless.
        bits |= Bit(layer);
    }
    return bits;
}

// Layer 31 alone comes out as -2147483648, so test a mask against 0 with != and not with >.
std::int32_t ToMask(std::uint32_t bits) {
    return static_cast<std::int32_t>(bits);
}

} // namespace

bool Temp::MaskContains(std::int32_t mask, int layerNumber) {
    if (layerNumber < 0 || layerNumber > 31) return false;
    return (static_cast<std::uint32_t>(mask) & Bit(layerNumber)) != 0;
}

// Layers 0 and 3 give 1 | 8 = 9; an empty list gives 0.
std::int32_t Temp::LayerNumbersToMask(const std::vector<int>& layerNumbers) {
    std::uint32_t mask = 0;
    for (int n : layerNumbers)
        if (n >= 0 && n <= 31) mask |= Bit(n);
    return ToMask(mask);
}

std::int32_t Temp::NamesToMask(const std::vector<std::string>& layerNames) {
    return ToMask(BitsOf(layerNames, "NamesToMask"));
}

std::int32_t Temp::NamesToMask(std::initializer_list<std::string_view> layerNames) {
    return ToMask(BitsOf(layerNames, "NamesToMask"));
}

std::int32_t Temp::AddToMask(std::int32_t mask, const std::vector<std::string>& layerNames) {
    return ToMask(static_cast<std::uint32_t>(mask) | BitsOf(layerNames, "AddToMask"));
}

std::int32_t Temp::AddToMask(std::int32_t mask, std::initializer_list<std::string_view> layerNames) {
    return ToMask(static_cast<std::uint32_t>(mask) | BitsOf(layerNames, "AddToMask"));
}

std::int32_t Temp::RemoveFromMask(std::int32_t mask, const std::vector<std::string>& layerNames) {
    // Inverting the gathered bits keeps everything else: 9 without layer 3 is 9 & ~8 = 1. If no
    // name is known the bits are 0, the inverse is all ones and the mask comes back unchanged.
    return ToMask(static_cast<std::uint32_t>(mask) & ~BitsOf(layerNames, "RemoveFromMask"));
}

std::int32_t Temp::RemoveFromMask(std::int32_t mask, std::initializer_list<std::string_view> layerNames) {
    return ToMask(static_cast<std::uint32_t>(mask) & ~BitsOf(layerNames, "RemoveFromMask"));
}

std::vector<std::string> Temp::MaskToNames(std::int32_t mask) {
    std::vector<std::string> names;
    for (int layer = 0; layer < 32; ++layer) {
        if (!MaskContains(mask, layer)) continue;
        std::string name = engine::LayerMask::LayerToName(layer);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::string Temp::MaskToString(std::int32_t mask, std::string_view delimiter) {
    std::string out;
    for (const std::string& name : MaskToNames(mask)) {
        // Testing the output for emptiness places delimiters only between names, which works
        // because MaskToNames never returns an empty name.
        if (!out.empty()) out += delimiter;
        out += name;
    }
    return out;
}

bool Temp::IsInLayerMask(const engine::GameObject* obj, std::int32_t mask) {
    // The null test comes first, so Layer is not called without an object.
    return obj != nullptr && MaskContains(mask, obj->Layer());
}

} // namespace Kaldor::Extensions
