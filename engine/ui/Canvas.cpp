#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace engine {

CF_REGISTER_COMPONENT(engine::Canvas);
CF_REGISTER_COMPONENT(engine::CanvasScaler);
CF_REGISTER_COMPONENT(engine::CanvasGroup);

// ---- Canvas ---------------------------------------------------------------------

namespace {
/// Canvases made plus canvases destroyed; only compared, to tell that the set may have changed.
std::uint64_t g_canvasCensus = 0;
} // namespace

Canvas::Census::Census() {
    ++g_canvasCensus;
}
Canvas::Census::Census(const Census&) {
    ++g_canvasCensus;
}
Canvas::Census::~Census() {
    ++g_canvasCensus;
}

void Canvas::Serialize(Fields& f) {
    f("renderMode", renderMode)("sortingOrder", sortingOrder);
    if (renderMode != RenderMode::ScreenSpaceOverlay && renderMode != RenderMode::WorldSpace)
        f.Fail(f.Child("renderMode"), "unknown render mode " + std::to_string(static_cast<int>(renderMode)));
}

void Canvas::Awake() {
    EnsureRectTransform(gameObject());
    if (IsRootCanvas()) UpdateLayout();
}

void Canvas::OnEnable() {
    if (auto* es = EventSystem::Current()) es->AddCanvas(this);
}

void Canvas::OnDisable() {
    if (auto* es = EventSystem::Current()) es->RemoveCanvas(this);
}

RectTransform* Canvas::rectTransform() const {
    return EnsureRectTransform(gameObject());
}

void Canvas::FindOwn() {
    // A component joining or leaving the object changes its tree version. One whose
    // destruction is only asked for is still listed, but GetComponent passes over it.
    if (_own.stamp == StampNow() && !(_own.rect && _own.rect->IsDestroyRequested()) &&
        !(_own.scaler && _own.scaler->IsDestroyRequested()))
        return;
    LookUpOwn();
}

void Canvas::LookUpOwn() {
    _own.rect = GetComponent<RectTransform>();
    _own.scaler = GetComponent<CanvasScaler>();
    _own.stamp = StampNow();
}

RectTransform* Canvas::OwnRect() {
    FindOwn();
    if (!_own.rect) {
        _own.rect = EnsureRectTransform(gameObject());
        _own.stamp = StampNow();
    }
    return _own.rect;
}

bool Canvas::IsRootCanvas() const {
    for (GameObject* g = gameObject()->Parent(); g; g = g->Parent())
        if (auto* c = g->GetComponent<Canvas>(); c && c->Enabled()) return false;
    return true;
}

bool Canvas::RootNow() const {
    return !gameObject()->transform()->Parent() || RootBelowAnyCanvas();
}

[[gnu::noinline]] bool Canvas::RootBelowAnyCanvas() const {
    const Transform* up = gameObject()->transform()->Parent();
    AboveKey& k = _above;
    const std::uint64_t hierarchy = Transform::HierarchyVersion();
    if (!k.valid || k.hierarchy != hierarchy || k.canvases != g_canvasCensus) {
        // The same objects above, with the same Canvas components, until one of the two changes.
        k.canvasesAbove.clear();
        for (const Transform* t = up; t; t = t->Parent()) {
            const GameObject* g = t->gameObject();
            for (const auto& comp : g->Components())
                if (const auto* c = ComponentAs<Canvas>(comp.get())) k.canvasesAbove.emplace_back(g, c);
        }
        k.valid = true;
        k.hierarchy = hierarchy;
        k.canvases = g_canvasCensus;
    }
    // What GetComponent<Canvas> finds on each object: its first Canvas not being destroyed.
    const GameObject* answered = nullptr;
    for (const auto& [g, c] : k.canvasesAbove) {
        if (g == answered || c->IsDestroyRequested()) continue;
        if (c->Enabled()) return false;
        answered = g;
    }
    return true;
}

Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (GameObject* g = gameObject()->Parent(); g; g = g->Parent())
        if (auto* c = g->GetComponent<Canvas>(); c && c->Enabled()) root = c;
    return root;
}

