#pragma once
// Turns the joystick's direction area so its arrow points where the finger pushes,
// and shows the arrow only while a finger is down.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Types.h"

namespace Kaldor::Joystick {

class JoystickDirection : public engine::Component {
public:
    CF_COMPONENT_NAME("JoystickDirection")

    /// Shown while a finger is down.
    engine::Handle<engine::GameObject> arrow;

    void Serialize(engine::Fields& f) override { f("arrow", arrow); }
    void Awake() override;
    void OnDestroy() override;

    /// Roll in degrees that turns the up vector towards `direction`: up 0, left 90, right -90,
    /// down 180 (0 for a vector too short to have a direction).
    static float AngleOf(engine::Vector2 direction);

private:
    void ShowArrow();
    void HideArrow();
    void Point(engine::Vector2 direction);
};

} // namespace Kaldor::Joystick
