#pragma once
// Widgets the player presses: the common part (interactable, pressed state,
// tint colours for the renderer), buttons and toggles. Sliders are in Slider.h.
#include "engine/content/Registry.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace engine {

enum class SelectionState { Normal, Pressed, Disabled };

/// Tints a renderer multiplies into the target graphic's colour, by state.
struct ColorBlock {
    Color normalColor{1.f, 1.f, 1.f, 1.f};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1.f};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    void Serialize(Fields& f) {
        f("normalColor", normalColor)("pressedColor", pressedColor)("disabledColor", disabledColor);
    }
};

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    /// The graphic that shows the state; the object's own Graphic when not set.
    Handle<Graphic> targetGraphic;
    ColorBlock colors;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnDisable() override;

    /// interactable, and no canvas group above forbids interaction.
    bool IsInteractable() const;
    /// Held down by a primary pointer that pressed it.
    bool IsPressed() const { return _pressPointer != NoPointer; }
    SelectionState CurrentSelectionState() const;
    /// The tint of the current state.
    Color CurrentTint() const;

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;

protected:
    static constexpr int NoPointer = -2147483647 - 1;
    int _pressPointer = NoPointer;
};

class Button final : public Selectable, public IPointerClickHandler {
public:
    CF_COMPONENT_NAME("Button")

    /// Raised when the button is clicked: pressed and released over it, or Press().
    UiEvent<> onClick;

    void Serialize(Fields& f) override;
    /// Clicks the button from code, if it is active, enabled and interactable.
    void Press();
    void OnPointerClick(const PointerEventData& e) override;
};

class Toggle final : public Selectable, public IPointerClickHandler {
public:
    CF_COMPONENT_NAME("Toggle")

    /// The check mark: enabled exactly while the toggle is on.
    Handle<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    void Serialize(Fields& f) override;
    void Awake() override;

    bool IsOn() const { return _isOn; }
    /// Raises onValueChanged when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(const PointerEventData& e) override;

private:
    void UpdateGraphic();
    bool _isOn = true;
};

} // namespace engine
