#include "engine/render/UiDraw.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

SpriteInfo BuiltinSpriteInfo(std::string_view sprite) {
    // Kept in step with MakeBuiltinSprite; a test compares the two.
    if (sprite == "builtin/Circle" || sprite == "builtin/Ring") return {128, 128, 0.f};
    if (sprite == "builtin/RoundedRect") return {64, 64, 24.f / 64.f};
    if (sprite == "builtin/Arrow") return {64, 64, 0.f};
    return {};
}

namespace {

constexpr float Pi = 3.14159265358979f;

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

/// Which point of the element's rectangle a text is laid out from, and how.
struct TextPlacement {
    Vector2 at; // fractions of the rectangle
    TextAnchorPoint anchor;
    TextAlignment alignment;
};

TextPlacement PlacementOf(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
        return {{0.f, 1.f}, TextAnchorPoint::UpperLeft, TextAlignment::Left};
    case TextAnchor::UpperCenter:
        return {{0.5f, 1.f}, TextAnchorPoint::UpperCenter, TextAlignment::Center};
    case TextAnchor::UpperRight:
        return {{1.f, 1.f}, TextAnchorPoint::UpperRight, TextAlignment::Right};
    case TextAnchor::MiddleLeft:
        return {{0.f, 0.5f}, TextAnchorPoint::MiddleLeft, TextAlignment::Left};
    case TextAnchor::MiddleCenter:
        return {{0.5f, 0.5f}, TextAnchorPoint::MiddleCenter, TextAlignment::Center};
    case TextAnchor::MiddleRight:
        return {{1.f, 0.5f}, TextAnchorPoint::MiddleRight, TextAlignment::Right};
    case TextAnchor::LowerLeft:
        return {{0.f, 0.f}, TextAnchorPoint::LowerLeft, TextAlignment::Left};
    case TextAnchor::LowerCenter:
        return {{0.5f, 0.f}, TextAnchorPoint::LowerCenter, TextAlignment::Center};
    case TextAnchor::LowerRight:
        break;
    }
    return {{1.f, 0.f}, TextAnchorPoint::LowerRight, TextAlignment::Right};
}

/// A radial fill as a wedge of the unit square: the point it turns around and
/// the angles (radians, counter-clockwise from +x) it covers.
struct Wedge {
    Vector2 pivot;
    float from, to;
};

Wedge RadialWedge(const Image& img, float amount) {
    const int origin = std::clamp(img.fillOrigin, 0, 3);
    const float deg = Pi / 180.f;
    Vector2 pivot(0.5f);
    float centre = 0.f; // the direction the covered range is centred on
    float span = 2.f * Pi;
    switch (img.fillMethod) {
    case FillMethod::Radial90: {
        // Origins are corners: bottom left, top left, top right, bottom right.
        static constexpr Vector2 corners[4] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};
        static constexpr float diagonals[4] = {45.f, -45.f, -135.f, 135.f};
        pivot = corners[origin];
        centre = diagonals[origin] * deg;
        span = 0.5f * Pi;
        break;
    }
    case FillMethod::Radial180: {
        // Origins are edges: bottom, right, top, left; the fill turns around their middle.
        static constexpr Vector2 middles[4] = {{0.5f, 0.f}, {1.f, 0.5f}, {0.5f, 1.f}, {0.f, 0.5f}};
        static constexpr float inwards[4] = {90.f, 180.f, -90.f, 0.f};
        pivot = middles[origin];
        centre = inwards[origin] * deg;
        span = Pi;
        break;
    }
    default: {
        // Origins are the directions bottom, right, top, left from the centre; the
        // fill starts there and goes all the way round.
        static constexpr float starts[4] = {-90.f, 0.f, 90.f, 180.f};
        const float start = starts[origin] * deg, sweep = amount * 2.f * Pi;
        return img.fillClockwise ? Wedge{pivot, start - sweep, start} : Wedge{pivot, start, start + sweep};
    }
    }
    const float sweep = amount * span;
    // Clockwise starts from the counter-clockwise end of the range and comes back.
    return img.fillClockwise ? Wedge{pivot, centre + span * 0.5f - sweep, centre + span * 0.5f}
                             : Wedge{pivot, centre - span * 0.5f, centre - span * 0.5f + sweep};
}

