/*
 * Turns a Figure, a set of named data series with labels, into a line chart, either as SVG text or
 * as a PNG file. Layout does the placing: it picks the axis ranges, maps data to pixels and
 * returns a flat list of Shapes. ToSvg and WritePng both walk that list in order, so the two
 * outputs share one geometry and later shapes cover earlier ones. For PNG, Canvas blends each
 * shape into an RGB buffer by coverage, and text first passes through Font, which has to be loaded
 * before it renders. Nothing is carried over from one call to the next.
 */
#include "Figure.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace sim {

namespace {

struct Point {
    double x = 0, y = 0;
};

enum class Anchor { Start, Middle, End };

/// One thing to draw, in pixels (y down).
struct Shape {
    // The kind decides how many points must be present: the renderers read points[0], and for a
    // rect points[1], without checking the size.
    enum class Kind { Polyline, Rect, Dot, Text } kind = Kind::Polyline;
    std::vector<Point> points; // polyline; rect: two corners; dot and text: one point
    Rgb color;
    double width = 1.0; // line width, dot radius
    std::string text;
    double size = 14.0;
    Anchor anchor = Anchor::Start;
    bool vertical = false; // text read upwards
};

// The plot area is what remains inside these margins, so a figure has to be wider than 330 and
// taller than 108 pixels to have one. The wide right margin holds the legend.
constexpr double MarginLeft = 80, MarginRight = 250, MarginTop = 46, MarginBottom = 62;
constexpr Rgb Black{0, 0, 0}, Grid{225, 225, 225}, Axis{60, 60, 60};

/// 1, 2 or 5 times a power of ten, near `span / 5`.
double NiceStep(double span) {
    // Written as a negation so that NaN also ends here, as well as zero and negative spans, before
    // the logarithm is taken.
    if (!(span > 0)) return 1.0;
    const double raw = span / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // f lies between 1 and 10, and the last case moves up to the next power of ten. A span of 44
    // gives raw 8.8, power 1 and step 10; a span of 100 gives raw 20, power 10, f 2 and step 20.
    const double f = raw / power;
    return (f < 1.5 ? 1.0 : f < 3.5 ? 2.0 : f < 7.5 ? 5.0 : 10.0) * power;
}

struct Range {
    double min = 0, max = 1, step = 1;
};

// Widens lo..hi outwards to whole multiples of the step, so that ticks start and end exactly on
// the axis ends. For 3..47 the step is 10 and the range becomes 0..50. A single value gets a span
// of one first.
Range NiceRange(double lo, double hi, bool integer) {
    if (!(hi > lo)) {
        hi = lo + 1.0;
    }
    Range r;
    r.step = NiceStep(hi - lo);
    // Keeps integer axes from showing fractional ticks. For 0..1 the step of 0.2 rounds to 0, and
    // the lower limit of 1 prevents a zero step, which would stall the tick loops in Layout.
    if (integer) r.step = std::max(1.0, std::round(r.step));
    r.min = std::floor(lo / r.step) * r.step;
    r.max = std::ceil(hi / r.step) * r.step;
    // Layout divides by max - min, so the range must never be empty.
    if (r.max <= r.min) r.max = r.min + r.step;
    return r;
}

std::vector<Shape> Layout(const Figure& f) {
    double xlo = std::numeric_limits<double>::max(), xhi = std::numeric_limits<double>::lowest();
    // ylo starts at zero rather than at a huge value, so positive data is drawn from a zero
    // baseline: values 20..90 give an axis from 0. Data that is all negative does not pull the top
    // up to zero.
    double ylo = 0.0, yhi = std::numeric_limits<double>::lowest();
    for (const auto& s : f.series)
        for (const auto& [x, y] : s.points) {
            xlo = std::min(xlo, x);
            xhi = std::max(xhi, x);
            ylo = std::min(ylo, y);
            yhi = std::max(yhi, y);
        }
    // Without a single point the limits are still crossed over; both axes then fall back to 0..1
    // and an empty chart is drawn.
    if (xlo > xhi) xlo = 0, xhi = 1;
    if (yhi < ylo) yhi = 1;
    const Range xr = NiceRange(xlo, xhi, f.integerX);
    const Range yr = NiceRange(ylo, yhi, f.integerY);

    const double left = MarginLeft, right = f.width - MarginRight, top = MarginTop,
                 bottom = f.height - MarginBottom;
    auto px = [&](double x) { return left + (x - xr.min) / (xr.max - xr.min) * (right - left); };
    // Flipped because pixel y grows downwards. With a height of 400 the plot runs from 46 to 338,
    // so 50 on a 0..100 axis lands at 338 - 0.5 * 292 = 192.
    auto py = [&](double y) { return bottom - (y - yr.min) / (yr.max - yr.min) * (bottom - top); };

    std::vector<Shape> shapes;
    auto line = [&](Point a, Point b, Rgb c, double w) {
        Shape s;
        s.points = {a, b};
        s.color = c;
        s.width = w;
        shapes.push_back(std::move(s));
    };
    auto text = [&](Point at, std::string t, double size, Anchor anchor, bool vertical = false) {
        Shape s;
        s.kind = Shape::Kind::Text;
        s.points = {at};
        s.color = Black;
        s.text = std::move(t);
        s.size = size;
        s.anchor = anchor;
        s.vertical = vertical;
        shapes.push_back(std::move(s));
    };

    // Grid and ticks.
    for (double y = yr.min; y <= yr.max + yr.step * 1e-6; y += yr.step) {
        line({left, py(y)}, {right, py(y)}, Grid, 1);
        // Text is placed by its baseline, so the extra 5 pixels lower the digits until they sit
        // about level with the grid line.
        text({left - 8, py(y) + 5}, AxisNumber(y), 13, Anchor::End);
    }
    // Repeated addition of the step drifts, so the limit has a small tolerance; otherwise the last
    // tick could be lost when x ends up a hair above the maximum.
    for (double x = xr.min; x <= xr.max + xr.step * 1e-6; x += xr.step) {
        line({px(x), top}, {px(x), bottom}, Grid, 1);
        text({px(x), bottom + 20}, AxisNumber(x), 13, Anchor::Middle);
    }
    line({left, bottom}, {right, bottom}, Axis, 1.5);
    line({left, top}, {left, bottom}, Axis, 1.5);

    // Labels.
    text({(left + right) / 2, 28}, f.title, 18, Anchor::Middle);
    text({(left + right) / 2, f.height - 14.0}, f.xLabel, 15, Anchor::Middle);
    text({22, (top + bottom) / 2}, f.yLabel, 15, Anchor::Middle, true);

    // Data.
    for (const auto& s : f.series) {
        Shape poly;
        poly.color = s.color;
        poly.width = s.width;
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            const auto [x, y] = s.points[i];
            // A step series holds the old y until the new x and then jumps. Points (0,1) and (2,3)
            // become (0,1), (2,1), (2,3).
            if (s.steps && i > 0) poly.points.push_back({px(x), poly.points.back().y});
            poly.points.push_back({px(x), py(y)});
        }
        if (poly.points.size() >= 2) shapes.push_back(poly);
        // A series of one point has no line to show, so it gets a dot even when dots are off.
        if (s.dots || s.points.size() == 1)
            for (const auto& p : s.points) {
                Shape dot;
                dot.kind = Shape::Kind::Dot;
                dot.points = {{px(p.first), py(p.second)}};
                dot.color = s.color;
                dot.width = s.width + 1.5;
                shapes.push_back(std::move(dot));
            }
    }

