#pragma once
// A value between a minimum and a maximum, set by pressing or dragging along
// the slider. The fill and handle rectangles are moved to show the value:
// the fill's far anchor (or the fill amount of a Filled image) and the
// handle's anchors follow the normalised value.
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    CF_COMPONENT_NAME("Slider")

    /// Stretches from the start to the value inside its parent (the fill area).
    Handle<RectTransform> fillRect;
    /// Placed at the value inside its parent (the handle slide area), which is also
    /// the area a press or drag is measured against.
    Handle<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    /// Raised with the new value whenever it changes, except through SetValueWithoutNotify.
    UiEvent<float> onValueChanged;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;

    float MinValue() const { return _minValue; }
    float MaxValue() const { return _maxValue; }
    bool WholeNumbers() const { return _wholeNumbers; }
    /// These re-clamp the value (raising onValueChanged when it moves).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool whole);

    float Value() const { return _value; }
    /// Clamped to the range, rounded (halves to even) with whole numbers.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    /// The value as 0..1 of the range (0 when the range is empty).
    float NormalizedValue() const;
    void SetNormalizedValue(float n);

    /// The rectangle presses and drags are measured against: the handle's parent,
    /// else the fill's parent, else the slider itself.
    RectTransform* ClickRect() const;
    /// Moves the fill and handle to the current value.
    void UpdateVisuals();

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;

private:
    bool MayDrag(const PointerEventData& e) const;
    void SetFromPointer(Vector2 screenPosition);
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    int Axis() const;
    bool Reversed() const;

    float _minValue = 0.f;
    float _maxValue = 1.f;
    bool _wholeNumbers = false;
    float _value = 0.f;
    Vector2 _offset{0.f}; // press point minus handle centre, in screen pixels
};

} // namespace engine

CF_ENUM_NAMES(engine::SliderDirection, {"LeftToRight", engine::SliderDirection::LeftToRight},
              {"RightToLeft", engine::SliderDirection::RightToLeft},
              {"BottomToTop", engine::SliderDirection::BottomToTop},
              {"TopToBottom", engine::SliderDirection::TopToBottom});
