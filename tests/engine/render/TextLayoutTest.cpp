// Font loading, glyph atlas and text layout with the shipped font.
#include "engine/render/TextLayout.h"
#include "engine/runtime/Headless.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Bakes the shipped font into a glyph atlas, lays strings out with it and checks quads, block
// bounds and line counts; font loading and UTF-8 decoding are tested apart from it. Layout()
// passes the shared atlas to LayoutText and returns a fresh result, so layouts from different
// calls can be compared. Glyphs beyond ASCII bake on demand into that atlas and stay there for
// later tests, so revisions are compared with a value read in the same test. FontLoading makes its
// own atlas because it needs one that holds no font.
struct Font : ::testing::Test {
    // One small atlas shared by the suite: baking distance fields takes a moment.
    static FontAtlas& Atlas() {
        // The static is built on the first call and never deleted, so no test can outlive it. A
        // load failure uses ADD_FAILURE because the fatal macros return void and would not compile
        // in a lambda that returns a pointer.
        static FontAtlas* font = [] {
            auto* f = new FontAtlas();
            std::string error;
            if (!f->LoadFile(DefaultFontPath(DefaultContentRoot()), &error,
                             {.pixelHeight = 24.f, .padding = 3, .width = 512, .height = 512}))
                ADD_FAILURE() << error;
            return f;
        }();
        return *font;
    }
    static TextLayoutResult Layout(std::string_view text, TextLayoutOptions o = {}) {
        TextLayoutResult r;
        LayoutText(Atlas(), text, o, r);
        return r;
    }
};

TEST(FontLoading, ReportsUnreadableFiles) {
    FontAtlas f;
    std::string error;
    EXPECT_FALSE(f.LoadFile("/nonexistent/Font.ttf", &error));
    EXPECT_NE(error.find("/nonexistent/Font.ttf"), std::string::npos);
    EXPECT_FALSE(f.LoadMemory(std::vector<std::uint8_t>(64, 0x41), &error));
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
    EXPECT_FALSE(f.Loaded());
    // Layout on an unloaded font is empty, not a crash.
    TextLayoutResult r;
    LayoutText(f, "abc", {}, r);
    EXPECT_TRUE(r.quads.empty());
}

TEST_F(Font, MetricsScaleWithSize) {
    const Vector2 small = MeasureText(Atlas(), "Carry 123", {.size = 20.f});
    const Vector2 big = MeasureText(Atlas(), "Carry 123", {.size = 40.f});
    EXPECT_NEAR(big.x, small.x * 2.f, 1e-3f);
    EXPECT_NEAR(big.y, small.y * 2.f, 1e-3f);
    // One line is as tall as the size asks for.
    EXPECT_NEAR(small.y, 20.f, 1e-3f);
    EXPECT_GT(MeasureText(Atlas(), "WW", {}).x, MeasureText(Atlas(), "ii", {}).x);
    // Blanks advance but draw nothing.
    const auto spaced = Layout("a b");
    EXPECT_EQ(spaced.quads.size(), 2u);
    // The space has no quad, so index 1 is the 'b' in both layouts and its shift is the space's
    // advance.
    EXPECT_GT(spaced.quads[1].min.x, Layout("ab").quads[1].min.x);
}

