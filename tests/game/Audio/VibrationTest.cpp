// Vibrations by key: presets and single pulses reaching the haptics backend, repeated pulses by
// count and by time, one replacing another, the player's switch and what a restart finds, the
// per-key rate limit, and assets that break the rules.
#include "engine/core/Log.h"
#include "game/Audio/VibrationManager.h"
#include "game/Framework/MyPrefs.h"
#include "tests/game/Audio/AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace Kaldor::Vibrations;
using engine::HapticPreset;
using Kind = engine::RecordingHaptics::Event::Kind;

namespace {

// SetUp writes five valid vibrations, and a test may add more before it calls Start. Pulses are
// read back from a recording backend, so the checks concern what reached the device layer and in
// which frame.
struct VibrationTest : audio_testing::AudioFixture {
    // Each Start puts in a new recorder, so events from an earlier boot are gone after the next
    // one.
    std::shared_ptr<engine::RecordingHaptics> haptics;

    void SetUp() override {
        AudioFixture::SetUp();
        // The number 4 is read back as LightImpact by the tests below.
        Vibration("Tap", R"("vibrationType": "Preset", "presetType": 4)");
        Vibration("Buzz", R"("vibrationType": "Custom", "intensity": 0.7, "sharpness": 0.2)");
        Vibration("Three",
                  R"("vibrationType": "Custom", "intensity": 0.6, "sharpness": 0.4, "continuous": true,
                              "timeInterval": 0.25, "continuousType": "CountLimit", "count": 3)");
        Vibration("Timed",
                  R"("vibrationType": "Custom", "intensity": 0.5, "sharpness": 0.5, "continuous": true,
                              "timeInterval": 0.375, "continuousType": "TimeLimit", "time": 1.25)");
        // No continuousType is given, and the repetition then runs until StopContinuous or until
        // another one replaces it.
        Vibration("Forever",
                  R"("vibrationType": "Custom", "intensity": 0.9, "sharpness": 0.9, "continuous": true,
                                "timeInterval": 0.25)");
    }
    // `fields` must not be empty, because the comma before it is written in every case.
    void Vibration(const std::string& key, const std::string& fields) const {
        Write("Resources/KaldorBase/Vibration/" + key + ".json",
              R"({"type": "VibrationData", "key": ")" + key + "\", " + fields + "}");
    }
    // The recorder is installed before the manager exists, so it is in place for the first thing
    // the manager plays. A second call boots again, and references from the first must not be used
    // after it.
    VibrationManager& Start() {
        Run();
        haptics = audio_testing::RecordHaptics();
        auto* go = new engine::GameObject("Vibration");
        return *go->AddComponent<VibrationManager>();
    }
    /// Frames (counted from now) with a pulse, over the next `frames` frames.
    std::vector<int> PulseFrames(int frames) {
        // A frame is listed once however many events it brought. The number is the distance from
        // the frame in which the call was made, so 1 is the very next step.
        std::vector<int> out;
        const long long from = engine::Time::FrameCount();
        for (int i = 0; i < frames; ++i) {
            const std::size_t before = haptics->Events().size();
            h->Step();
            if (haptics->Events().size() > before) out.push_back(int(engine::Time::FrameCount() - from));
        }
        return out;
    }
};

TEST_F(VibrationTest, PresetsAndSinglePulsesReachTheBackend) {
    VibrationManager& v = Start();
    EXPECT_TRUE(v.CanVibrate()) << "on by default";
    v.Play("Tap");
    h->Step();
    v.Play("Buzz");
    // Buzz is already recorded although no step followed it: presets and single pulses are sent
    // inside Play, whereas repetitions start on the next frame.
    ASSERT_EQ(haptics->Events().size(), 2u);
    EXPECT_EQ(haptics->Events()[0].kind, Kind::Preset);
    EXPECT_EQ(haptics->Events()[0].preset, HapticPreset::LightImpact);
    EXPECT_EQ(haptics->Events()[1].kind, Kind::Emphasis);
    EXPECT_FLOAT_EQ(haptics->Events()[1].amplitude, 0.7f);
    EXPECT_FLOAT_EQ(haptics->Events()[1].frequency, 0.2f);
    v.Play("");
    v.Play("Nope");
    EXPECT_EQ(haptics->Events().size(), 2u) << "an empty or unknown key plays nothing";
}

TEST_F(VibrationTest, RepeatedPulsesCountOffByNumberOrTime) {
    VibrationManager& v = Start();
    // Count 3 every 0.25 s (two frames): the first on the next frame, then one per interval.
    v.Play("Three");
    // The repetition counts as running from the moment of Play, before its first pulse.
    EXPECT_TRUE(v.IsContinuous());
    // Ten frames reach well past the third pulse at 5, so a fourth at 7 would be caught.
    EXPECT_EQ(PulseFrames(10), (std::vector<int>{1, 3, 5}));
    EXPECT_FALSE(v.IsContinuous());
    // 1.25 s every 0.375 s: floor(3.33) = 3 pulses, three frames apart.
    v.Play("Timed");
    // A fourth pulse would fall on frame 10, inside the twelve frames watched.
    EXPECT_EQ(PulseFrames(12), (std::vector<int>{1, 4, 7}));
    for (auto& e : haptics->Events())
        EXPECT_EQ(e.kind, Kind::Emphasis);
    EXPECT_FLOAT_EQ(haptics->Events().back().amplitude, 0.5f);
}