float Canvas::ScaleFactor() {
    Canvas* root = RootCanvas();
    if (root != this) return root->ScaleFactor();
    return RootScaleFactor();
}

float Canvas::RootScaleFactor() {
    FindOwn();
    return ScaleFor(Screen::Width(), Screen::Height());
}

inline bool Canvas::ScaleInputsUnchanged(int w, int h) const {
    const CanvasScaler* scaler = _own.scaler;
    const ScaleInputs& in = _scaleInputs;
    const bool scaled = scaler && scaler->Enabled();
    return _scaleKnown && in.width == w && in.height == h && in.renderMode == renderMode &&
           in.scaled == scaled &&
           (!scaled ||
            (in.mode == scaler->uiScaleMode && in.scaleFactor == scaler->scaleFactor &&
             in.referenceResolution == scaler->referenceResolution && in.match == scaler->screenMatchMode &&
             in.matchWidthOrHeight == scaler->matchWidthOrHeight));
}

float Canvas::ScaleFor(int w, int h) {
    if (ScaleInputsUnchanged(w, h)) return _rootScale;
    return Rescale(w, h);
}

[[gnu::noinline]] float Canvas::Rescale(int w, int h) {
    const CanvasScaler* scaler = _own.scaler;
    ScaleInputs& in = _scaleInputs;
    const bool scaled = scaler && scaler->Enabled();
    in = {w, h, renderMode, scaled};
    if (scaled) {
        in.mode = scaler->uiScaleMode;
        in.scaleFactor = scaler->scaleFactor;
        in.referenceResolution = scaler->referenceResolution;
        in.match = scaler->screenMatchMode;
        in.matchWidthOrHeight = scaler->matchWidthOrHeight;
    }
    _scaleKnown = true;
    if (renderMode != RenderMode::ScreenSpaceOverlay)
        _rootScale = 1.f;
    else
        _rootScale = scaled ? scaler->ComputeScaleFactor(static_cast<float>(w), static_cast<float>(h)) : 1.f;
    return _rootScale;
}

Vector2 Canvas::Size() const {
    return rectTransform()->Size();
}

engine::Rect Canvas::PixelRect() {
    Canvas* root = RootCanvas();
    if (root->renderMode == RenderMode::ScreenSpaceOverlay)
        return {0.f, 0.f, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    const Vector2 s = Size();
    return {0.f, 0.f, s.x, s.y};
}

void Canvas::UpdateLayout() {
    Layout(true);
}

Canvas::TreeStamp Canvas::StampNow() const {
    return gameObject()->TreeVersion();
}

void Canvas::Layout(bool force) {
    if (!IsRootCanvas()) {
        rectTransform()->ForceUpdate();
        return;
    }
    LayoutRoot(force);
}

void Canvas::LayoutRoot(bool force) {
    LayoutRoot(force, Screen::Width(), Screen::Height());
}

void Canvas::LayoutRoots(std::vector<Handle<Canvas>>& canvases, bool force) {
    // Laying out runs no component code, so no canvas joins or leaves the list meanwhile, and
    // the screen keeps its size: it is read once, at the first canvas to lay out.
    bool gone = false;
    int width = -1, height = -1;
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i].Get();
        if (!c) {
            gone = true;
            continue;
        }
        // (A forced layout looks above afresh.)
        if (!c->IsActiveAndEnabled() || !(force ? c->IsRootCanvas() : c->RootNow())) continue;
        if (width < 0) {
            width = Screen::Width();
            height = Screen::Height();
        }
        if (!force && c->LaidOutFor(width, height)) continue;
        c->LayoutRoot(force, width, height);
    }
    if (gone) std::erase_if(canvases, [](const Handle<Canvas>& h) { return !h; });
}

