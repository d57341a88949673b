/*
 * Turns one pointer's presses, drags and releases into a direction and publishes it through static
 * events. The UI's press, drag and release handlers forward to Press, Drag and Release, which
 * share _fingerId: Press claims it, the other two ignore any other pointer, and ResetWidget frees
 * it. Ad events lead to Stop and Continue; while _stopped is set no pointer is active and none can
 * steer. Awake has to measure the radius and the background's home position before the first
 * press.
 */
#include "game/Input/JoystickInput.h"

#include "engine/content/Registry.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "game/Services/AdManager.h"

#include <cmath>

namespace Kaldor::Joystick {

void JoystickInput::Serialize(engine::Fields& f) {
    f("joystickUIShow", joystickUIShow)("joystickInvokeType", joystickInvokeType)("dynamicPosition",
                                                                                  dynamicPosition)(
        "showDirection", showDirection)("editSize", editSize)("backgroundSize", backgroundSize)(
        "handleSize", handleSize)("arrowSize", arrowSize)("directionAreaOffset", directionAreaOffset)(
        "joystickAreaImage", joystickAreaImage)("backgroundTransform", backgroundTransform)(
        "backgroundImage", backgroundImage)("handleTransform", handleTransform)("handleImage", handleImage)(
        "directionAreaRect", directionAreaRect)("arrowTransform", arrowTransform)("arrowImage", arrowImage);
}

void JoystickInput::Awake() {
    Singleton<JoystickInput>::Awake();
    if (!IsRegisteredInstance()) return;
    if (auto* bg = backgroundTransform.Get()) {
        bg->ForceUpdate(); // its own layout may not have run yet: the parent wakes first
        _backGroundOriginLocalPosition = bg->transform()->LocalPosition();
    }
    const float backgroundWidth = backgroundImage ? backgroundImage->rectTransform()->Size().x : 0.f;
    const float handleWidth = handleImage ? handleImage->rectTransform()->Size().x : 0.f;
    // The travel that keeps the handle inside the background: widths of 400 and 150 leave (400 -
    // 150) / 2 = 125. A missing image counts as width 0.
    _maxRadius = (backgroundWidth - handleWidth) * 0.5f;
    if (!(_maxRadius > 0.f)) {
        engine::Log::Warning(
            "JoystickInput on '" + Name() +
            "': the handle image is not smaller than the background image; every push is full "
            "strength and the handle stays in the centre");
        _maxRadius = 0.f;
    }
    if (auto* area = directionAreaRect.Get()) area->gameObject()->SetActive(showDirection);
    SetVisible(joystickUIShow == JoystickUIShow::Show);
}

void JoystickInput::OnEnable() {
    AdManager::OnAnyRewardedBegin().AddListener(this, &JoystickInput::Stop);
    AdManager::OnInterstitialOpened().AddListener(this, &JoystickInput::Stop);
    // A rewarded ad ends in success or in failure, so both have to lift the freeze.
    AdManager::OnAnyRewardedSucceeded().AddListener(this, &JoystickInput::Continue);
    AdManager::OnAnyRewardedFailed().AddListener(this, &JoystickInput::Continue);
    AdManager::OnInterstitialClosed().AddListener(this, &JoystickInput::Continue);
}

void JoystickInput::OnDisable() {
    // A finger held while the widget goes away will never be released here: release it
    // now, so nobody keeps walking on its last direction.
    if (IsDragging()) Release(_fingerId);
    ResetWidget();
    AdManager::OnAnyRewardedBegin().RemoveListener(this, &JoystickInput::Stop);
    AdManager::OnInterstitialOpened().RemoveListener(this, &JoystickInput::Stop);
    AdManager::OnAnyRewardedSucceeded().RemoveListener(this, &JoystickInput::Continue);
    AdManager::OnAnyRewardedFailed().RemoveListener(this, &JoystickInput::Continue);
    AdManager::OnInterstitialClosed().RemoveListener(this, &JoystickInput::Continue);
}

void JoystickInput::Update() {
    // Repeats the last direction while the finger rests. Release zeroes it, so an idle joystick
    // publishes zero.
    if (!_stopped && joystickInvokeType == JoystickInvokeType::Update) _onValueChanged.Invoke(_direction);
}

bool JoystickInput::IsVisible() const {
    if (auto* image = backgroundImage.Get()) return image->Enabled();
    if (auto* image = handleImage.Get()) return image->Enabled();
    return false;
}

void JoystickInput::SetVisible(bool visible) {
    if (auto* image = backgroundImage.Get()) image->SetEnabled(visible);
    if (auto* image = handleImage.Get()) image->SetEnabled(visible);
    if (showDirection)
        if (auto* image = arrowImage.Get()) image->SetEnabled(visible);
}

// Leaves _direction alone, so Release and Stop zero it themselves.
void JoystickInput::ResetWidget() {
    if (auto* bg = backgroundTransform.Get())
        bg->transform()->SetLocalPosition(_backGroundOriginLocalPosition);
    if (auto* handle = handleTransform.Get()) handle->transform()->SetLocalPosition(engine::Vector3(0.f));
    _fingerId = NoPointer;
}

// The finger and its press point are saved before ResetWidget clears _fingerId. Listeners hear
// neither a zero value nor a pointer-up, so one that must stand still needs its own signal.
void JoystickInput::Stop() {
    // A finger held when an ad freezes the joystick takes it back when the ad ends.
    _heldFingerId = IsDragging() ? _fingerId : NoPointer;
    _heldPressPosition = _pointerDownPosition;
    _stopped = true;
    SetVisible(false);
    _direction = engine::Vector2(0.f);
    ResetWidget();
}

void JoystickInput::Continue() {
    if (_stopped && joystickUIShow == JoystickUIShow::Show) SetVisible(true);
    // Cleared before Press and Drag below, which return at once while it is set.
    _stopped = false;
    const int held = _heldFingerId;
    _heldFingerId = NoPointer;
    if (held == NoPointer || IsDragging()) return;
    engine::Vector2 at;
    if (!PointerStillDown(held, at)) return;
    // Steers again at once, from the press point it had before the freeze.
    Press(held, _heldPressPosition);
    Drag(held, at);
}

// Writes `position` only when it returns true. A touch can still be listed in the frame it ends,
// so its phase is checked as well as its identifier.
bool JoystickInput::PointerStillDown(int pointerId, engine::Vector2& position) {
    if (pointerId == engine::MousePointerId) {
        if (!engine::Input::GetMouseButton(0)) return false;
        position = engine::Input::MousePosition();
        return true;
    }
    for (int i = 0; i < engine::Input::TouchCount(); ++i) {
        const engine::Touch t = engine::Input::GetTouch(i);
        if (t.fingerId != pointerId) continue;
        if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) return false;
        position = t.position;
        return true;
    }
    return false;
}

