#pragma once
// Fonts and text layout without any graphics API: a TrueType font baked on demand
// into a single-channel signed-distance atlas (crisp at any size), and a layout
// that turns UTF-8 text into glyph quads. World texts, the screen UI and the
// stats overlay all use it; renderers only upload the atlas pixels.
//
// Coordinates are y-up, in the units of `size` (pixels on screen, world units in
// the world): the layout's anchor point is the origin.
#include "engine/content/Fields.h"
#include "engine/math/Types.h"
#include "engine/ui/TextAnchor.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Which point of the text block sits on the layout origin (the UI text's nine anchors).
using TextAnchorPoint = TextAnchor;
/// How lines of different widths line up inside the block.
enum class TextAlignment { Left, Center, Right };

struct FontAtlasOptions {
    /// Glyphs are baked at this height (ascent to descent), in atlas pixels.
    float pixelHeight = 48.f;
    /// Distance-field margin around each glyph, in atlas pixels.
    int padding = 6;
    int width = 1024;
    int height = 1024;
};

class FontAtlas {
public:
    struct Glyph {
        Vector2 uv0{0.f}, uv1{0.f}; // uv0 at the quad's bottom-left, uv1 at its top-right
        Vector2 min{0.f}, max{0.f}; // quad around the pen position on the baseline, baked pixels
        float advance = 0.f;
        bool hasQuad = false; // false for blanks
    };

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// Reads a TrueType file. On failure returns false and says why in `error`.
    bool LoadFile(const std::filesystem::path& file, std::string* error, FontAtlasOptions options = {});
    bool LoadMemory(std::vector<std::uint8_t> ttf, std::string* error, FontAtlasOptions options = {});
    bool Loaded() const;

    /// The glyph of a code point, baked on first use. Characters the font lacks,
    /// or that no longer fit the atlas, come out as '?'.
    const Glyph& GetGlyph(char32_t codepoint);
    /// Extra advance between two characters, baked pixels (usually negative or 0).
    float Kerning(char32_t left, char32_t right) const;

    float PixelHeight() const;
    float Ascent() const;  // baked pixels above the baseline
    float Descent() const; // baked pixels below the baseline (negative)
    float LineGap() const;
    /// Baseline to baseline, baked pixels.
    float LineHeight() const { return Ascent() - Descent() + LineGap(); }

    int Width() const;
    int Height() const;
    /// Width * Height distance values; 128 is the glyph outline, more is inside.
    const std::vector<std::uint8_t>& Pixels() const;
    /// Changes whenever new glyphs land in the pixels, so renderers know to upload.
    std::uint64_t Revision() const;
    /// A texel that is fully inside (solid): solid rectangles can share the atlas.
    Vector2 SolidUV() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

struct GlyphQuad {
    Vector2 min, max; // bottom-left and top-right corners
    Vector2 uv0, uv1; // texture coordinates at min and max
};

struct TextLayoutOptions {
    /// Height of a line's glyphs (ascent to descent) in output units.
    float size = 32.f;
    TextAnchorPoint anchor = TextAnchorPoint::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    /// Multiplies the baseline-to-baseline distance.
    float lineSpacing = 1.f;
    /// Wraps lines at spaces when they would be wider than this; 0 never wraps.
    float maxWidth = 0.f;
};

struct TextLayoutResult {
    std::vector<GlyphQuad> quads;
    /// The block of lines (not the ink) relative to the anchor point.
    Vector2 blockMin{0.f}, blockMax{0.f};
    int lineCount = 0;
    Vector2 Size() const { return blockMax - blockMin; }
};

/// Lays out UTF-8 text; '\n' breaks lines. The result is cleared first.
void LayoutText(FontAtlas& font, std::string_view utf8, const TextLayoutOptions& options,
                TextLayoutResult& out);
/// Width and height of the block LayoutText would make.
Vector2 MeasureText(FontAtlas& font, std::string_view utf8, const TextLayoutOptions& options);

/// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

/// The font shipped in content/Fonts, relative to a content root.
std::filesystem::path DefaultFontPath(const std::filesystem::path& contentRoot);

} // namespace engine

CF_ENUM_NAMES(engine::TextAlignment, {"Left", engine::TextAlignment::Left},
              {"Center", engine::TextAlignment::Center}, {"Right", engine::TextAlignment::Right});
