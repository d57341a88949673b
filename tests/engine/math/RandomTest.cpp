/*
 * Checks the seeded generator and the process-wide functions that mirror it, going from raw 32-bit
 * draws up to the values derived from them. The early tests pin exact output for fixed seeds and
 * show that a saved state can be resumed; the later ones draw thousands of samples and look at
 * bounds, reachable ends and averages. Tests that draw build their own Rng from a fixed seed, so a
 * failure repeats on the next run. The last test alone touches the shared generator, so it saves
 * the state first and puts it back at the end.
 */
#include "engine/math/Random.h"
#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <vector>

using namespace engine;

TEST(Random, SameSeedSameSequenceAndPinnedOutput) {
    // Pinned draws: a change here means saved seeds (replays, level layouts) would replay differently.
    struct Case {
        std::uint32_t seed;
        std::uint32_t first[4];
    };
    const Case cases[] = {{1u, {0x9190299Eu, 0xC1017B27u, 0xE3AF522Fu, 0x7D71FB05u}},
                          {12345u, {0x1EEA3CC1u, 0x1A40A62Eu, 0xFC4CD240u, 0xDFFC5B56u}}};
    for (const auto& c : cases) {
        Rng rng(c.seed);
        for (std::uint32_t expected : c.first)
            EXPECT_EQ(rng.NextUInt(), expected) << "seed " << c.seed;
    }

    // Two generators with one seed must agree draw for draw, while the next seed must part from
    // them at once. A few equal floats may turn up by chance, so at least 991 of the 1000 pairs
    // have to differ.
    Rng a(77), b(77), other(78);
    int differences = 0;
    for (int i = 0; i < 1000; ++i) {
        const float va = a.Range(-5.f, 5.f);
        EXPECT_EQ(va, b.Range(-5.f, 5.f));
        if (va != other.Range(-5.f, 5.f)) ++differences;
    }
    EXPECT_GT(differences, 990);
}

TEST(Random, SetSeedRestartsAndStateResumes) {
    Rng rng(5);
    std::vector<std::uint32_t> firstRun;
    for (int i = 0; i < 10; ++i)
        firstRun.push_back(rng.NextUInt());
    rng.SetSeed(5);
    for (std::uint32_t v : firstRun)
        EXPECT_EQ(rng.NextUInt(), v);

    // The state is taken after ten draws, so this resumes in the middle of a sequence. The
    // generator moves two draws on before SetState, and must then repeat the first of them.
    const Rng::State saved = rng.GetState();
    const std::uint32_t next = rng.NextUInt();
    rng.NextUInt();
    rng.SetState(saved);
    EXPECT_EQ(rng.NextUInt(), next);

    // An all-zero state would lock the generator at zero forever.
    rng.SetState(Rng::State{});
    EXPECT_NE(rng.GetState(), Rng::State{});
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 8; ++i)
        seen.insert(rng.NextUInt());
    EXPECT_GT(seen.size(), 1u);
}

TEST(Random, UnitMappingReachesBothEnds) {
    // These cases fit a mapping from the top 24 bits, as many as a float's significand holds. The
    // low eight bits change nothing: 0xFF still gives 0 and 0xFFFFFF00 already gives 1. One step
    // in from either end, 0x100 and 0xFFFFFE00, the result must leave the end.
    EXPECT_EQ(Rng::UnitFromBits(0u), 0.f);
    EXPECT_EQ(Rng::UnitFromBits(0xFFu), 0.f);
    EXPECT_EQ(Rng::UnitFromBits(0xFFFFFFFFu), 1.f);
    EXPECT_EQ(Rng::UnitFromBits(0xFFFFFF00u), 1.f);
    EXPECT_LT(Rng::UnitFromBits(0xFFFFFE00u), 1.f);
    EXPECT_GT(Rng::UnitFromBits(0x100u), 0.f);
}