    // Legend.
    double ly = top + 8;
    for (const auto& s : f.series) {
        // Entries are 22 pixels apart and stop at the bottom of the plot. At a height of 400 the
        // first is at 54 and 13 fit; later series are still plotted but have no legend entry.
        if (ly > bottom) break;
        Shape swatch;
        swatch.kind = Shape::Kind::Rect;
        swatch.points = {{right + 16, ly - 6}, {right + 40, ly + 1}};
        swatch.color = s.color;
        shapes.push_back(std::move(swatch));
        text({right + 48, ly + 2}, s.name, 12, Anchor::Start);
        ly += 22;
    }
    return shapes;
}

std::string Hex(Rgb c) {
    // Room for the hash sign, six hex digits and the terminating null. {0, 0, 128} gives #000080.
    char t[8];
    std::snprintf(t, sizeof t, "#%02x%02x%02x", c.r, c.g, c.b);
    return t;
}

// Works on one source character at a time, so the ampersands it adds are not escaped again.
std::string Escape(const std::string& s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Num(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.1f", v);
    return t;
}

// ---- pixels

class Canvas {
public:
    // Starts out white, with three bytes per pixel, row after row and no padding. The cast comes
    // first so that the product is computed in size_t rather than int.
    Canvas(int w, int h) : _w(w), _h(h), _rgb(static_cast<std::size_t>(w) * h * 3, 255) {}

    void Blend(int x, int y, Rgb c, double coverage) {
        // Clipping happens here, which lets Disc, Fill and DrawText pass coordinates outside the
        // image.
        if (x < 0 || y < 0 || x >= _w || y >= _h || coverage <= 0) return;
        // Mixes the old value towards the new one. Black at coverage 0.25 over white gives 255 -
        // 63.75, stored as 191.
        coverage = std::min(coverage, 1.0);
        auto* p = &_rgb[(static_cast<std::size_t>(y) * _w + x) * 3];
        const std::uint8_t rgb[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<std::uint8_t>(std::lround(p[i] + (rgb[i] - p[i]) * coverage));
    }

    /// A segment of width `w` with soft edges: each pixel is covered by how far inside it lies.
    void Segment(Point a, Point b, double w, Rgb c) {
        const double r = w / 2.0;
        const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1));
        const int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 1));
        const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1));
        const int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 1));
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // Only the box around the segment, cut to the image, is visited, so a short segment stays
        // cheap on a large canvas.
        for (int y = std::max(y0, 0); y <= std::min(y1, _h - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, _w - 1); ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                // t is the position of the pixel centre's projection along the segment. Clamping
                // it to 0..1 measures beyond the ends to the end point, which gives round caps and
                // fills polyline joints. A segment of zero length uses t = 0 and becomes a round
                // spot.
                double t = len2 > 0 ? ((cx - a.x) * dx + (cy - a.y) * dy) / len2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double d = std::hypot(cx - (a.x + t * dx), cy - (a.y + t * dy));
                // The edge fades over one pixel. For width 1, r is 0.5, so distance 0 gives full
                // cover, 0.5 gives half and 1 gives none.
                const double cover = std::clamp(r + 0.5 - d, 0.0, 1.0);
                Blend(x, y, c, cover);
            }
    }

    void Disc(Point p, double radius, Rgb c) {
        for (int y = static_cast<int>(p.y - radius - 1); y <= static_cast<int>(p.y + radius + 1); ++y)
            for (int x = static_cast<int>(p.x - radius - 1); x <= static_cast<int>(p.x + radius + 1); ++x)
                Blend(x, y, c, std::clamp(radius + 0.5 - std::hypot(x + 0.5 - p.x, y + 0.5 - p.y), 0.0, 1.0));
    }

    // a must be the upper left corner, otherwise nothing is drawn. The far edges are excluded: a
    // legend swatch from ly - 6 to ly + 1 covers 7 rows.
    void Fill(Point a, Point b, Rgb c) {
        for (int y = static_cast<int>(std::lround(a.y)); y < static_cast<int>(std::lround(b.y)); ++y)
            for (int x = static_cast<int>(std::lround(a.x)); x < static_cast<int>(std::lround(b.x)); ++x)
                Blend(x, y, c, 1.0);
    }

    bool Save(const std::filesystem::path& file) const {
        return stbi_write_png(file.string().c_str(), _w, _h, 3, _rgb.data(), _w * 3) != 0;
    }

