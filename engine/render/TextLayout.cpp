/*
 * Bakes glyphs into a distance-field atlas as they are first asked for and turns UTF-8 text into
 * positioned quads. Layout decodes the text to code points, breaks them into lines, then walks a
 * pen along each line; both measuring and placing fetch glyphs, so either may add pixels to the
 * atlas and raise its revision. Work is done in baked pixels and scaled to the requested size only
 * on output. A font has to be loaded first, otherwise layouts come out empty.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unordered_map>

// The rasteriser is compiled privately into this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

struct FontAtlas::Impl {
    // The font info keeps pointers into these bytes, so they must stay unchanged and live as long
    // as it does.
    std::vector<std::uint8_t> ttf;
    stbtt_fontinfo info{};
    bool loaded = false;
    FontAtlasOptions options;
    float scale = 1.f;
    float ascent = 0.f, descent = 0.f, lineGap = 0.f;
    std::vector<std::uint8_t> pixels;
    std::uint64_t revision = 0;
    std::unordered_map<char32_t, Glyph> glyphs;
    // Shelf packing: glyphs fill rows left to right.
    int penX = 0, penY = 0, rowHeight = 0;
    Vector2 solidUV{0.f};
    bool full = false;

    // Finds room for a w x h block, opening a new shelf below the tallest block of the current one
    // when the row is used up. Here y counts down from the atlas top; callers flip it. The
    // one-texel gutter keeps filtered sampling from picking up a neighbour: after the first 4 x 4
    // block the pen stands at x = 5.
    bool Place(int w, int h, int& x, int& y) {
        const int gutter = 1;
        if (penX + w + gutter > options.width) {
            penX = 0;
            penY += rowHeight + gutter;
            rowHeight = 0;
        }
        if (penY + h + gutter > options.height || w + gutter > options.width) return false;
        x = penX;
        y = penY;
        penX += w + gutter;
        rowHeight = std::max(rowHeight, h);
        return true;
    }

    Glyph Bake(char32_t cp) {
        Glyph g;
        const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // Index 0 means the font has no such glyph. '?' itself must return a blank here, since
        // asking Get for it again would recurse without end.
        if (index == 0 && cp != U' ') {
            if (cp == U'?') return g;
            Glyph q = Get(U'?');
            return q;
        }
        int advance = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &lsb);
        g.advance = static_cast<float>(advance) * scale;
        // The value drops from 128 at the outline to 0 at padding pixels outside it; with a
        // padding of 6 that is about 21.3 per pixel.
        const float distScale = 128.f / static_cast<float>(options.padding);
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf =
            stbtt_GetGlyphSDF(&info, scale, index, options.padding, 128, distScale, &w, &h, &xoff, &yoff);
        if (!sdf) return g; // a blank: advance only
        int x = 0, y = 0;
        if (full || !Place(w, h, x, y)) {
            full = true;
            stbtt_FreeSDF(sdf, nullptr);
            if (cp == U'?') return g;
            Glyph q = Get(U'?');
            q.advance = g.advance;
            return q;
        }
        // Atlas rows are stored bottom row first, so v grows upwards like y.
        for (int row = 0; row < h; ++row) {
            // With a height of 1024, row 0 of a glyph placed at y = 0 goes to atlas row 1023.
            const int dstRow = options.height - 1 - (y + row);
            std::copy_n(sdf + row * w, w, pixels.begin() + dstRow * options.width + x);
        }
        stbtt_FreeSDF(sdf, nullptr);
        const float W = static_cast<float>(options.width), H = static_cast<float>(options.height);
        g.hasQuad = true;
        // stb_truetype measures yoff downwards from the baseline to the bitmap's top, so both ends
        // change sign: yoff -40 with h 46 gives min.y -6 and max.y 40.
        g.min = {static_cast<float>(xoff), static_cast<float>(-(yoff + h))};
        g.max = {static_cast<float>(xoff + w), static_cast<float>(-yoff)};
        g.uv0 = {static_cast<float>(x) / W, (static_cast<float>(options.height - (y + h))) / H};
        g.uv1 = {static_cast<float>(x + w) / W, (static_cast<float>(options.height - y)) / H};
        ++revision;
        return g;
    }

    // Baking finishes before the insert because it may add '?' to the same map. References to
    // unordered_map elements survive rehashing, so a returned glyph stays valid while others are
    // baked, until another font is loaded.
    const Glyph& Get(char32_t cp) {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return it->second;
        Glyph g = Bake(cp);
        return glyphs.emplace(cp, g).first->second;
    }
};

FontAtlas::FontAtlas() : _impl(std::make_unique<Impl>()) {}
FontAtlas::~FontAtlas() = default;

bool FontAtlas::LoadFile(const std::filesystem::path& file, std::string* error, FontAtlasOptions options) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = file.string() + ": cannot open the font file";
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!LoadMemory(std::move(bytes), error, options)) {
        // LoadMemory fills in the error on each of its failures, so there is a reason to put the
        // file name in front of.
        if (error) *error = file.string() + ": " + *error;
        return false;
    }
    return true;
}

// Everything is built in a separate Impl that replaces the current one only on success, so a
// failed load leaves the previous font in use. A successful one invalidates glyph references
// handed out earlier.
bool FontAtlas::LoadMemory(std::vector<std::uint8_t> ttf, std::string* error, FontAtlasOptions options) {
    auto impl = std::make_unique<Impl>();
    impl->ttf = std::move(ttf);
    impl->options = options;
    // Padding is a divisor in Bake, so it must not be 0. The minimum atlas size leaves room for
    // the solid block, whose placement below is not checked.
    impl->options.padding = std::max(1, options.padding);
    impl->options.width = std::max(16, options.width);
    impl->options.height = std::max(16, options.height);
    // The length is tested here because the stb_truetype calls below get only a pointer, not the
    // buffer's size.
    if (impl->ttf.size() < 12) {
        if (error) *error = "not a TrueType font (too short)";
        return false;
    }
    const int offset = stbtt_GetFontOffsetForIndex(impl->ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->ttf.data(), offset)) {
        if (error) *error = "not a TrueType font";
        return false;
    }
    // Chosen so that ascent minus descent comes to pixelHeight, which is what lets LayoutText
    // scale by size over PixelHeight.
    impl->scale = stbtt_ScaleForPixelHeight(&impl->info, options.pixelHeight);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl->info, &a, &d, &g);
    impl->ascent = static_cast<float>(a) * impl->scale;
    impl->descent = static_cast<float>(d) * impl->scale;
    impl->lineGap = static_cast<float>(g) * impl->scale;
    impl->pixels.assign(
        static_cast<std::size_t>(impl->options.width) * static_cast<std::size_t>(impl->options.height), 0);
    // A solid block for rectangles drawn in the same batch as text.
    int sx = 0, sy = 0;
    impl->Place(4, 4, sx, sy);
    for (int row = 0; row < 4; ++row)
        std::fill_n(impl->pixels.begin() + (impl->options.height - 1 - (sy + row)) * impl->options.width + sx,
                    4, 255);
    // The middle of the block, two texels from its edges, so filtering reads only 255. In a 1024 x
    // 1024 atlas this is (2/1024, 1022/1024).
    impl->solidUV = {(static_cast<float>(sx) + 2.f) / static_cast<float>(impl->options.width),
                     (static_cast<float>(impl->options.height - sy) - 2.f) /
                         static_cast<float>(impl->options.height)};
    impl->loaded = true;
    impl->revision = 1;
    _impl = std::move(impl);
    // The printable ASCII range up front; everything else when first used.
    for (char32_t c = 32; c < 127; ++c)
        _impl->Get(c);
    return true;
}

bool FontAtlas::Loaded() const {
    return _impl->loaded;
}

const FontAtlas::Glyph& FontAtlas::GetGlyph(char32_t cp) {
    // Static, so the returned reference stays valid when no font is loaded.
    static const Glyph none{};
    if (!_impl->loaded) return none;
    return _impl->Get(cp);
}

float FontAtlas::Kerning(char32_t a, char32_t b) const {
    if (!_impl->loaded) return 0.f;
    return static_cast<float>(
               stbtt_GetCodepointKernAdvance(&_impl->info, static_cast<int>(a), static_cast<int>(b))) *
           _impl->scale;
}

float FontAtlas::PixelHeight() const {
    return _impl->options.pixelHeight;
}
float FontAtlas::Ascent() const {
    return _impl->ascent;
}
float FontAtlas::Descent() const {
    return _impl->descent;
}
float FontAtlas::LineGap() const {
    return _impl->lineGap;
}
int FontAtlas::Width() const {
    return _impl->options.width;
}
int FontAtlas::Height() const {
    return _impl->options.height;
}
const std::vector<std::uint8_t>& FontAtlas::Pixels() const {
    return _impl->pixels;
}
std::uint64_t FontAtlas::Revision() const {
    return _impl->revision;
}
Vector2 FontAtlas::SolidUV() const {
    return _impl->solidUV;
}

// ---- layout --------------------------------------------------------------------------

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    // Each code point uses up at least one byte, so the byte count is an upper bound.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The sequence's last byte would be at i + extra, so this check keeps the loop below
        // inside the string.
        if (i + static_cast<std::size_t>(extra) >= s.size()) { // cut short at the end
            out.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (n & 0x3F);
        }
        // Smallest value that needs each length, indexed by extra. It rejects overlong forms such
        // as C0 80, which decodes to 0. Surrogates and values above 0x10FFFF are refused too.
        static constexpr char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Moves on by one byte only, so a valid character after a broken lead byte is kept: C3
            // 41 gives U+FFFD, then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {

// The newline that ends a line, and spaces dropped at a wrap, belong to no line.
struct Line {
    std::size_t begin, end; // code point range, end exclusive
    float width;            // baked pixels
};

// Adds advances and inner kerning just as LayoutText moves its pen; the two must agree or aligned
// lines drift.
float RangeWidth(FontAtlas& font, const std::u32string& t, std::size_t b, std::size_t e) {
    float w = 0.f;
    for (std::size_t i = b; i < e; ++i) {
        w += font.GetGlyph(t[i]).advance;
        if (i + 1 < e) w += font.Kerning(t[i], t[i + 1]);
    }
    return w;
}

std::vector<Line> BreakLines(FontAtlas& font, const std::u32string& t, float maxWidth) {
    std::vector<Line> lines;
    std::size_t start = 0;
    // The <= lets an empty text, or the part after a final newline, yield an empty line.
    // LayoutText relies on getting at least one.
    while (start <= t.size()) {
        std::size_t end = t.find(U'\n', start);
        if (end == std::u32string::npos) end = t.size();
        if (maxWidth <= 0.f) {
            lines.push_back({start, end, RangeWidth(font, t, start, end)});
        } else {
            // Greedy: take words while they fit; a word wider than the line stands alone.
            std::size_t lineBegin = start;
            while (true) {
                std::size_t lineEnd = lineBegin;
                std::size_t i = lineBegin;
                while (i < end) {
                    std::size_t wordEnd = i;
                    while (wordEnd < end && t[wordEnd] == U' ')
                        ++wordEnd;
                    while (wordEnd < end && t[wordEnd] != U' ')
                        ++wordEnd;
                    // A word is measured with the spaces before it. The first one is taken
                    // whatever its width, which guarantees progress. If five characters fit, "aa
                    // bb cc" becomes [0, 5) and [6, 8).
                    if (lineEnd > lineBegin && RangeWidth(font, t, lineBegin, wordEnd) > maxWidth) break;
                    lineEnd = wordEnd;
                    i = wordEnd;
                }
                lines.push_back({lineBegin, lineEnd, RangeWidth(font, t, lineBegin, lineEnd)});
                lineBegin = lineEnd;
                while (lineBegin < end && t[lineBegin] == U' ')
                    ++lineBegin; // spaces at a break vanish
                if (lineBegin >= end) break;
            }
        }
        if (end == t.size()) break;
        start = end + 1;
    }
    return lines;
}

} // namespace

void LayoutText(FontAtlas& font, std::string_view utf8, const TextLayoutOptions& o, TextLayoutResult& out) {
    out.quads.clear();
    out.lineCount = 0;
    out.blockMin = out.blockMax = Vector2(0.f);
    if (!font.Loaded() || o.size <= 0.f) return;
    const float k = o.size / font.PixelHeight(); // baked pixels -> output units
    const std::u32string text = DecodeUtf8(utf8);
    // The limit is converted to baked pixels: size 24 on a 48-pixel font gives k = 0.5, so 300
    // becomes 600.
    const std::vector<Line> lines = BreakLines(font, text, o.maxWidth > 0.f ? o.maxWidth / k : 0.f);
    const float lineStep = font.LineHeight() * o.lineSpacing;
    float blockW = 0.f;
    for (auto& l : lines)
        blockW = std::max(blockW, l.width);
    // The first line counts from ascent to descent, each further one adds a step; the last line's
    // gap is left out.
    const float blockH = (font.Ascent() - font.Descent()) + lineStep * static_cast<float>(lines.size() - 1);

    // The remainder picks the column and the quotient the row, so the enum must run row by row
    // from the upper left. Value 4 gives 1 and 1, which centres the block on the origin both ways.
    const int a = static_cast<int>(o.anchor);
    const float left = (a % 3 == 0) ? 0.f : (a % 3 == 1 ? -blockW * 0.5f : -blockW);
    const float top = (a / 3 == 0) ? 0.f : (a / 3 == 1 ? blockH * 0.5f : blockH);

    out.lineCount = static_cast<int>(lines.size());
    out.blockMin = Vector2(left, top - blockH) * k;
    out.blockMax = Vector2(left + blockW, top) * k;
    float baseline = top - font.Ascent();
    for (auto& l : lines) {
        float x = left;
        // Shifts are relative to the widest line, not to maxWidth, and do not depend on the
        // anchor.
        if (o.alignment == TextAlignment::Center) x += (blockW - l.width) * 0.5f;
        if (o.alignment == TextAlignment::Right) x += blockW - l.width;
        for (std::size_t i = l.begin; i < l.end; ++i) {
            const auto& g = font.GetGlyph(text[i]);
            if (g.hasQuad)
                out.quads.push_back({Vector2(x + g.min.x, baseline + g.min.y) * k,
                                     Vector2(x + g.max.x, baseline + g.max.y) * k, g.uv0, g.uv1});
            // Blanks move the pen as well, though they add no quad.
            x += g.advance;
            if (i + 1 < l.end) x += font.Kerning(text[i], text[i + 1]);
        }
        baseline -= lineStep;
    }
}

// Runs the full layout and drops the quads, so it costs as much as LayoutText and may bake glyphs.
// The anchor cancels out of the size.
Vector2 MeasureText(FontAtlas& font, std::string_view utf8, const TextLayoutOptions& options) {
    TextLayoutResult r;
    LayoutText(font, utf8, options, r);
    return r.Size();
}

std::filesystem::path DefaultFontPath(const std::filesystem::path& contentRoot) {
    return contentRoot / "Fonts" / "DejaVuSans-Bold.ttf";
}

} // namespace engine
