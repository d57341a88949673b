#include "engine/math/Easing.h"

#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<Ease> AllEases() {
    std::vector<Ease> out;
    for (int i = static_cast<int>(Ease::Unset); i <= static_cast<int>(Ease::InOutFlash); ++i)
        out.push_back(static_cast<Ease>(i));
    return out;
}

std::string Name(Ease e) {
    return std::string(EaseToString(e));
}

// Number of local maxima strictly inside (0, 1), sampled finely: rises followed by falls, with flat runs
// (float plateaus at a crest) in between ignored.
int InteriorPeaks(Ease e, float overshoot, float period) {
    constexpr int kSteps = 4000;
    int peaks = 0;
    int direction = 0; // +1 rising, -1 falling, 0 not yet known
    float prev = Easing::EvaluateNormalized(e, 0.f, overshoot, period);
    for (int i = 1; i < kSteps; ++i) { // the last sample (x = 1) is the end, not an interior point
        const float v = Easing::EvaluateNormalized(e, float(i) / kSteps, overshoot, period);
        if (v > prev) {
            direction = 1;
        } else if (v < prev) {
            if (direction == 1) ++peaks;
            direction = -1;
        }
        prev = v;
    }
    return peaks;
}

float MaxStep(Ease e, float overshoot, float period) {
    constexpr int kSteps = 20000;
    float maxStep = 0.f;
    float prev = 0.f;
    for (int i = 1; i <= kSteps; ++i) {
        const float v = Easing::EvaluateNormalized(e, float(i) / kSteps, overshoot, period);
        maxStep = std::max(maxStep, std::fabs(v - prev));
        prev = v;
    }
    return maxStep;
}

} // namespace

TEST(Easing, EveryEaseRunsFromZeroToOne) {
    for (Ease e : AllEases()) {
        for (float duration : {1.f, 0.25f, 3.f}) {
            EXPECT_EQ(Easing::Evaluate(e, 0.f, duration), 0.f) << Name(e);
            EXPECT_EQ(Easing::Evaluate(e, duration, duration), 1.f) << Name(e);
            // Time outside the tween is clamped.
            EXPECT_EQ(Easing::Evaluate(e, -1.f, duration), 0.f) << Name(e);
            EXPECT_EQ(Easing::Evaluate(e, duration * 2.f, duration), 1.f) << Name(e);
            // Just inside the ends the value is already close (elastic and flash included), so there is no
            // visible jump when a tween starts or completes.
            EXPECT_NEAR(Easing::Evaluate(e, duration * 1e-6f, duration), 0.f, 2e-3f) << Name(e);
            EXPECT_NEAR(Easing::Evaluate(e, duration * (1.f - 1e-6f), duration), 1.f, 2e-3f) << Name(e);
        }
    }
}

TEST(Easing, DegenerateArgumentsGiveDefinedValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Ease e : AllEases()) {
        EXPECT_EQ(Easing::Evaluate(e, 0.f, 0.f), 1.f) << Name(e) << ": a zero-length tween is complete";
        EXPECT_EQ(Easing::Evaluate(e, 0.5f, -2.f), 1.f) << Name(e);
        EXPECT_EQ(Easing::Evaluate(e, nan, 1.f), 0.f) << Name(e);
        const float v = Easing::Evaluate(e, 0.3f, 1.f, nan, nan);
        EXPECT_TRUE(std::isfinite(v) || e == Ease::InBack || e == Ease::OutBack || e == Ease::InOutBack)
            << Name(e);
        EXPECT_TRUE(std::isfinite(Easing::Evaluate(e, 0.3f, 1.f, 1e30f, 1e30f)) || e == Ease::InBack ||
                    e == Ease::OutBack || e == Ease::InOutBack)
            << Name(e);
    }
}

TEST(Easing, MonotonicFamiliesNeverGoBack) {
    int checked = 0;
    for (Ease e : AllEases()) {
        if (!Easing::IsMonotonic(e)) continue;
        ++checked;
        float prev = 0.f;
        for (int i = 1; i <= 2000; ++i) {
            const float v = Easing::Evaluate(e, i / 2000.f, 1.f);
            ASSERT_GE(v, prev - 1e-6f) << Name(e) << " at " << i / 2000.f;
            ASSERT_LE(v, 1.f + 1e-6f) << Name(e);
            prev = v;
        }
    }
    // Linear, Unset and seven families of three.
    EXPECT_EQ(checked, 23);
}