private:
    int _w, _h;
    std::vector<std::uint8_t> _rgb;
};

class Font {
public:
    bool Load(const std::filesystem::path& file, std::string& error) {
        std::ifstream in(file, std::ios::binary);
        _bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) _bytes.clear();
        // The emptiness test has to come first, as the font calls read from the data straight
        // away. Index 0 selects the first font of a collection.
        if (_bytes.empty() ||
            !stbtt_InitFont(
                &_info, reinterpret_cast<const unsigned char*>(_bytes.data()),
                stbtt_GetFontOffsetForIndex(reinterpret_cast<const unsigned char*>(_bytes.data()), 0))) {
            error = "cannot read the font " + file.string();
            return false;
        }
        return true;
    }

    /// The text's coverage in a bitmap `w` x `h` with the baseline at `baseline` rows from the top.
    std::vector<float> Render(const std::string& text, double size, int& w, int& h, int& baseline) const {
        const float scale = stbtt_ScaleForPixelHeight(&_info, static_cast<float>(size));
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&_info, &ascent, &descent, &gap);
        // Ascent is above the baseline and descent is negative, so both are rounded away from it.
        // Scaled values of 9.3 and -2.4 give baseline 10 and height 10 + 3 + 1 = 14.
        baseline = static_cast<int>(std::ceil(ascent * scale));
        h = baseline + static_cast<int>(std::ceil(-descent * scale)) + 1;
        double width = 0;
        // Each byte is looked up as one code point from 0 to 255; the unsigned type keeps bytes
        // above 127 from becoming negative.
        for (const unsigned char c : text) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&_info, c, &advance, &bearing);
            width += advance * scale;
        }
        w = static_cast<int>(std::ceil(width)) + 2;
        std::vector<float> cover(static_cast<std::size_t>(w) * h, 0.f);
        double pen = 0;
        std::vector<unsigned char> glyph;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int c = static_cast<unsigned char>(text[i]);
            int x0, y0, x1, y1;
            stbtt_GetCodepointBitmapBox(&_info, c, scale, scale, &x0, &y0, &x1, &y1);
            const int gw = x1 - x0, gh = y1 - y0;
            if (gw > 0 && gh > 0) {
                glyph.assign(static_cast<std::size_t>(gw) * gh, 0);
                stbtt_MakeCodepointBitmap(&_info, glyph.data(), gw, gh, gw, scale, scale, c);
                const int ox = static_cast<int>(std::lround(pen)) + x0;
                for (int y = 0; y < gh; ++y)
                    for (int x = 0; x < gw; ++x) {
                        const int tx = ox + x, ty = baseline + y0 + y;
                        // The width was summed from advances without kerning, so parts of a glyph
                        // that reach past the bitmap are cut off here.
                        if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                        float& dst = cover[static_cast<std::size_t>(ty) * w + tx];
                        // Takes the larger value instead of the sum, so overlapping neighbours
                        // cannot exceed full coverage.
                        dst = std::max(dst, glyph[static_cast<std::size_t>(y) * gw + x] / 255.f);
                    }
            }
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&_info, c, &advance, &bearing);
            pen += advance * scale;
            if (i + 1 < text.size())
                pen +=
                    scale * stbtt_GetCodepointKernAdvance(&_info, c, static_cast<unsigned char>(text[i + 1]));
        }
        return cover;
    }

