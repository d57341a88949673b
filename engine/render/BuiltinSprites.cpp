#include "engine/render/BuiltinSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {

namespace {

/// White pixels whose alpha is the coverage of a shape given by its signed
/// distance (negative inside, in pixels), anti-aliased over one pixel.
SpriteImage Shape(int size, const std::function<float(float, float)>& distance) {
    SpriteImage img;
    img.width = img.height = size;
    img.rgba.resize(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            const float a = std::clamp(0.5f - d, 0.f, 1.f);
            const std::size_t i = static_cast<std::size_t>((y * size + x) * 4);
            img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] = 255;
            img.rgba[i + 3] = static_cast<std::uint8_t>(std::lround(a * 255.f));
        }
    return img;
}

} // namespace

bool IsBuiltinSprite(std::string_view name) {
    return name == "builtin/Circle" || name == "builtin/Ring" || name == "builtin/RoundedRect" ||
           name == "builtin/Arrow";
}

SpriteImage MakeBuiltinSprite(std::string_view name) {
    if (name == "builtin/Circle") {
        const float c = 64.f, r = 63.f;
        return Shape(128, [=](float x, float y) { return std::hypot(x - c, y - c) - r; });
    }
    if (name == "builtin/Ring") {
        const float c = 64.f, r = 60.f, half = 4.f; // 8 pixels wide at 128
        return Shape(128, [=](float x, float y) { return std::abs(std::hypot(x - c, y - c) - r) - half; });
    }
    if (name == "builtin/RoundedRect") {
        const float size = 64.f, radius = 24.f;
        SpriteImage img = Shape(64, [=](float x, float y) {
            // Distance to a rounded box filling the image.
            const float qx = std::abs(x - size * 0.5f) - (size * 0.5f - radius);
            const float qy = std::abs(y - size * 0.5f) - (size * 0.5f - radius);
            const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
            return outside + std::min(std::max(qx, qy), 0.f) - radius;
        });
        img.border = radius / size;
        return img;
    }
    if (name == "builtin/Arrow") {
        // A triangle pointing up with slightly rounded tips, filling the image's width.
        const float c = 32.f, round = 3.f;
        const float top = 60.f - round, bottom = 8.f + round, halfBase = 28.f - round;
        return Shape(64, [=](float x, float y) {
            // Distance to the triangle: the largest signed distance to its three edges,
            // minus the rounding.
            const float dx = std::abs(x - c);
            const float sideLen = std::hypot(halfBase, top - bottom);
            const float nx = (top - bottom) / sideLen, ny = halfBase / sideLen; // outward normal of a side
            const float side = (dx * nx + (y - top) * ny);
            const float base = bottom - y;
            return std::max(side, base) - round;
        });
    }
    return {};
}

} // namespace engine
