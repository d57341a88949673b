/*
 * Turns rectangles, images, 9-slices and text into quads, all of which pass through Append. It
 * adds four vertices and six indices per quad, and either extends the last command or starts a new
 * one, so draw order is call order. The top of the clip stack applies to a quad at the moment it
 * is appended. Begin resets geometry and clips but keeps the texture names, which is why ids hold
 * across frames.
 */
#include "engine/render/Batch2D.h"

#include <algorithm>

namespace engine {

void Batch2D::Begin(int width, int height) {
    _width = width;
    _height = height;
    _vertices.clear();
    _indices.clear();
    _commands.clear();
    // Drops clips left by a missing PopClip, which would otherwise cut the next frame.
    _clips.clear();
}

void Batch2D::Append(const Vector2 (&p)[4], const Vector2 (&uv)[4], int texture, Color c, FillMode mode) {
    const bool clipped = !_clips.empty();
    // The top entry is enough, since PushClip has already intersected it with those beneath.
    const Rect clip = clipped ? _clips.back() : Rect{};
    if (clipped && (clip.width <= 0.f || clip.height <= 0.f)) return; // clipped away entirely
    // Solid quads fit any command; textured ones need their texture.
    bool merged = false;
    if (!_commands.empty()) {
        Batch2DCommand& last = _commands.back();
        // Looks at the last command only, because joining an earlier one would change what covers
        // what. Textures 2, 3, 2 make three commands; 2, solid, 2 makes one.
        if (last.clipped == clipped && (!clipped || last.clip == clip) &&
            (last.texture == texture || last.texture == NoTexture || texture == NoTexture)) {
            // A command begun by solid quads adopts the first real texture that joins it, and from
            // then on refuses other textures.
            if (last.texture == NoTexture) last.texture = texture;
            merged = true;
        }
    }
    if (!merged)
        _commands.push_back({texture, static_cast<std::uint32_t>(_indices.size()), 0, clipped, clip});
    // Taken before the vertices are pushed. For the second quad base is 4, giving indices 4, 5, 6
    // and 4, 6, 7: two triangles sharing a diagonal.
    const auto base = static_cast<std::uint32_t>(_vertices.size());
    const float m = static_cast<float>(mode);
    for (int i = 0; i < 4; ++i)
        _vertices.push_back({p[i], uv[i], c, m});
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
        _indices.push_back(base + k);
    _commands.back().indexCount += 6;
}

void Batch2D::FillRect(const Rect& r, Color c) {
    const Vector2 p[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    FillQuad(p, c);
}

void Batch2D::FillQuad(const Vector2 (&corners)[4], Color c) {
    const Vector2 uv[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    Append(corners, uv, NoTexture, c, FillMode::Solid);
}

void Batch2D::Image(const Rect& r, std::string_view sprite, Color c, const Rect& uv) {
    if (sprite.empty()) {
        FillRect(r, c);
        return;
    }
    const Vector2 p[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    const Vector2 t[4] = {
        {uv.x, uv.y}, {uv.x + uv.width, uv.y}, {uv.x + uv.width, uv.y + uv.height}, {uv.x, uv.y + uv.height}};
    Append(p, t, TextureFor(sprite), c, FillMode::Texture);
}

void Batch2D::ImageSliced(const Rect& r, std::string_view sprite, Color c, float borderPixels,
                          float borderUv) {
    // Corners shrink together on rectangles smaller than two borders.
    const float b = std::max(0.f, std::min({borderPixels, r.width * 0.5f, r.height * 0.5f}));
    const float bu = std::clamp(borderUv, 0.f, 0.5f);
    // With r.x 10, width 100 and b 20 the cuts are 10, 30, 90, 110. At width 30 b is at most 15,
    // and the cuts 10, 25, 25, 40 leave no middle column.
    const float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
    // Used for both axes, so the border is the same fraction of the image's width and height.
    const float us[4] = {0.f, bu, 1.f - bu, 1.f};
    const int tex = sprite.empty() ? NoTexture : TextureFor(sprite);
    const FillMode mode = sprite.empty() ? FillMode::Solid : FillMode::Texture;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // A border of 0 collapses the outer strips instead, leaving the middle cell as a
            // single quad.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue; // collapsed middle
            const Vector2 p[4] = {
                {xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]}};
            const Vector2 t[4] = {
                {us[i], us[j]}, {us[i + 1], us[j]}, {us[i + 1], us[j + 1]}, {us[i], us[j + 1]}};
            Append(p, t, tex, c, mode);
        }
}

void Batch2D::TexturedQuad(const Vector2 (&corners)[4], const Vector2 (&uvs)[4], int texture, Color c,
                           FillMode mode) {
    // Solid quads give up their texture so that they can join any command with the same clip.
    Append(corners, uvs, mode == FillMode::Solid ? NoTexture : texture, c, mode);
}

Rect Batch2D::Text(std::string_view text, Vector2 at, float size, Color c, TextAnchorPoint anchor,
                   TextAlignment alignment, float maxWidth, bool outline) {
    if (!_font || !_font->Loaded()) return {at.x, at.y, 0, 0};
    TextLayoutOptions o;
    o.size = size;
    o.anchor = anchor;
    o.alignment = alignment;
    o.maxWidth = maxWidth;
    LayoutText(*_font, text, o, _layout);
    // Glyph positions are relative to the anchor point, hence the added `at`. The mode travels
    // with each vertex, so plain and outlined text can share one command.
    for (const GlyphQuad& q : _layout.quads) {
        const Vector2 p[4] = {at + q.min, at + Vector2(q.max.x, q.min.y), at + q.max,
                              at + Vector2(q.min.x, q.max.y)};
        const Vector2 t[4] = {q.uv0, {q.uv1.x, q.uv0.y}, q.uv1, {q.uv0.x, q.uv1.y}};
        Append(p, t, FontTexture, c, outline ? FillMode::OutlinedText : FillMode::Text);
    }
    const Vector2 size2 = _layout.Size();
    return {at.x + _layout.blockMin.x, at.y + _layout.blockMin.y, size2.x, size2.y};
}

void Batch2D::PushClip(const Rect& r) {
    Rect c = r;
    if (!_clips.empty()) {
        const Rect& o = _clips.back();
        const float x0 = std::max(c.x, o.x), y0 = std::max(c.y, o.y);
        const float x1 = std::min(c.x + c.width, o.x + o.width),
                    y1 = std::min(c.y + c.height, o.y + o.height);
        // Clips spanning 0..10 and 20..30 give x0 20 and x1 10; the width becomes 0 instead of
        // -10, and Append then skips quads under it.
        c = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    // Pushed even when empty, so that each PushClip still pairs with one PopClip.
    _clips.push_back(c);
}

void Batch2D::PopClip() {
    if (!_clips.empty()) _clips.pop_back();
}

int Batch2D::TextureFor(std::string_view sprite) {
    // Ids start at 2, so index 0 is id 2. A new name gets the same result below: after the first
    // insertion the size is 1, plus 1.
    for (std::size_t i = 0; i < _textureNames.size(); ++i)
        if (_textureNames[i] == sprite) return static_cast<int>(i) + 2;
    _textureNames.emplace_back(sprite);
    return static_cast<int>(_textureNames.size()) + 1;
}

const std::string& Batch2D::TextureName(int id) const {
    static const std::string none;
    if (id < 2 || id - 2 >= static_cast<int>(_textureNames.size())) return none;
    // Refers into the vector, so a later TextureFor that adds a name may invalidate the reference.
    return _textureNames[static_cast<std::size_t>(id - 2)];
}

} // namespace engine
