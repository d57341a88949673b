// Playback model of audio sources over headless frames, the voices handed to the output,
// and the mix the output backend pulls.
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Decibels.h"
#include "engine/content/Resources.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"
#include "tests/support/WebSkip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace engine;
using testing_support::TempDir;

namespace {

// Steps a headless engine in fixed 0.125 s frames and checks sound at three depths: the playback
// position a source reports, the voice list the audio system builds from its sources, and the
// samples Mix writes. One fixture, aliased under three suite names, writes a mixer asset, boots
// the engine and creates sources that start only on request. Playback tests act on a source, step
// frames and read its state, while voice tests query ActiveVoices directly. Mixing tests must call
// PublishSnapshot before Mix sees a change, because Mix works from the published state and keeps
// its own cursors; in the threaded test the stepped frames do the publishing.
struct AudioFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Headless> h;
    void SetUp() override {
        // Music is a child of Master, so a source routed to Music is scaled by both exposed
        // volumes. The gain test depends on this nesting.
        dir.Write("Resources/Audio/Mixer.json", R"({"type": "AudioMixer",
            "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master"}],
            "exposedParameters": [{"name": "MasterVolume", "group": "Master"}, {"name": "MusicVolume", "group": "Music"}]})");
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        // Eight frames make one second, so a 1 s clip ends exactly on a frame boundary and the
        // tables can name the frame in which it stops.
        o.frameTime = 0.125f; // exact in binary: positions compare exactly
        h = std::make_unique<Headless>(o);
        h->Boot();
    }
    AudioSource* NewSource(std::shared_ptr<AudioClip> clip, const char* name = "Speaker") {
        auto* go = new GameObject(name);
        auto* s = go->AddComponent<AudioSource>();
        // Turned off so that nothing sounds until a test calls Play. Sources created from content
        // in the play-on-awake test bypass this helper and keep the default.
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return s;
    }
    AudioSystem& Sys() { return *AudioSystem::Current(); }
};

} // namespace

using AudioSourcePlayback = AudioFixture;

