#pragma once
// Line charts for the balance simulator, written by the tool itself: a figure is laid out once
// into shapes (lines, dots, rectangles, texts) and those are written as SVG text or drawn into
// pixels and saved as PNG (stb_image_write, texts with stb_truetype), so both files show the same
// chart and nothing outside the build is needed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct Series {
    std::string name;
    Rgb color;
    std::vector<std::pair<double, double>> points;
    /// Holds each value until the next point (levels, counts) instead of a straight line.
    bool steps = false;
    /// A dot on every point.
    bool dots = false;
    float width = 2.f;
};

struct Figure {
    std::string title;
    /// Axis labels with their units, e.g. "game time (min)".
    std::string xLabel;
    std::string yLabel;
    std::vector<Series> series;
    /// Whole numbers only on an axis (levels, counts).
    bool integerX = false;
    bool integerY = false;
    int width = 860;
    int height = 480;
};

/// The figure as an SVG document.
std::string ToSvg(const Figure& figure);
/// Draws the figure and writes it as PNG; false with `error` set when the font cannot be read
/// or the file cannot be written.
bool WritePng(const Figure& figure, const std::filesystem::path& file, const std::filesystem::path& font,
              std::string& error);

/// A colour of a fixed palette, by index (repeats after a dozen).
Rgb PaletteColor(std::size_t index);
/// A number for an axis: 1234 -> "1234", 15000 -> "15k", 2500000 -> "2.5M".
std::string AxisNumber(double value);

} // namespace sim
