#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/EventSystem.h"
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
    rt->ForceUpdate();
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