// Runs a table of short scripts, each on a fresh 1 s silent clip. A step applies its action, runs
// its frames, and only then compares position and playing state, so the expected values describe
// the end of the step.
TEST_F(AudioSourcePlayback, PositionsFollowRealTimeFrameByFrame) {
    using Action = std::function<void(AudioSource&)>;
    struct Step {
        Action action; // may be empty
        // Zero frames checks the state straight after the action, before any time has passed.
        int frames;
        float time;
        // Stays true under the listener's pause but turns false under the source's own Pause,
        // although both hold the position.
        bool playing;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    auto play = [](AudioSource& s) { s.Play(); };
    auto pause = [](AudioSource& s) { s.Pause(); };
    // Positions are frames times 0.125 times pitch, within the 1 s clip. A clip that ends reports
    // 0, not its length. SetTime(5) reads back as 1, the clip's end, and the Play after it starts
    // over, so one frame later the position is 0.125.
    const std::vector<Case> cases = {
        {"plays to the end and stops",
         {{play, 0, 0.f, true}, {{}, 4, 0.5f, true}, {{}, 3, 0.875f, true}, {{}, 1, 0.f, false}}},
        {"looping wraps around",
         {{[](AudioSource& s) {
               // Ten frames are 1.25 s, which wraps to 0.25; six more add 0.75 and land exactly on
               // the end, which a looping source reports as 0 while still playing.
               s.loop = true;
               s.Play();
           },
           10, 0.25f, true},
          {{}, 6, 0.f, true}}},
        {"turning loop off lets it end",
         {{[](AudioSource& s) {
               // Twelve frames are 1.5 s, so the source is at 0.5 in its second pass. With loop
               // cleared, the next four frames reach the end and the source stops there.
               s.loop = true;
               s.Play();
           },
           12, 0.5f, true},
          {[](AudioSource& s) { s.loop = false; }, 4, 0.f, false}}},
        {"pause holds the position",
         {{play, 2, 0.25f, true},
          {pause, 4, 0.25f, false},
          {[](AudioSource& s) { s.UnPause(); }, 2, 0.5f, true}}},
        {"play on a paused source continues",
         {{play, 2, 0.25f, true}, {pause, 2, 0.25f, false}, {play, 1, 0.375f, true}}},
        {"play while playing restarts", {{play, 3, 0.375f, true}, {play, 1, 0.125f, true}}},
        {"pitch scales the speed",
         {{[](AudioSource& s) {
               // Two frames advance 2 * 0.125 * 2 = 0.5 s, so the 1 s clip is over after four
               // frames instead of eight.
               s.pitch = 2.f;
               s.Play();
           },
           2, 0.5f, true},
          {{}, 2, 0.f, false}}},
        {"negative pitch holds still",
         {{[](AudioSource& s) {
               // A negative pitch does not run backwards: the position stays at 0 and the source
               // still counts as playing.
               s.pitch = -1.f;
               s.Play();
           },
           3, 0.f, true}}},
        {"stop returns to the start",
         {{play, 2, 0.25f, true}, {[](AudioSource& s) { s.Stop(); }, 2, 0.f, false}}},
        {"set time while stopped is where play starts",
         {{[](AudioSource& s) { s.SetTime(0.5f); }, 1, 0.5f, false}, {play, 1, 0.625f, true}}},
        {"set time while playing jumps",
         {{play, 1, 0.125f, true}, {[](AudioSource& s) { s.SetTime(0.75f); }, 1, 0.875f, true}}},
        {"set time is clamped to the clip",
         {{[](AudioSource& s) { s.SetTime(5.f); }, 0, 1.f, false}, {play, 1, 0.125f, true}}},
        {"the game's time scale does not slow sound",
         {{[](AudioSource& s) {
               // With a time scale of 0 any position driven by scaled time would stay at 0.
               // Reaching 0.5 after four frames shows that playback uses unscaled frame time.
               Time::SetTimeScale(0.f);
               s.Play();
           },
           4, 0.5f, true}}},
        {"the listener's pause holds everything",
         {{play, 2, 0.25f, true},
          {[](AudioSource&) { AudioListener::SetPause(true); }, 4, 0.25f, true},
          {[](AudioSource&) { AudioListener::SetPause(false); }, 2, 0.5f, true}}},
        {"a muted source plays on",
         {{[](AudioSource& s) {
               s.mute = true;
               s.Play();
           },
           4, 0.5f, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The time scale and the listener's pause are static, so they outlive the source. One case
        // leaves the scale at 0; without these resets the order of the table could affect results.
        Time::SetTimeScale(1.f);
        AudioListener::SetPause(false);
        AudioSource* s = NewSource(AudioClip::CreateSilent(1.f));
        int n = 0;
        for (const auto& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(n++));
            // An empty std::function throws when called, and steps that only let time pass leave
            // the action empty.
            if (step.action) step.action(*s);
            h->Step(step.frames);
            EXPECT_FLOAT_EQ(s->time(), step.time);
            EXPECT_EQ(s->isPlaying(), step.playing);
        }
        // Removes the source at once, so the next case steps its frames without it.
        Object::DestroyImmediate(s->gameObject());
    }
}

// The first one-shot starts at 0 s and the second at 0.25 s, each 0.5 s long. At 0.5 s the first
// is done and the second is half through, which is the moment the pause is tested.
TEST_F(AudioSourcePlayback, OneShotsSoundTogetherAndEndOnTheirOwn) {
    auto shortClip = AudioClip::CreateSilent(0.5f);
    auto longClip = AudioClip::CreateSilent(1.f);
    AudioSource* s = NewSource(longClip);
    EXPECT_FALSE(s->isPlaying());
    s->PlayOneShot(shortClip);
    EXPECT_TRUE(s->isPlaying()); // a one-shot counts as playing
    h->Step(2);
    s->PlayOneShot(shortClip, 0.5f);
    EXPECT_EQ(s->OneShotCount(), 2);
    h->Step(2); // the first ends at 0.5 s
    EXPECT_EQ(s->OneShotCount(), 1);
    EXPECT_FLOAT_EQ(s->time(), 0.f); // one-shots do not move the clip's position
    s->Pause();
    // Eight frames are a full second, far more than the 0.25 s the remaining one-shot has left, so
    // it survives only if the pause really holds it.
    h->Step(8);
    EXPECT_EQ(s->OneShotCount(), 1); // held by the pause
    EXPECT_FALSE(s->isPlaying());
    s->UnPause();
    // Two frames are exactly the 0.25 s that was left when the pause began.
    h->Step(2);
    EXPECT_EQ(s->OneShotCount(), 0);
    EXPECT_FALSE(s->isPlaying());

    // The same source now carries its clip and two one-shots at once. All of them still have time
    // left after one frame, so the zero count must come from Stop and not from a natural end.
    s->Play();
    s->PlayOneShot(shortClip);
    s->PlayOneShot(longClip);
    h->Step(1);
    s->Stop(); // ends the clip and the one-shots
    EXPECT_EQ(s->OneShotCount(), 0);
    EXPECT_FALSE(s->isPlaying());
}

// A refused call leaves the source silent and logs a warning instead of failing. Disabling acts
// like Stop: it ends playback and returns the position to 0.
TEST_F(AudioSourcePlayback, DisabledSourcesRefuseToPlayAndStopWhenDisabled) {
    LogCapture log;
    AudioSource* s = NewSource(AudioClip::CreateSilent(1.f));
    s->Play();
    h->Step(2);
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.f);
    s->Play();
    s->PlayOneShot(AudioClip::CreateSilent(1.f));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "AudioSource on \"Speaker\": cannot play while disabled"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot play a one-shot while disabled"));

    s->SetEnabled(true);
    // The component itself is enabled here, but its object is not. Both have to be on before Play
    // takes effect.
    s->gameObject()->SetActive(false);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    s->gameObject()->SetActive(true);

    // Drops the earlier warnings so that the checks below can only match messages logged from here
    // on.
    log.Clear();
    s->clip = nullptr;
    s->Play();
    s->PlayOneShot(nullptr);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "AudioSource on \"Speaker\" has no clip to play"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "PlayOneShot was given no clip"));
    // A NaN has no place in the clip's range and clamping with comparisons would not reliably
    // catch it, so SetTime refuses it with a warning.
    s->SetTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SetTime refused"));
}

