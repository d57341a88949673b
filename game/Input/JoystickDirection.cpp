/*
 * Listens to JoystickInput's static events from Awake to OnDestroy: down and up switch the arrow
 * object, and each non-zero value becomes a roll around z.
 */
#include "game/Input/JoystickDirection.h"

#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "game/Input/JoystickInput.h"

#include <cmath>

namespace Kaldor::Joystick {

void JoystickDirection::Awake() {
    HideArrow();
    JoystickInput::OnPointerDown().AddListener(this, &JoystickDirection::ShowArrow);
    JoystickInput::OnPointerUp().AddListener(this, &JoystickDirection::HideArrow);
    JoystickInput::OnValueChanged().AddListener(this, &JoystickDirection::Point);
}

// The events are static and outlive this component, so what Awake added must be removed here.
void JoystickDirection::OnDestroy() {
    JoystickInput::OnPointerDown().RemoveListener(this, &JoystickDirection::ShowArrow);
    JoystickInput::OnPointerUp().RemoveListener(this, &JoystickDirection::HideArrow);
    JoystickInput::OnValueChanged().RemoveListener(this, &JoystickDirection::Point);
}

float JoystickDirection::AngleOf(engine::Vector2 v) {
    const float lengths = std::sqrt(v.x * v.x + v.y * v.y); // |up| is 1
    if (lengths < 1e-15f) return 0.f;
    // Rounding could push the ratio just past 1, where acos returns NaN.
    const float cosine = engine::Mathf::Clamp(v.y / lengths, -1.f, 1.f);
    const float angle = std::acos(cosine) * engine::Mathf::Rad2Deg;
    // acos gives 0 to 180 without a side, so x supplies the sign: (1, 0) gives 90, returned as
    // -90.
    return v.x > 0.f ? -angle : angle;
}

void JoystickDirection::ShowArrow() {
    if (auto* a = arrow.Get()) a->SetActive(true);
}

void JoystickDirection::HideArrow() {
    if (auto* a = arrow.Get()) a->SetActive(false);
}

void JoystickDirection::Point(engine::Vector2 v) {
    // A centred stick has no direction, so the last rotation stays.
    if (v.x == 0.f && v.y == 0.f) return;
    transform()->SetLocalRotation(engine::Mathf::Euler(0.f, 0.f, AngleOf(v)));
}

} // namespace Kaldor::Joystick

CF_REGISTER_COMPONENT(Kaldor::Joystick::JoystickDirection);
