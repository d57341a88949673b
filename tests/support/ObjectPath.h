#pragma once
// Where an object lies inside a hierarchy, as text, so that tests comparing two copies of a
// hierarchy can say "the reference points at Mesh/Tip of its own copy" without comparing pointers.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <cstddef>
#include <string>

namespace testing_support {

/// Where `o` is, seen from `root`: its path under root ("" for root, "Mesh/Tip"), with "#n" for the
/// n-th component there; "outside" when it is not under root, "null" for none.
inline std::string Where(const engine::Object* o, const engine::GameObject* root) {
    if (!o) return "null";
    const auto* go = dynamic_cast<const engine::GameObject*>(o);
    std::string component;
    if (const auto* c = dynamic_cast<const engine::Component*>(o)) {
        go = c->gameObject();
        const auto& list = go->Components();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == c) component = "#" + std::to_string(i);
    }
    std::string path;
    for (const engine::GameObject* g = go; g; g = g->Parent()) {
        if (g == root) return path + component;
        path = path.empty() ? g->Name() : g->Name() + "/" + path;
    }
    return "outside";
}

} // namespace testing_support