namespace {
/// The bits of a float (std::bit_cast is missing from the web toolchain).
std::uint32_t BitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

/// The scaler's settings as they are stored bit for bit: equal bits give the same scale.
void SettingsOf(const CanvasScaler& s, std::uint32_t (&out)[6]) {
    out[0] = static_cast<std::uint32_t>(s.uiScaleMode);
    out[1] = BitsOf(s.scaleFactor);
    out[2] = BitsOf(s.referenceResolution.x);
    out[3] = BitsOf(s.referenceResolution.y);
    out[4] = static_cast<std::uint32_t>(s.screenMatchMode);
    out[5] = BitsOf(s.matchWidthOrHeight);
}
} // namespace

void Canvas::Settle(int sw, int sh, float scale) {
    // Kept only when the lookups are current (LaidOutFor does not look up) and the pass would
    // find the same scale again (not so for a scale that is not a number).
    Settled& k = _settled;
    const TreeStamp stamp = StampNow();
    k.valid = _own.rect && _own.stamp == stamp && _layoutStamp == stamp && _layoutKey.valid &&
              (renderMode != RenderMode::ScreenSpaceOverlay || scale == _scaleFactor);
    if (!k.valid) return;
    k.renderMode = renderMode;
    k.stamp = stamp;
    k.rectVersion = _own.rect->_version;
    k.placedAt = _layoutKey.placedAt;
    k.width = sw;
    k.height = sh;
    k.scaled = _own.scaler && _own.scaler->Enabled();
    if (k.scaled) SettingsOf(*_own.scaler, k.settings);
}

bool Canvas::LaidOutFor(int sw, int sh) const {
    // LayoutRoot's early return without its lookups: every input as the last pass found it.
    const Settled& k = _settled;
    const GameObject* go = gameObject();
    if (!k.valid || go->TreeVersion() != k.stamp || renderMode != k.renderMode) return false;
    const RectTransform* rt = _own.rect;
    const CanvasScaler* scaler = _own.scaler;
    if (rt->IsDestroyRequested() || rt->_version != k.rectVersion || (scaler && scaler->IsDestroyRequested()))
        return false;
    if (renderMode != RenderMode::ScreenSpaceOverlay) return true;
    if (sw != k.width || sh != k.height || go->transform()->PlacedAt() > k.placedAt) return false;
    const bool scaled = scaler && scaler->Enabled();
    if (scaled != k.scaled) return false;
    if (!scaled) return true;
    std::uint32_t now[6];
    SettingsOf(*scaler, now);
    return std::memcmp(now, k.settings, sizeof now) == 0;
}

void Canvas::LayoutRoot(bool force, int sw, int sh) {
    RectTransform* rt = OwnRect();
    Transform* t = transform();
    const float scaleNow = ScaleFor(sw, sh);
    // When every input is as the last pass left it, the pass would write nothing. The canvas's
    // placement was read at the end of the last pass, so a move of it or of anything above it
    // since shows in its PlacedAt(). (A world-space canvas is placed by its own Transform:
    // only its rectangle and its tree count.)
    const bool overlay = renderMode == RenderMode::ScreenSpaceOverlay;
    if (!force && _layoutKey.valid && _laidOut && _layoutKey.renderMode == renderMode &&
        rt->_version == _layoutKey.rectVersion && StampNow() == _layoutStamp &&
        (!overlay || (_layoutKey.width == sw && _layoutKey.height == sh &&
                      t->PlacedAt() <= _layoutKey.placedAt && scaleNow == _scaleFactor))) {
        Settle(sw, sh, scaleNow);
        return;
    }
    if (overlay) {
        const float w = static_cast<float>(sw), h = static_cast<float>(sh);
        _scaleFactor = scaleNow;
        // The canvas is driven: placement, scale and rectangle follow the screen.
        const Vector3 centre(w * 0.5f, h * 0.5f, 0.f);
        Transform* parent = t->Parent();
        const Vector3 local = parent ? parent->InverseTransformPoint(centre) : centre;
        if (t->LocalPosition() != local) t->SetLocalPosition(local);
        const Quaternion identity = IdentityRotation();
        const Quaternion localRot = parent ? Mathf::Inverse(parent->Rotation()) : identity;
        if (t->LocalRotation() != localRot) t->SetLocalRotation(localRot);
        Vector3 scale(_scaleFactor);
        if (parent) {
            const Vector3 ps = parent->LossyScale();
            if (ps.x != 0.f && ps.y != 0.f && ps.z != 0.f) scale /= ps;
        }
        if (t->LocalScale() != scale) t->SetLocalScale(scale);
        const Vector2 canvasSize = Vector2(w, h) / _scaleFactor;
        if (rt->_anchorMin != Vector2(0.f) || rt->_anchorMax != Vector2(0.f) || rt->_pivot != Vector2(0.5f) ||
            rt->_sizeDelta != canvasSize)
            rt->Changed();
        rt->_anchorMin = rt->_anchorMax = Vector2(0.f);
        rt->_pivot = Vector2(0.5f);
        rt->_sizeDelta = canvasSize;
    } else {
        _scaleFactor = 1.f;
    }
    // Below the canvas nothing moves by itself: setters lay out what they change, and a
    // Transform moved directly is taken into its rectangle when read. What remains is a
    // new canvas size or a change in the tree (an element added, moved or reparented).
    const TreeStamp stamp = StampNow();
    const Vector2 size = rt->_sizeDelta;
    if (force || !_laidOut || size != _laidOutSize || stamp != _layoutStamp) {
        rt->ForceUpdate();
        _laidOut = true;
        _laidOutSize = size;
        _layoutStamp = StampNow();
    }
    if (overlay) t->LocalToWorldMatrix(); // read now, so that a later move shows in PlacedAt()
    _layoutKey = {true, sw, sh, renderMode, Transform::PlacementVersion(), rt->_version};
    Settle(sw, sh, scaleNow);
}

