// Decibel conversions, mixer groups and exposed parameters, group references in content,
// and the game's default mixer.
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Decibels.h"
#include "engine/content/Resources.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/math/FloatBits.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

using namespace engine;
using testing_support::TempDir;

// The directions have separate tables because the floor does not convert back to zero: 0, negative
// input and NaN all become -80 dB, yet -80 dB becomes 0.0001.
TEST(Decibels, LinearAndDecibelConversions) {
    struct Case {
        float linear, decibels;
    };
    // The values follow 20 · log10(linear), so halving costs about 6.02 dB and 0.01 is -40 dB.
    // Below 0.0001 the result stays at -80, as 0.00005 shows.
    const Case toDb[] = {{1.f, 0.f},     {0.5f, -6.0206f}, {0.01f, -40.f},
                         {2.f, 6.0206f}, {0.0001f, -80.f}, {0.00005f, -80.f},
                         {0.f, -80.f},   {-1.f, -80.f},    {std::numeric_limits<float>::quiet_NaN(), -80.f}};
    for (auto c : toDb)
        EXPECT_NEAR(Audio::LinearToDecibel(c.linear), c.decibels, 1e-3f) << c.linear;
    const Case toLinear[] = {{1.f, 0.f}, {0.5f, -6.0206f}, {0.0001f, -80.f}, {0.01f, -40.f}, {2.f, 6.0206f}};
    for (auto c : toLinear)
        EXPECT_NEAR(Audio::DecibelToLinear(c.decibels), c.linear, 1e-5f) << c.decibels;
    // A volume survives the round trip (what the settings panel reads back).
    EXPECT_NEAR(Audio::DecibelToLinear(Audio::LinearToDecibel(0.7f)), 0.7f, 1e-6f);
}

// Boots a headless engine on one mixer file. Master is the root, Music and SFX sit under it, and
// UI sits under SFX without an exposed parameter. Music alone has a configured volume, -3 dB,
// which lets the tests tell a configured value from the default.
struct MixerContent : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Headless> h;
    void SetUp() override {
        dir.Write("Resources/Audio/Mixer.json", R"({"type": "AudioMixer",
            "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master", "volume": -3},
                       {"name": "SFX", "parent": "Master"}, {"name": "UI", "parent": "SFX"}],
            "exposedParameters": [{"name": "MasterVolume", "group": "Master"},
                                  {"name": "MusicVolume", "group": "Music"},
                                  {"name": "SFXVolume", "group": "SFX"}]})");
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        h = std::make_unique<Headless>(o);
    }
    // Repeated loads give the same mixer object, so a volume set through one pointer shows up in
    // Gain and in later calls.
    std::shared_ptr<AudioMixer> Mixer() { return Resources::Load<AudioMixer>("Audio/Mixer"); }
    float Gain(const char* group) { return Mixer()->GroupGain(Mixer()->GroupIndex(group)); }
};