// The template does not mention playOnAwake, yet the source plays as soon as it is instantiated,
// so the default is on. The same template also sets loop, volume, pitch and the mixer group
// through content.
TEST_F(AudioSourcePlayback, PlayOnAwakeStartsWhenEnabledFromContent) {
    dir.Write("Resources/Clips/Loop.json", R"({"type": "AudioClip", "length": 2})");
    dir.Write("Templates/Radio.json", R"({"name": "Radio", "components": [{"type": "AudioSource",
        "clip": "Clips/Loop", "loop": true, "volume": 0.5, "pitch": 1.5,
        "outputAudioMixerGroup": "Audio/Mixer/Music"}]})");
    // A string where a number belongs makes the whole template fail: Instantiate returns null, and
    // the logged error names both the file and the field.
    dir.Write("Templates/BadRadio.json", R"({"components": [{"type": "AudioSource", "volume": "loud"}]})");
    GameObject* radio = Instantiate(*Template::Load("Templates/Radio"));
    ASSERT_NE(radio, nullptr);
    auto* s = radio->GetComponent<AudioSource>();
    EXPECT_TRUE(s->isPlaying());
    h->Step(16); // 2 s at pitch 1.5 = 3 s of a 2 s loop
    EXPECT_FLOAT_EQ(s->time(), 1.f);
    radio->SetActive(false);
    // Deactivating the object ends playback, so the later start from 0 is a new playback and not a
    // resumed one.
    EXPECT_FALSE(s->isPlaying());
    radio->SetActive(true); // enabling again plays again, from the start
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.f);

    LogCapture log;
    EXPECT_EQ(Instantiate(*Template::Load("Templates/BadRadio")), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "BadRadio.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "volume"));
}

// ---- voices ------------------------------------------------------------------------------

using AudioVoices = AudioFixture;

