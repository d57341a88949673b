/*
 * Binds and range-checks the content fields of images and texts, each derived Serialize running
 * the base one first, and answers the alpha, canvas and hit-test queries made of them.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace engine {

CF_REGISTER_COMPONENT(engine::Image);
CF_REGISTER_COMPONENT(engine::Text);

void Graphic::Serialize(Fields& f) {
    f("color", color)("raycastTarget", raycastTarget);
}

void Graphic::Awake() {
    EnsureRectTransform(gameObject());
}

RectTransform* Graphic::rectTransform() const {
    // Adds the component when it is missing, so even this const call can change the object.
    return EnsureRectTransform(gameObject());
}

Canvas* Graphic::canvas() const {
    return gameObject()->GetComponentInParent<Canvas>();
}

float Graphic::InheritedAlpha() const {
    return color.a * CanvasGroup::CombinedAlpha(gameObject());
}

bool Graphic::Raycast(Vector2 screenPoint, const engine::Rect& localRect) const {
    // Uses the Transform as it stands, without bringing the layout up to date first as
    // ContainsScreenPoint does, so the element must already be placed.
    return RectTransform::ContainsPoint(transform()->LocalToWorldMatrix(), localRect, screenPoint);
}

void Image::Serialize(Fields& f) {
    Graphic::Serialize(f);
    f("sprite", sprite)("imageType", imageType)("fillMethod", fillMethod)("fillOrigin", fillOrigin)(
        "fillClockwise", fillClockwise)("preserveAspect", preserveAspect)("fillAmount", _fillAmount);
    const int t = static_cast<int>(imageType), m = static_cast<int>(fillMethod);
    // The bounds follow the enum's order, so a new enumerator needs a new limit here.
    if (t < 0 || t > 3) f.Fail(f.Child("imageType"), "unknown image type " + std::to_string(t));
    if (m < 0 || m > 4) f.Fail(f.Child("fillMethod"), "unknown fill method " + std::to_string(m));
    if (fillOrigin < 0 || fillOrigin > 3) f.Fail(f.Child("fillOrigin"), "must be 0..3");
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(_fillAmount >= 0.f && _fillAmount <= 1.f)) f.Fail(f.Child("fillAmount"), "must be between 0 and 1");
}

void Image::SetFillAmount(float amount) {
    // Keeps the 0..1 range that Serialize demands: 1.7 becomes 1, and NaN becomes 0.
    _fillAmount = std::isnan(amount) ? 0.f : Mathf::Clamp01(amount);
}

void Text::Serialize(Fields& f) {
    Graphic::Serialize(f);
    f("text", text)("font", font)("fontSize", fontSize)("alignment", alignment)("bold", bold)("outline",
                                                                                              outline);
    const int a = static_cast<int>(alignment);
    if (a < 0 || a > 8) f.Fail(f.Child("alignment"), "unknown alignment " + std::to_string(a));
    if (fontSize < 0) f.Fail(f.Child("fontSize"), "must not be negative");
}

} // namespace engine