private:
    // _info keeps pointing into these bytes after Load, so they must stay unchanged and in place
    // for as long as the font is used.
    std::string _bytes;
    stbtt_fontinfo _info{};
};

void DrawText(Canvas& canvas, const Font& font, const Shape& s) {
    int w = 0, h = 0, baseline = 0;
    const auto cover = font.Render(s.text, s.size, w, h, baseline);
    // Distance from the start of the text back to its anchor point, measured along the reading
    // direction.
    const double shift = s.anchor == Anchor::Start ? 0.0 : s.anchor == Anchor::Middle ? w / 2.0 : w;
    const Point at = s.points[0];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float c = cover[static_cast<std::size_t>(y) * w + x];
            if (c <= 0.f) continue;
            if (!s.vertical) {
                canvas.Blend(static_cast<int>(std::lround(at.x - shift)) + x,
                             static_cast<int>(std::lround(at.y)) - baseline + y, s.color, c);
            } else {
                // Read upwards: the text's x runs up the page, its y to the right.
                canvas.Blend(static_cast<int>(std::lround(at.x)) - baseline + y,
                             static_cast<int>(std::lround(at.y + shift)) - x, s.color, c);
            }
        }
}

} // namespace

// The unit is chosen by magnitude, so negative values get one too. Thousands are shortened only
// from 10000 up: 5000 stays 5000, 12500 becomes 12.5k and -20000 becomes -20k.
std::string AxisNumber(double v) {
    const double a = std::abs(v);
    char t[32];
    auto compact = [&](double scaled, const char* unit) {
        // The decimal is dropped when the scaled value is whole. The tolerance, used again for
        // plain numbers below, absorbs drift from the tick loops, so 0.9999999999999999 prints as
        // 1.
        std::snprintf(t, sizeof t, "%.*f%s", std::abs(scaled - std::round(scaled)) < 1e-9 ? 0 : 1, scaled,
                      unit);
    };
    if (a >= 1e9)
        compact(v / 1e9, "B");
    else if (a >= 1e6)
        compact(v / 1e6, "M");
    else if (a >= 1e4)
        compact(v / 1e3, "k");
    else if (std::abs(v - std::round(v)) < 1e-9)
        std::snprintf(t, sizeof t, "%.0f", v);
    else
        std::snprintf(t, sizeof t, "%.2g", v);
    return t;
}