TEST(Easing, InOutFormsPassThroughTheMiddle) {
    for (Ease e : AllEases()) {
        const std::string name = Name(e);
        if (name.rfind("InOut", 0) != 0) continue;
        EXPECT_NEAR(Easing::Evaluate(e, 0.5f, 1.f), 0.5f, 1e-5f) << name;
        EXPECT_NEAR(Easing::Evaluate(e, 1.f, 2.f), 0.5f, 1e-5f) << name;
        // Point symmetry about the middle: f(x) + f(1 - x) = 1. The classic in-out elastic uses the same
        // phase in both halves, so its second half is not the mirror of the first.
        if (e == Ease::InOutElastic) continue;
        for (float x : {0.1f, 0.27f, 0.4f}) {
            EXPECT_NEAR(Easing::Evaluate(e, x, 1.f) + Easing::Evaluate(e, 1.f - x, 1.f), 1.f, 1e-4f)
                << name << " at " << x;
        }
    }
}

TEST(Easing, KnownValues) {
    struct Case {
        Ease ease;
        float x;
        float expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},     {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::InQuint, 0.5f, 0.03125f},    {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InSine, 0.5f, 0.29289322f},  {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::InExpo, 0.5f, 0.03125f},     {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InCirc, 0.6f, 0.2f},         {Ease::OutCirc, 0.4f, 0.8f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::Unset, 0.5f, 0.75f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Easing::EvaluateNormalized(c.ease, c.x), c.expected, 1e-5f)
            << Name(c.ease) << " at " << c.x;
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST(Easing, BackOvershootsByItsParameter) {
    float outMax = 0.f, inMin = 0.f, inOutMin = 0.f, inOutMax = 0.f;
    for (int i = 0; i <= 1000; ++i) {
        const float x = i / 1000.f;
        outMax = std::max(outMax, Easing::EvaluateNormalized(Ease::OutBack, x));
        inMin = std::min(inMin, Easing::EvaluateNormalized(Ease::InBack, x));
        inOutMin = std::min(inOutMin, Easing::EvaluateNormalized(Ease::InOutBack, x));
        inOutMax = std::max(inOutMax, Easing::EvaluateNormalized(Ease::InOutBack, x));
    }
    // With the default overshoot the classic back ease peaks about 10 % past the end.
    EXPECT_NEAR(outMax, 1.1f, 0.01f);
    EXPECT_NEAR(inMin, -0.1f, 0.01f);
    EXPECT_LT(inOutMin, 0.f);
    EXPECT_GT(inOutMax, 1.f);
    // No overshoot at zero; a bigger parameter overshoots further.
    for (int i = 0; i <= 100; ++i)
        EXPECT_LE(Easing::EvaluateNormalized(Ease::OutBack, i / 100.f, 0.f), 1.f + 1e-6f);
    EXPECT_GT(Easing::EvaluateNormalized(Ease::OutBack, 0.7f, 3.f),
              Easing::EvaluateNormalized(Ease::OutBack, 0.7f));
}

TEST(Easing, ElasticOscillatesAroundTheEnd) {
    // Out form overshoots past 1 and settles; in form dips below 0 before rising.
    bool above = false, belowIn = false;
    for (int i = 1; i < 1000; ++i) {
        above |= Easing::EvaluateNormalized(Ease::OutElastic, i / 1000.f) > 1.f;
        belowIn |= Easing::EvaluateNormalized(Ease::InElastic, i / 1000.f) < 0.f;
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(belowIn);
    // A longer period gives fewer oscillations over the same duration.
    EXPECT_GT(InteriorPeaks(Ease::OutElastic, 1.f, 0.1f), InteriorPeaks(Ease::OutElastic, 1.f, 0.5f));
    // The period is in time units: doubling both the duration and the period gives the same curve.
    EXPECT_NEAR(Easing::Evaluate(Ease::OutElastic, 0.3f, 1.f, 1.f, 0.2f),
                Easing::Evaluate(Ease::OutElastic, 0.6f, 2.f, 1.f, 0.4f), 1e-5f);
}

TEST(Easing, FlashCountsFlashesAndStaysContinuous) {
    struct Case {
        float overshoot;
        float period;
        int flashes;
    };
    const Case cases[] = {{kDefaultOvershoot, 0.f, 2},
                          {1.f, 0.f, 1},
                          {3.f, 0.f, 3},
                          {4.f, 1.f, 4},
                          {5.f, -1.f, 5},
                          {2.4f, 0.5f, 2},
                          {0.f, 0.f, 1},
                          {-6.f, 0.f, 1},
                          // Halves round to the even neighbour.
                          {1.5f, 0.f, 2},
                          {2.5f, 0.f, 2},
                          {3.5f, 0.f, 4},
                          {2.4999998f, 0.f, 2},
                          {2.5000002f, 0.f, 3}};
    for (const auto& c : cases) {
        // OutFlash reaches 1 on every flash; all but the last (at the very end) are interior peaks.
        EXPECT_EQ(InteriorPeaks(Ease::OutFlash, c.overshoot, c.period), c.flashes - 1)
            << "OutFlash overshoot " << c.overshoot << " period " << c.period;
        // InFlash rises through its flashes, the last ending exactly at 1.
        EXPECT_EQ(InteriorPeaks(Ease::InFlash, c.overshoot, c.period), c.flashes - 1)
            << "InFlash overshoot " << c.overshoot;
        EXPECT_EQ(InteriorPeaks(Ease::Flash, c.overshoot, c.period), c.flashes - 1)
            << "Flash overshoot " << c.overshoot;
        for (Ease e : {Ease::Flash, Ease::InFlash, Ease::OutFlash, Ease::InOutFlash}) {
            EXPECT_EQ(Easing::EvaluateNormalized(e, 0.f, c.overshoot, c.period), 0.f) << Name(e);
            EXPECT_EQ(Easing::EvaluateNormalized(e, 1.f, c.overshoot, c.period), 1.f) << Name(e);
            EXPECT_LT(MaxStep(e, c.overshoot, c.period), 0.01f)
                << Name(e) << " jumps, overshoot " << c.overshoot;
            for (int i = 0; i <= 200; ++i) {
                const float v = Easing::EvaluateNormalized(e, i / 200.f, c.overshoot, c.period);
                ASSERT_GE(v, -1e-6f) << Name(e);
                ASSERT_LE(v, 1.f + 1e-6f) << Name(e);
            }
        }
    }
}

TEST(Easing, AFlashCountCountsOnlyAsTheWholeNumberItRoundsTo) {
    const float counts[] = {1.f,  1.2f, 1.5f, kDefaultOvershoot, 2.5f, 2.5000002f, 3.49f, 3.5f, 4.5f, 7.f,
                            8.5f, 99.5f, 100.5f, 4095.5f, 99999.5f, 100000.f, 1e9f, -3.f, 0.4999f};
    for (const float count : counts) {
        const float whole = static_cast<float>(std::clamp(Mathf::RoundToInt(std::clamp(count, 1.f, 1e5f)), 1, 100000));
        for (Ease e : {Ease::Flash, Ease::InFlash, Ease::OutFlash, Ease::InOutFlash})
            for (int i = 1; i < 64; ++i) {
                const float x = static_cast<float>(i) / 64.f + 1e-3f;
                const float a = Easing::EvaluateNormalized(e, x, count, 0.3f);
                const float b = Easing::EvaluateNormalized(e, x, whole, 0.3f);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << Name(e) << " count " << count << " x " << x;
            }
    }
}

TEST(Easing, FlashDecaySetsHowFastTheFlashesFade) {
    // OutFlash dips between flashes; with a fast (ease-out) decay the dips fill in sooner, so the first dip
    // is shallower than with an even decay, and deeper with a slow (ease-in) one.
    auto firstDip = [](float period) {
        float lowest = 1.f;
        // With three flashes the first dip sits at x = 2/5.
        for (int i = 300; i <= 500; ++i)
            lowest = std::min(lowest, Easing::EvaluateNormalized(Ease::OutFlash, i / 1000.f, 3.f, period));
        return lowest;
    };
    EXPECT_GT(firstDip(1.f), firstDip(0.f));
    EXPECT_LT(firstDip(-1.f), firstDip(0.f));
    // Values beyond [-1, 1] are clamped.
    EXPECT_EQ(Easing::EvaluateNormalized(Ease::OutFlash, 0.4f, 3.f, 5.f),
              Easing::EvaluateNormalized(Ease::OutFlash, 0.4f, 3.f, 1.f));
}

TEST(Easing, NamesRoundTrip) {
    for (Ease e : AllEases()) {
        const auto parsed = EaseFromString(EaseToString(e));
        ASSERT_TRUE(parsed.has_value()) << Name(e);
        EXPECT_EQ(*parsed, e);
    }
    EXPECT_EQ(EaseFromString("InOutBack"), Ease::InOutBack);
    for (const char* bad : {"", "inoutback", "InOutBack ", "Back", "OutQuad2", "Linear\n"})
        EXPECT_FALSE(EaseFromString(bad).has_value()) << '"' << bad << '"';
}
