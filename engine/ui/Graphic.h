#pragma once
// Things a UI renderer draws: images and texts. These are data only; the
// renderer reads them together with the RectTransform and the canvas.
#include "engine/content/Registry.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/ui/TextAnchor.h"

#include <string>

namespace engine {

class Canvas;
class RectTransform;

/// Base of everything drawn on a canvas, and of everything pointers can hit.
class Graphic : public Component {
public:
    Color color = Color::White();
    /// Whether pointers hit this graphic (and stop at it). Off for decoration over buttons.
    bool raycastTarget = true;

    void Serialize(Fields& f) override;
    void Awake() override;

    /// The element's RectTransform (added when missing).
    RectTransform* rectTransform() const;
    /// The nearest canvas above, or null.
    Canvas* canvas() const;
    /// color.a times the alpha of the canvas groups above.
    float InheritedAlpha() const;
    /// Whether a screen point hits this graphic. Only the shape: the event system
    /// checks raycastTarget, active state and canvas groups. `localRect` is the
    /// element's rectangle; override for shapes other than the whole rectangle. The event
    /// system keeps the answer for a point until the rectangle or the placement changes, so
    /// an override must depend on nothing else.
    virtual bool Raycast(Vector2 screenPoint, const engine::Rect& localRect) const;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image final : public Graphic {
public:
    CF_COMPONENT_NAME("Image")

    /// Sprite name as the renderer knows it; empty draws a plain rectangle of `color`.
    std::string sprite;
    /// Named "imageType" in content (a component's "type" names the component).
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    /// Where the fill starts: for Horizontal 0 left, 1 right; for Vertical 0 bottom, 1 top;
    /// for radial fills 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    void Serialize(Fields& f) override;

    /// How much of a Filled image shows, 0..1.
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);

private:
    float _fillAmount = 1.f;
};

class Text final : public Graphic {
public:
    CF_COMPONENT_NAME("Text")

    std::string text;
    /// Font name as the renderer knows it; empty for its default font.
    std::string font;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    /// A dark rim around the letters, so the text reads over any background.
    bool outline = true;

    void Serialize(Fields& f) override;
};

} // namespace engine

CF_ENUM_NAMES(engine::ImageType, {"Simple", engine::ImageType::Simple}, {"Sliced", engine::ImageType::Sliced},
              {"Tiled", engine::ImageType::Tiled}, {"Filled", engine::ImageType::Filled});
CF_ENUM_NAMES(engine::FillMethod, {"Horizontal", engine::FillMethod::Horizontal},
              {"Vertical", engine::FillMethod::Vertical}, {"Radial90", engine::FillMethod::Radial90},
              {"Radial180", engine::FillMethod::Radial180}, {"Radial360", engine::FillMethod::Radial360});