/// Cuts a convex polygon to the side of the line through `p` along `dir` that
/// lies counter-clockwise of it (keep the points where cross(dir, q - p) >= 0).
void ClipHalfPlane(std::vector<Vector2>& poly, Vector2 p, Vector2 dir, std::vector<Vector2>& scratch) {
    scratch.clear();
    const auto side = [&](Vector2 q) { return dir.x * (q.y - p.y) - dir.y * (q.x - p.x); };
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const float sa = side(a), sb = side(b);
        if (sa >= 0.f) scratch.push_back(a);
        if ((sa >= 0.f) != (sb >= 0.f)) scratch.push_back(a + (b - a) * (sa / (sa - sb)));
    }
    poly.swap(scratch);
}

struct Walker {
    Batch2D& batch;
    const UiDrawOptions& options;
    UiDrawStats& stats;
    std::vector<std::pair<const Graphic*, Color>> tints;
    TextLayoutResult layout;
    std::vector<Vector2> poly, scratch;

    SpriteInfo Info(std::string_view sprite) const {
        if (sprite.empty()) return {};
        return options.spriteInfo ? options.spriteInfo(sprite) : BuiltinSpriteInfo(sprite);
    }

    Color TintOf(const Graphic* g) const {
        Color c = Color::White();
        for (const auto& [target, tint] : tints)
            if (target == g) c = Multiply(c, tint);
        return c;
    }

    /// The tints of the enabled widgets under the canvas, by the graphic they show on.
    void CollectTints(GameObject* root) {
        tints.clear();
        for (Selectable* s : root->GetComponentsInChildren<Selectable>()) {
            if (!s->IsActiveAndEnabled()) continue;
            if (const Graphic* g = s->targetGraphic.Get()) tints.emplace_back(g, s->CurrentTint());
        }
    }

    void Visit(GameObject* go, const engine::Rect& parentRect, float alpha) {
        if (!go->ActiveInHierarchy() || go->IsDestroyRequested()) return;
        RectTransform* rt = nullptr;
        float groupAlpha = 1.f;
        bool restart = false;
        bool hasGraphic = false;
        for (auto& c : go->Components()) {
            Component* comp = c.get();
            if (auto* group = dynamic_cast<CanvasGroup*>(comp)) {
                if (!group->Enabled()) continue;
                groupAlpha *= group->Alpha();
                restart |= group->ignoreParentGroups;
            } else if (auto* r = dynamic_cast<RectTransform*>(comp)) {
                if (!rt) rt = r;
            } else if (dynamic_cast<Graphic*>(comp)) {
                hasGraphic = true;
            }
        }
        alpha = (restart ? 1.f : alpha) * groupAlpha;
        // An object without a rectangle gives its children an empty one at its origin.
        const engine::Rect rect = rt ? rt->LayoutInParent(parentRect) : engine::Rect{};
        if (hasGraphic && alpha > 0.f) {
            const Matrix4x4& m = go->transform()->LocalToWorldMatrix();
            for (auto& c : go->Components()) {
                auto* g = dynamic_cast<Graphic*>(c.get());
                if (!g || !g->IsActiveAndEnabled() || g->IsDestroyRequested()) continue;
                Color color = Multiply(g->color, TintOf(g));
                color.a *= alpha;
                if (!(color.a > 0.f)) continue;
                if (auto* img = dynamic_cast<Image*>(g))
                    DrawImage(*img, rect, rt ? rt->Pivot() : Vector2(0.5f), m, color);
                else if (auto* text = dynamic_cast<Text*>(g))
                    DrawText(*text, rect, m, color);
            }
        }
        for (Transform* child : go->transform()->Children())
            Visit(child->gameObject(), rect, alpha);
    }

    // ---- images ---------------------------------------------------------------------

    struct Target {
        const Matrix4x4* m;
        int texture;
        FillMode mode;
        Color color;
        engine::Rect rect; // the local rectangle the image's uv 0..1 spans
    };

    Vector2 ToScreen(const Target& t, Vector2 local) const {
        return Vector2(*t.m * Vector4(local.x, local.y, 0.f, 1.f));
    }