TEST_F(AudioVoices, GainMultipliesSourceGroupAndListener) {
    auto mixer = Resources::Load<AudioMixer>("Audio/Mixer");
    // 1000 samples at 1000 Hz last one second, so a voice position in samples is simply
    // milliseconds.
    auto clip = AudioClip::Create(std::vector<float>(1000, 0.5f), 1, 1000);
    AudioSource* s = NewSource(clip);
    s->volume = 0.5f;
    s->outputAudioMixerGroup = AudioMixerGroup::Find(mixer, "Music");
    // The exposed parameters take decibels, so the linear factors are converted here to keep the
    // expected product easy to read.
    mixer->SetFloat("MusicVolume", Audio::LinearToDecibel(0.5f));
    mixer->SetFloat("MasterVolume", Audio::LinearToDecibel(0.8f));
    AudioListener::SetVolume(0.5f);
    s->Play();
    h->Step(2);
    // Started after the frames have run, so its position is still 0 while the clip itself is at
    // sample 250.
    s->PlayOneShot(clip, 0.5f);

    auto voices = Sys().ActiveVoices();
    // Fatal on purpose, because the checks below index both entries. The source's clip comes first
    // and its one-shot second.
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_FALSE(voices[0].oneShot);
    EXPECT_NEAR(voices[0].gain, 0.5f * 0.5f * 0.8f * 0.5f, 1e-6f);
    EXPECT_DOUBLE_EQ(voices[0].position, 250.0); // 0.25 s at 1000 Hz
    EXPECT_EQ(voices[0].clip, clip);
    EXPECT_TRUE(voices[1].oneShot);
    EXPECT_NEAR(voices[1].gain, 0.5f * 0.5f * 0.8f * 0.5f * 0.5f, 1e-6f);
    EXPECT_DOUBLE_EQ(voices[1].position, 0.0);
    EXPECT_NE(voices[0].id, voices[1].id);

    struct Case {
        const char* name;
        std::function<void()> change;
        // Expected gain of the first voice, the source's own clip; the one-shot is only counted.
        float mainGain;
        std::size_t count;
    };
    // Equals 0.1, and the cases are multiples of it: restoring Music from 0.5 to 1 doubles it to
    // 0.2, and raising the listener from 0.5 to 1 doubles that again to 0.4.
    const float full = 0.5f * 0.5f * 0.8f * 0.5f;
    // The changes build on each other, so the order matters: each entry undoes what the previous
    // one set before making its own change. Muting, a silenced group and a paused listener keep
    // both voices at gain 0, while pausing the source removes them from the list.
    const Case cases[] = {
        {"muted source", [&] { s->mute = true; }, 0.f, 2},
        {"volume is clamped to 1",
         [&] {
             s->mute = false;
             s->volume = 3.f;
         },
         full * 2.f, 2},
        {"group cleared",
         [&] {
             s->volume = 0.5f;
             mixer->ClearFloat("MusicVolume");
         },
         full * 2.f, 2},
        {"group silenced", [&] { mixer->SetFloat("MusicVolume", -80.f); }, 0.f, 2},
        {"listener volume",
         [&] {
             mixer->ClearFloat("MusicVolume");
             AudioListener::SetVolume(1.f);
         },
         full * 4.f, 2},
        {"listener paused", [&] { AudioListener::SetPause(true); }, 0.f, 2},
        {"source paused",
         [&] {
             AudioListener::SetPause(false);
             s->Pause();
         },
         0.f, 0},
    };
    // No frame is stepped between change and query, so ActiveVoices must work out gains from the
    // current settings each time it is called.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        voices = Sys().ActiveVoices();
        ASSERT_EQ(voices.size(), c.count);
        // The paused source leaves an empty list, which must not be indexed.
        if (c.count) {
            EXPECT_NEAR(voices[0].gain, c.mainGain, 1e-6f);
        }
    }
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.f);
    // The listener volume is held within 0 to 1: 4 reads back as 1, and -1 as 0.
    AudioListener::SetVolume(4.f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.f);
    AudioListener::SetVolume(-1.f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.f);
}

// An id stands for one playback, not for a source. Pause followed by Play keeps it, while Stop
// followed by Play gives a new one, which lets a reader of the voice list tell a continued sound
// from a restarted one.
TEST_F(AudioVoices, EachPlaybackHasItsOwnIdAndDestroyedSourcesLeave) {
    AudioSource* s = NewSource(AudioClip::CreateSilent(1.f));
    s->Play();
    const auto first = Sys().ActiveVoices().at(0).id;
    s->Pause();
    s->Play(); // continues the same playback
    EXPECT_EQ(Sys().ActiveVoices().at(0).id, first);
    s->Stop();
    s->Play();
    EXPECT_NE(Sys().ActiveVoices().at(0).id, first);
    Object::Destroy(s->gameObject());
    // The check waits for one frame after Destroy, in contrast to the DestroyImmediate used in the
    // playback table.
    h->Step();
    EXPECT_TRUE(Sys().ActiveVoices().empty());
}

