#pragma once
// Screen drawing in pixels (origin bottom-left): solid rectangles, images and
// text, collected into one vertex list and as few draw commands as possible.
// The UI (canvases, images, texts, the joystick) and the stats overlay fill one
// each frame; the renderer draws it over the scene. Nothing here calls a
// graphics API, so layouts can be checked in tests.
#include "engine/core/Application.h"
#include "engine/math/Types.h"
#include "engine/render/TextLayout.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// How a vertex takes its colour: from the texture, from the font's distance
/// field (text, optionally with a dark rim), or from the vertex colour alone.
enum class FillMode { Texture = 0, Text = 1, Solid = 2, OutlinedText = 3 };

struct Vertex2D {
    Vector2 position;
    Vector2 uv;
    Color color;
    float mode; // a FillMode
};

struct Batch2DCommand {
    /// Texture id (see Batch2D), or NoTexture when the command is all solid.
    int texture;
    std::uint32_t firstIndex;
    std::uint32_t indexCount;
    bool clipped;
    Rect clip; // screen pixels, when clipped
};

class Batch2D {
public:
    static constexpr int NoTexture = -1;
    /// The font atlas is texture 1; images get ids from 2 on, by name.
    static constexpr int FontTexture = 1;

    /// Starts a frame of a `width` x `height` pixel screen; drops what was drawn.
    void Begin(int width, int height);
    int Width() const { return _width; }
    int Height() const { return _height; }

    void SetFont(FontAtlas* font) { _font = font; }
    FontAtlas* Font() const { return _font; }

    void FillRect(const Rect& r, Color c);
    /// Any four corners, counter-clockwise from the bottom-left.
    void FillQuad(const Vector2 (&corners)[4], Color c);
    /// An image from content Sprites/ (by name) stretched over `r`; `uv` picks part of it.
    void Image(const Rect& r, std::string_view sprite, Color c, const Rect& uv = {0, 0, 1, 1});
    /// A 9-sliced image: corners of `borderPixels` on screen keep their shape while
    /// the edges and middle stretch. `borderUv` is the corner size in the image (0..0.5).
    void ImageSliced(const Rect& r, std::string_view sprite, Color c, float borderPixels, float borderUv);
    void TexturedQuad(const Vector2 (&corners)[4], const Vector2 (&uvs)[4], int texture, Color c,
                      FillMode mode);
    /// Draws text with its anchor point at `at`; returns the text block drawn.
    Rect Text(std::string_view text, Vector2 at, float size, Color c,
              TextAnchorPoint anchor = TextAnchorPoint::LowerLeft,
              TextAlignment alignment = TextAlignment::Left, float maxWidth = 0.f, bool outline = false);

    /// Later drawing is cut to `r` (intersected with the clip already in force).
    void PushClip(const Rect& r);
    void PopClip();

    /// The texture id of an image name; ids are stable for the batch's life.
    int TextureFor(std::string_view sprite);
    /// The image name of an id ("" for the font and unknown ids).
    const std::string& TextureName(int id) const;

    const std::vector<Vertex2D>& Vertices() const { return _vertices; }
    const std::vector<std::uint32_t>& Indices() const { return _indices; }
    const std::vector<Batch2DCommand>& Commands() const { return _commands; }
    bool Empty() const { return _indices.empty(); }

private:
    void Append(const Vector2 (&p)[4], const Vector2 (&uv)[4], int texture, Color c, FillMode mode);

    int _width = 0, _height = 0;
    FontAtlas* _font = nullptr;
    std::vector<Vertex2D> _vertices;
    std::vector<std::uint32_t> _indices;
    std::vector<Batch2DCommand> _commands;
    std::vector<Rect> _clips;
    std::vector<std::string> _textureNames; // index = id - 2
    TextLayoutResult _layout;
};

} // namespace engine
