/*
 * Translates between layer names, layer numbers and mask bits, and reads masks from content. Names
 * resolve through the current physics world's table; with no world, just "Default" and layer 0
 * know each other. Mask building and content reading both rest on NameToLayer but treat an unknown
 * name differently: GetMask logs it and carries on, while the codec reports it as a field error.
 */
#include "engine/physics/LayerMask.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

int LayerMask::NameToLayer(std::string_view name) {
    if (auto* w = PhysicsWorld::Current()) return w->LayerIndex(name);
    return name == "Default" ? 0 : -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    if (auto* w = PhysicsWorld::Current()) return w->LayerName(layer);
    return layer == 0 ? "Default" : "";
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (auto n : names) {
        const int layer = NameToLayer(n);
        if (layer < 0) {
            Log::Warning("LayerMask::GetMask: no layer is named \"" + std::string(n) + "\"");
            continue;
        }
        // The shift is unsigned so that layer 31 sets the top bit without signed overflow.
        mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
    unsigned mask = 0;
    // Going through the list overload one name at a time keeps its warning for unknown names; an
    // empty vector gives 0.
    for (auto& n : names)
        mask |= static_cast<unsigned>(GetMask({std::string_view(n)}));
    return static_cast<int>(mask);
}

void FieldCodec<LayerMask>::Read(const Json& j, LayerMask& v, Fields& f, const std::string& p) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        const long long bits = j.get<long long>();
        if (bits < -2147483648LL || bits > 4294967295LL)
            f.Fail(p, "a layer mask has 32 bits, got " + std::to_string(bits));
        // Signed and unsigned spellings meet here: -1 and 4294967295 both set all 32 bits.
        v.value = static_cast<int>(static_cast<std::uint32_t>(bits));
        return;
    }
    auto bitOf = [&](const Json& name, const std::string& where) -> unsigned {
        if (!name.is_string()) ThrowFieldError(f, where, "a layer name", name);
        const auto s = name.get<std::string>();
        const int layer = LayerMask::NameToLayer(s);
        if (layer < 0)
            f.Fail(where, "no layer is named \"" + s + "\" (layers are named in Project.json \"layers\")");
        return 1u << layer;
    };
    if (j.is_string()) {
        v.value = static_cast<int>(bitOf(j, p));
        return;
    }
    if (!j.is_array()) ThrowFieldError(f, p, "a layer mask (a number, a layer name or a list of names)", j);
    unsigned mask = 0;
    // With Item on 8 and Player on 9, the list gives 256 | 512 = 768; an empty list gives 0.
    for (std::size_t i = 0; i < j.size(); ++i)
        mask |= bitOf(j[i], p + "[" + std::to_string(i) + "]");
    v.value = static_cast<int>(mask);
}

} // namespace engine
