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
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class RectTransform;
class Graphic;
class CanvasGroup;
class GameObject;
class CanvasScaler;
struct RaycastResult;

enum class RenderMode {
    /// Drawn over everything, in screen pixels; takes pointer events.
    ScreenSpaceOverlay,
    /// Placed in the 3D world by its Transform; laid out, drawn by the renderer, no pointer events.
    WorldSpace,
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

    /// Counts canvases made and destroyed, so a kept answer about the Canvas components above
    /// an object can tell that it may be out of date.
    struct Census {
        Census();
        Census(const Census&);
        ~Census();
    };
    Census _census;

    /// IsRootCanvas for the event system, which asks several times a frame. The Canvas
    /// components above are listed once and kept while no object anywhere changed parents
    /// (Transform::HierarchyVersion) and no canvas was made or destroyed; then only their
    /// enabled flags and destruction requests are read again.
    bool RootNow() const;
    bool RootBelowAnyCanvas() const;
    struct AboveKey {
        bool valid = false;
        std::uint64_t hierarchy = 0, canvases = 0;
        // Every Canvas component of the objects above, nearest object first, each object's in
        // component order.
        std::vector<std::pair<const GameObject*, const Canvas*>> canvasesAbove;
    };
    mutable AboveKey _above;

    /// Lays out the event system's root canvases: each enabled root canvas whose inputs
    /// changed, or all of them with `force`.
    static void LayoutRoots(std::vector<Handle<Canvas>>& canvases, bool force);
    /// True when the pass would return at once for this screen: every input as the last pass
    /// left it (see LayoutRoot). False only means the full check has to run.
    bool LaidOutFor(int screenWidth, int screenHeight) const;

    void Layout(bool force);
    /// Layout of a canvas known to have no enabled canvas above it. Without `force` it returns
    /// at once when nothing it reads changed since the last time: the screen, the scale
    /// settings, the canvas's placement (its own or its parents'), its rectangle and its tree.
    void LayoutRoot(bool force);
    /// The same for a screen of this size (the event system reads it once for all canvases).
    void LayoutRoot(bool force, int screenWidth, int screenHeight);

    /// The canvas's subtree version (see GameObject::TreeVersion) a cache was made from.
    using TreeStamp = std::uint64_t;
    TreeStamp StampNow() const;

    /// The canvas object's own RectTransform (added when missing) and CanvasScaler, looked up
    /// again when its tree changes.
    RectTransform* OwnRect();
    void FindOwn();
    void LookUpOwn();
    /// ScaleFactor() of a root canvas, computed again only when the screen or the scaler changed.
    float RootScaleFactor();
    /// The same for a screen of this size, the canvas's own components being current.
    float ScaleFor(int width, int height);
    /// Whether the scale inputs are those the factor was last computed from.
    bool ScaleInputsUnchanged(int width, int height) const;
    /// ScaleFor when an input changed: records the inputs and computes the factor.
    float Rescale(int width, int height);

    /// The topmost raycast target under a screen point, or null (a screen-space root canvas).
    GameObject* TopHitAt(Vector2 point);
    /// Appends every raycast target under the point, bottom first.
    void HitsAt(Vector2 point, std::vector<RaycastResult>& out);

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