const Canvas::HitList& Canvas::HitTargets() {
    const TreeStamp stamp = StampNow();
    if (_hits.valid && _hits.stamp == stamp) return _hits;
    _hits.nodes.clear();
    _hits.groups.clear();
    _hits.graphics.clear();
    // Depth first, parents before children and earlier siblings first: the drawing order.
    struct Visit {
        GameObject* go;
        int parent;
    };
    std::vector<Visit> stack{{gameObject(), -1}};
    std::vector<std::uint32_t> open; // nodes whose subtree end is not known yet
    while (!stack.empty()) {
        const Visit v = stack.back();
        stack.pop_back();
        while (!open.empty() && static_cast<int>(open.back()) != v.parent) {
            _hits.nodes[open.back()].end = static_cast<std::uint32_t>(_hits.nodes.size());
            open.pop_back();
        }
        // Inactive objects stay in: they may be activated from above the canvas, which its
        // version does not see. The hit walk checks activity.
        HitNode n{v.go,
                  nullptr,
                  v.parent,
                  0,
                  static_cast<std::uint32_t>(_hits.groups.size()),
                  0,
                  static_cast<std::uint32_t>(_hits.graphics.size()),
                  0};
        for (auto& c : v.go->Components()) {
            Component* comp = c.get();
            if (auto* group = ComponentAs<CanvasGroup>(comp)) {
                _hits.groups.push_back(group);
                ++n.groupCount;
            } else if (auto* r = ComponentAs<RectTransform>(comp)) {
                if (!n.rect) n.rect = r;
            } else if (auto* g = ComponentAs<Graphic>(comp)) {
                _hits.graphics.push_back(g);
                ++n.graphicCount;
            }
        }
        const auto index = static_cast<std::uint32_t>(_hits.nodes.size());
        _hits.nodes.push_back(n);
        open.push_back(index);
        const auto& children = v.go->transform()->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({(*it)->gameObject(), static_cast<int>(index)});
    }
    for (auto i : open)
        _hits.nodes[i].end = static_cast<std::uint32_t>(_hits.nodes.size());
    _hits.valid = true;
    _hits.stamp = stamp;
    return _hits;
}