    /// A quad of the local rectangle [x0, x1] x [y0, y1] with its own uv range.
    void Quad(const Target& t, float x0, float y0, float x1, float y1, Vector2 uv0, Vector2 uv1) {
        if (!(x1 > x0) || !(y1 > y0)) return;
        const Vector2 p[4] = {ToScreen(t, {x0, y0}), ToScreen(t, {x1, y0}), ToScreen(t, {x1, y1}),
                              ToScreen(t, {x0, y1})};
        const Vector2 uv[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
        batch.TexturedQuad(p, uv, t.texture, t.color, t.mode);
    }

    /// A convex polygon given in fractions of the image (uv), as a fan of quads.
    void Polygon(const Target& t, const std::vector<Vector2>& uvs) {
        if (uvs.size() < 3) return;
        const auto at = [&](Vector2 uv) {
            return ToScreen(t, {t.rect.x + uv.x * t.rect.width, t.rect.y + uv.y * t.rect.height});
        };
        for (std::size_t i = 1; i + 1 < uvs.size(); i += 2) {
            // Corners 0, i, i+1, i+2 of a convex polygon make a convex quad; the
            // last one doubles its end point when the count runs out.
            const std::size_t k = std::min(i + 2, uvs.size() - 1);
            const Vector2 uv[4] = {uvs[0], uvs[i], uvs[i + 1], uvs[k]};
            const Vector2 p[4] = {at(uv[0]), at(uv[1]), at(uv[2]), at(uv[3])};
            batch.TexturedQuad(p, uv, t.texture, t.color, t.mode);
        }
    }

    void DrawImage(const Image& img, engine::Rect r, Vector2 pivot, const Matrix4x4& m, Color color) {
        if (!(r.width > 0.f) || !(r.height > 0.f)) return;
        const SpriteInfo info = Info(img.sprite);
        const bool sliced =
            img.imageType == ImageType::Sliced && info.border > 0.f && info.width > 0 && info.height > 0;
        if (img.preserveAspect && !sliced && info.width > 0 && info.height > 0) {
            // The sprite's shape, as large as fits, placed by the pivot in the spare room.
            const float aspect = static_cast<float>(info.width) / static_cast<float>(info.height);
            if (r.width / r.height > aspect) {
                const float w = r.height * aspect;
                r.x += (r.width - w) * pivot.x;
                r.width = w;
            } else {
                const float h = r.width / aspect;
                r.y += (r.height - h) * pivot.y;
                r.height = h;
            }
        }
        Target t{&m, img.sprite.empty() ? Batch2D::NoTexture : batch.TextureFor(img.sprite),
                 img.sprite.empty() ? FillMode::Solid : FillMode::Texture, color, r};
        ++stats.images;
        const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        if (sliced) {
            // Corners keep their size in canvas units (one sprite pixel each) and
            // shrink together when the rectangle is smaller than two of them.
            float bx = info.border * static_cast<float>(info.width);
            float by = info.border * static_cast<float>(info.height);
            const float s = std::min({1.f, r.width / (2.f * bx), r.height / (2.f * by)});
            bx *= s;
            by *= s;
            const float xs[4] = {x0, x0 + bx, x1 - bx, x1}, ys[4] = {y0, y0 + by, y1 - by, y1};
            const float b = std::clamp(info.border, 0.f, 0.5f);
            const float us[4] = {0.f, b, 1.f - b, 1.f};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    Quad(t, xs[i], ys[j], xs[i + 1], ys[j + 1], {us[i], us[j]}, {us[i + 1], us[j + 1]});
            return;
        }
        if (img.imageType != ImageType::Filled) {
            Quad(t, x0, y0, x1, y1, {0.f, 0.f}, {1.f, 1.f});
            return;
        }
        const float amount = img.FillAmount();
        if (!(amount > 0.f)) return;
        switch (img.fillMethod) {
        case FillMethod::Horizontal:
            if (img.fillOrigin == 1)
                Quad(t, x1 - r.width * amount, y0, x1, y1, {1.f - amount, 0.f}, {1.f, 1.f});
            else
                Quad(t, x0, y0, x0 + r.width * amount, y1, {0.f, 0.f}, {amount, 1.f});
            return;
        case FillMethod::Vertical:
            if (img.fillOrigin == 1)
                Quad(t, x0, y1 - r.height * amount, x1, y1, {0.f, 1.f - amount}, {1.f, 1.f});
            else
                Quad(t, x0, y0, x1, y0 + r.height * amount, {0.f, 0.f}, {1.f, amount});
            return;
        default:
            break;
        }
        if (amount >= 1.f) {
            Quad(t, x0, y0, x1, y1, {0.f, 0.f}, {1.f, 1.f});
            return;
        }
        // Radial: the unit square cut to the wedge, at most a quarter turn at a time
        // so every piece is the intersection of two half planes.
        const Wedge w = RadialWedge(img, amount);
        const int pieces = std::max(1, static_cast<int>(std::ceil((w.to - w.from) / (0.5f * Pi) - 1e-4f)));
        const float step = (w.to - w.from) / static_cast<float>(pieces);
        for (int k = 0; k < pieces; ++k) {
            const float a0 = w.from + step * static_cast<float>(k), a1 = a0 + step;
            poly.assign({{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}});
            ClipHalfPlane(poly, w.pivot, {std::cos(a0), std::sin(a0)}, scratch);
            ClipHalfPlane(poly, w.pivot, {-std::cos(a1), -std::sin(a1)}, scratch);
            Polygon(t, poly);
        }
    }

    // ---- texts ----------------------------------------------------------------------

    void DrawText(const Text& text, const engine::Rect& r, const Matrix4x4& m, Color color) {
        FontAtlas* font = batch.Font();
        if (text.text.empty() || text.fontSize <= 0 || !font || !font->Loaded()) return;
        const TextPlacement place = PlacementOf(text.alignment);
        TextLayoutOptions o;
        o.size = static_cast<float>(text.fontSize);
        o.anchor = place.anchor;
        o.alignment = place.alignment;
        o.maxWidth = r.width > 0.f ? r.width : 0.f;
        LayoutText(*font, text.text, o, layout);
        if (layout.quads.empty()) return;
        ++stats.texts;
        const Vector2 at(r.x + place.at.x * r.width, r.y + place.at.y * r.height);
        const FillMode mode = text.outline ? FillMode::OutlinedText : FillMode::Text;
        const Target t{&m, Batch2D::FontTexture, mode, color, {}};
        for (const GlyphQuad& q : layout.quads) {
            const Vector2 p[4] = {ToScreen(t, at + q.min), ToScreen(t, at + Vector2(q.max.x, q.min.y)),
                                  ToScreen(t, at + q.max), ToScreen(t, at + Vector2(q.min.x, q.max.y))};
            const Vector2 uv[4] = {q.uv0, {q.uv1.x, q.uv0.y}, q.uv1, {q.uv0.x, q.uv1.y}};
            batch.TexturedQuad(p, uv, Batch2D::FontTexture, color, mode);
        }
    }
};

void CollectCanvases(GameObject* go, std::vector<Canvas*>& out) {
    if (!go->ActiveInHierarchy() || go->IsDestroyRequested()) return;
    for (auto& c : go->Components())
        if (auto* canvas = dynamic_cast<Canvas*>(c.get());
            canvas && canvas->Enabled() && !canvas->IsDestroyRequested()) {
            // Canvases below belong to this one (world-space ones are not screen UI).
            if (canvas->renderMode == RenderMode::ScreenSpaceOverlay) out.push_back(canvas);
            return;
        }
    for (Transform* child : go->transform()->Children())
        CollectCanvases(child->gameObject(), out);
}

} // namespace