// Voices follow the order in which sources registered, not the order in which they began to sound.
// The steps form one continuous story over three sources, so each expected string and position
// depends on everything before it.
TEST_F(AudioVoices, SoundingSourcesComeOutInRegistrationOrderHoweverTheyStart) {
    // Each source has its own clip, so a voice names its source; "*" marks a one-shot.
    auto a = AudioClip::CreateSilent(8.f), b = AudioClip::CreateSilent(8.f), c = AudioClip::CreateSilent(1.f);
    auto shot = AudioClip::CreateSilent(0.25f), other = AudioClip::CreateSilent(8.f);
    AudioSource* A = NewSource(a, "A");
    AudioSource* B = NewSource(b, "B");
    AudioSource* C = NewSource(c, "C");
    auto voices = [&] {
        std::string out;
        for (const auto& v : Sys().ActiveVoices()) {
            const auto& clip = v.clip;
            // The last branch stands for the clip that A switches to later, shown as A' so that
            // the change of clip is visible in the result.
            const char* name = clip == a ? "A" : clip == b ? "B" : clip == c ? "C" : clip == shot ? "shot" : "A'";
            out += (out.empty() ? "" : " ") + std::string(name) + (v.oneShot ? "*" : "");
        }
        return out;
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        int frames;
        const char* voices; // after the frames
        // A's position is checked in every step, including those where it is silent, so a change
        // to another source that disturbed A would show up.
        float timeOfA;
    };
    // Clip lengths drive the natural ends. C lasts 1 s: it has run three frames when the
    // five-frame step begins and ends exactly on that step's last frame. The 0.25 s one-shot ends
    // on the first of those five, leaving only A.
    const Step steps[] = {
        {"nothing plays", [] {}, 1, "", 0.f},
        {"C plays", [&] { C->Play(); }, 1, "C", 0.f},
        {"A starts after C but registered first", [&] { A->Play(); }, 1, "A C", 0.125f},
        {"a one-shot on B", [&] { B->PlayOneShot(shot); }, 1, "A shot* C", 0.25f},
        {"the one-shot and C end on their own", [] {}, 5, "A", 0.875f},
        {"C plays again after it fell silent", [&] { C->Play(); }, 1, "A C", 1.f},
        {"A registers again when enabled again, so it comes after C",
         [&] {
             // Disabling gives up A's place, and enabling registers it anew behind C. The position
             // also restarts, so one frame later it is 0.125.
             A->SetEnabled(false);
             A->SetEnabled(true);
             A->Play();
         },
         1, "C A", 0.125f},
        {"C stopped and started within a frame",
         [&] {
             // Stopping and starting without a frame in between must neither lose C's place ahead
             // of A nor list it twice.
             C->Stop();
             C->Play();
         },
         1, "C A", 0.25f},
        {"a paused source is silent and holds its position", [&] { A->Pause(); }, 3, "C", 0.25f},
        {"and sounds again in its place", [&] { A->UnPause(); }, 1, "C A", 0.375f},
        {"a destroyed source leaves", [&] { Object::Destroy(C->gameObject()); }, 1, "A", 0.5f},
        {"the listener's pause holds every position", [&] { AudioListener::SetPause(true); }, 2, "A", 0.5f},
        {"resumed", [&] { AudioListener::SetPause(false); }, 1, "A", 0.625f},
        {"A plays another clip",
         [&] {
             // A is still playing at 0.625, so Play restarts it with the new clip and one frame
             // brings it to 0.125.
             A->clip = other;
             A->Play();
         },
         1, "A'", 0.125f},
        {"B, registered before A's second registration, plays too", [&] { B->Play(); }, 1, "B A'", 0.25f},
        {"everything stops",
         [&] {
             A->Stop();
             B->Stop();
         },
         1, "", 0.f},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.name);
        st.change();
        h->Step(st.frames);
        EXPECT_EQ(voices(), st.voices);
        EXPECT_FLOAT_EQ(A->time(), st.timeOfA);
    }
}

// ---- mixing --------------------------------------------------------------------------------

using AudioMix = AudioFixture;

namespace {
// Rises in equal steps from 0 and stops short of 1. Ramp(8) gives 0, 0.125 up to 0.875, so every
// output value tells which clip position it was read from.
std::vector<float> Ramp(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(float(i) / float(n));
    return v;
}
} // namespace

