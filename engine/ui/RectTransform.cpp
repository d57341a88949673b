#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

CF_REGISTER_COMPONENT(engine::RectTransform);

namespace {

Vector2 Min(const engine::Rect& r) {
    return {r.x, r.y};
}
Vector2 SizeOf(const engine::Rect& r) {
    return {r.width, r.height};
}

/// Component::transform() without the call, for the paths that run for every element.
Transform* TransformOf(const Component* c) {
    const GameObject* go = c->gameObject();
    return go ? go->transform() : nullptr;
}

RectTransform* RectOf(const Transform* t) {
    return t ? t->gameObject()->GetComponent<RectTransform>() : nullptr;
}

/// The element's rectangle for a given parent rectangle.
engine::Rect RectIn(const engine::Rect& parent, Vector2 aMin, Vector2 aMax, Vector2 pivot,
                    Vector2 sizeDelta) {
    const Vector2 size = SizeOf(parent) * (aMax - aMin) + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

} // namespace

void RectTransform::Serialize(Fields& f) {
    f("anchorMin", _anchorMin)("anchorMax", _anchorMax)("pivot", _pivot)(
        "anchoredPosition", _anchoredPosition)("sizeDelta", _sizeDelta);
    Changed();
}

void RectTransform::Awake() {
    ForceUpdate();
}

engine::Rect RectTransform::ParentRectOf(const Transform* parent) {
    if (auto* rt = RectOf(parent)) return rt->Rect();
    return {};
}

// (Defined before its callers, all in this file, so that the check can inline and only a lookup
// costs a call.)
RectTransform* RectTransform::ParentRect() const {
    const GameObject* go = gameObject();
    if (!go) return nullptr;
    const Transform* parent = go->transform()->Parent();
    const ParentMemo& m = _parentMemo;
    // (The parent compared by address alone could be another object made where a freed one
    // was; an element only gets it as a parent by a reparenting, which changes its own tree
    // version.)
    if (m.parent == parent && m.tree == go->TreeVersion() && m.census == s_census &&
        !(m.rect && m.rect->IsDestroyRequested()))
        return m.rect;
    return LookUpParentRect();
}

[[gnu::noinline]] RectTransform* RectTransform::LookUpParentRect() const {
    const GameObject* go = gameObject();
    const Transform* parent = go->transform()->Parent();
    _parentMemo = {parent, go->TreeVersion(), s_census, RectOf(parent)};
    return _parentMemo.rect;
}

RectTransform* RectTransform::ParentRectTransform() const {
    return ParentRect();
}

engine::Rect RectTransform::OwnParentRect() const {
    const RectTransform* p = ParentRect();
    return p ? p->Rect() : engine::Rect{};
}

Vector2 RectTransform::AnchorPoint(const engine::Rect& parentRect) const {
    const Vector2 anchor = _anchorMin + (_anchorMax - _anchorMin) * _pivot;
    return Min(parentRect) + anchor * SizeOf(parentRect);
}

void RectTransform::Adopt(bool placing) const {
    const Transform* t = TransformOf(this);
    if (!t) return;
    const Transform* parent = t->Parent();
    const Vector2 local(t->LocalPosition());
    if (!ParentRect()) {
        // Nothing to be anchored to: the anchor point is the parent's origin, and a
        // Transform placement made before or besides the rectangle values stands.
        if (!_synced || parent != _writtenParent || local != _written) _anchoredPosition = local;
        _written = local;
        _writtenParent = parent;
        _synced = true;
        return;
    }
    if (!_synced) return; // first layout: the rectangle values rule
    if (parent != _writtenParent) {
        // Reparented. A kept local position means the rectangle values were kept;
        // a changed one means the world placement was kept, so it wins.
        if (local != _written) _anchoredPosition = local - AnchorPoint(OwnParentRect());
        return;
    }
    if (local != _written) {
        // The next layout places the element at anchor + anchoredPosition, which may be a
        // rounding away from where it was moved to: it has a change to make, unless it is
        // placed right away. (Placed, its rectangle and Transform are as a walk of its canvas
        // would leave them, so caches of walks need not hear of it.)
        _anchoredPosition += local - _written;
        _written = local;
        if (!placing) Changed();
    }
}

void RectTransform::Apply(const engine::Rect& parentRect) {
    Transform* t = TransformOf(this);
    if (!t) return;
    Adopt(true);
    const Vector2 p = AnchorPoint(parentRect) + _anchoredPosition;
    const Vector3 lp = t->LocalPosition();
    if (lp.x != p.x || lp.y != p.y) t->SetLocalPosition({p.x, p.y, lp.z});
    _written = p;
    _writtenParent = t->Parent();
    _synced = true;
}

void RectTransform::ApplyTree(const engine::Rect& parentRect) {
    Apply(parentRect);
    ApplyBelow(TransformOf(this), RectIn(parentRect, _anchorMin, _anchorMax, _pivot, _sizeDelta));
}

void RectTransform::ApplyBelow(const Transform* t, const engine::Rect& rect) {
    for (Transform* child : t->Children()) {
        if (auto* rt = RectOf(child))
            rt->ApplyTree(rect);
        else
            ApplyBelow(child, engine::Rect{}); // a plain object gives its children an empty rectangle
    }
}

void RectTransform::ForceUpdate() {
    ApplyTree(OwnParentRect());
}

engine::Rect RectTransform::SyncChain() const {
    // Each element of the chain is placed in its parent's rectangle, which is worked out once
    // on the way down instead of again from the top for every element. Placing an element
    // never changes a rectangle (they follow anchors, pivots and sizes, not positions), so the
    // values are those each element's ParentRectOf gives.
    struct Link {
        const Transform* t;
        RectTransform* rect;
    };
    constexpr std::size_t kInline = 32;
    Link inlineLinks[kInline];
    std::vector<Link> more; // only for chains deeper than kInline
    Link* links = inlineLinks;
    std::size_t n = 0;
    for (const Transform* t = transform(); t; t = t->Parent()) {
        if (n == kInline) {
            more.assign(inlineLinks, inlineLinks + n);
            links = nullptr;
        }
        const Link link{t, RectOf(t)};
        if (links)
            links[n] = link;
        else
            more.push_back(link);
        ++n;
    }
    if (!links) links = more.data();
    // links[n - 1] is the root; an element's parent is the next link.
    engine::Rect parentRect{}; // of the root: it has no parent
    engine::Rect rect{};       // of the link in hand, {} when it has no rectangle
    for (std::size_t i = n; i-- > 0;) {
        if (RectTransform* rt = links[i].rect) {
            rt->Apply(parentRect);
            rect = rt->RectInParent(parentRect);
        } else {
            rect = engine::Rect{};
        }
        if (i > 0) parentRect = rect;
    }
    // This element's own rectangle in the same parent (Rect()), whichever component the lookup
    // found on its object.
    return RectInParent(parentRect);
}

Vector2 RectTransform::AnchoredPosition() const {
    Adopt();
    return _anchoredPosition;
}

void RectTransform::SetAnchorMin(Vector2 v) {
    Adopt();
    Changed();
    _anchorMin = v;
    ForceUpdate();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    Adopt();
    Changed();
    _anchorMax = v;
    ForceUpdate();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    Adopt();
    Changed();
    _anchorMin = min;
    _anchorMax = max;
    ForceUpdate();
}

void RectTransform::SetPivot(Vector2 v) {
    Adopt();
    Changed();
    _pivot = v;
    ForceUpdate();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    Adopt();
    _anchoredPosition = v;
    // The children sit relative to this pivot, so only this element moves.
    Apply(OwnParentRect());
}

void RectTransform::SetSizeDelta(Vector2 v) {
    Adopt();
    Changed();
    _sizeDelta = v;
    ForceUpdate();
}

Vector2 RectTransform::OffsetMin() const {
    return AnchoredPosition() - _sizeDelta * _pivot;
}
Vector2 RectTransform::OffsetMax() const {
    return AnchoredPosition() + _sizeDelta * (Vector2(1.f) - _pivot);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 d = v - OffsetMin();
    _sizeDelta -= d;
    _anchoredPosition += d * (Vector2(1.f) - _pivot);
    Changed();
    ForceUpdate();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 d = v - OffsetMax();
    _sizeDelta += d;
    _anchoredPosition += d * _pivot;
    Changed();
    ForceUpdate();
}

engine::Rect RectTransform::Rect() const {
    return RectIn(OwnParentRect(), _anchorMin, _anchorMax, _pivot, _sizeDelta);
}

Vector2 RectTransform::Size() const {
    return SizeOf(Rect());
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    const Vector2 parentSize = SizeOf(OwnParentRect());
    Adopt();
    Changed();
    _sizeDelta[i] = size - parentSize[i] * (_anchorMax[i] - _anchorMin[i]);
    ForceUpdate();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    Adopt();
    Changed();
    _anchorMin[i] = _anchorMax[i] = fromEnd ? 1.f : 0.f;
    _sizeDelta[i] = size;
    _anchoredPosition[i] = fromEnd ? -inset - size * (1.f - _pivot[i]) : inset + size * _pivot[i];
    ForceUpdate();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    const engine::Rect r = Rect();
    return {Vector3(r.x, r.y, 0.f), Vector3(r.x, r.y + r.height, 0.f),
            Vector3(r.x + r.width, r.y + r.height, 0.f), Vector3(r.x + r.width, r.y, 0.f)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const engine::Rect r = SyncChain();
    std::array<Vector3, 4> corners{Vector3(r.x, r.y, 0.f), Vector3(r.x, r.y + r.height, 0.f),
                                   Vector3(r.x + r.width, r.y + r.height, 0.f),
                                   Vector3(r.x + r.width, r.y, 0.f)};
    const Matrix4x4& m = transform()->LocalToWorldMatrix();
    for (auto& c : corners)
        c = Vector3(m * Vector4(c, 1.f));
    return corners;
}

engine::Rect RectTransform::ScreenRect() const {
    const auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::PointToNormalized(const Matrix4x4& m, const engine::Rect& r, Vector2 p,
                                      Vector2& normalized) {
    const Vector2 o(m * Vector4(r.x, r.y, 0.f, 1.f));
    const Vector2 u = Vector2(m * Vector4(r.width, 0.f, 0.f, 0.f));  // along the bottom edge
    const Vector2 v = Vector2(m * Vector4(0.f, r.height, 0.f, 0.f)); // along the left edge
    const float det = u.x * v.y - u.y * v.x;
    if (!std::isfinite(det) || std::abs(det) < 1e-6f) return false;
    const Vector2 d = p - o;
    normalized = {(d.x * v.y - d.y * v.x) / det, (u.x * d.y - u.y * d.x) / det};
    return true;
}

bool RectTransform::ContainsPoint(const Matrix4x4& m, const engine::Rect& r, Vector2 p) {
    Vector2 n;
    if (!PointToNormalized(m, r, p, n)) return false;
    // Half open, like Rect::Contains: two elements that share an edge never both hold a point.
    return n.x >= 0.f && n.x < 1.f && n.y >= 0.f && n.y < 1.f;
}

engine::Rect RectTransform::RectInParent(const engine::Rect& parentRect) const {
    return RectIn(parentRect, _anchorMin, _anchorMax, _pivot, _sizeDelta);
}

engine::Rect RectTransform::LayoutInParent(const engine::Rect& parentRect) {
    Apply(parentRect);
    return RectInParent(parentRect);
}

bool RectTransform::ScreenPointToNormalized(Vector2 p, Vector2& normalized) const {
    const engine::Rect r = SyncChain();
    return PointToNormalized(transform()->LocalToWorldMatrix(), r, p, normalized);
}

bool RectTransform::ScreenPointToLocalPoint(Vector2 p, Vector2& local) const {
    Vector2 n;
    if (!ScreenPointToNormalized(p, n)) return false;
    const engine::Rect r = Rect();
    local = Min(r) + n * SizeOf(r);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 p) const {
    const engine::Rect r = SyncChain();
    return ContainsPoint(transform()->LocalToWorldMatrix(), r, p);
}

Canvas* RectTransform::GetCanvas() const {
    return gameObject()->GetComponentInParent<Canvas>();
}

RectTransform* EnsureRectTransform(GameObject* go) {
    if (auto* rt = go->GetComponent<RectTransform>()) return rt;
    return go->AddComponent<RectTransform>();
}

} // namespace engine