TEST(Random, FloatRangeIsInclusive) {
    struct Case {
        float min, max;
    };
    const float one = 1.f;
    const float nextAfterOne = std::nextafter(one, 2.f);
    // Bounds may be reversed, equal or very far apart. From -3.4e38 to 3.4e38 the width overflows
    // a float to infinity, so a plain min + t * (max - min) would leave the range.
    const Case cases[] = {{0.f, 1.f},          {-1.f, 1.f},   {2.f, 4.f},  {0.3f, 0.5f},
                          {-3.4e38f, 3.4e38f}, {5.f, 1.f},    {7.f, 7.f},  {one, nextAfterOne},
                          {-1e-30f, 1e-30f},   {-10.f, -9.f}, {1e6f, 1e7f}};
    Rng rng(2024);
    for (const auto& c : cases) {
        const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 20000; ++i) {
            const float v = rng.Range(c.min, c.max);
            ASSERT_TRUE(v >= lo && v <= hi) << v << " outside [" << c.min << ", " << c.max << "]";
            sawLo |= v == lo;
            sawHi |= v == hi;
        }
        // In a wide range an exact end may not come up in 20000 draws, so reaching the ends is
        // asked only where few values exist. The test on c.min picks the one-ulp case alone, as
        // {5, 1} has its 1 in max.
        if (c.min == one) {
            EXPECT_TRUE(sawLo && sawHi) << "a one-ulp range must produce both of its ends";
        }
        if (c.min == c.max) {
            EXPECT_TRUE(sawLo);
        }
    }
}

TEST(Random, IntRangeExcludesTop) {
    struct Case {
        int min, max;
    };
    // The full int range is 4294967295 wide, which an int cannot hold. {0, 1} and {-2, -1} leave a
    // single possible value.
    const Case cases[] = {{0, 3},
                          {0, 1},
                          {-5, 5},
                          {10, 12},
                          {0, 360},
                          {-2, -1},
                          {INT_MIN, INT_MAX},
                          {INT_MIN, INT_MIN + 2},
                          {INT_MAX - 3, INT_MAX}};
    Rng rng(99);
    for (const auto& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 5000; ++i) {
            const int v = rng.Range(c.min, c.max);
            ASSERT_TRUE(v >= c.min && v < c.max) << v << " outside [" << c.min << ", " << c.max << ")";
            seen.insert(v);
        }
        // Widened before subtracting, because INT_MAX - INT_MIN overflows an int. Full coverage is
        // asked only of spans up to 360, where 5000 draws give each value about 14 chances.
        const long long span = static_cast<long long>(c.max) - c.min;
        if (span <= 360) {
            EXPECT_EQ(static_cast<long long>(seen.size()), span) << c.min << ".." << c.max;
        }
    }
}

TEST(Random, IntRangeWithEmptyOrReversedBoundsReturnsMin) {
    struct Case {
        int min, max;
    };
    const Case cases[] = {{5, 5}, {5, 2}, {0, -1}, {INT_MAX, INT_MIN}, {-3, -3}};
    Rng rng(3);
    // Unlike the float overload, which takes its bounds in either order, the int one does not swap
    // them: {5, 2} gives 5.
    for (const auto& c : cases)
        EXPECT_EQ(rng.Range(c.min, c.max), c.min) << c.min << ", " << c.max;
}

TEST(Random, DistributionsLookUniform) {
    Rng rng(42);
    constexpr int kDraws = 100000;

    double sum = 0;
    for (int i = 0; i < kDraws; ++i)
        sum += rng.Value();
    // The mean of 100000 uniform draws has a standard deviation of about 0.0009, so the tolerance
    // is about eleven of them.
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);

    // Each of 10 buckets should get about a tenth (a 5 % tolerance is many standard deviations wide).
    std::map<int, int> buckets;
    for (int i = 0; i < kDraws; ++i)
        ++buckets[rng.Range(0, 10)];
    for (int b = 0; b < 10; ++b)
        EXPECT_NEAR(buckets[b], kDraws / 10, kDraws / 10 * 0.05) << "bucket " << b;

    // The float range includes its top, so a draw of exactly 10 would open an eleventh bucket;
    // std::min counts it in bucket 9.
    std::map<int, int> floatBuckets;
    for (int i = 0; i < kDraws; ++i)
        ++floatBuckets[std::min(9, static_cast<int>(rng.Range(0.f, 10.f)))];
    for (int b = 0; b < 10; ++b)
        EXPECT_NEAR(floatBuckets[b], kDraws / 10, kDraws / 10 * 0.05) << "bucket " << b;
}