namespace {

bool Live(const GameObject* go) {
    return go->ActiveInHierarchy() && !go->IsDestroyRequested();
}

bool Targetable(const Graphic* g) {
    return g->raycastTarget && g->IsActiveAndEnabled() && !g->IsDestroyRequested();
}

std::uint8_t StateOf(const CanvasGroup* g) {
    return static_cast<std::uint8_t>((g->Enabled() ? 1 : 0) | (g->blocksRaycasts ? 2 : 0) |
                                     (g->ignoreParentGroups ? 4 : 0));
}

bool SameRect(const engine::Rect& a, const engine::Rect& b) {
    // Bit for bit: the walk would carry exactly these values down.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

bool Canvas::TargetsCurrent() {
    TargetCache& c = _targets;
    const GameObject* root = gameObject();
    if (!c.valid || c.stamp != root->TreeVersion() || !_hits.valid || _hits.stamp != c.stamp ||
        !root->ActiveInHierarchy())
        return false;
    const Transform* parent = root->transform()->Parent();
    if (parent != c.parent || (parent && !SameRect(c.parentRect, RectTransform::ParentRectOf(parent))))
        return false;
    // (Activity inside the canvas and reparenting change its tree version; a destruction
    // asked for does not until it happens.)
    for (const GameObject* go : c.live)
        if (go->IsDestroyRequested()) return false;
    const std::uint64_t moves = root->transform()->CountedMovesWithin(),
                        rectChanges = RectTransform::Changes();
    bool moved = false;
    if (moves != c.moves || rectChanges != c.rectChanges) {
        for (const Seen& s : c.seen) {
            // As the walk left it: taking in a move and placing it again would change nothing.
            const RectTransform* r = s.rect;
            if (r->_version != s.rectVersion) return false;
            moved |= s.local->x != r->_written.x || s.local->y != r->_written.y;
        }
        if (!moved) {
            c.moves = moves;
            c.rectChanges = rectChanges;
        }
    }
    for (const auto& [group, state] : c.groups)
        if (StateOf(group) != state) return false;
    for (const auto& [graphic, targetable] : c.graphics)
        if (Targetable(graphic) != targetable) return false;
    if (moved) PlaceMoved();
    return true;
}

void Canvas::PlaceMoved() {
    // Elements moved by their Transforms, nothing else changed: the walk would find the same
    // targets with the same rectangles (a rectangle follows anchors, pivot and size, not the
    // position), and of its placing only that of the moved elements would do anything, in the
    // same parent rectangles as before. So only they are placed, in drawing order, as it would.
    TargetCache& c = _targets;
    for (Seen& s : c.seen) {
        const RectTransform* r = s.rect;
        if (s.local->x == r->_written.x && s.local->y == r->_written.y) continue;
        const HitNode& node = _hits.nodes[s.node];
        const engine::Rect& parentRect =
            node.parent < 0 ? c.parentRect : c.rects[static_cast<std::size_t>(node.parent)];
        node.rect->LayoutInParent(parentRect);
        s.rectVersion = r->_version;
    }
    c.moves = transform()->CountedMovesWithin();
    c.rectChanges = RectTransform::Changes();
    c.hasLast = false;
}

/// The walk down the hit list in drawing order. Rectangles are carried down from parent to
/// child, and each element's Transform is brought in step with its rectangle on the way, as
/// the layout would.
void Canvas::WalkTargets() {
    const HitList& list = HitTargets();
    TargetCache& c = _targets;
    const std::size_t n = list.nodes.size();
    c.rects.resize(n);
    c.blocks.resize(n);
    c.live.clear();
    c.seen.clear();
    c.groups.clear();
    c.graphics.clear();
    c.targets.clear();
    c.parent = transform()->Parent();
    c.parentRect = RectTransform::ParentRectOf(c.parent);
    for (std::size_t i = 0; i < n;) {
        const HitNode& node = list.nodes[i];
        GameObject* go = node.go;
        if (!Live(go)) {
            i = node.end;
            continue;
        }
        c.live.push_back(go);
        Transform* t = go->transform();
        t->CountMoves();
        if (node.rect) c.seen.push_back({&t->LocalPosition(), node.rect, 0, static_cast<std::uint32_t>(i)});
        bool blocks = node.parent < 0 ? true : c.blocks[static_cast<std::size_t>(node.parent)];
        for (std::uint32_t k = 0; k < node.groupCount; ++k) {
            const CanvasGroup* group = list.groups[node.firstGroup + k];
            c.groups.emplace_back(group, StateOf(group));
            if (!group->Enabled()) continue;
            blocks = group->ignoreParentGroups ? group->blocksRaycasts : (blocks && group->blocksRaycasts);
        }
        const engine::Rect& parentRect =
            node.parent < 0 ? c.parentRect : c.rects[static_cast<std::size_t>(node.parent)];
        // An object without a rectangle gives its children an empty one at its origin.
        const engine::Rect rect = node.rect ? node.rect->LayoutInParent(parentRect) : engine::Rect{};
        c.rects[i] = rect;
        c.blocks[i] = blocks;
        for (std::uint32_t k = 0; k < node.graphicCount; ++k) {
            Graphic* g = list.graphics[node.firstGraphic + k];
            const bool targetable = Targetable(g);
            c.graphics.emplace_back(g, targetable);
            if (blocks && targetable) c.targets.push_back({go, g, rect});
        }
        ++i;
    }
    // The rectangles as the walk left them (placing a child never changes its parent's).
    for (Seen& s : c.seen)
        s.rectVersion = s.rect->_version;
    c.moves = transform()->CountedMovesWithin();
    c.rectChanges = RectTransform::Changes();
    c.stamp = list.stamp;
    // Walked while hidden, it found nothing; what it passed over is not watched.
    c.valid = !c.live.empty() && c.live.front() == gameObject();
    c.hasLast = false;
}

const Canvas::TargetCache& Canvas::CurrentTargets() {
    if (!TargetsCurrent()) WalkTargets();
    return _targets;
}

GameObject* Canvas::TopHitAt(Vector2 point) {
    const TargetCache& c = CurrentTargets();
    const std::size_t count = c.targets.size();
    if (c.hasLast && c.lastPoint == point) {
        // A held finger asks the same question every frame. The targets above the last answer
        // missed and the answer hit; while none of them moved, that stands. A target moves with
        // an object inside the canvas, which counts its moves, or with one above it, which
        // places the canvas again: the test read the canvas's placement, so that shows in it.
        const Transform* root = gameObject()->transform();
        if (root->CountedMovesWithin() == c.lastMoves && root->PlacedAt() <= c.lastPlacedAt)
            return c.lastTop < 0 ? nullptr : c.targets[static_cast<std::size_t>(c.lastTop)].go;
        bool moved = false;
        for (std::size_t i = c.lastTop < 0 ? 0 : static_cast<std::size_t>(c.lastTop); i < count && !moved;
             ++i)
            moved = c.targets[i].go->transform()->PlacedAt() > c.lastPlacedAt;
        if (!moved) return c.lastTop < 0 ? nullptr : c.targets[static_cast<std::size_t>(c.lastTop)].go;
    }
    int top = -1;
    for (std::size_t i = count; i-- > 0;) {
        const Target& t = c.targets[i];
        const bool hit = t.graphic->Raycast(point, t.rect);
        t.go->transform()->LocalToWorldMatrix(); // read, so that a later move shows in PlacedAt()
        if (hit) {
            top = static_cast<int>(i);
            break;
        }
    }
    _targets.hasLast = true;
    _targets.lastPoint = point;
    _targets.lastTop = top;
    _targets.lastPlacedAt = Transform::PlacementVersion();
    _targets.lastMoves = transform()->CountedMovesWithin();
    return top < 0 ? nullptr : c.targets[static_cast<std::size_t>(top)].go;
}

void Canvas::HitsAt(Vector2 point, std::vector<RaycastResult>& out) {
    const TargetCache& c = CurrentTargets();
    for (const Target& t : c.targets)
        if (t.graphic->Raycast(point, t.rect))
            out.push_back({Handle<GameObject>(t.go), Handle<Graphic>(t.graphic), sortingOrder});
}

void Canvas::ForceUpdateCanvases() {
    if (auto* es = EventSystem::Current()) es->UpdateLayout();
}

// ---- CanvasScaler -----------------------------------------------------------------

void CanvasScaler::Serialize(Fields& f) {
    f("uiScaleMode", uiScaleMode)("scaleFactor", scaleFactor)("referenceResolution", referenceResolution)(
        "screenMatchMode", screenMatchMode)("matchWidthOrHeight", matchWidthOrHeight);
    const int mode = static_cast<int>(uiScaleMode), match = static_cast<int>(screenMatchMode);
    if (mode < 0 || mode > 1) f.Fail(f.Child("uiScaleMode"), "unknown scale mode " + std::to_string(mode));
    if (match < 0 || match > 2)
        f.Fail(f.Child("screenMatchMode"), "unknown match mode " + std::to_string(match));
    if (!(scaleFactor > 0.f) || !std::isfinite(scaleFactor))
        f.Fail(f.Child("scaleFactor"), "must be greater than 0");
    if (!(referenceResolution.x > 0.f) || !(referenceResolution.y > 0.f) ||
        !std::isfinite(referenceResolution.x) || !std::isfinite(referenceResolution.y))
        f.Fail(f.Child("referenceResolution"), "both sides must be greater than 0");
    if (!(matchWidthOrHeight >= 0.f && matchWidthOrHeight <= 1.f))
        f.Fail(f.Child("matchWidthOrHeight"), "must be between 0 and 1");
}

float CanvasScaler::ComputeScaleFactor(float w, float h) const {
    float s = 1.f;
    if (uiScaleMode == ScaleMode::ConstantPixelSize) {
        s = scaleFactor;
    } else {
        if (!(w > 0.f) || !(h > 0.f) || !(referenceResolution.x > 0.f) || !(referenceResolution.y > 0.f))
            return 1.f;
        const double rw = w / static_cast<double>(referenceResolution.x);
        const double rh = h / static_cast<double>(referenceResolution.y);
        switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
            const double m = Mathf::Clamp01(matchWidthOrHeight);
            s = static_cast<float>(std::exp(std::log(rw) + (std::log(rh) - std::log(rw)) * m));
            break;
        }
        case ScreenMatchMode::Expand:
            s = static_cast<float>(std::min(rw, rh));
            break;
        case ScreenMatchMode::Shrink:
            s = static_cast<float>(std::max(rw, rh));
            break;
        }
    }
    return (s > 0.f && std::isfinite(s)) ? s : 1.f;
}

