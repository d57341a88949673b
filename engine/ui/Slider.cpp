/*
 * Keeps a clamped value and mirrors it in the fill and handle anchors. A press or drag becomes a
 * position of 0..1 along the click area, is scaled to the range and ends in Set, as do the public
 * setters that change the value or its limits. Set clamps, stores, redraws and only then notifies.
 * The direction and rectangle handles are plain fields, so assigning one shows nothing until
 * UpdateVisuals runs again.
 */
#include "engine/ui/Slider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace engine {

CF_REGISTER_COMPONENT(engine::Slider);

void Slider::Serialize(Fields& f) {
    Selectable::Serialize(f);
    f("fillRect", fillRect)("handleRect", handleRect)("direction", direction)("minValue", _minValue)(
        "maxValue", _maxValue)("wholeNumbers", _wholeNumbers)("value", _value)("onValueChanged",
                                                                               onValueChanged);
    const int d = static_cast<int>(direction);
    if (d < 0 || d > 3) f.Fail(f.Child("direction"), "unknown direction " + std::to_string(d));
    if (!std::isfinite(_minValue)) f.Fail(f.Child("minValue"), "must be a finite number");
    if (!std::isfinite(_maxValue)) f.Fail(f.Child("maxValue"), "must be a finite number");
    if (!std::isfinite(_value)) f.Fail(f.Child("value"), "must be a finite number");
}

void Slider::Awake() {
    Selectable::Awake();
    // Clamps without raising onValueChanged: a loaded 5 in a 0..1 range silently becomes 1.
    _value = ClampValue(_value);
    UpdateVisuals();
}

void Slider::OnEnable() {
    UpdateVisuals();
}

int Slider::Axis() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool Slider::Reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

float Slider::ClampValue(float v) const {
    // NaN must not be stored: it never equals itself, so Set would see a change every time.
    if (std::isnan(v)) v = _minValue;
    // Sorted because the limits may be given in descending order; 10 to 0 still clamps to 0..10.
    const float lo = std::min(_minValue, _maxValue), hi = std::max(_minValue, _maxValue);
    v = Mathf::Clamp(v, lo, hi);
    if (_wholeNumbers) v = static_cast<float>(Mathf::RoundHalfToEven(v));
    return v;
}

void Slider::Set(float v, bool notify) {
    const float nv = ClampValue(v);
    if (nv == _value) {
        // The range may have moved under an unchanged value: 5 in 0..10 sits at 0.5, but at 0.25
        // once the maximum is 20.
        UpdateVisuals();
        return;
    }
    _value = nv;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(_value);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::SetMinValue(float v) {
    _minValue = v;
    Set(_value, true);
}

void Slider::SetMaxValue(float v) {
    _maxValue = v;
    Set(_value, true);
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    Set(_value, true);
}

float Slider::NormalizedValue() const {
    if (Mathf::Approximately(_minValue, _maxValue)) return 0.f;
    return Mathf::InverseLerp(_minValue, _maxValue, _value);
}

void Slider::SetNormalizedValue(float n) {
    // With a range of 10..20, 0.25 gives 12.5, or 12 with whole numbers.
    SetValue(Mathf::LerpUnclamped(_minValue, _maxValue, Mathf::Clamp01(n)));
}

RectTransform* Slider::ClickRect() const {
    if (auto* h = handleRect.Get())
        if (auto* p = h->ParentRectTransform()) return p;
    if (auto* fr = fillRect.Get())
        if (auto* p = fr->ParentRectTransform()) return p;
    return gameObject()->GetComponent<RectTransform>();
}

void Slider::UpdateVisuals() {
    const int axis = Axis();
    const float n = NormalizedValue();
    if (auto* fr = fillRect.Get()) {
        Vector2 aMin(0.f), aMax(1.f);
        auto* image = fr->gameObject()->GetComponent<Image>();
        if (image && image->imageType == ImageType::Filled) {
            // The anchors stay at 0..1 here, so the image fills its parent and only its fill
            // amount shows the value.
            image->SetFillAmount(n);
        } else if (Reversed()) {
            // At 0.3 the reversed fill spans 0.7..1, the normal one 0..0.3.
            aMin[axis] = 1.f - n;
        } else {
            aMax[axis] = n;
        }
        if (fr->AnchorMin() != aMin || fr->AnchorMax() != aMax) fr->SetAnchors(aMin, aMax);
    }
    if (auto* hr = handleRect.Get()) {
        Vector2 aMin(0.f), aMax(1.f);
        // Equal anchors pin the handle to one point along the axis, while it still spans the other
        // axis.
        aMin[axis] = aMax[axis] = Reversed() ? 1.f - n : n;
        if (hr->AnchorMin() != aMin || hr->AnchorMax() != aMax) hr->SetAnchors(aMin, aMax);
    }
}

bool Slider::MayDrag(const PointerEventData& e) const {
    return IsActiveAndEnabled() && IsInteractable() && e.button == PointerButton::Left;
}

void Slider::SetFromPointer(Vector2 screenPosition) {
    RectTransform* area = ClickRect();
    Vector2 n;
    // Without an area or a usable conversion, the value stays as it was.
    if (!area || !area->ScreenPointToNormalized(screenPosition - _offset, n)) return;
    float t = Mathf::Clamp01(n[Axis()]);
    if (Reversed()) t = 1.f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    // Clears the offset of an earlier handle grab, which SetFromPointer would otherwise subtract
    // from this press.
    _offset = Vector2(0.f);
    auto* h = handleRect.Get();
    if (h && h->ContainsScreenPoint(e.position)) {
        // Grabbing the handle keeps it under the finger instead of jumping to it.
        const auto c = h->GetWorldCorners();
        const Vector2 centre = (Vector2(c[0]) + Vector2(c[2])) * 0.5f;
        // Grabbed 10 pixels right of centre, a later drag to x 150 is measured as 140. The value
        // stays put until that drag.
        _offset = e.position - centre;
    } else {
        SetFromPointer(e.position);
    }
}

void Slider::OnDrag(const PointerEventData& e) {
    // Checked on each move, so a slider disabled mid-drag stops following the pointer.
    if (!MayDrag(e)) return;
    SetFromPointer(e.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}

} // namespace engine
