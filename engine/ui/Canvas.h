#pragma once
// The root of a piece of screen UI, how it scales with the screen, and groups
// that fade or block a whole subtree.
//
// A screen-space canvas covers the screen: its Transform sits at the screen's
// centre with a uniform scale of the canvas scale factor, and its rectangle is
// the screen size divided by that factor, so its children are laid out in
// canvas units and their world coordinates are screen pixels (origin bottom left).
#include "engine/content/Registry.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <vector>

namespace engine {

class RectTransform;
class Graphic;
class CanvasGroup;
class GameObject;

enum class RenderMode {
    /// Drawn over everything, in screen pixels; takes pointer events.
    ScreenSpaceOverlay,
    /// Placed in the 3D world by its Transform; laid out, drawn by the renderer, no pointer events.
    WorldSpace,
};

class Canvas final : public Component {
public:
    CF_COMPONENT_NAME("Canvas")

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    /// Canvases with a higher order are drawn over, and hit before, lower ones.
    int sortingOrder = 0;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    RectTransform* rectTransform() const;
    /// No enabled Canvas above this one. Nested canvases are laid out and hit as part of their root.
    bool IsRootCanvas() const;
    Canvas* RootCanvas();
    /// Canvas units to screen pixels (1 without a scaler; nested canvases use their root's).
    float ScaleFactor();
    /// The canvas rectangle in canvas units.
    Vector2 Size() const;
    /// The area the canvas covers, in screen pixels: the whole screen for overlay canvases.
    engine::Rect PixelRect();

    /// Lays out a root canvas: follows the screen size and scale factor, then
    /// updates every RectTransform below. The event system does it every frame in
    /// which the screen, the scale or the canvas's tree changed (rectangle setters lay
    /// out what they change at once); call it to force a full layout.
    void UpdateLayout();
    /// UpdateLayout of every enabled root canvas.
    static void ForceUpdateCanvases();

private:
    friend class EventSystem;

    /// UpdateLayout, but the walk over the tree only when something it depends on changed.
    void LayoutIfChanged();
    void Layout(bool force);

    /// The canvas's subtree version (see GameObject::TreeVersion) a cache was made from.
    using TreeStamp = std::uint64_t;
    TreeStamp StampNow() const;

    /// The canvas's objects in drawing order, for hit tests: rebuilt when the tree changes.
    struct HitNode {
        GameObject* go;
        RectTransform* rect; // null: children get an empty rectangle at this origin
        int parent;          // node index, -1 for the canvas's own object
        std::uint32_t end;   // one past the last node of this subtree
        std::uint32_t firstGroup, groupCount;
        std::uint32_t firstGraphic, graphicCount;
    };
    struct HitList {
        bool valid = false;
        TreeStamp stamp = 0;
        std::vector<HitNode> nodes;
        std::vector<CanvasGroup*> groups;
        std::vector<Graphic*> graphics;
    };
    const HitList& HitTargets();

    float _scaleFactor = 1.f;
    bool _laidOut = false;
    Vector2 _laidOutSize{0.f};
    TreeStamp _layoutStamp = 0;
    HitList _hits;
};

enum class ScaleMode {
    /// One canvas unit is `scaleFactor` pixels whatever the screen.
    ConstantPixelSize,
    /// The UI is designed for `referenceResolution` and scaled to the screen.
    ScaleWithScreenSize,
};

enum class ScreenMatchMode {
    /// Blend of width and height ratios (in log space) by `matchWidthOrHeight`: 0 width, 1 height.
    MatchWidthOrHeight,
    /// The smaller ratio: the reference area fits inside the screen.
    Expand,
    /// The larger ratio: the reference area covers the screen.
    Shrink,
};

class CanvasScaler final : public Component {
public:
    CF_COMPONENT_NAME("CanvasScaler")

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    /// The factor of ConstantPixelSize mode; code may set it (for instance to a factor of its own choosing).
    float scaleFactor = 1.f;
    Vector2 referenceResolution{1080.f, 1920.f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    /// 0 matches the width, 1 the height; clamped to 0..1 when used.
    float matchWidthOrHeight = 0.f;

    void Serialize(Fields& f) override;

    /// The canvas scale factor for a screen of this size. Never 0 or negative:
    /// an empty screen or a bad setting gives 1.
    float ComputeScaleFactor(float screenWidth, float screenHeight) const;
    /// For the current screen (engine::Screen).
    float ComputeScaleFactor() const;
};

/// Fades, disables or hides from pointers everything under its object.
class CanvasGroup final : public Component {
public:
    CF_COMPONENT_NAME("CanvasGroup")

    /// Widgets under a group that is not interactable ignore input.
    bool interactable = true;
    /// Graphics under a group that does not block raycasts are never hit.
    bool blocksRaycasts = true;
    /// Groups above this one do not apply below it.
    bool ignoreParentGroups = false;

    void Serialize(Fields& f) override;

    float Alpha() const { return _alpha; }
    /// Clamped to 0..1.
    void SetAlpha(float alpha);

    /// The product of the alphas of the enabled groups at and above `go`.
    static float CombinedAlpha(const GameObject* go);
    /// False when an enabled group at or above `go` is not interactable.
    static bool AllowsInteraction(const GameObject* go);
    /// False when an enabled group at or above `go` does not block raycasts.
    static bool AllowsRaycasts(const GameObject* go);

private:
    float _alpha = 1.f;
};

} // namespace engine

CF_ENUM_NAMES(engine::RenderMode, {"ScreenSpaceOverlay", engine::RenderMode::ScreenSpaceOverlay},
              {"WorldSpace", engine::RenderMode::WorldSpace});
CF_ENUM_NAMES(engine::ScaleMode, {"ConstantPixelSize", engine::ScaleMode::ConstantPixelSize},
              {"ScaleWithScreenSize", engine::ScaleMode::ScaleWithScreenSize});
CF_ENUM_NAMES(engine::ScreenMatchMode, {"MatchWidthOrHeight", engine::ScreenMatchMode::MatchWidthOrHeight},
              {"Expand", engine::ScreenMatchMode::Expand}, {"Shrink", engine::ScreenMatchMode::Shrink});