    /// What the last walk over the hit list found: the raycast targets in drawing order with
    /// their rectangles, and what each node it looked at was like. The walk also brings every
    /// element's Transform in step with its rectangle (taking in direct moves), so it is only
    /// skipped when it would find the same targets and change nothing: no node changed its
    /// activity, rectangle (RectTransform::Version) or local position since, no group or
    /// graphic its flags.
    struct Target {
        GameObject* go;
        Graphic* graphic;
        engine::Rect rect;
    };
    /// The objects the walk went into. One it passed over (inactive, or its destruction asked
    /// for) stays so while the canvas is active and its tree version unchanged: activity
    /// inside the canvas counts in that version, and a destruction cannot be called off.
    /// They are watched: the walk asks their Transforms to count their moves
    /// (Transform::CountedMovesWithin, read at the canvas), and a rectangle's version counts in
    /// RectTransform::Changes(), so while neither count moved, no element walked into can have
    /// moved or changed.
    struct Seen {
        const Vector3* local; // the Transform's local position
        const RectTransform* rect;
        std::uint64_t rectVersion = 0; // RectTransform::Version() after the walk
        std::uint32_t node = 0;        // index in the hit list
    };
    struct TargetCache {
        bool valid = false;
        TreeStamp stamp = 0;
        const Transform* parent = nullptr; // the canvas's parent
        engine::Rect parentRect;           // the rectangle the canvas was laid out in
        std::vector<const GameObject*> live;
        std::vector<Seen> seen;
        // Both counts when every watched element was last known to be as the walk left it.
        std::uint64_t moves = 0, rectChanges = 0;
        // The groups and graphics of the nodes walked into, with their flags then.
        std::vector<std::pair<const CanvasGroup*, std::uint8_t>> groups;
        std::vector<std::pair<const Graphic*, bool>> graphics;
        std::vector<Target> targets;
        // The last point asked about, its topmost target (index into targets, -1 none), and
        // Transform::PlacementVersion() and the canvas's CountedMovesWithin() after the targets it tested
        // were read: while none of those moved, the answer stands.
        bool hasLast = false;
        Vector2 lastPoint{0.f};
        int lastTop = -1;
        std::uint64_t lastPlacedAt = 0, lastMoves = 0;
        // Per-node values of the walk, kept to spare allocations.
        std::vector<engine::Rect> rects;
        std::vector<char> blocks;
    };
    /// The targets, walked again when something the walk reads changed.
    const TargetCache& CurrentTargets();
    bool TargetsCurrent();
    /// What the walk would do when only Transforms of elements walked into moved: place them.
    void PlaceMoved();
    void WalkTargets();

    float _scaleFactor = 1.f;
    bool _laidOut = false;
    Vector2 _laidOutSize{0.f};
    TreeStamp _layoutStamp = 0;
    HitList _hits;
    TargetCache _targets;

    struct Own {
        TreeStamp stamp = ~TreeStamp{0};
        RectTransform* rect = nullptr;
        CanvasScaler* scaler = nullptr;
    } _own;
    /// What the scale factor was computed from.
    struct ScaleInputs {
        int width = -1, height = -1;
        RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
        bool scaled = false; // an enabled scaler
        ScaleMode mode = ScaleMode::ScaleWithScreenSize;
        float scaleFactor = 0.f;
        Vector2 referenceResolution{0.f};
        ScreenMatchMode match = ScreenMatchMode::MatchWidthOrHeight;
        float matchWidthOrHeight = 0.f;
    };
    ScaleInputs _scaleInputs;
    bool _scaleKnown = false;
    float _rootScale = 1.f;
    /// Every input of the last pass that laid the canvas out or found nothing to do, when its
    /// lookups were current then: LaidOutFor compares them without a lookup.
    struct Settled {
        bool valid = false;
        bool scaled = false; // an enabled scaler, whose settings follow
        RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
        TreeStamp stamp = 0;
        std::uint64_t rectVersion = 0;
        std::uint64_t placedAt = 0;
        int width = 0, height = 0;
        std::uint32_t settings[6] = {}; // the scaler's fields, bit for bit
    } _settled;
    void Settle(int screenWidth, int screenHeight, float scale);
    /// What the last full layout of a root canvas left, for the early return.
    struct LaidOut {
        bool valid = false;
        int width = 0, height = 0;
        RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
        std::uint64_t placedAt = 0;    // Transform::PlacementVersion() after it
        std::uint64_t rectVersion = 0; // the canvas RectTransform's Version() after it
    } _layoutKey;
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
