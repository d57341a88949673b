// Volumes and mutes of the mixer groups: the decibel rule, the first run, muting and unmuting,
// what is stored and what a restart finds, and a group listed twice.
#include "engine/audio/Decibels.h"
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/Audio/AudioController.h"
#include "game/Audio/AudioExtensions.h"
#include "game/Framework/MyPrefs.h"
#include "tests/game/Audio/AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace Kaldor::Audio;
using Kaldor::Extensions::AudioExtensions;
using Wexa::Utilities::MyPrefs;

namespace {

using AudioGroups = audio_testing::AudioFixture;

// The rule is 20 * log10(volume) with a floor of -80 dB, checked on the mixer parameter itself,
// with no AudioController involved.
TEST_F(AudioGroups, LinearVolumesBecomeDecibelsAndBack) {
    Run();
    struct Case {
        float volume;
        float db;
    };
    // Half volume gives 20 * log10(0.5) = -6.0206. For 0.00005 the logarithm alone would give
    // about -86, so that row shows the floor; 2 shows that there is no ceiling at 0 dB.
    const Case cases[] = {
        {1.f, 0.f},
        {0.5f, -6.0206f},
        {0.01f, -40.f},
        {0.0001f, -80.f} /* the logarithm */,
        {0.00005f, -80.f} /* the cut-off */,
        {0.f, -80.f},
        {2.f, 6.0206f} /* nothing clamps */,
    };
    for (const Case& c : cases) {
        AudioExtensions::SetVolume(Mixer(), "MusicVolume", c.volume);
        EXPECT_NEAR(Db("MusicVolume"), c.db, 1e-3f) << c.volume;
    }
    // Silence does not read back as 0: it is held as -80 dB, and 10^(-80 / 20) is 0.0001.
    AudioExtensions::SetVolume(Mixer(), "MusicVolume", 0.f);
    EXPECT_NEAR(AudioExtensions::GetVolume(Mixer(), "MusicVolume"), 0.0001f, 1e-7f);
    AudioExtensions::SetVolume(Mixer(), "MusicVolume", 0.25f);
    EXPECT_NEAR(AudioExtensions::GetVolume(Mixer(), "MusicVolume"), 0.25f, 1e-6f);
    // A parameter the mixer does not expose reads as exactly 0, which a known parameter at the
    // floor does not.
    EXPECT_EQ(AudioExtensions::GetVolume(Mixer(), "NoSuchParameter"), 0.f);
}

TEST_F(AudioGroups, FirstRunPlaysEverythingAtFullVolumeAndStoresNothing) {
    Run();
    // The rig needs the engine from Run(), and the Step after it lets the manager start before the
    // controller is asked.
    ASSERT_NE(audio_testing::BuildAudioRig(), nullptr);
    h->Step();
    ASSERT_TRUE(AudioController::IsInitialized());
    for (AudioGroup g : {AudioGroup::Master, AudioGroup::Music, AudioGroup::SFX}) {
        EXPECT_FLOAT_EQ(AudioController::GetVolume(g), 1.f) << AudioGroupName(g);
        EXPECT_FALSE(AudioController::GetMute(g)) << AudioGroupName(g);
    }
    for (const char* p : {"MasterVolume", "MusicVolume", "SFXVolume"})
        EXPECT_FLOAT_EQ(Db(p), 0.f) << p;
    // Quit comes before the store is read, so that anything written on shutdown would be seen as
    // well.
    h->Quit();
    EXPECT_TRUE(store->Load().entries.empty()) << "nothing is written until the player changes something";
}

// Volume and mute are separate facts: the mixer hears their combination, while the controller and
// the store keep both.
TEST_F(AudioGroups, MuteKeepsTheVolumeAndBothSurviveARestart) {
    Run();
    ASSERT_NE(audio_testing::BuildAudioRig(), nullptr);
    h->Step();
    AudioController::SetVolume(AudioGroup::Music, 0.7f);
    AudioController::SetMute(AudioGroup::Music, true);
    EXPECT_FLOAT_EQ(Db("MusicVolume"), -80.f);
    EXPECT_FLOAT_EQ(AudioController::GetVolume(AudioGroup::Music), 0.7f) << "muting keeps the chosen volume";
    // The keys are "Audio_" plus the exposed parameter's name, with "_Mute" added for the switch.
    // The fallback of -1 is no valid value, so a missing entry cannot pass for a stored one.
    EXPECT_FLOAT_EQ(MyPrefs::GetFloat("Audio_MusicVolume", -1.f), 0.7f);
    EXPECT_EQ(MyPrefs::GetInt("Audio_MusicVolume_Mute", -1), 1) << "stored as the integer 1";
    // The same entry read without MyPrefs, which pins the full key including the prefix it adds.
    // Changing that prefix would lose the settings players have already saved.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("CarryFactoryKaldorAudio_MusicVolume_Mute", -1), 1);
    AudioController::SetMute(AudioGroup::Music, false);
    // 20 * log10(0.7) = -3.098, so the volume comes from the kept 0.7 and not from full.
    EXPECT_NEAR(Db("MusicVolume"), -3.098f, 1e-3f) << "unmuting restores the volume";
    // Muted again, now with SFX too, so the restart has one group with a changed volume and one
    // with only the switch to restore.
    AudioController::SetMute(AudioGroup::Music, true);
    AudioController::SetMute(AudioGroup::SFX, true);
    h->Step();

    Run(); // a new process on the same store
    // Asked before the new rig exists: a true here could only come from state left behind by the
    // previous engine.
    EXPECT_FALSE(AudioController::IsInitialized()) << "the old engine's manager let go of its groups";
    ASSERT_NE(audio_testing::BuildAudioRig(), nullptr);
    h->Step();
    // The stored switch reaches the mixer at startup, without anyone calling SetMute in this run.
    EXPECT_FLOAT_EQ(Db("MusicVolume"), -80.f);
    EXPECT_FLOAT_EQ(Db("SFXVolume"), -80.f);
    EXPECT_FLOAT_EQ(Db("MasterVolume"), 0.f);
    EXPECT_TRUE(AudioController::GetMute(AudioGroup::Music));
    EXPECT_FLOAT_EQ(AudioController::GetVolume(AudioGroup::Music), 0.7f);

    // A volume set on a muted group is heard at once, while the switch stays recorded as on.
    AudioController::SetVolume(AudioGroup::SFX, 0.5f);
    // 0.5 lifts the parameter from -80 to -6.0206 dB although the mute was never taken back.
    EXPECT_NEAR(Db("SFXVolume"), -6.0206f, 1e-3f);
    EXPECT_TRUE(AudioController::GetMute(AudioGroup::SFX));
}

TEST_F(AudioGroups, BadStoredValuesAndDuplicateGroupsAreReportedNotUsed) {
    Run();
    // Written before the rig is built, because the manager has to meet the bad value when it first
    // reads its settings.
    MyPrefs::SetFloat("Audio_SFXVolume", 7.5f); // damaged or foreign
    engine::LogCapture log;
    // SFX is listed twice with different parameters, so the mixer shows which entry won. Music has
    // no entry at all, which the last checks rely on.
    engine::Template t("Tests/DoubleGroup", engine::ParseJsonText(R"({"name": "Audio", "components": [
        {"type": "AudioManager", "audioMixer": "KaldorBase/Audio/Mixer",
         "groupValues": [{"audioGroup": "SFX", "exposedName": "SFXVolume"},
                         {"audioGroup": "SFX", "exposedName": "MusicVolume"}]}]})",
                                                                  "test"));
    ASSERT_NE(engine::Instantiate(t), nullptr);
    h->Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AudioController GroupValuesMap contains: SFX"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Audio_SFXVolume"));
    // The stored 7.5 is set aside for the first-run volume of 1; it is not clamped or passed on to
    // the mixer.
    EXPECT_FLOAT_EQ(AudioController::GetVolume(AudioGroup::SFX), 1.f);
    // Muting makes the choice visible: the first entry's parameter drops to -80 dB, while
    // MusicVolume, named by the second, stays at 0.
    AudioController::SetMute(AudioGroup::SFX, true);
    EXPECT_FLOAT_EQ(Db("SFXVolume"), -80.f) << "the first entry for the group is the one used";
    EXPECT_FLOAT_EQ(Db("MusicVolume"), 0.f);
    // A group that is not configured: reported, and answered with the first-run values.
    EXPECT_FLOAT_EQ(AudioController::GetVolume(AudioGroup::Music), 1.f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no Music group is configured"));
}

} // namespace