Rgb PaletteColor(std::size_t i) {
    static const Rgb palette[] = {{31, 119, 180},  {255, 127, 14}, {44, 160, 44},   {214, 39, 40},
                                  {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {127, 127, 127},
                                  {188, 189, 34},  {23, 190, 207}, {0, 0, 128},     {128, 0, 0}};
    // Wraps around after the twelve colours, so index 12 is the same blue as index 0.
    return palette[i % std::size(palette)];
}

std::string ToSvg(const Figure& f) {
    std::ostringstream out;
    // The viewBox equals the size, so Layout's pixel coordinates can be written unchanged.
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << f.width << "\" height=\"" << f.height
        << "\" viewBox=\"0 0 " << f.width << ' ' << f.height
        << "\" font-family=\"DejaVu Sans, sans-serif\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    for (const auto& s : Layout(f)) {
        switch (s.kind) {
        case Shape::Kind::Polyline:
            out << "<polyline fill=\"none\" stroke=\"" << Hex(s.color) << "\" stroke-width=\"" << Num(s.width)
                << "\" stroke-linejoin=\"round\" points=\"";
            for (std::size_t i = 0; i < s.points.size(); ++i)
                out << (i ? " " : "") << Num(s.points[i].x) << ',' << Num(s.points[i].y);
            out << "\"/>\n";
            break;
        case Shape::Kind::Rect:
            out << "<rect x=\"" << Num(s.points[0].x) << "\" y=\"" << Num(s.points[0].y) << "\" width=\""
                << Num(s.points[1].x - s.points[0].x) << "\" height=\"" << Num(s.points[1].y - s.points[0].y)
                << "\" fill=\"" << Hex(s.color) << "\"/>\n";
            break;
        case Shape::Kind::Dot:
            out << "<circle cx=\"" << Num(s.points[0].x) << "\" cy=\"" << Num(s.points[0].y) << "\" r=\""
                << Num(s.width) << "\" fill=\"" << Hex(s.color) << "\"/>\n";
            break;
        case Shape::Kind::Text: {
            const char* anchor = s.anchor == Anchor::Start    ? "start"
                                 : s.anchor == Anchor::Middle ? "middle"
                                                              : "end";
            out << "<text x=\"" << Num(s.points[0].x) << "\" y=\"" << Num(s.points[0].y) << "\" font-size=\""
                << Num(s.size) << "\" font-weight=\"bold\" text-anchor=\"" << anchor << "\" fill=\""
                << Hex(s.color) << '"';
            // Rotates about the anchor point itself, so the text-anchor setting still centres the
            // label.
            if (s.vertical)
                out << " transform=\"rotate(-90 " << Num(s.points[0].x) << ' ' << Num(s.points[0].y) << ")\"";
            out << '>' << Escape(s.text) << "</text>\n";
            break;
        }
        }
    }
    out << "</svg>\n";
    return out.str();
}

bool WritePng(const Figure& f, const std::filesystem::path& file, const std::filesystem::path& fontFile,
              std::string& error) {
    Font font;
    // Loaded before any drawing, so a bad font fails early, with error filled in by Load and no
    // image written.
    if (!font.Load(fontFile, error)) return false;
    Canvas canvas(f.width, f.height);
    for (const auto& s : Layout(f)) {
        switch (s.kind) {
        case Shape::Kind::Polyline:
            // Starts at the second point, because each segment joins a point to the one before it.
            for (std::size_t i = 1; i < s.points.size(); ++i)
                canvas.Segment(s.points[i - 1], s.points[i], s.width, s.color);
            break;
        case Shape::Kind::Rect:
            canvas.Fill(s.points[0], s.points[1], s.color);
            break;
        case Shape::Kind::Dot:
            canvas.Disc(s.points[0], s.width, s.color);
            break;
        case Shape::Kind::Text:
            DrawText(canvas, font, s);
            break;
        }
    }
    if (!canvas.Save(file)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace sim