// Applies a series of changes to a single mixer and, after each one, compares every group's
// reported gain with one worked out from the volumes. The changes add up, so the order of the
// table matters and a new entry affects the state that later ones start from.
TEST_F(MixerContent, GainsFollowEveryVolumeChangeBitForBit) {
    auto m = Mixer();
    ASSERT_TRUE(m);
    // An index outside the list, below or above, gives unit gain.
    EXPECT_EQ(m->GroupGain(-1), 1.f);
    EXPECT_EQ(m->GroupGain(m->GroupCount()), 1.f);
    // The gain worked out afresh from the volumes, down the group's chain.
    auto fresh = [&](int g) {
        float gain = 1.f;
        // The walk goes from the group up to the root, where the parent index turns negative.
        for (; g >= 0; g = m->ParentIndex(g)) {
            const float db = m->GroupVolume(g);
            // The floor has to be tested before converting, since DecibelToLinear would give
            // 0.0001 for it and the chain would not be silent.
            if (db <= Audio::MinDecibels) return 0.f;
            // Float products can differ in the last bit with the order of the factors, so going
            // from the group up to the root is part of what the bitwise comparison checks.
            gain *= Audio::DecibelToLinear(db);
        }
        return gain;
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The entries look for gains that fail to follow a change: a repeated value, both signs of
    // zero, the two sides of the silence floor, a refused NaN, cleared parameters and rebuilt
    // groups.
    const Change changes[] = {
        {"configured volumes", [] {}},
        {"master down", [&] { m->SetFloat("MasterVolume", -6.f); }},
        {"music up", [&] { m->SetFloat("MusicVolume", 4.5f); }},
        {"master back to the same value", [&] { m->SetFloat("MasterVolume", -6.f); }},
        {"master at -0 dB", [&] { m->SetFloat("MasterVolume", -0.f); }},
        {"master at +0 dB", [&] { m->SetFloat("MasterVolume", 0.f); }},
        {"sfx silent", [&] { m->SetFloat("SFXVolume", -80.f); }},
        {"sfx just above silence", [&] { m->SetFloat("SFXVolume", -79.99f); }},
        {"a value that is not a number is refused",
         [&] { m->SetFloat("MusicVolume", std::numeric_limits<float>::quiet_NaN()); }},
        {"music cleared to its configured -3 dB", [&] { m->ClearFloat("MusicVolume"); }},
        {"master cleared", [&] { m->ClearFloat("MasterVolume"); }},
        {"groups built again", [&] { m->Build(); }},
        {"a configured volume changed by hand, then built again",
         [&] {
             // groups[1] is Music, the second group in the file. Its parameter was cleared earlier
             // in the table, so the configured volume is the one in force. The field is written
             // directly here, and Build runs before any gain is compared.
             m->groups[1].volume = -9.f;
             m->Build();
         }},
        {"the same volume on two groups", [&] {
             m->SetFloat("MasterVolume", -12.f);
             m->SetFloat("SFXVolume", -12.f);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        // The first round reads each gain right after the change. The second reads it again with
        // nothing changed in between and must see the same bits.
        for (int round = 0; round < 2; ++round)
            for (int g = 0; g < m->GroupCount(); ++g)
                EXPECT_EQ(BitsOf(m->GroupGain(g)), BitsOf(fresh(g)))
                    << m->groups[std::size_t(g)].name;
    }
}

TEST_F(MixerContent, ExposedParametersSetGroupVolumesAndGainsMultiplyDownTheTree) {
    auto m = Mixer();
    ASSERT_TRUE(m);
    // Starting at 1 shows that GetFloat really wrote the -3.
    float db = 1.f;
    ASSERT_TRUE(m->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -3.f); // the group's configured volume until something is set
    EXPECT_NEAR(Gain("Music"), Audio::DecibelToLinear(-3.f), 1e-6f);
    // UI, SFX and Master are all at 0 dB here, so the product along the chain is 1.
    EXPECT_FLOAT_EQ(Gain("UI"), 1.f);

    ASSERT_TRUE(m->SetFloat("MasterVolume", Audio::LinearToDecibel(0.5f)));
    ASSERT_TRUE(m->SetFloat("SFXVolume", Audio::LinearToDecibel(0.4f)));
    ASSERT_TRUE(m->SetFloat("MusicVolume", Audio::LinearToDecibel(0.25f)));
    // Gains multiply down the tree: Music is 0.25 × 0.5 = 0.125 and SFX is 0.4 × 0.5 = 0.2.
    EXPECT_NEAR(Gain("Master"), 0.5f, 1e-6f);
    EXPECT_NEAR(Gain("Music"), 0.125f, 1e-6f);
    EXPECT_NEAR(Gain("SFX"), 0.2f, 1e-6f);
    EXPECT_NEAR(Gain("UI"), 0.2f, 1e-6f); // no volume of its own: the chain above it
    ASSERT_TRUE(m->GetFloat("SFXVolume", db));
    EXPECT_NEAR(Audio::DecibelToLinear(db), 0.4f, 1e-6f);

    // The floor of the mixer is silence for the group and everything under it.
    ASSERT_TRUE(m->SetFloat("SFXVolume", -80.f));
    // Silence is compared exactly, because the gain must be 0 and not the 0.0001 that -80 dB
    // converts to.
    EXPECT_EQ(Gain("SFX"), 0.f);
    EXPECT_EQ(Gain("UI"), 0.f);
    // Music is on another branch, so silencing SFX leaves it alone.
    EXPECT_NEAR(Gain("Music"), 0.125f, 1e-6f);
    // The parameter still reads back as -80 dB, and only the group's gain is forced to zero.
    ASSERT_TRUE(m->GetFloat("SFXVolume", db));
    EXPECT_NEAR(Audio::DecibelToLinear(db), 0.0001f, 1e-9f);

    // Clearing removes the set value and brings back the configured -3 dB; it does not go to 0 dB.
    ASSERT_TRUE(m->ClearFloat("MusicVolume"));
    ASSERT_TRUE(m->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -3.f);
    // Values above 0 dB amplify; nothing clamps them.
    ASSERT_TRUE(m->SetFloat("MasterVolume", 6.0206f));
    EXPECT_NEAR(Gain("Master"), 2.f, 1e-4f);
    // The state is the loaded asset's: a second load sees it.
    EXPECT_NEAR(Resources::Load<AudioMixer>("Audio/Mixer")->GroupGain(0), 2.f, 1e-4f);
}

TEST_F(MixerContent, UnknownParametersAndBadValuesAreRefused) {
    auto m = Mixer();
    LogCapture log;
    // The 7 is a marker: a failed GetFloat must leave the caller's variable as it was.
    float db = 7.f;
    // Parameter names are case-sensitive, so the lower-case v makes this an unknown name.
    EXPECT_FALSE(m->SetFloat("Musicvolume", -10.f));
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Mixer \"Audio/Mixer\" has no exposed parameter \"Musicvolume\""));
    EXPECT_FALSE(m->GetFloat("Musicvolume", db));
    EXPECT_FLOAT_EQ(db, 7.f);
    // UI is a group, but no parameter is exposed for it, so there is nothing to clear under this
    // name.
    EXPECT_FALSE(m->ClearFloat("UIVolume"));
    EXPECT_FALSE(m->SetFloat("MusicVolume", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not a finite number"));
    // After the refused NaN the group still has its configured volume.
    ASSERT_TRUE(m->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -3.f);
}

// Each case is a mixer file with one fault. Loading must fail with an error that names both the
// file and the offending entry, given by its zero-based position, as in groups[1].name.
TEST_F(MixerContent, MixerFilesThatContradictThemselvesAreRejected) {
    struct Case {
        const char* name;
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {"duplicate group", R"({"groups": [{"name": "A"}, {"name": "A"}]})",
         "groups[1].name: a second group named \"A\""},
        {"unnamed group", R"({"groups": [{"volume": 0}]})", "groups[0].name: a group needs a name"},
        {"slash in name", R"({"groups": [{"name": "A/B"}]})",
         "groups[0].name: a group name cannot contain '/'"},
        {"missing parent", R"({"groups": [{"name": "A", "parent": "Top"}]})",
         "groups[0].parent: no group named \"Top\""},
        {"cycle", R"({"groups": [{"name": "A", "parent": "B"}, {"name": "B", "parent": "A"}]})",
         "groups[0].parent: group \"A\" is its own ancestor"},
        {"own parent", R"({"groups": [{"name": "A", "parent": "A"}]})", "group \"A\" is its own ancestor"},
        {"parameter on no group",
         R"({"groups": [{"name": "A"}], "exposedParameters": [{"name": "V", "group": "B"}]})",
         "exposedParameters[0].group: no group named \"B\" (groups: A)"},
        {"duplicate parameter",
         R"({"groups": [{"name": "A"}, {"name": "B"}], "exposedParameters": [{"name": "V", "group": "A"}, {"name": "V", "group": "B"}]})",
         "exposedParameters[1].name: a second parameter named \"V\""},
        {"two parameters for a group",
         R"({"groups": [{"name": "A"}], "exposedParameters": [{"name": "V", "group": "A"}, {"name": "W", "group": "A"}]})",
         "group \"A\" already has the parameter \"V\""},
        {"unknown key", R"({"groups": [{"name": "A", "volumeDb": 3}]})", "volumeDb"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string json = c.json;
        // The type goes in right after the opening brace, so {"groups": ...} becomes {"type":
        // "AudioMixer", "groups": ...}. Each case must therefore start with a brace and hold at
        // least one key, or the added comma would break the JSON.
        json.insert(1, "\"type\": \"AudioMixer\", ");
        // A path of its own for each case keeps one case from loading another's file.
        const std::string path = "Audio/Bad" + std::to_string(i++);
        dir.Write("Resources/" + path + ".json", json);
        std::string error;
        EXPECT_FALSE(Resources::LoadAsset(path, &error));
        EXPECT_NE(error.find(path + ".json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// A reference is the mixer's path, a slash and the group's name: "Audio/Mixer/UI" means group UI
// in Audio/Mixer. This is why group names may not contain a slash. The test covers a good
// reference, an explicit null and three bad ones, each in its own template.
TEST_F(MixerContent, ContentNamesGroupsByMixerPathAndGroupName) {
    dir.Write("Resources/Clips/Beep.json", R"({"type": "AudioClip", "length": 1})");
    dir.Write("Templates/Speaker.json", R"({"name": "Speaker", "components": [{"type": "AudioSource",
        "clip": "Clips/Beep", "outputAudioMixerGroup": "Audio/Mixer/UI", "playOnAwake": false}]})");
    dir.Write("Templates/Unrouted.json", R"({"name": "Unrouted", "components": [{"type": "AudioSource",
        "outputAudioMixerGroup": null}]})");
    dir.Write("Templates/WrongGroup.json", R"({"components": [{"type": "AudioSource",
        "outputAudioMixerGroup": "Audio/Mixer/Voices"}]})");
    dir.Write("Templates/NoGroup.json", R"({"components": [{"type": "AudioSource",
        "outputAudioMixerGroup": "Mixer"}]})");
    // This path has the right form, but the asset it names is a clip, so it must fail on the
    // asset's type and not on the form.
    dir.Write("Templates/NotAMixer.json", R"({"components": [{"type": "AudioSource",
        "outputAudioMixerGroup": "Clips/Beep/Master"}]})");

    GameObject* speaker = Instantiate(*Template::Load("Templates/Speaker"));
    ASSERT_NE(speaker, nullptr);
    const auto& group = speaker->GetComponent<AudioSource>()->outputAudioMixerGroup;
    ASSERT_TRUE(group);
    EXPECT_EQ(group.Name(), "UI");
    EXPECT_EQ(group.Path(), "Audio/Mixer/UI");
    EXPECT_EQ(group.Parent().Name(), "SFX");
    // The steps up are UI to SFX, SFX to Master, and Master to nothing, so the third parent equals
    // an empty handle.
    EXPECT_EQ(group.Parent().Parent().Parent(), AudioMixerGroup());
    EXPECT_EQ(group.Mixer(), Mixer());
    EXPECT_EQ(group, AudioMixerGroup::FromPath("Audio/Mixer/UI"));
    // An empty handle has unit gain, in line with GroupGain for an index outside the list.
    EXPECT_FLOAT_EQ(AudioMixerGroup().Gain(), 1.f);

    GameObject* unrouted = Instantiate(*Template::Load("Templates/Unrouted"));
    ASSERT_NE(unrouted, nullptr);
    // A null in the content is a valid way to name no group: the object is still created and the
    // handle tests false.
    EXPECT_FALSE(unrouted->GetComponent<AudioSource>()->outputAudioMixerGroup);

    LogCapture log;
    // A bad reference makes the whole instantiation fail. The message lists the groups that do
    // exist, in file order.
    EXPECT_EQ(Instantiate(*Template::Load("Templates/WrongGroup")), nullptr);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error,
                     "outputAudioMixerGroup: mixer \"Audio/Mixer\" has no group \"Voices\" (groups: Master, "
                     "Music, SFX, UI)"));
    EXPECT_EQ(Instantiate(*Template::Load("Templates/NoGroup")), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Mixer\" is not of the form \"MixerPath/GroupName\""));
    EXPECT_EQ(Instantiate(*Template::Load("Templates/NotAMixer")), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Clips/Beep\" is not an AudioMixer"));
    // Outside of content loading the same mistake gives an empty handle and a warning instead of
    // an error.
    EXPECT_FALSE(AudioMixerGroup::FromPath("Audio/Mixer/Voices"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has no group \"Voices\""));
}

