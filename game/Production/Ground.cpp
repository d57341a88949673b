#include "game/Production/Ground.h"

void Ground::Awake() {
    // Content keeps only the tile's size; the mesh object follows it when the tile is created.
    Layout();
}

void Ground::Layout() {
    if (auto* mesh = ground.Get()) {
        mesh->SetLocalPosition({0.f, -scale.y * 0.5f, scale.z * 0.5f});
        mesh->SetLocalScale(scale);
    }
}

CF_REGISTER_COMPONENT(Ground);
