#pragma once
// The floor border in front of a machine: green while the player stands on it, white otherwise.
//
// Settings (content): `machine`, `borderSprite`, `white`, `green`.
#include "engine/content/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "game/Production/Machine.h"

class MachineTrigger final : public engine::Component {
public:
    CF_COMPONENT_NAME("MachineTrigger")

    engine::Handle<Kaldor::MachineSystem::Machine> machine;
    engine::Handle<engine::SpriteRenderer> borderSprite;
    engine::Color white = engine::Color::White();
    engine::Color green = engine::Color(0.3f, 0.85f, 0.35f, 1.f);

    void Serialize(engine::Fields& f) override {
        f("machine", machine)("borderSprite", borderSprite)("white", white)("green", green);
    }
    void OnTriggerEnter(engine::Collider& other) override { Colour(other, green); }
    void OnTriggerExit(engine::Collider& other) override { Colour(other, white); }

    Kaldor::MachineSystem::Machine* Machine() const { return machine.Get(); }

private:
    void Colour(engine::Collider& other, const engine::Color& color) {
        if (!other.CompareTag("Player")) return;
        if (auto* sprite = borderSprite.Get()) sprite->color = color;
    }
};
