// The game's sound and haptics on the shipped content, played by the autopilot: music from the
// first frame, each effect in the frame its moment happens, a mix that never clips, the stored
// mutes and the vibration switch holding over a restart, and the vibrations' patterns.
#include "tests/game/EndToEnd/EndToEndSupport.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Object.h"
#include "game/Audio/AudioController.h"
#include "game/Audio/VibrationManager.h"
#include "game/Production/Door.h"
#include "game/Production/MoneyArea.h"
#include "game/Money/MoneySystem.h"
#include "game/Production/Player.h"
#include "game/Stacking/StackSystem.h"
#include "tests/game/Audio/AudioTestSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace end_to_end {

namespace {

using Autoplay::AutoplaySession;
using Kaldor::Audio::AudioController;
using Kaldor::Audio::AudioGroup;
using Kaldor::Vibrations::VibrationManager;
using Kind = engine::RecordingHaptics::Event::Kind;

constexpr int Rate = 48000;
constexpr int FramesPerStep = Rate / 60; // the runner's frame, in output samples

/// Pulls one game frame of sound from the engine's output, as a device would.
struct Output {
    std::vector<float> buffer = std::vector<float>(std::size_t(FramesPerStep) * 2);
    float peak = 0.f;
    int silentRun = 0, longestSilence = 0;

    float Pull() {
        engine::AudioSystem::Current()->Mix(buffer.data(), FramesPerStep, 2, Rate);
        float top = 0.f;
        for (float v : buffer)
            top = std::max(top, std::abs(v));
        peak = std::max(peak, top);
        silentRun = top == 0.f ? silentRun + 1 : 0;
        longestSilence = std::max(longestSilence, silentRun);
        return top;
    }
};

bool MusicVoiceSounds() {
    for (const auto& v : engine::AudioSystem::Current()->ActiveVoices())
        if (v.clip && v.clip->Path().rfind("KaldorBase/Audio/Clips/MusicLoop", 0) == 0 && v.gain > 0.f)
            return true;
    return false;
}

std::set<long long> AsSet(const std::vector<long long>& v) {
    return {v.begin(), v.end()};
}

struct SoundAndHapticsTest : EndToEndTest {
    audio_testing::SoundProbe* probe = nullptr;
    std::shared_ptr<engine::RecordingHaptics> haptics;

