#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace engine {

CF_REGISTER_COMPONENT(engine::Canvas);
CF_REGISTER_COMPONENT(engine::CanvasScaler);
CF_REGISTER_COMPONENT(engine::CanvasGroup);

// ---- Canvas ---------------------------------------------------------------------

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

bool Canvas::IsRootCanvas() const {
    for (GameObject* g = gameObject()->Parent(); g; g = g->Parent())
        if (auto* c = g->GetComponent<Canvas>(); c && c->Enabled()) return false;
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
    if (renderMode != RenderMode::ScreenSpaceOverlay) return 1.f;
    auto* scaler = GetComponent<CanvasScaler>();
    return scaler && scaler->Enabled() ? scaler->ComputeScaleFactor() : 1.f;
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

void Canvas::LayoutIfChanged() {
    Layout(false);
}

Canvas::TreeStamp Canvas::StampNow() const {
    return gameObject()->TreeVersion();
}

void Canvas::Layout(bool force) {
    RectTransform* rt = rectTransform();
    Transform* t = transform();
    if (!IsRootCanvas()) {
        rt->ForceUpdate();
        return;
    }
    if (renderMode == RenderMode::ScreenSpaceOverlay) {
        const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
        _scaleFactor = ScaleFactor();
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
        rt->_anchorMin = rt->_anchorMax = Vector2(0.f);
        rt->_pivot = Vector2(0.5f);
        rt->_sizeDelta = Vector2(w, h) / _scaleFactor;
    } else {
        _scaleFactor = 1.f;
    }
    // Below the canvas nothing moves by itself: setters lay out what they change, and a
    // Transform moved directly is taken into its rectangle when read. What remains is a
    // new canvas size or a change in the tree (an element added, moved or reparented).
    const TreeStamp stamp = StampNow();
    const Vector2 size = rt->_sizeDelta;
    if (!force && _laidOut && size == _laidOutSize && stamp == _layoutStamp) return;
    rt->ForceUpdate();
    _laidOut = true;
    _laidOutSize = size;
    _layoutStamp = StampNow();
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
