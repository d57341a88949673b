#pragma once
// Physics layers: every game object sits on one layer 0..31 (GameObject::Layer()),
// and queries take a mask with one bit per layer. Layer names come from the
// project file:
//   "layers": ["Default", "", "", "", "", "", "", "", "Item", "Player"]   (by position)
//   "layers": {"Item": 8, "Player": 9}                                      (by name)
// Layer 0 is "Default" unless the project names it otherwise. Layers that should
// neither push each other nor raise trigger messages are listed in pairs:
//   "ignoreLayerCollisions": [["Player", "Item"]]
// (Physics::IgnoreLayerCollision changes the same table at run time.)
#include "engine/content/Fields.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct LayerMask {
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int mask) : value(mask) {}
    constexpr operator int() const { return value; }

    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < 32 && ((static_cast<unsigned>(value) >> layer) & 1u) != 0;
    }

    /// Layer number of a name, -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    /// Name of a layer, empty when it has none (or is out of range).
    static std::string LayerToName(int layer);
    /// Mask with the bits of the named layers. Unknown names are logged and left out.
    static int GetMask(std::initializer_list<std::string_view> names);
    static int GetMask(const std::vector<std::string>& names);
    template <class... Names>
    requires(sizeof...(Names) > 0 && (std::is_convertible_v<const Names&, std::string_view> &&
                                      ...)) static int GetMask(const Names&... names) {
        return GetMask({std::string_view(names)...});
    }
};

/// In content a mask is a number (the bits), one layer name, or a list of layer names:
///   "itemLayer": 256    "itemLayer": "Item"    "layerMask": ["Item", "Player"]
template <> struct FieldCodec<LayerMask> {
    static void Read(const Json& j, LayerMask& v, Fields& f, const std::string& p);
};

} // namespace engine