float CanvasScaler::ComputeScaleFactor() const {
    return ComputeScaleFactor(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
}

// ---- CanvasGroup --------------------------------------------------------------------

void CanvasGroup::Serialize(Fields& f) {
    f("alpha", _alpha)("interactable", interactable)("blocksRaycasts", blocksRaycasts)("ignoreParentGroups",
                                                                                       ignoreParentGroups);
    if (!(_alpha >= 0.f && _alpha <= 1.f)) f.Fail(f.Child("alpha"), "must be between 0 and 1");
}

void CanvasGroup::SetAlpha(float alpha) {
    _alpha = std::isnan(alpha) ? 0.f : Mathf::Clamp01(alpha);
}

namespace {
/// Visits the enabled groups from `go` up, stopping after one that ignores its parents.
template <class F> void ForEachGroup(const GameObject* go, F&& f) {
    for (const GameObject* g = go; g; g = g->Parent()) {
        bool stop = false;
        for (auto* group : g->GetComponents<CanvasGroup>()) {
            if (!group->Enabled()) continue;
            f(*group);
            stop |= group->ignoreParentGroups;
        }
        if (stop) return;
    }
}
} // namespace

float CanvasGroup::CombinedAlpha(const GameObject* go) {
    float a = 1.f;
    ForEachGroup(go, [&](const CanvasGroup& g) { a *= g.Alpha(); });
    return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
    bool ok = true;
    ForEachGroup(go, [&](const CanvasGroup& g) { ok &= g.interactable; });
    return ok;
}

bool CanvasGroup::AllowsRaycasts(const GameObject* go) {
    bool ok = true;
    ForEachGroup(go, [&](const CanvasGroup& g) { ok &= g.blocksRaycasts; });
    return ok;
}

} // namespace engine