    AutoplaySession& LaunchListening() {
        AutoplaySession& s = Launch();
        haptics = audio_testing::RecordHaptics();
        probe = audio_testing::AddSoundProbe();
        engine::Object::DontDestroyOnLoad(probe->gameObject());
        return s;
    }
    /// Frames with a haptic event matching `match`.
    std::vector<long long>
    HapticFrames(const std::function<bool(const engine::RecordingHaptics::Event&)>& match) {
        std::vector<long long> out;
        for (auto& e : haptics->Events())
            if (match(e)) out.push_back(e.frame);
        return out;
    }
};

TEST_F(SoundAndHapticsTest, LevelOneHasMusicFromTheFirstFrameAndEachEffectInTheFrameOfItsMoment) {
    {
        // The very first frame of a fresh install already sounds.
        engine::HeadlessOptions o;
        o.contentRoot = content.Root();
        o.dataDir = data.Path();
        engine::Headless first(o);
        first.Boot();
        first.Step();
        EXPECT_TRUE(MusicVoiceSounds()) << "music plays from frame 1";
        Output out;
        EXPECT_GT(out.Pull(), 0.01f) << "and reaches the output";
        first.Quit();
    }
    ResetProcess();
    std::filesystem::remove_all(data.Path());
    std::filesystem::create_directories(data.Path());

    AutoplaySession& s = LaunchListening();
    Output out;
    std::vector<long long> pickUps, collections, doorFrames;
    int fed = 0;
    int framesWithoutMusic = 0;
    int lastCount = 0;
    int lastPile = 0;
    bool doorDone = false;
    BigInteger lastMoney = MoneySystem::CurrentMoney();
    engine::Handle<Player> subscribed;
    AutoplaySession::Hooks hooks;
    hooks.onFrame = [&] {
        const long long frame = engine::Time::FrameCount();
        out.Pull();
        if (!MusicVoiceSounds()) ++framesWithoutMusic;
        Player* p = Player::Instance();
        if (p && subscribed.Get() != p) {
            subscribed = engine::Handle<Player>(p);
            p->Unload().AddListener(this, [&] { ++fed; });
            lastCount = p->Stack() ? p->Stack()->GetTotalCount() : 0;
        }
        if (p && p->Stack()) {
            const int count = p->Stack()->GetTotalCount();
            if (count > lastCount) pickUps.push_back(frame);
            lastCount = count;
        }
        if (auto* area = MoneyArea::Instance()) {
            const BigInteger money = MoneySystem::CurrentMoney();
            if (lastPile > 0 && area->Count() == 0 && money > lastMoney) collections.push_back(frame);
            lastPile = area->Count();
            lastMoney = money;
        }
        if (auto* door = Door::Instance()) {
            if (door->IsDone() && !doorDone) doorFrames.push_back(frame);
            doorDone = door->IsDone();
        }
    };
    const auto outcome = s.PlayLevel({}, hooks);
    if (auto* p = subscribed.Get()) p->Unload().RemoveListener(this);
    ASSERT_TRUE(outcome.completed) << outcome.failure;

    EXPECT_EQ(framesWithoutMusic, 0) << "the playlist runs on, track after track, through the level";
    // The loops end on a rest: a few frames of true silence at a seam, never more than a beat's worth.
    EXPECT_LE(out.longestSilence, 15);
    EXPECT_LE(out.peak, engine::AudioSystem::LimiterCeiling()) << "the mix never goes above -1 dBFS";
    EXPECT_GT(out.peak, 0.2f);

    // Every pick-up is heard in its frame; the pick-up vibration (named after the item) comes with it.
    ASSERT_FALSE(pickUps.empty());
    const auto pickUpSounds = AsSet(probe->FramesOf("PickUp"));
    for (long long f : pickUps)
        EXPECT_TRUE(pickUpSounds.count(f)) << "no pick-up sound at frame " << f;
    const auto itemPulses = HapticFrames([](const auto& e) { return e.kind == Kind::Emphasis; });
    EXPECT_EQ(AsSet(itemPulses), pickUpSounds) << "each pick-up sound comes with its item's pulse";
    // The pulses are the items' own: level 1 carries wood, metal and plastic.
    std::set<std::pair<float, float>> patterns;
    for (auto& e : haptics->Events())
        if (e.kind == Kind::Emphasis) patterns.insert({e.amplitude, e.frequency});
    EXPECT_EQ(patterns, (std::set<std::pair<float, float>>{{0.35f, 0.3f}, {0.45f, 0.8f}, {0.3f, 0.55f}}));

    // Items reaching a machine are heard and felt ("Unload", a light impact) from the first one on.
    // They arrive in quick runs at times, one a frame, so both follow their spacing rules: one sound
    // per 70 ms (the effect's interval) and one pulse per 50 ms (the haptics rate limit).
    const auto unloadSounds = probe->FramesOf("Unload");
    const auto unloadPulses = HapticFrames([](const auto& e) {
        return e.kind == Kind::Preset && e.preset == engine::HapticPreset::LightImpact;
    });
    EXPECT_GT(fed, 0);
    ASSERT_FALSE(unloadSounds.empty());
    ASSERT_FALSE(unloadPulses.empty());
    EXPECT_EQ(unloadSounds.front(), unloadPulses.front())
        << "the first arrival is heard and felt in one frame";
    EXPECT_LE(int(unloadPulses.size()), fed);
    EXPECT_GE(int(unloadPulses.size()) * 3, fed)
        << "at one item a frame, at most three arrive within one rate-limit window of three frames";
    for (std::size_t i = 1; i < unloadSounds.size(); ++i)
        EXPECT_GE(unloadSounds[i] - unloadSounds[i - 1], 5) << "sounds closer than the effect's interval";
    for (std::size_t i = 1; i < unloadPulses.size(); ++i)
        EXPECT_GE(unloadPulses[i] - unloadPulses[i - 1], 3) << "pulses closer than the rate limit";

    // Landing items ring the coin.
    const auto coins = probe->FramesOf("Coin");
    ASSERT_FALSE(coins.empty());
    EXPECT_GE(coins.front(), pickUps.front());

    // Each collection of the money pile is heard and felt ("Money", a success) in its frame.
    ASSERT_FALSE(collections.empty());
    EXPECT_EQ(AsSet(probe->FramesOf("Money")), AsSet(collections));
    EXPECT_EQ(AsSet(HapticFrames([](const auto& e) {
                  return e.kind == Kind::Preset && e.preset == engine::HapticPreset::Success;
              })),
              AsSet(collections));

    // The door, once, when the character walks in.
    ASSERT_EQ(doorFrames.size(), 1u);
    EXPECT_EQ(probe->FramesOf("Door"), doorFrames);
    EXPECT_EQ(probe->Count("?"), 0) << "every sound that played is one of the content's";
}

TEST_F(SoundAndHapticsTest, MutesStoredThroughTheSettingsSilenceTheirGroupAlsoAfterARestart) {
    AutoplaySession& s = LaunchListening();
    AudioController::SetMute(AudioGroup::SFX, true);
    ASSERT_TRUE(s.PlayUntil([&] { return probe->Count("PickUp") >= 2; }, 60 * 60));
    Output out;
    int effectVoices = 0;
    for (const auto& v : engine::AudioSystem::Current()->ActiveVoices()) {
        const bool music = v.clip && v.clip->Path().rfind("KaldorBase/Audio/Clips/MusicLoop", 0) == 0;
        if (!music) {
            ++effectVoices;
            EXPECT_EQ(v.gain, 0.f) << v.clip->Path() << " sounds through a muted group";
        } else {
            EXPECT_GT(v.gain, 0.f);
        }
    }
    EXPECT_GT(out.Pull(), 0.f) << "music still plays";
    AudioController::SetMute(AudioGroup::Music, true);
    s.Step();
    EXPECT_EQ(out.Pull(), 0.f);
    Quit();
    const auto keys = StoredKeys();
    ASSERT_TRUE(keys.count("Audio_SFXVolume_Mute"));
    EXPECT_EQ(std::get<std::int32_t>(keys.at("Audio_SFXVolume_Mute")), 1);
    EXPECT_EQ(std::get<std::int32_t>(keys.at("Audio_MusicVolume_Mute")), 1);

    AutoplaySession& again = LaunchListening();
    EXPECT_TRUE(AudioController::GetMute(AudioGroup::SFX));
    EXPECT_TRUE(AudioController::GetMute(AudioGroup::Music));
    ASSERT_TRUE(again.PlayUntil([&] { return probe->Count("PickUp") >= 1; }, 60 * 60));
    Output quiet;
    for (int i = 0; i < 30; ++i) {
        again.Step();
        quiet.Pull();
    }
    EXPECT_EQ(quiet.peak, 0.f) << "both groups stay muted after the restart";
    AudioController::SetMute(AudioGroup::Music, false);
    again.Step();
    EXPECT_GT(quiet.Pull(), 0.f) << "unmuting brings the music back";
}

TEST_F(SoundAndHapticsTest, VibrationSwitchedOffStaysOffAfterARestart) {
    AutoplaySession& s = LaunchListening();
    ASSERT_NE(VibrationManager::Instance(), nullptr);
    VibrationManager::Instance()->SetCanVibrate(false);
    ASSERT_TRUE(s.PlayUntil([&] { return probe->Count("Unload") >= 1; }, 60 * 120));
    EXPECT_TRUE(haptics->Events().empty());
    Quit();
    EXPECT_EQ(std::get<std::int32_t>(StoredKeys().at("CanVibrate")), 0);

    AutoplaySession& again = LaunchListening();
    EXPECT_FALSE(VibrationManager::Instance()->CanVibrate());
    ASSERT_TRUE(again.PlayUntil([&] { return probe->Count("PickUp") >= 3; }, 60 * 120));
    EXPECT_TRUE(haptics->Events().empty());
}

} // namespace

} // namespace end_to_end