// Refuses a second pointer while one is active. No value is published here: the direction stays
// zero until the first Drag.
void JoystickInput::Press(int pointerId, engine::Vector2 s) {
    if (_stopped || pointerId < engine::MousePointerId || IsDragging()) return;
    _fingerId = pointerId;
    _pointerDownPosition = s;
    if (dynamicPosition)
        if (auto* bg = backgroundTransform.Get()) bg->transform()->SetPosition({s.x, s.y, 0.f});
    if (joystickUIShow == JoystickUIShow::Auto) SetVisible(true);
    _onPointerDown.Invoke();
}

void JoystickInput::Drag(int pointerId, engine::Vector2 s) {
    if (_stopped || pointerId != _fingerId || !IsDragging()) return;
    // Measured from the press point, not from the background's centre. With a radius of 125, a
    // finger 50 to the right gives (0.4, 0) and puts the handle at 50; a finger 300 to the right
    // gives (1, 0) and the handle stops at 125.
    const engine::Vector2 d = s - _pointerDownPosition;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Exactly on the press point there is nothing to normalise, and 0 / 0 would give NaN.
    if (length > 0.f) {
        // With no room for the handle every push counts as full strength.
        const float k = _maxRadius > 0.f ? engine::Mathf::Clamp01(length / _maxRadius) : 1.f;
        _direction = d / length * k;
    } else {
        _direction = engine::Vector2(0.f);
    }
    if (auto* handle = handleTransform.Get())
        handle->transform()->SetLocalPosition({_direction.x * _maxRadius, _direction.y * _maxRadius, 0.f});
    if (joystickInvokeType == JoystickInvokeType::OnDrag) _onValueChanged.Invoke(_direction);
}

void JoystickInput::Release(int pointerId) {
    if (pointerId == _heldFingerId) _heldFingerId = NoPointer; // lifted during the freeze
    if (_stopped || pointerId != _fingerId || !IsDragging()) return;
    _direction = engine::Vector2(0.f);
    // Frees _fingerId before the events go out, so listeners already see IsDragging() false and a
    // zero direction. In OnDrag mode the zero value comes before the pointer-up.
    ResetWidget();
    if (joystickUIShow == JoystickUIShow::Auto) SetVisible(false);
    if (joystickInvokeType == JoystickInvokeType::OnDrag) _onValueChanged.Invoke(engine::Vector2(0.f));
    _onPointerUp.Invoke();
}

void JoystickInput::OnPointerDown(const engine::PointerEventData& e) {
    Press(e.pointerId, e.position);
}

void JoystickInput::OnInitializePotentialDrag(engine::PointerEventData& e) {
    // No dead zone: the smallest movement of the finger already steers.
    e.useDragThreshold = false;
}

void JoystickInput::OnDrag(const engine::PointerEventData& e) {
    Drag(e.pointerId, e.position);
}

void JoystickInput::OnPointerUp(const engine::PointerEventData& e) {
    Release(e.pointerId);
}

} // namespace Kaldor::Joystick

CF_REGISTER_COMPONENT(Kaldor::Joystick::JoystickInput);
