#pragma once
// The on-screen joystick. It shows up where a finger touches down (or stays in
// place), its handle follows the finger within a circle, and it publishes a
// direction whose length is the push strength from 0 to 1. It hears presses,
// drags and releases from the UI event system over its touch area; only one
// pointer drives it at a time. Ads freeze it while they play, and the character
// controller's stop freezes it for the rest of the level.
#include "engine/content/Fields.h"
#include "engine/math/Types.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "game/Framework/MyEvent.h"
#include "game/Framework/Singleton.h"

#include <climits>

namespace Kaldor::Joystick {

/// When the joystick's images are visible.
enum class JoystickUIShow {
    Auto = 0, ///< hidden at start; shown on press, hidden on release
    Hide = 1, ///< always hidden (the joystick still works)
    Show = 2, ///< always shown
};

/// When the direction is published.
enum class JoystickInvokeType {
    OnDrag = 0, ///< on every drag of the active pointer, and the zero vector on its release
    Update = 1, ///< every frame while not stopped (zero when no finger is down)
};

class JoystickInput : public Singleton<JoystickInput>,
                      public engine::IPointerDownHandler,
                      public engine::IInitializePotentialDragHandler,
                      public engine::IDragHandler,
                      public engine::IPointerUpHandler {
public:
    CF_COMPONENT_NAME("JoystickInput")

    /// `_fingerId` when no pointer is active.
    static constexpr int NoPointer = INT_MIN;

    JoystickUIShow joystickUIShow = JoystickUIShow::Auto;
    JoystickInvokeType joystickInvokeType = JoystickInvokeType::OnDrag;
    /// The background jumps to the press point.
    bool dynamicPosition = true;
    /// The direction area and its arrow are used.
    bool showDirection = true;
    // Authoring sizes. The running joystick takes its sizes from the images themselves.
    bool editSize = false;
    float backgroundSize = 400.f;
    float handleSize = 150.f;
    float arrowSize = 40.f;
    float directionAreaOffset = 60.f;

    engine::Handle<engine::Image> joystickAreaImage;
    engine::Handle<engine::RectTransform> backgroundTransform;
    engine::Handle<engine::Image> backgroundImage;
    engine::Handle<engine::RectTransform> handleTransform;
    engine::Handle<engine::Image> handleImage;
    engine::Handle<engine::RectTransform> directionAreaRect;
    engine::Handle<engine::RectTransform> arrowTransform;
    engine::Handle<engine::Image> arrowImage;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    /// The direction (length 0 to 1).
    static MyEventSystem::MyEvent<engine::Vector2>& OnValueChanged() { return _onValueChanged; }
    /// A pointer was accepted as the active one.
    static MyEventSystem::MyEvent<>& OnPointerDown() { return _onPointerDown; }
    /// The active pointer was released.
    static MyEventSystem::MyEvent<>& OnPointerUp() { return _onPointerUp; }

    /// True while a pointer is active.
    bool IsDragging() const { return _fingerId != NoPointer; }
    bool IsStopped() const { return _stopped; }
    /// The last computed direction.
    engine::Vector2 Direction() const { return _direction; }
    /// How far the handle may move from the centre, in the images' units.
    float MaxRadius() const { return _maxRadius; }
    int FingerId() const { return _fingerId; }
    /// Whether the background and handle images are showing.
    bool IsVisible() const;

    /// Freezes: hides the images, zeroes the direction and resets the widget. Raises nothing.
    void Stop();
    /// Lifts a freeze. A Show-mode widget becomes visible again; others wait for the next press,
    /// except that a finger which was steering when the freeze began and is still down steers
    /// again at once, from its old press point.
    void Continue();

    /// The pointer handlers, by identifier (touches 0 and up, primary mouse -1) and screen position.
    void Press(int pointerId, engine::Vector2 screenPosition);
    void Drag(int pointerId, engine::Vector2 screenPosition);
    void Release(int pointerId);

    // The UI event system's entry points.
    void OnPointerDown(const engine::PointerEventData& eventData) override;
    void OnInitializePotentialDrag(engine::PointerEventData& eventData) override;
    void OnDrag(const engine::PointerEventData& eventData) override;
    void OnPointerUp(const engine::PointerEventData& eventData) override;

private:
    void SetVisible(bool visible);
    void ResetWidget();
    static bool PointerStillDown(int pointerId, engine::Vector2& position);

    engine::Vector3 _backGroundOriginLocalPosition{0.f};
    engine::Vector2 _pointerDownPosition{0.f};
    int _fingerId = NoPointer;
    engine::Vector2 _direction{0.f};
    float _maxRadius = 0.f;
    bool _stopped = false;
    int _heldFingerId = NoPointer;
    engine::Vector2 _heldPressPosition{0.f};

    static constinit inline MyEventSystem::MyEvent<engine::Vector2> _onValueChanged;
    static constinit inline MyEventSystem::MyEvent<> _onPointerDown;
    static constinit inline MyEventSystem::MyEvent<> _onPointerUp;
};

} // namespace Kaldor::Joystick

CF_ENUM_NAMES(Kaldor::Joystick::JoystickUIShow, {"Auto", Kaldor::Joystick::JoystickUIShow::Auto},
              {"Hide", Kaldor::Joystick::JoystickUIShow::Hide},
              {"Show", Kaldor::Joystick::JoystickUIShow::Show});
CF_ENUM_NAMES(Kaldor::Joystick::JoystickInvokeType, {"OnDrag", Kaldor::Joystick::JoystickInvokeType::OnDrag},
              {"Update", Kaldor::Joystick::JoystickInvokeType::Update});
