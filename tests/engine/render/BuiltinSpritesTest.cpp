// Images the renderer makes itself.
#include "engine/render/BuiltinSprites.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

int Alpha(const SpriteImage& img, int x, int y) {
    return img.rgba[static_cast<std::size_t>((y * img.width + x) * 4 + 3)];
}

TEST(BuiltinSprites, ShapesCoverWhereTheyShould) {
    const SpriteImage circle = MakeBuiltinSprite("builtin/Circle");
    ASSERT_EQ(circle.width, 128);
    EXPECT_EQ(Alpha(circle, 64, 64), 255); // centre
    EXPECT_EQ(Alpha(circle, 0, 0), 0);     // corner
    EXPECT_EQ(Alpha(circle, 64, 2), 255);  // just inside the edge
    const SpriteImage ring = MakeBuiltinSprite("builtin/Ring");
    EXPECT_EQ(Alpha(ring, 64, 64), 0);
    EXPECT_EQ(Alpha(ring, 64, 4), 255);
    const SpriteImage rounded = MakeBuiltinSprite("builtin/RoundedRect");
    EXPECT_EQ(Alpha(rounded, 32, 32), 255);
    EXPECT_EQ(Alpha(rounded, 32, 0), 255); // a straight edge reaches the border
    EXPECT_EQ(Alpha(rounded, 0, 0), 0);    // a round corner does not
    EXPECT_FLOAT_EQ(rounded.border, 24.f / 64.f);
    const SpriteImage arrow = MakeBuiltinSprite("builtin/Arrow");
    ASSERT_EQ(arrow.width, 64);
    EXPECT_EQ(Alpha(arrow, 32, 30), 255); // inside
    EXPECT_EQ(Alpha(arrow, 32, 54), 255); // near the tip
    EXPECT_EQ(Alpha(arrow, 6, 54), 0);    // beside the tip
    EXPECT_EQ(Alpha(arrow, 32, 3), 0);    // below the base
    EXPECT_EQ(Alpha(arrow, 8, 12), 255);  // a base corner
    // Colour comes from the vertex: the pixels are white.
    EXPECT_EQ(circle.rgba[static_cast<std::size_t>((64 * 128 + 64) * 4)], 255);
}

TEST(BuiltinSprites, OtherNamesAreNotBuiltIn) {
    EXPECT_FALSE(IsBuiltinSprite("Circle"));
    EXPECT_FALSE(IsBuiltinSprite("builtin/Square"));
    EXPECT_TRUE(MakeBuiltinSprite("builtin/Square").rgba.empty());
    EXPECT_TRUE(IsBuiltinSprite("builtin/Ring"));
}

} // namespace