// Uses constant clips so that each output sample equals the gain times a known value: 0.5 * 0.5 =
// 0.25. That makes the limiter's effect and its recovery directly readable from the buffer.
TEST_F(AudioMix, ConstantClipComesOutScaledByTheGain) {
    AudioSource* s = NewSource(AudioClip::Create(std::vector<float>(1000, 0.5f), 1, 1000));
    s->volume = 0.5f;
    s->Play();
    Sys().PublishSnapshot();
    // Filled with 9, a value no correct mix produces, so a sample that Mix failed to overwrite
    // would be noticed.
    std::vector<float> out(20, 9.f);
    Sys().Mix(out.data(), 10, 2, 1000);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 0.25f);

    // A second source adds to the first; the limiter holds the sum at -1 dBFS.
    AudioSource* loud = NewSource(AudioClip::Create(std::vector<float>(1000, 0.9f), 1, 1000), "Loud");
    // The sum is 0.25 + 0.9 = 1.15, above the ceiling of about 0.891, so the limiter has to turn
    // the whole mix down.
    loud->Play();
    Sys().PublishSnapshot();
    Sys().Mix(out.data(), 10, 2, 1000);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, AudioSystem::LimiterCeiling());
    loud->Stop();
    // After the peak the gain comes back to 1 within the release time, never jumping.
    Sys().PublishSnapshot();
    // At 1000 Hz this is the release time in frames; the 2 extra cover truncation to int and the
    // final step to full gain.
    const int release = int(AudioSystem::LimiterReleaseSeconds * 1000.f) + 2;
    std::vector<float> after(static_cast<std::size_t>(release));
    Sys().Mix(after.data(), release, 1, 1000);
    // Starts at 1 because each sample is compared with the one before it. The output must never
    // fall, and each frame may add at most 0.25 / 70, about 0.0036.
    for (int i = 1; i < release; ++i) {
        EXPECT_GE(after[std::size_t(i)], after[std::size_t(i - 1)]) << i;
        EXPECT_LE(after[std::size_t(i)] - after[std::size_t(i - 1)], 0.25f / 70.f) << i;
    }
    EXPECT_FLOAT_EQ(after.back(), 0.25f);
    s->Stop();
    Sys().PublishSnapshot();
    // The buffer still holds the limited values from before, so zeros show that Mix writes silence
    // when no voice is left.
    Sys().Mix(out.data(), 10, 2, 1000);
    for (float v : out)
        EXPECT_EQ(v, 0.f);
    // Nothing published at all, or odd arguments: silence, no crash.
    Sys().Mix(out.data(), 10, 2, 0);
    for (float v : out)
        EXPECT_EQ(v, 0.f);
    Sys().Mix(nullptr, 10, 2, 1000);
    Sys().Mix(out.data(), 0, 2, 1000);
}

// No frame is stepped here, so the source's own position stays at 0. The output advances only
// because the mixer moves its cursor by the frames it has rendered.
TEST_F(AudioMix, CursorsRunOnBetweenSnapshotsResampleAndEnd) {
    AudioSource* s = NewSource(AudioClip::Create(Ramp(8), 1, 1000));
    s->Play();
    Sys().PublishSnapshot();
    // Output at twice the clip's rate: every other sample is interpolated.
    std::vector<float> out(6);
    Sys().Mix(out.data(), 6, 1, 2000);
    // Each output frame moves half a clip sample, so the block covers positions 0 to 2.5. The
    // second frame is the midpoint between 0 and 0.125, which is 0.0625.
    const std::vector<float> first = {0.f, 0.0625f, 0.125f, 0.1875f, 0.25f, 0.3125f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[std::size_t(i)], first[std::size_t(i)]) << i;
    // The next block continues where the last ended, though the snapshot did not move.
    Sys().Mix(out.data(), 6, 1, 2000);
    const std::vector<float> second = {0.375f, 0.4375f, 0.5f, 0.5625f, 0.625f, 0.6875f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[std::size_t(i)], second[std::size_t(i)]) << i;
    // A non-looping clip ends: the last sample is held for its interpolation, then silence.
    Sys().Mix(out.data(), 6, 1, 2000);
    // The block starts at position 6. Position 7.5 has no following sample to blend with and
    // repeats 0.875; position 8 is past the end and gives 0.
    const std::vector<float> third = {0.75f, 0.8125f, 0.875f, 0.875f, 0.f, 0.f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[std::size_t(i)], third[std::size_t(i)]) << i;

    // Moving the position in code makes the mixer jump there.
    s->Play();
    s->loop = true;
    s->SetTime(0.006f); // sample 6 of 8
    Sys().PublishSnapshot();
    std::vector<float> loopOut(4);
    Sys().Mix(loopOut.data(), 4, 1, 1000);
    // At equal rates the cursor reads samples 6 and 7, then wraps to 0 and 1 because loop is set.
    const std::vector<float> wrapped = {0.75f, 0.875f, 0.f, 0.125f};
    // 0.006 has no exact float form, so the cursor lands a hair away from sample 6 and
    // interpolation shifts the values slightly; hence the tolerance.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(loopOut[std::size_t(i)], wrapped[std::size_t(i)], 1e-5f) << i;
}

