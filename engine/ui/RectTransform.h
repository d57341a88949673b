#pragma once
// The rectangle of a UI element, laid out against its parent's rectangle.
//
// Anchors are fractions of the parent rectangle (anchorMin, anchorMax); equal
// anchors pin the element to one point, different ones stretch it with the
// parent. The pivot (fractions of the element's own rectangle) is the point
// that anchoredPosition places, relative to the anchor point, and around which
// the Transform rotates and scales. sizeDelta is the size beyond the anchors'
// span: with anchors together it is the size itself.
//
// The object keeps its Transform; its local position is derived from the
// rectangle values (anchoredPosition is the source of truth). Code that moves
// the Transform directly (a tween, SetPosition) still works: the move is taken
// into anchoredPosition the next time the rectangle is read or laid out. Under
// a screen-space canvas, world coordinates are screen pixels.
#include "engine/content/Registry.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <array>
#include <cstdint>

namespace engine {

class Canvas;

class RectTransform final : public Component {
public:
    CF_COMPONENT_NAME("RectTransform")

    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    void Serialize(Fields& f) override;
    void Awake() override;

    Vector2 AnchorMin() const { return _anchorMin; }
    Vector2 AnchorMax() const { return _anchorMax; }
    Vector2 Pivot() const { return _pivot; }
    Vector2 AnchoredPosition() const;
    Vector2 SizeDelta() const { return _sizeDelta; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    /// Changes the pivot without moving the anchored point (the rectangle moves).
    void SetPivot(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetSizeDelta(Vector2 v);

    /// Lower left corner relative to the lower left anchor, and upper right to upper right.
    Vector2 OffsetMin() const;
    Vector2 OffsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    /// The rectangle in its own space: the pivot is the origin.
    engine::Rect Rect() const;
    /// Width and height in the element's own units.
    Vector2 Size() const;
    /// Keeps the anchors and sets the size along one axis.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    /// Anchors the element to one parent edge, `inset` from it, with `size` along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    /// Corners in the element's own space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetLocalCorners() const;
    /// The same corners in world space (screen pixels under a screen-space canvas).
    std::array<Vector3, 4> GetWorldCorners() const;
    /// Bounding rectangle of the world corners in screen pixels.
    engine::Rect ScreenRect() const;
    /// True when the screen point lies inside the (possibly rotated or scaled) rectangle.
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    /// The screen point in the element's own space (pivot at origin); false when the
    /// element is scaled to nothing.
    bool ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& local) const;
    /// The screen point as fractions of the rectangle (0,0 bottom left, 1,1 top right).
    bool ScreenPointToNormalized(Vector2 screenPoint, Vector2& normalized) const;

    /// The rectangle this element has inside a given parent rectangle.
    engine::Rect RectInParent(const engine::Rect& parentRect) const;
    /// For walks down a canvas (hit tests, drawing): brings this element's Transform
    /// in step for the parent's rectangle and returns the element's own rectangle.
    engine::Rect LayoutInParent(const engine::Rect& parentRect);
    /// Whether world point p (z ignored) lies in local rectangle r placed by matrix m.
    static bool ContainsPoint(const Matrix4x4& m, const engine::Rect& r, Vector2 p);
    /// Point p as fractions of local rectangle r placed by matrix m; false when it has no area.
    static bool PointToNormalized(const Matrix4x4& m, const engine::Rect& r, Vector2 p, Vector2& normalized);

    /// The nearest Canvas at or above this object, or null.
    Canvas* GetCanvas() const;
    /// The RectTransform of the parent object, or null.
    RectTransform* ParentRectTransform() const;

    /// Writes this element's and every descendant's Transform local position from
    /// their rectangles. Setters do it for what they change; a canvas does it for
    /// its whole tree every frame.
    void ForceUpdate();

    /// The rectangle of the parent an element is laid out in: the parent's own
    /// rectangle, or an empty one at the parent's origin for objects without one.
    static engine::Rect ParentRectOf(const Transform* parent);

    /// Grows whenever the element's rectangle or its place changes in a way its Transform does
    /// not show: anchors, pivot or size changed (by a setter, content, or the canvas driving its
    /// own rectangle), or a direct move of the Transform was taken into anchoredPosition without
    /// placing the element at once (the next layout may then place it a rounding away). A new
    /// anchoredPosition from the setter is written to the Transform at once, so it shows there. Caches of
    /// laid-out rectangles (a canvas's raycast targets) compare it together with the Transform's local
    /// position.
    std::uint64_t Version() const { return _version; }

private:
    friend class Canvas;
    /// Takes a direct move of the Transform into anchoredPosition; `placing` when the element
    /// is placed from it at once.
    void Adopt(bool placing = false) const;
    /// Adopt, then write the local position for the given parent rectangle.
    void Apply(const engine::Rect& parentRect);
    void ApplyTree(const engine::Rect& parentRect);
    static void ApplyBelow(const Transform* t, const engine::Rect& rect);
    Vector2 AnchorPoint(const engine::Rect& parentRect) const;
    /// Brings this element's and its ancestors' Transforms up to date before reading world
    /// values; returns the element's own rectangle (Rect()).
    engine::Rect SyncChain() const;
    /// Counts a change for Version() (and for Changes()).
    void Changed() const {
        ++_version;
        ++s_changes;
    }
    /// Grows with the Version() of every element: a cache over many elements tells in one
    /// compare that none of their versions changed.
    static std::uint64_t Changes() { return s_changes; }
    inline static std::uint64_t s_changes = 0;

    /// The parent object's RectTransform (what GetComponent finds there), or null. Looked up
    /// again only when the element changed parents, a RectTransform was made or destroyed
    /// anywhere, or the one found is being destroyed: otherwise the lookup finds the same.
    RectTransform* ParentRect() const;
    RectTransform* LookUpParentRect() const;
    /// The rectangle this element is laid out in: ParentRectOf(its parent).
    engine::Rect OwnParentRect() const;
    struct ParentMemo {
        const Transform* parent = nullptr;
        std::uint64_t tree = ~std::uint64_t{0}, census = 0;
        RectTransform* rect = nullptr;
    };
    mutable ParentMemo _parentMemo;
    /// Counts RectTransforms made (copies included) and destroyed; only compared.
    struct Census {
        Census() { ++s_census; }
        Census(const Census&) { ++s_census; }
        Census& operator=(const Census&) = default;
        ~Census() { ++s_census; }
    };
    inline static std::uint64_t s_census = 0;
    Census _census;

    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    mutable Vector2 _anchoredPosition{0.f, 0.f};
    Vector2 _sizeDelta{100.f, 100.f};

    // What was last written to the Transform, to tell our writes from moves by others.
    mutable bool _synced = false;
    mutable std::uint64_t _version = 0;
    mutable Vector2 _written{0.f};
    mutable const Transform* _writtenParent = nullptr;
};

/// The object's RectTransform, added when it has none.
RectTransform* EnsureRectTransform(GameObject* go);

} // namespace engine
