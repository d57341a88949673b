#pragma once
// Screen helpers of the UI: canvas scaling and fitting a rectangle to the device's safe area.
//
//   MyUI::CanvasScale(*canvasScaler);                 // at a canvas's creation
//   MyUI::SetSafeArea(*canvas, *safeAreaRect);        // keep content clear of notches and bars
//
// The screen UI is designed for a portrait 1080 x 1920 screen and scaled by the smaller of the
// width and height ratios, so the whole design fits on any screen: a landscape window or a
// tablet gets a smaller interface, never one that runs off the screen.
#include "engine/math/Types.h"

namespace engine {
class Canvas;
class CanvasScaler;
class RectTransform;
struct Rect;
} // namespace engine

namespace Wexa::Utilities {

class MyUI {
public:
    MyUI() = delete;

    static constexpr engine::Vector2 ReferenceResolution{1080.f, 1920.f};

    /// The smaller of to.x / from.x and to.y / from.y (1 for an empty or negative size).
    static float ScaleFactor(engine::Vector2 from, engine::Vector2 to);
    /// Scales the canvas to the screen by the smaller ratio against 1080 x 1920, following later
    /// changes of the window's size.
    static void CanvasScale(engine::CanvasScaler& canvasScaler);
    /// Sets the scaler to the fixed factor ScaleFactor(from, to).
    static void CanvasScale(engine::CanvasScaler& canvasScaler, engine::Vector2 from, engine::Vector2 to);
    /// Stretches the rectangle over the safe area: anchors from the safe area's corners over the
    /// canvas's pixel rectangle, pivot in the middle.
    static void SetSafeArea(engine::Canvas& canvas, engine::RectTransform& safeAreaRectTransform);
    /// The anchors SetSafeArea gives for a safe area inside a canvas of pixel size `canvasPixels`.
    static void SafeAreaAnchors(const engine::Rect& safeArea, engine::Vector2 canvasPixels,
                                engine::Vector2& min, engine::Vector2& max);
};

} // namespace Wexa::Utilities