// Checks the game's own content instead of a temporary folder, so renaming a group or parameter in
// that mixer, or changing its configured volumes, makes this test fail.
TEST(GameMixer, HasTheGroupsAndParametersTheSettingsUse) {
    HeadlessOptions o;
    o.contentRoot = DefaultContentRoot();
    Headless h(o);
    auto m = Resources::Load<AudioMixer>("KaldorBase/Audio/Mixer");
    ASSERT_TRUE(m);
    const auto master = AudioMixerGroup::Find(m, "Master");
    ASSERT_TRUE(master);
    for (const char* g : {"Music", "SFX"}) {
        const auto group = AudioMixerGroup::Find(m, g);
        ASSERT_TRUE(group) << g;
        // Both groups must hang directly under Master, so that the master volume scales music and
        // effects alike.
        EXPECT_EQ(group.Parent(), master) << g;
    }
    struct Param {
        const char* name;
        const char* group;
    };
    for (auto p :
         {Param{"MasterVolume", "Master"}, Param{"MusicVolume", "Music"}, Param{"SFXVolume", "SFX"}}) {
        float db = 1.f;
        ASSERT_TRUE(m->GetFloat(p.name, db)) << p.name;
        EXPECT_FLOAT_EQ(db, 0.f) << p.name; // first run: every group at full volume
        // Driving the parameter to the floor and finding exact silence in the named group shows
        // that the two are linked.
        ASSERT_TRUE(m->SetFloat(p.name, -80.f));
        EXPECT_EQ(AudioMixerGroup::Find(m, p.group).Gain(), 0.f) << p.name;
        // Without this, Master would stay silent and the later groups would read 0 whether or not
        // their own parameters worked.
        m->ClearFloat(p.name);
    }
}

// Loads the game's clips and holds each to one format: samples present, 22050 Hz, one channel and
// at most 10 seconds long. A clip added to that folder has to meet the same limits.
TEST(GameSounds, EveryClipOfTheGameReadsAsAShortMonoFile) {
    HeadlessOptions o;
    o.contentRoot = DefaultContentRoot();
    Headless h(o);
    // The capture is in place before any clip loads, so the last check covers warnings and errors
    // from every load here.
    LogCapture log;
    const auto clips = Resources::LoadAll<AudioClip>("KaldorBase/Audio/Clips");
    // Without a minimum count, an empty or moved folder would let the loop below pass without
    // checking anything.
    EXPECT_GE(clips.size(), 6u);
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip->Path());
        EXPECT_TRUE(clip->HasSamples());
        EXPECT_EQ(clip->frequency, 22050);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_GT(clip->length, 0.f);
        EXPECT_LE(clip->length, 10.f);
        // With one channel a frame is a single sample, so the two counts must be equal.
        EXPECT_EQ(std::int64_t(clip->Samples()->size()), clip->SampleFrames());
    }
    EXPECT_TRUE(Resources::Load<AudioClip>("KaldorBase/Audio/Clips/Coin"));
    EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), 0) << log.Text();
}