TEST_F(Font, AnchorsPlaceTheBlockAroundTheOrigin) {
    struct Case {
        TextAnchorPoint anchor;
        float fx, fy; // where the origin sits in the block, 0..1 from the bottom-left
    };
    const Case cases[] = {
        {TextAnchorPoint::UpperLeft, 0, 1},          {TextAnchorPoint::UpperCenter, 0.5f, 1},
        {TextAnchorPoint::UpperRight, 1, 1},         {TextAnchorPoint::MiddleLeft, 0, 0.5f},
        {TextAnchorPoint::MiddleCenter, 0.5f, 0.5f}, {TextAnchorPoint::MiddleRight, 1, 0.5f},
        {TextAnchorPoint::LowerLeft, 0, 0},          {TextAnchorPoint::LowerCenter, 0.5f, 0},
        {TextAnchorPoint::LowerRight, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        const auto r = Layout("Level 12\nMAX", {.size = 30.f, .anchor = c.anchor});
        const Vector2 size = r.Size();
        // The origin is the anchor, so blockMin is minus the anchor's fraction of the size:
        // UpperRight gives -width, LowerLeft gives 0.
        EXPECT_NEAR(-r.blockMin.x, c.fx * size.x, 1e-3f);
        EXPECT_NEAR(-r.blockMin.y, c.fy * size.y, 1e-3f);
        // Ink stays inside the block horizontally, give or take the glyph margins.
        for (const GlyphQuad& q : r.quads) {
            EXPECT_GE(q.min.x, r.blockMin.x - 5.f);
            EXPECT_LE(q.max.x, r.blockMax.x + 5.f);
        }
    }
}

TEST_F(Font, LinesBreakAtNewlinesAndWrapAtSpaces) {
    const auto two = Layout("one\ntwo", {.size = 20.f});
    EXPECT_EQ(two.lineCount, 2);
    // LineHeight() is in baked pixels, so it is scaled by text size over baked height, here 20 /
    // 24. The first line counts as the size itself, and a further line adds one step.
    const float lineStep = Atlas().LineHeight() * (20.f / Atlas().PixelHeight());
    EXPECT_NEAR(two.Size().y, 20.f + lineStep, 1e-3f);
    // Empty text still has one line, and a trailing newline opens another empty one.
    EXPECT_EQ(Layout("", {}).lineCount, 1);
    EXPECT_EQ(Layout("a\n", {}).lineCount, 2);

    const float wide = MeasureText(Atlas(), "three", {.size = 20.f}).x;
    // Half a unit of slack keeps rounding from pushing "three" over the limit, while "one two" is
    // still too wide to share a line.
    const auto wrapped = Layout("one two three", {.size = 20.f, .maxWidth = wide + 0.5f});
    EXPECT_EQ(wrapped.lineCount, 3);
    EXPECT_LE(wrapped.Size().x, wide + 0.5f);
    // A word longer than the line stands alone rather than being cut.
    const auto longWord = Layout("a incomprehensibilities b", {.size = 20.f, .maxWidth = wide});
    EXPECT_EQ(longWord.lineCount, 3);
    EXPECT_GT(longWord.Size().x, wide);
    EXPECT_EQ(Layout("no wrap at all", {.size = 20.f}).lineCount, 1);
}

TEST_F(Font, AlignmentLinesUpLineEnds) {
    // Both lines end in 'b': right-aligned, their last glyphs end together;
    // left-aligned, their first glyphs ('x') start together.
    const auto right = Layout("xb\nxxxxb", {.alignment = TextAlignment::Right});
    // Two glyphs and then five: index 1 is the first line's 'b', index 2 the second line's first
    // 'x', index 6 its 'b'.
    ASSERT_EQ(right.quads.size(), 7u);
    EXPECT_NEAR(right.quads[1].max.x, right.quads[6].max.x, 1e-3f);
    const auto left = Layout("xb\nxxxxb", {.alignment = TextAlignment::Left});
    EXPECT_NEAR(left.quads[0].min.x, left.quads[2].min.x, 1e-3f);
    const auto centre = Layout("xb\nxxxxb", {.alignment = TextAlignment::Center});
    const float mid1 = (centre.quads[0].min.x + centre.quads[1].max.x) * 0.5f;
    const float mid2 = (centre.quads[2].min.x + centre.quads[6].max.x) * 0.5f;
    EXPECT_NEAR(mid1, mid2, 1.5f);
}

TEST_F(Font, GlyphsBakeOnceAndMissingOnesShowAsQuestionMarks) {
    FontAtlas& f = Atlas();
    const auto before = f.Revision();
    f.GetGlyph(U'A');
    EXPECT_EQ(f.Revision(), before); // ASCII is baked up front
    const auto& e = f.GetGlyph(U'\u00E9');
    EXPECT_TRUE(e.hasQuad);
    // This needs a glyph that nothing has baked yet, so no other test on the shared atlas may draw
    // it first.
    const auto afterE = f.Revision();
    EXPECT_GT(afterE, before);
    f.GetGlyph(U'\u00E9');
    EXPECT_EQ(f.Revision(), afterE);
    const auto& missing = f.GetGlyph(U'\U0010FFFD');
    const auto& question = f.GetGlyph(U'?');
    EXPECT_EQ(missing.uv0, question.uv0);
    EXPECT_EQ(missing.uv1, question.uv1);
    // The solid texel is fully inside.
    const Vector2 uv = f.SolidUV();
    const int x = static_cast<int>(uv.x * static_cast<float>(f.Width()));
    const int y = static_cast<int>(uv.y * static_cast<float>(f.Height()));
    EXPECT_EQ(f.Pixels()[static_cast<std::size_t>(y * f.Width() + x)], 255);
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        const char* name;
        std::string_view in;
        std::u32string out;
    };
    // Some literals are split because a hex escape takes in following hex digits: "\xFFa" would be
    // one escape. A sequence cut short gives one replacement character, while overlong and
    // surrogate bytes give one per byte.
    const Case cases[] = {
        {"ascii", "Ab1", U"Ab1"},
        {"two bytes", "caf\xC3\xA9", U"caf\u00E9"},
        {"three bytes",
         "\xE2\x82\xAC"
         "5",
         U"\u20AC5"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"cut short", "a\xE2\x82", U"a\uFFFD"},
        {"bad lead",
         "\xFF"
         "a",
         U"\uFFFDa"},
        {"lone continuation",
         "\x80"
         "a",
         U"\uFFFDa"},
        {"overlong",
         "\xC0\xAF"
         "a",
         U"\uFFFD\uFFFDa"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.name;
}

} // namespace