TEST(Random, SphereCircleAndRotationSamples) {
    Rng rng(7);
    constexpr int kDraws = 50000;

    // In a uniform ball the mean radius is 3/4; in a uniform disc it is 2/3.
    double ballRadius = 0, discRadius = 0;
    // Directions without a bias cancel out. For 50000 unit vectors the mean has a length of about
    // 0.0045 by chance, well under the 0.02 allowed below.
    Vector3 sphereMean(0.f), ballMean(0.f), rotatedMean(0.f);
    for (int i = 0; i < kDraws; ++i) {
        const Vector3 p = rng.InsideUnitSphere();
        ASSERT_LE(Mathf::SqrMagnitude(p), 1.f);
        ballRadius += Mathf::Magnitude(p);
        ballMean += p;

        const Vector3 s = rng.OnUnitSphere();
        ASSERT_NEAR(Mathf::Magnitude(s), 1.f, 1e-5f);
        sphereMean += s;

        const Vector2 c = rng.InsideUnitCircle();
        ASSERT_LE(c.x * c.x + c.y * c.y, 1.f);
        discRadius += Mathf::Magnitude(c);

        const Quaternion q = rng.RotationUniform();
        ASSERT_NEAR(std::sqrt(glm::dot(q, q)), 1.f, 1e-5f);
        rotatedMean += q * Vectors::Forward;
    }
    EXPECT_NEAR(ballRadius / kDraws, 0.75, 0.01);
    EXPECT_NEAR(discRadius / kDraws, 2.0 / 3.0, 0.01);
    EXPECT_LT(Mathf::Magnitude(ballMean / float(kDraws)), 0.02f);
    EXPECT_LT(Mathf::Magnitude(sphereMean / float(kDraws)), 0.02f);
    EXPECT_LT(Mathf::Magnitude(rotatedMean / float(kDraws)), 0.02f);
}

TEST(Random, ColorHSVStaysInItsRanges) {
    Rng rng(11);
    const Color red = rng.ColorHSV(0.f, 0.f, 1.f, 1.f, 1.f, 1.f);
    EXPECT_EQ(red, Color(1.f, 0.f, 0.f, 1.f));
    for (int i = 0; i < 2000; ++i) {
        const Color c = rng.ColorHSV(0.f, 1.f, 0.f, 1.f, 0.25f, 0.5f, 0.1f, 0.2f);
        // The largest channel of a colour equals its HSV value, so it must stay within 0.25 to 0.5
        // whatever hue and saturation were drawn.
        const float mx = std::max({c.r, c.g, c.b});
        ASSERT_GE(mx, 0.25f - 1e-6f);
        ASSERT_LE(mx, 0.5f + 1e-6f);
        ASSERT_GE(std::min({c.r, c.g, c.b}), 0.f);
        ASSERT_GE(c.a, 0.1f);
        ASSERT_LE(c.a, 0.2f);
    }
}

TEST(Random, GlobalFacadeFollowsItsSeed) {
    const Rng::State before = Random::GetState();
    Random::InitState(123);
    Rng reference(123);
    // Both sides must make the same calls in the same order. A facade function that drew once more
    // or once less would throw off the comparisons after it.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Random::Range(0, 1000), reference.Range(0, 1000));
        EXPECT_EQ(Random::Range(-1.f, 1.f), reference.Range(-1.f, 1.f));
        EXPECT_EQ(Random::Value(), reference.Value());
    }
    EXPECT_EQ(Random::InsideUnitSphere(), reference.InsideUnitSphere());
    EXPECT_EQ(Random::OnUnitSphere(), reference.OnUnitSphere());
    EXPECT_EQ(Random::InsideUnitCircle(), reference.InsideUnitCircle());
    EXPECT_EQ(Random::RotationUniform(), reference.RotationUniform());
    EXPECT_EQ(Random::ColorHSV(), reference.ColorHSV());

    // The returned seed must rebuild the state just set, so that a run started from entropy can be
    // replayed.
    const std::uint32_t seed = Random::InitStateFromEntropy();
    EXPECT_EQ(Random::GetState(), Rng(seed).GetState());
    Random::SetState(before); // leave the process-wide generator as other tests found it
}
