// The screen batch: few commands for UI made of rectangles and text, images
// and clips splitting them where they must.
#include "engine/render/Batch2D.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(Batch2D, RectanglesAndTextShareOneCommand) {
    Batch2D b;
    b.Begin(1080, 1920);
    b.FillRect({0, 0, 100, 50}, Color::White());
    b.FillRect({10, 10, 20, 20}, Color::Red());
    ASSERT_EQ(b.Commands().size(), 1u);
    EXPECT_EQ(b.Commands()[0].texture, Batch2D::NoTexture); // solid so far
    const Vector2 p[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    b.TexturedQuad(p, uv, Batch2D::FontTexture, Color::Black(), FillMode::Text);
    b.FillRect({0, 0, 5, 5}, Color::Blue());
    ASSERT_EQ(b.Commands().size(), 1u);
    EXPECT_EQ(b.Commands()[0].texture, Batch2D::FontTexture);
    EXPECT_EQ(b.Commands()[0].indexCount, 4u * 6u);
    EXPECT_EQ(b.Vertices().size(), 16u);
    EXPECT_EQ(b.Vertices()[0].position, Vector2(0, 0));
    EXPECT_EQ(b.Vertices()[2].position, Vector2(100, 50));
    EXPECT_EQ(b.Vertices()[0].mode, static_cast<float>(FillMode::Solid));
    EXPECT_EQ(b.Vertices()[8].mode, static_cast<float>(FillMode::Text));
}

TEST(Batch2D, ImagesSplitCommandsByTexture) {
    Batch2D b;
    b.Begin(100, 100);
    b.Image({0, 0, 10, 10}, "Joystick", Color::White());
    b.Image({0, 0, 10, 10}, "Joystick", Color::White());
    b.Image({0, 0, 10, 10}, "Handle", Color::White());
    b.FillRect({0, 0, 1, 1}, Color::White()); // joins the image before it
    b.Image({0, 0, 10, 10}, "Joystick", Color::White());
    ASSERT_EQ(b.Commands().size(), 3u);
    EXPECT_EQ(b.TextureName(b.Commands()[0].texture), "Joystick");
    EXPECT_EQ(b.TextureName(b.Commands()[1].texture), "Handle");
    EXPECT_EQ(b.Commands()[1].indexCount, 12u);
    EXPECT_EQ(b.Commands()[2].texture, b.Commands()[0].texture); // ids are stable
    EXPECT_EQ(b.TextureFor("Handle"), b.Commands()[1].texture);
    EXPECT_EQ(b.TextureName(Batch2D::FontTexture), "");
    // An empty image name is a plain rectangle.
    b.Begin(100, 100);
    b.Image({0, 0, 10, 10}, "", Color::Red());
    EXPECT_EQ(b.Commands()[0].texture, Batch2D::NoTexture);
    // A new frame keeps the names.
    EXPECT_EQ(b.TextureName(b.TextureFor("Joystick")), "Joystick");
}

TEST(Batch2D, ClipsNestAndSplit) {
    Batch2D b;
    b.Begin(100, 100);
    b.FillRect({0, 0, 10, 10}, Color::White());
    b.PushClip({10, 10, 50, 50});
    b.FillRect({0, 0, 10, 10}, Color::White());
    b.PushClip({40, 40, 50, 50});
    b.FillRect({0, 0, 10, 10}, Color::White());
    b.PopClip();
    b.FillRect({0, 0, 10, 10}, Color::White()); // back in the outer clip: a new command
    b.PushClip({80, 80, 10, 10});               // outside the outer clip: nothing shows
    b.FillRect({0, 0, 10, 10}, Color::White());
    b.PopClip();
    b.PopClip();
    b.PopClip(); // one too many is harmless
    b.FillRect({0, 0, 10, 10}, Color::White());
    ASSERT_EQ(b.Commands().size(), 5u);
    EXPECT_FALSE(b.Commands()[0].clipped);
    EXPECT_EQ(b.Commands()[1].clip, (Rect{10, 10, 50, 50}));
    EXPECT_EQ(b.Commands()[2].clip, (Rect{40, 40, 20, 20}));
    EXPECT_EQ(b.Commands()[3].clip, (Rect{10, 10, 50, 50}));
    EXPECT_FALSE(b.Commands()[4].clipped);
    EXPECT_EQ(b.Indices().size(), 5u * 6u);
}

TEST(Batch2D, TextWithoutAFontDrawsNothing) {
    Batch2D b;
    b.Begin(100, 100);
    const Rect r = b.Text("Level 1", {50, 50}, 20.f, Color::White());
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(r, (Rect{50, 50, 0, 0}));
}

TEST(Batch2D, SlicedImagesKeepTheirCorners) {
    Batch2D b;
    b.Begin(1000, 1000);
    b.ImageSliced({100, 100, 300, 80}, "builtin/RoundedRect", Color::White(), 20.f, 0.25f);
    ASSERT_EQ(b.Vertices().size(), 9u * 4u);
    // Bottom-left corner piece: 20 x 20 pixels showing the image's first quarter.
    EXPECT_EQ(b.Vertices()[0].position, Vector2(100, 100));
    EXPECT_EQ(b.Vertices()[2].position, Vector2(120, 120));
    EXPECT_EQ(b.Vertices()[2].uv, Vector2(0.25f, 0.25f));
    // Top-right corner piece ends at the rectangle's corner and the image's.
    EXPECT_EQ(b.Vertices()[8 * 4 + 2].position, Vector2(400, 180));
    EXPECT_EQ(b.Vertices()[8 * 4 + 2].uv, Vector2(1, 1));
    // Smaller than two borders: the corners shrink and the middle row vanishes.
    b.Begin(1000, 1000);
    b.ImageSliced({0, 0, 100, 30}, "builtin/RoundedRect", Color::White(), 20.f, 0.25f);
    EXPECT_EQ(b.Vertices().size(), 6u * 4u);
    EXPECT_EQ(b.Vertices()[2].position, Vector2(15, 15));
}

} // namespace
