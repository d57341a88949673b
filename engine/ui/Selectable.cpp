/*
 * Turns pointer events into the pressed state, clicks and on/off switches of UI controls.
 * Selectable remembers the one pointer that holds it, and its tint follows from that and from
 * whether interaction is allowed. Button and Toggle act on the click event, not on the release,
 * and check at that moment that they are enabled and interactable.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

CF_REGISTER_COMPONENT(engine::Button);
CF_REGISTER_COMPONENT(engine::Toggle);

// ---- Selectable ---------------------------------------------------------------------

void Selectable::Serialize(Fields& f) {
    f("interactable", interactable)("targetGraphic", targetGraphic)("colors", colors);
}

void Selectable::Awake() {
    // A graphic that is already set wins; otherwise one on the same object is used.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    // A disabled component gets no pointer events, so the release would not arrive to clear the
    // press.
    _pressPointer = NoPointer;
}

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::AllowsInteraction(gameObject());
}

SelectionState Selectable::CurrentSelectionState() const {
    // Tested first, so a held control that gets locked shows as disabled, not pressed.
    if (!IsInteractable()) return SelectionState::Disabled;
    return IsPressed() ? SelectionState::Pressed : SelectionState::Normal;
}

Color Selectable::CurrentTint() const {
    switch (CurrentSelectionState()) {
    case SelectionState::Pressed:
        return colors.pressedColor;
    case SelectionState::Disabled:
        return colors.disabledColor;
    case SelectionState::Normal:
        break;
    }
    return colors.normalColor;
}

void Selectable::OnPointerDown(const PointerEventData& e) {
    // The first pointer keeps the press: a second finger is ignored until the first lifts.
    if (e.button != PointerButton::Left || IsPressed()) return;
    _pressPointer = e.pointerId;
}

void Selectable::OnPointerUp(const PointerEventData& e) {
    if (e.pointerId == _pressPointer) _pressPointer = NoPointer;
}

// ---- Button -----------------------------------------------------------------------------

void Button::Serialize(Fields& f) {
    Selectable::Serialize(f);
    f("onClick", onClick);
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    Press();
}

// ---- Toggle -----------------------------------------------------------------------------

void Toggle::Serialize(Fields& f) {
    Selectable::Serialize(f);
    f("isOn", _isOn)("graphic", graphic)("onValueChanged", onValueChanged);
}

void Toggle::Awake() {
    // This override replaces the base Awake, which picks targetGraphic.
    Selectable::Awake();
    UpdateGraphic();
}

void Toggle::SetIsOn(bool on) {
    if (on == _isOn) return;
    _isOn = on;
    // Done before the event, so listeners find the value and the graphic already changed.
    UpdateGraphic();
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    UpdateGraphic();
}

void Toggle::OnPointerClick(const PointerEventData& e) {
    if (e.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!_isOn);
}

void Toggle::UpdateGraphic() {
    if (auto* g = graphic.Get()) g->SetEnabled(_isOn);
}

} // namespace engine
