/*
 * Relays each movement strength raised by the linked joystick controller to the animator while the
 * component is enabled. The start and end handlers do nothing, so standing still reaches the
 * animator as a strength of 0 from the moving event.
 */
#include "game/Input/CharacterAnimationController.h"

#include "engine/content/Registry.h"

void CharacterAnimationController::OnEnable() {
    auto* controller = joystickController.Get();
    if (!controller) return;
    controller->OnStartMoving().AddListener(this, &CharacterAnimationController::OnStartMoving);
    controller->OnMoving().AddListener(this, &CharacterAnimationController::OnMoving);
    controller->OnEndMoving().AddListener(this, &CharacterAnimationController::OnEndMoving);
    _subscribed = joystickController;
}

void CharacterAnimationController::OnDisable() {
    auto* controller = _subscribed.Get();
    // Forgotten before the null check, so a controller destroyed meanwhile leaves no stale handle
    // behind.
    _subscribed.Reset();
    if (!controller) return;
    controller->OnStartMoving().RemoveListener(this, &CharacterAnimationController::OnStartMoving);
    controller->OnMoving().RemoveListener(this, &CharacterAnimationController::OnMoving);
    controller->OnEndMoving().RemoveListener(this, &CharacterAnimationController::OnEndMoving);
}

void CharacterAnimationController::SetVelocity(float velocity) {
    if (auto* a = animator.Get()) a->SetFloat(VelocityParameter, velocity);
}

CF_REGISTER_COMPONENT(CharacterAnimationController);