std::vector<Canvas*> ScreenCanvasesInDrawOrder(const std::vector<GameObject*>& roots) {
    std::vector<Canvas*> out;
    for (GameObject* root : roots)
        if (root) CollectCanvases(root, out);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void DrawCanvas(Canvas& canvas, Batch2D& batch, const UiDrawOptions& options, UiDrawStats* stats) {
    UiDrawStats local;
    UiDrawStats& s = stats ? *stats : local;
    canvas.UpdateLayout();
    GameObject* go = canvas.gameObject();
    GameObject* parent = go->Parent();
    Walker w{batch, options, s, {}, {}, {}, {}};
    w.CollectTints(go);
    ++s.canvases;
    w.Visit(go, RectTransform::ParentRectOf(parent ? parent->transform() : nullptr),
            parent ? CanvasGroup::CombinedAlpha(parent) : 1.f);
}

UiDrawStats DrawScreenCanvases(const std::vector<GameObject*>& roots, Batch2D& batch,
                               const UiDrawOptions& options) {
    UiDrawStats stats;
    for (Canvas* c : ScreenCanvasesInDrawOrder(roots))
        DrawCanvas(*c, batch, options, &stats);
    return stats;
}

UiDrawStats DrawScreenCanvases(Batch2D& batch, const UiDrawOptions& options) {
    Engine* e = Engine::Current();
    if (!e) return {};
    // The event system keeps the enabled canvases, in the order pointers hit them: far
    // cheaper than a walk over every object of a level (thousands, with the pools).
    const EventSystem* events = EventSystem::Current();
    if (!events) return DrawScreenCanvases(e->AllRoots(), batch, options);
    UiDrawStats stats;
    for (Canvas* c : events->OrderedCanvases())
        DrawCanvas(*c, batch, options, &stats);
    return stats;
}

} // namespace engine
