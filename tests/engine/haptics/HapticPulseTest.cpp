// The one pulse table every haptics backend plays: what each preset and emphasis becomes
// as the browser's vibrate steps, and as one rumble span on a motor that cannot pause.
#include "engine/haptics/Haptics.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

using namespace engine;

namespace {

struct PresetCase {
    HapticPreset preset;
    std::vector<int> steps; // on, off, on, ...
    int spanMs;
};

const PresetCase PresetCases[] = {
    {HapticPreset::None, {}, 0},
    {HapticPreset::Selection, {15}, 15},
    {HapticPreset::Success, {20, 20, 20}, 60},
    {HapticPreset::Warning, {35, 20, 35}, 90},
    {HapticPreset::Failure, {30, 15, 30, 15, 30}, 120},
    {HapticPreset::LightImpact, {20}, 20},
    {HapticPreset::MediumImpact, {30}, 30},
    {HapticPreset::HeavyImpact, {40}, 40},
    {HapticPreset::RigidImpact, {15}, 15},
    {HapticPreset::SoftImpact, {45}, 45},
};

} // namespace

TEST(HapticPulse, EveryPresetHasItsStepsAndSpan) {
    for (int n = -1; n <= 8; ++n) {
        ASSERT_TRUE(IsHapticPreset(n));
        const auto preset = static_cast<HapticPreset>(n);
        const PresetCase* c = nullptr;
        for (const auto& pc : PresetCases)
            if (pc.preset == preset) c = &pc;
        ASSERT_NE(c, nullptr) << "no case for preset " << n;
        SCOPED_TRACE(std::string(HapticPresetName(preset)));

        const HapticPulse pulse = PulseOf(preset);
        const std::vector<int> steps = VibrationSteps(pulse);
        EXPECT_EQ(steps, c->steps);
        EXPECT_EQ(pulse.SpanMs(), c->spanMs);
        // The steps fill exactly the span a rumble plays, and stay in the browser's range.
        EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), 0), c->spanMs);
        for (int ms : steps)
            EXPECT_TRUE(ms > 0 && ms <= 1000) << ms;
        EXPECT_EQ(pulse.Silent(), preset == HapticPreset::None);
        if (!pulse.Silent()) {
            EXPECT_TRUE(pulse.strength > 0.f && pulse.strength <= 1.f);
        }
    }
    // Outside the numbered range there is nothing to play.
    EXPECT_TRUE(PulseOf(static_cast<HapticPreset>(9)).Silent());
    EXPECT_TRUE(PulseOf(static_cast<HapticPreset>(-7)).Silent());
}

TEST(HapticPulse, WeightsAndSeveritiesKeepTheirOrder) {
    // Where a motor has a strength it tells the kinds apart; where it has none the
    // notifications still differ by their taps from any impact.
    const auto strength = [](HapticPreset p) { return PulseOf(p).strength; };
    EXPECT_LT(strength(HapticPreset::LightImpact), strength(HapticPreset::MediumImpact));
    EXPECT_LT(strength(HapticPreset::MediumImpact), strength(HapticPreset::HeavyImpact));
    EXPECT_LT(strength(HapticPreset::Success), strength(HapticPreset::Warning));
    EXPECT_LT(strength(HapticPreset::Warning), strength(HapticPreset::Failure));
    for (auto p : {HapticPreset::Success, HapticPreset::Warning, HapticPreset::Failure})
        EXPECT_GT(PulseOf(p).taps, 1) << HapticPresetName(p);
}

TEST(HapticPulse, EmphasisIsClampedAndSharperIsShorter) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float amplitude, frequency;
        float strength;
        std::vector<int> steps;
    } cases[] = {
        {0.35f, 0.3f, 0.35f, {33}}, // the shipped "Wood" pulse: 40 - 7.5, rounded
        {1.f, 0.f, 1.f, {40}},      {1.f, 1.f, 1.f, {15}},
        {0.5f, 0.5f, 0.5f, {28}},   {2.f, -1.f, 1.f, {40}},  // both clamped
        {0.5f, 5.f, 0.5f, {15}},    {0.5f, nan, 0.5f, {40}}, // an unreadable sharpness counts as 0
        {0.5f, inf, 0.5f, {15}},    {0.f, 0.5f, 0.f, {}},    // no strength: nothing
        {-0.3f, 0.5f, 0.f, {}},     {nan, 0.5f, 0.f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "amplitude " << c.amplitude << ", frequency " << c.frequency);
        const HapticPulse pulse = EmphasisPulse(c.amplitude, c.frequency);
        EXPECT_FLOAT_EQ(pulse.Silent() ? 0.f : pulse.strength, c.strength);
        EXPECT_EQ(VibrationSteps(pulse), c.steps);
        EXPECT_EQ(pulse.SpanMs(), c.steps.empty() ? 0 : c.steps.front());
    }
}
