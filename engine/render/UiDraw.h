#pragma once
// Draws the screen UI model (engine/ui) into a Batch2D: every active root
// screen-space canvas of the loaded scenes, lowest sortingOrder first (equal
// orders in hierarchy order, the kept-alive scene last), so the canvas that is
// hit first by pointers is also the one on top.
//
// Within a canvas the walk is the event system's: parents before children,
// earlier siblings before later ones. Inactive objects and disabled graphics
// are skipped with their subtree or alone; CanvasGroup alphas multiply down the
// tree (a group that ignores its parents starts afresh). Nested canvases are
// drawn as part of their root. Quads follow the elements' world corners, so
// rotated and scaled elements (the joystick's direction arrow) come out right.
//
// What is drawn:
//   Image   colour (times the tint of a Selectable targeting it, times the
//           alphas above), sprite by name (empty: a plain rectangle). Types:
//           Simple; Sliced (9-slice with the sprite's border, when it has one);
//           Filled, all fill methods (Horizontal, Vertical, Radial90/180/360);
//           Tiled is drawn stretched, like Simple. preserveAspect fits the
//           sprite's shape inside the rectangle when its size is known.
//   Text    laid out inside its rectangle by `alignment`, wrapped at its width;
//           fontSize is the line height in canvas units, so it scales with the
//           canvas scale factor like everything else.
// Graphics whose final alpha is 0 are not drawn (an invisible touch area costs
// nothing). Nothing here calls a graphics API; the batch is checked in tests.
#include "engine/render/Batch2D.h"

#include <functional>
#include <string_view>
#include <vector>

namespace engine {

class Canvas;
class GameObject;

/// What the UI needs to know about an image beyond its name.
struct SpriteInfo {
    /// Size in pixels; 0 when unknown.
    int width = 0, height = 0;
    /// Corner size for 9-slicing as a fraction of the image (0..0.5); 0 when not sliced.
    float border = 0.f;
};

/// The built-in images' sizes and borders; an unknown name gives an empty SpriteInfo.
SpriteInfo BuiltinSpriteInfo(std::string_view sprite);

struct UiDrawOptions {
    /// Looks up sprite sizes and borders; BuiltinSpriteInfo when empty.
    std::function<SpriteInfo(std::string_view)> spriteInfo;
};

struct UiDrawStats {
    int canvases = 0;
    int images = 0;
    int texts = 0;
};

/// Root screen-space overlay canvases under `roots` that are drawn, bottom first
/// (found by walking the objects; the event system keeps the same list).
std::vector<Canvas*> ScreenCanvasesInDrawOrder(const std::vector<GameObject*>& roots);

/// Draws the screen canvases of the running engine: those its event system knows,
/// in the order they take pointer events.
UiDrawStats DrawScreenCanvases(Batch2D& batch, const UiDrawOptions& options = {});
/// Draws the screen canvases under `roots`.
UiDrawStats DrawScreenCanvases(const std::vector<GameObject*>& roots, Batch2D& batch,
                               const UiDrawOptions& options = {});
/// Lays out one root canvas for the current screen and draws it with everything under it.
void DrawCanvas(Canvas& canvas, Batch2D& batch, const UiDrawOptions& options = {},
                UiDrawStats* stats = nullptr);

} // namespace engine
