#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

TEST(PerlinNoise, StaysInUnitRangeAndUsesIt) {
    float lo = 1.f, hi = 0.f;
    double sum = 0;
    int n = 0;
    for (int i = 0; i < 400; ++i) {
        for (int j = 0; j < 400; ++j) {
            const float v = Mathf::PerlinNoise(-37.3f + i * 0.173f, -12.1f + j * 0.191f);
            ASSERT_GE(v, 0.f);
            ASSERT_LE(v, 1.f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
            ++n;
        }
    }
    EXPECT_LT(lo, 0.15f);
    EXPECT_GT(hi, 0.85f);
    EXPECT_NEAR(sum / n, 0.5, 0.05);
}

TEST(PerlinNoise, LatticePointsAreOneHalf) {
    const float points[][2] = {{0, 0},   {1, 0},     {0, 1},        {5, -7},
                               {-3, -3}, {255, 256}, {1000, -1000}, {123456, 7}};
    for (const auto& p : points)
        EXPECT_EQ(Mathf::PerlinNoise(p[0], p[1]), 0.5f) << p[0] << ", " << p[1];
}

TEST(PerlinNoise, DeterministicAndVaryingBetweenLatticePoints) {
    // Pinned values: content that scatters objects with noise must not move when the engine is rebuilt.
    struct Case {
        float x, y, expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.463388354f}, {1.25f, -3.75f, 0.398644686f}, {100.3f, 7.9f, 0.334034175f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(Mathf::PerlinNoise(c.x, c.y), c.expected) << c.x << ", " << c.y;
        EXPECT_EQ(Mathf::PerlinNoise(c.x, c.y), Mathf::PerlinNoise(c.x, c.y));
    }
    // The lattice repeats every 256 units.
    EXPECT_NEAR(Mathf::PerlinNoise(0.37f + 256.f, 0.81f), Mathf::PerlinNoise(0.37f, 0.81f), 1e-4f);
    EXPECT_NEAR(Mathf::PerlinNoise(-0.63f, 0.81f), Mathf::PerlinNoise(255.37f, 0.81f), 1e-4f);
}

TEST(PerlinNoise, IsContinuousAcrossCells) {
    // The slope is bounded (a few units per unit), so a tiny step can only change the value a little,
    // including across cell borders and around zero where the cell index changes sign.
    const float step = 1e-3f;
    float maxJump = 0.f;
    for (int i = 0; i < 4000; ++i) {
        const float x = -10.f + i * 0.005f;
        const float y = 0.3f * x - 1.f;
        maxJump = std::max(maxJump, std::fabs(Mathf::PerlinNoise(x + step, y) - Mathf::PerlinNoise(x, y)));
        maxJump = std::max(maxJump, std::fabs(Mathf::PerlinNoise(y, x + step) - Mathf::PerlinNoise(y, x)));
    }
    EXPECT_LT(maxJump, 5e-3f);
    EXPECT_NEAR(Mathf::PerlinNoise(-1e-6f, 0.4f), Mathf::PerlinNoise(1e-6f, 0.4f), 1e-4f);
}

TEST(PerlinNoise, ExtremeInputIsSafe) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Mathf::PerlinNoise(nan, 1.f), 0.5f);
    EXPECT_EQ(Mathf::PerlinNoise(1.f, inf), 0.5f);
    EXPECT_EQ(Mathf::PerlinNoise(-inf, -inf), 0.5f);
    for (float big : {3e9f, -3e9f, 1e20f, -3.4e38f}) {
        const float v = Mathf::PerlinNoise(big, big * 0.5f);
        EXPECT_TRUE(v >= 0.f && v <= 1.f) << big;
    }
}
