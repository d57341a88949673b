// Window positions to engine screen pixels, and touch identifiers.
#include "engine/backends/common/PointerMapping.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::pointers;

namespace {

TEST(PointerMapping, FlipsToBottomLeftAndScalesToTheDrawable) {
    struct Case {
        Vector2 window, windowSize, screenSize, expected;
    };
    const Case cases[] = {
        {{0, 0}, {540, 960}, {540, 960}, {0, 960}},          // top-left corner
        {{540, 960}, {540, 960}, {540, 960}, {540, 0}},      // bottom-right corner
        {{270, 240}, {540, 960}, {1080, 1920}, {540, 1440}}, // high-density display: twice the pixels
        {{10, 10}, {0, 0}, {100, 100}, {10, -10}},           // a zero-sized window does not divide by zero
    };
    for (const Case& c : cases) {
        const Vector2 got = WindowToScreen(c.window, c.windowSize, c.screenSize);
        EXPECT_FLOAT_EQ(got.x, c.expected.x);
        EXPECT_FLOAT_EQ(got.y, c.expected.y);
    }
    EXPECT_EQ(NormalizedToScreen({0.25f, 0.25f}, {1080, 1920}), Vector2(270, 1440));
}

TEST(FingerIds, SmallestFreeIdFromZero) {
    FingerIds ids;
    EXPECT_EQ(ids.Acquire(9001), 0);
    EXPECT_EQ(ids.Acquire(42), 1);
    EXPECT_EQ(ids.Acquire(9001), 0); // already down: same id
    EXPECT_EQ(ids.Acquire(7), 2);
    EXPECT_EQ(ids.Release(42), 1);
    EXPECT_EQ(ids.Release(42), -1); // not down any more
    EXPECT_EQ(ids.Find(42), -1);
    EXPECT_EQ(ids.Acquire(5), 1); // reuses the freed id
    EXPECT_EQ(ids.Active(), (std::vector<int>{0, 1, 2}));
    ids.Clear();
    EXPECT_TRUE(ids.Active().empty());
    EXPECT_EQ(ids.Acquire(5), 0);
}

} // namespace