TEST_F(VibrationTest, ASecondRepetitionReplacesTheFirstAndTheSwitchDoesNotStopOne) {
    VibrationManager& v = Start();
    v.Play("Three");
    PulseFrames(2);
    v.Play("Forever"); // replaces the counted one, from its own first pulse
    haptics->Clear();
    EXPECT_EQ(PulseFrames(5), (std::vector<int>{1, 3, 5}));
    // The counted repetition would have had pulses left at frames 1 and 3 as well, so the frame
    // numbers alone cannot show that it ended. The amplitude can: 0.9 belongs to the new one and
    // 0.6 to the old.
    for (auto& e : haptics->Events())
        EXPECT_FLOAT_EQ(e.amplitude, 0.9f);
    v.SetCanVibrate(false);
    // Pulses come every second frame and the last was on the fifth, so the next four frames hold
    // two, at 2 and 4.
    EXPECT_EQ(PulseFrames(4).size(), 2u) << "switching off leaves a running repetition alone";
    v.StopContinuous();
    EXPECT_TRUE(PulseFrames(6).empty());
}

TEST_F(VibrationTest, SwitchedOffNothingPlaysAlsoAfterARestart) {
    VibrationManager& v = Start();
    v.SetCanVibrate(false);
    // The fallback of -1 tells a stored 0 from a value that was not saved.
    EXPECT_EQ(Wexa::Utilities::MyPrefs::GetInt("CanVibrate", -1), 0);
    for (const char* key : {"Tap", "Buzz", "Three"})
        v.Play(key);
    // A repetition would begin on the next frame, so a few steps must pass before an empty record
    // means that Three was refused too.
    PulseFrames(4);
    EXPECT_TRUE(haptics->Events().empty());
    h->Step();

    VibrationManager& again = Start();
    // The new manager was not told about the switch; it finds the value in the saved preferences.
    EXPECT_FALSE(again.CanVibrate());
    again.Play("Tap");
    EXPECT_TRUE(haptics->Events().empty());
    again.SetCanVibrate(true);
    again.Play("Tap");
    EXPECT_EQ(haptics->Events().size(), 1u);
}

TEST_F(VibrationTest, OneKeyPulsesAtMostOncePer50Milliseconds) {
    Run();
    // 64 frames a second here (exact in binary): 50 ms lies between the third and fourth frame.
    h.reset();
    // The old engine was reset before this one is made. Assigning the new one straight away would
    // build it while the old one still existed.
    engine::HeadlessOptions o;
    o.contentRoot = dir.Path();
    o.prefsBackend = store;
    // Three frames are 0.046875 s, just short of the limit, and four are 0.0625 s. A burst
    // starting at 0 is therefore let through again at 4 and 8.
    o.frameTime = 1.f / 64.f;
    o.runStartupHooks = false;
    h = std::make_unique<engine::Headless>(o);
    h->Boot();
    haptics = audio_testing::RecordHaptics();
    auto& v = *(new engine::GameObject("Vibration"))->AddComponent<VibrationManager>();
    h->Step();
    std::vector<int> tapFrames;
    for (int frame = 0; frame < 12; ++frame) {
        const std::size_t before = haptics->Events().size();
        v.Play("Tap"); // a burst: every frame
        // The record is compared around Play itself, before the step, so the pulse is put down to
        // the frame that asked for it.
        if (haptics->Events().size() > before) tapFrames.push_back(frame);
        h->Step();
    }
    EXPECT_EQ(tapFrames, (std::vector<int>{0, 4, 8}));
    haptics->Clear();
    v.Play("Buzz");
    EXPECT_EQ(haptics->Events().size(), 1u) << "the limit is per key";
}

TEST_F(VibrationTest, AssetsBreakingTheRulesAreRejectedByName) {
    Vibration("Fast", R"("vibrationType": "Custom", "continuous": true, "timeInterval": 0.05)");
    Vibration("Once", R"("vibrationType": "Custom", "continuous": true, "timeInterval": 0.2,
                         "continuousType": "CountLimit", "count": 1)");
    Vibration("Loud", R"("vibrationType": "Custom", "intensity": 4)");
    Vibration("Odd", R"("vibrationType": "Preset", "presetType": 12)");
    Write("Resources/KaldorBase/Vibration/TapAgain.json",
          R"({"type": "VibrationData", "key": "Tap", "presetType": 6})");
    // Assets are checked as the manager loads them, so the capture must be in place before Start.
    engine::LogCapture log;
    VibrationManager& v = Start();
    // Both the file and the field have to be named, so that whoever wrote the asset can find the
    // mistake.
    for (const char* field : {"Fast.json", "timeInterval", "Once.json", "count", "Loud.json", "intensity",
                              "Odd.json", "presetType"})
        EXPECT_TRUE(log.Contains(field)) << field;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "two vibrations have the key \"Tap\""));
    for (const char* key : {"Fast", "Once", "Loud", "Odd"})
        EXPECT_EQ(v.Data(key), nullptr) << key;
    ASSERT_NE(v.Data("Tap"), nullptr);
    // The second Tap asks for preset 6, so LightImpact shows that the later asset did not
    // overwrite the first.
    EXPECT_EQ(v.Data("Tap")->presetType, HapticPreset::LightImpact) << "the first asset with a key is kept";
}

} // namespace
