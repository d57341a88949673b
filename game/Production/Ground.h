#pragma once
// A floor tile that sizes itself: its top face lies at the anchor's height and it extends
// forward along z from the anchor, `scale` units large. Its texture repeats once per two units.
//
// Settings (content): `scale` (size of the tile), `groundMesh` (the tile's mesh renderer),
// `ground` (the tile's mesh object).
#include "engine/content/Registry.h"
#include "engine/render/RenderComponents.h"

class Ground final : public engine::Component {
public:
    CF_COMPONENT_NAME("Ground")

    engine::Vector3 scale{10.f, 1.f, 10.f};
    engine::Handle<engine::MeshRenderer> groundMesh;
    engine::Handle<engine::Transform> ground;

    void Serialize(engine::Fields& f) override {
        f("scale", scale)("groundMesh", groundMesh)("ground", ground);
    }
    void Awake() override;

    /// Places and sizes the mesh object from `scale` (what an edit of the settings does).
    void Layout();
    /// Texture repeats across the tile: one per two units of floor.
    engine::Vector2 TextureTiling() const { return {scale.x * 0.5f, scale.z * 0.5f}; }
};
