#pragma once
// Feeds the character's movement strength to its animator's "Velocity" parameter.
#include "engine/animation/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/Input/JoystickController.h"

class CharacterAnimationController : public engine::Component {
public:
    CF_COMPONENT_NAME("CharacterAnimationController")

    static constexpr const char* VelocityParameter = "Velocity";

    engine::Handle<JoystickController> joystickController;
    engine::Handle<engine::Animator> animator;

    void Serialize(engine::Fields& f) override {
        f("joystickController", joystickController)("animator", animator);
    }
    void OnEnable() override;
    void OnDisable() override;

    /// Sets the animator's "Velocity" (the final walk uses 10, then 0).
    void SetVelocity(float velocity);

private:
    void OnStartMoving() {}
    void OnMoving(float strength) { SetVelocity(strength); }
    void OnEndMoving() {}

    // The controller subscribed to, so the same one is left even if the setting changes meanwhile.
    engine::Handle<JoystickController> _subscribed;
};