TEST_F(AudioMix, ChannelsAreMappedAndListenerPauseHoldsTheCursor) {
    // Stereo clip: left 0.2, right 0.6.
    std::vector<float> stereo;
    // Samples are interleaved, left then right for each frame.
    for (int i = 0; i < 100; ++i) {
        stereo.push_back(0.2f);
        stereo.push_back(0.6f);
    }
    AudioSource* s = NewSource(AudioClip::Create(stereo, 2, 1000));
    s->Play();
    Sys().PublishSnapshot();
    std::vector<float> out(8);
    Sys().Mix(out.data(), 2, 4, 1000); // four outputs: extra ones take the last clip channel
    EXPECT_EQ(out, (std::vector<float>{0.2f, 0.6f, 0.6f, 0.6f, 0.2f, 0.6f, 0.6f, 0.6f}));
    // Two mono frames fill only the first two entries; the rest of the buffer keeps its earlier
    // contents and is not checked.
    Sys().Mix(out.data(), 2, 1, 1000); // mono output: the average
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[1], 0.4f);
    // Takes the stereo clip out of the next snapshot, so the ramp is the only sound in the mix.
    s->Stop();

    AudioSource* ramp = NewSource(AudioClip::Create(Ramp(100), 1, 1000), "Ramp");
    ramp->Play();
    Sys().PublishSnapshot();
    Sys().Mix(out.data(), 4, 1, 1000);
    // Four frames read 0, 0.01, 0.02 and 0.03, which leaves the cursor at sample 4.
    EXPECT_FLOAT_EQ(out[3], 0.03f);
    AudioListener::SetPause(true);
    Sys().PublishSnapshot();
    // Mixing goes on during the pause but must not move the cursor. If these four frames counted,
    // the value after resuming would be 0.08 instead of 0.04.
    Sys().Mix(out.data(), 4, 1, 1000);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[std::size_t(i)], 0.f);
    AudioListener::SetPause(false);
    Sys().PublishSnapshot();
    Sys().Mix(out.data(), 4, 1, 1000);
    EXPECT_FLOAT_EQ(out[0], 0.04f); // resumes where it was held
}

// Runs Mix on a second thread while the test thread steps frames and toggles playback. The clip is
// constant, so a whole block can only hold silence or 0.5 * 0.5 = 0.25.
TEST_F(AudioMix, FramesPublishWhileAnotherThreadMixes) {
    CF_SKIP_ON_WEB("needs a second thread");
    AudioSource* s = NewSource(AudioClip::Create(std::vector<float>(100000, 0.5f), 1, 22050));
    s->volume = 0.5f;
    s->loop = true;
    std::atomic<bool> bad{false};
    std::thread audio([&] {
        std::vector<float> block(2 * 256);
        for (int i = 0; i < 400; ++i) {
            Sys().Mix(block.data(), 256, 2, 22050);
            for (float v : block)
                if (v != 0.f && v != 0.25f) bad = true;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Alternates ten frames of playing with ten of pause. After the first start, each Play
        // continues a paused source rather than restarting it.
        if (i % 20 == 0) s->Play();
        if (i % 20 == 10) s->Pause();
        h->Step();
    }
    // Must come before the flag is read and before the locals captured by reference go away;
    // destroying a joinable std::thread would end the program.
    audio.join();
    EXPECT_FALSE(bad.load());
}
