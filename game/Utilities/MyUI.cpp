/*
 * Fits the interface to the screen in two independent ways. One configures a canvas scaler, either
 * with a rule the scaler re-evaluates itself or with a fixed factor computed once. The other turns
 * the device's safe area into anchors, expressed as fractions of the canvas, and stretches a
 * rectangle over them.
 */
#include "game/Utilities/MyUI.h"

#include "engine/core/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Wexa::Utilities {

float MyUI::ScaleFactor(engine::Vector2 from, engine::Vector2 to) {
    // The negated comparisons also catch NaN, which `x <= 0` would let through to the division.
    if (!(from.x > 0.f) || !(from.y > 0.f) || !(to.x > 0.f) || !(to.y > 0.f)) return 1.f;
    // From 1080 x 1920 to 1920 x 1080 the ratios are 1.78 and 0.5625, and 0.5625 wins so the
    // height still fits.
    return std::min(to.x / from.x, to.y / from.y);
}

void MyUI::CanvasScale(engine::CanvasScaler& canvasScaler) {
    // The scaler's "Expand" mode is this very rule, evaluated at every layout, so a window that
    // is resized keeps the rule.
    canvasScaler.uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
    canvasScaler.referenceResolution = ReferenceResolution;
    canvasScaler.screenMatchMode = engine::ScreenMatchMode::Expand;
}

void MyUI::CanvasScale(engine::CanvasScaler& canvasScaler, engine::Vector2 from, engine::Vector2 to) {
    canvasScaler.uiScaleMode = engine::ScaleMode::ConstantPixelSize;
    canvasScaler.scaleFactor = ScaleFactor(from, to);
}

void MyUI::SafeAreaAnchors(const engine::Rect& safe, engine::Vector2 canvasPixels, engine::Vector2& min,
                           engine::Vector2& max) {
    if (!(canvasPixels.x > 0.f) || !(canvasPixels.y > 0.f)) {
        min = {0.f, 0.f};
        max = {1.f, 1.f};
        return;
    }
    // A safe area at y = 96 with height 1728 on a 1920-pixel canvas gives vertical anchors 0.05
    // and 0.95.
    min = {safe.x / canvasPixels.x, safe.y / canvasPixels.y};
    max = {(safe.x + safe.width) / canvasPixels.x, (safe.y + safe.height) / canvasPixels.y};
}

void MyUI::SetSafeArea(engine::Canvas& canvas, engine::RectTransform& rect) {
    rect.SetAnchors({0.f, 0.f}, {1.f, 1.f});
    rect.SetPivot({0.5f, 0.5f});
    const engine::Rect pixels = canvas.PixelRect();
    engine::Vector2 min, max;
    SafeAreaAnchors(engine::Screen::SafeArea(), {pixels.width, pixels.height}, min, max);
    rect.SetAnchors(min, max);
    // The rectangle is exactly its anchors' span.
    rect.SetSizeDelta({0.f, 0.f});
    rect.SetAnchoredPosition({0.f, 0.f});
}

} // namespace Wexa::Utilities
