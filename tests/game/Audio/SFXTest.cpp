// Sound effects: how each play type answers repeated requests, the voice limit, the two kinds of
// loop, the volumes, and missing, empty or doubled effects.
#include "engine/core/Log.h"
#include "game/Audio/SFXController.h"
#include "tests/game/Audio/AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace Kaldor::Audio;

namespace {

// Effects are written before Start, which boots, builds the rig and then adds a probe that records
// the voices it sees start. A frame lasts 0.125 s, so the default 0.5 s clip sounds for four
// frames.
struct SFXTest : audio_testing::AudioFixture {
    /// An effect `key` of `clips` silent clips of `seconds` each; `extra` adds fields.
    void Effect(const std::string& key, int clips, const std::string& extra, float seconds = 0.5f) {
        std::string sounds;
        for (int i = 0; i < clips; ++i) {
            Clip(key + std::to_string(i), seconds);
            sounds += std::string(i ? ", " : "") + R"({"clip": "KaldorBase/Audio/Clips/)" + key +
                      std::to_string(i) + R"(", "volume": 0.5})";
        }
        // `extra` is a run of JSON fields without a leading comma. The comma is added here only
        // when there is something to follow it.
        Write("Resources/KaldorBase/Audio/SFX/" + key + ".json",
              R"({"type": "SFXData", "sfxKey": ")" + key + R"(", "sounds": [)" + sounds + "]" +
                  (extra.empty() ? "" : ", " + extra) + "}");
    }
    SFXController& Start() {
        Run();
        EXPECT_NE(audio_testing::BuildAudioRig(), nullptr);
        probe = audio_testing::AddSoundProbe();
        return *AudioManager::Instance()->SFX();
    }
    // Null until Start has run, and replaced by each further Start, so it has to be read after the
    // latest one.
    audio_testing::SoundProbe* probe = nullptr;
};

TEST_F(SFXTest, RepeatedRequestsFollowThePlayType) {
    struct Case {
        const char* name;
        std::string fields;
        /// Requests after these frames (8 frames a second; clips last 0.5 s = 4 frames).
        std::vector<int> requests;
        /// Voices that started, by the frame after which they were asked for.
        std::vector<long long> starts;
        /// One-shots sounding on the shared source after the last request's frame.
        int oneShotsAtEnd;
    };
    // With two voices allowed, the requests at frame 1 fill both, the one at 2 is refused, and by
    // 5 the first two have ended. An interval of 0.1 s is shorter than a frame, so frame 2 is a
    // new window; 0.3 s is 2.4 frames, so 2 and 3 are refused and 4 plays. The types that use the
    // source's own clip show no one-shots.
    const Case cases[] = {
        {"overlap stacks one-shots", R"("clipPlayType": "Overlap")", {1, 1, 2}, {1, 1, 2}, 3},
        {"overlap under a voice limit",
         R"("clipPlayType": "Overlap", "maxVoices": 2)",
         {1, 1, 2, 5},
         {1, 1, 5},
         1},
        {"stop-and-play cuts the clip off", R"("clipPlayType": "StopAndPlay")", {1, 2}, {1, 2}, 0},
        {"one-by-one waits for the clip to end", R"("clipPlayType": "OneByOne")", {1, 2, 4, 5}, {1, 5}, 0},
        {"interval of 0.1 s: one play per window",
         R"("clipPlayType": "Interval", "intervalPeriod": 0.1)",
         {1, 1, 1, 2},
         {1, 2},
         2},
        {"interval of 0.3 s",
         R"("clipPlayType": "Interval", "intervalPeriod": 0.3)",
         {1, 2, 3, 4},
         {1, 4},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same asset with its own fields and boots again, so no voice or
        // interval carries over from the case before.
        Effect("Hit", 2, c.fields);
        SFXController& sfx = Start();
        h->Step();
        // The probe notes a voice during the step after the request. A request made while `frame`
        // is 1 is therefore stamped first + 1, and subtracting `first` gives back the table's own
        // numbering.
        const long long first = engine::Time::FrameCount();
        int frame = 1;
        for (int at : c.requests) {
            // Requests with the same frame number skip this loop and land in one frame, which is
            // how the bursts are made.
            while (frame < at) {
                h->Step();
                ++frame;
            }
            sfx.Play("Hit");
        }
        h->Step(); // the probe sees the last frame's voices
        std::vector<long long> starts;
        for (long long f : probe->FramesOf("Hit"))
            starts.push_back(f - first);
        EXPECT_EQ(starts, c.starts);
        // The count is read one step after the last request. For the 0.3 s interval that is frame
        // 5, where the clip from frame 1 has just ended and the one from 4 still sounds, hence 1.
        EXPECT_EQ(sfx.Effect("Hit")->Sources().front()->OneShotCount(), c.oneShotsAtEnd);
    }
}

TEST_F(SFXTest, ClipsTakeTurnsAndVolumesMultiply) {
    // StopAndPlay puts the clip on the source itself, so its name can be read straight after each
    // request, and three requests fit in one frame.
    Effect("Pair", 2, R"("sfxVolume": 0.8, "clipPlayType": "StopAndPlay")");
    SFXController& sfx = Start();
    SFX& e = *sfx.Effect("Pair");
    auto* source = e.Sources().front();
    std::vector<std::string> clips;
    for (int i = 0; i < 3; ++i) {
        sfx.Play("Pair");
        clips.push_back(source->clip->Name());
    }
    EXPECT_EQ(clips, (std::vector<std::string>{"Pair0", "Pair1", "Pair0"}));
    EXPECT_FLOAT_EQ(source->volume, 0.4f) << "clip 0.5 x effect 0.8 x master 1 x controller 1";
}

TEST_F(SFXTest, ASingleSourceLoopPlaysItsClipsBackToBackUntilStopped) {
    Effect("Seq", 3, R"("loop": true)", 0.25f);
    SFXController& sfx = Start();
    SFX& e = *sfx.Effect("Seq");
    auto* source = e.Sources().front();
    sfx.Play("Seq");
    EXPECT_TRUE(e.IsLoopPlaying());
    // The first clip is on the source as soon as Play returns, so it is noted before any step.
    // Clips of two frames then change at frames 2, 4, 6 and 8, which gives four more names.
    std::vector<std::string> heard{source->clip->Name()};
    for (int i = 0; i < 8; ++i) {
        h->Step();
        if (heard.back() != source->clip->Name()) heard.push_back(source->clip->Name());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"Seq0", "Seq1", "Seq2", "Seq0", "Seq1"}));
    engine::LogCapture log;
    sfx.Play("Seq"); // already looping: refused, the loop goes on
    // A restart would have put Seq0 back on the source.
    EXPECT_EQ(source->clip->Name(), "Seq1");
    sfx.Stop("Seq");
    EXPECT_FALSE(e.IsLoopPlaying());
    EXPECT_FALSE(source->isPlaying());
    // Three frames are longer than a clip of two, so a change of clip still pending after Stop
    // would show up here.
    h->Step(3);
    EXPECT_FALSE(source->isPlaying()) << "a stopped loop does not come back";
    sfx.Play("Seq");
    EXPECT_EQ(source->clip->Name(), "Seq0") << "after a stop the loop starts from its first clip";
}

TEST_F(SFXTest, SingleSourceLoopsKeepTheirOwnPaceThroughRestartsPausesAndRemoval) {
    // Three loops at once: clips of two frames, of three, and of no length (one clip a frame, never
    // more). Each row is what the three sources sound after that frame: the clip, or "-" when silent.
    Effect("A", 3, R"("loop": true)", 0.25f);
    Effect("B", 2, R"("loop": true)", 0.375f);
    Effect("Z", 3, R"("loop": true)", 0.f);
    SFXController& sfx = Start();
    auto* a = sfx.Effect("A")->Sources().front();
    auto* b = sfx.Effect("B")->Sources().front();
    auto* z = sfx.Effect("Z")->Sources().front();
    // The effect is destroyed during the run, so it is held by a handle rather than a plain
    // pointer.
    engine::Handle<SFX> bEffect(sfx.Effect("B"));
    // A null source counts as silent, which lets the rows go on after B's object is gone.
    auto heard = [](engine::AudioSource* s) { return s && s->isPlaying() ? s->clip->Name() : std::string("-"); };
    std::vector<std::string> rows;
    for (int frame = 0; frame < 14; ++frame) {
        switch (frame) {
        case 0: sfx.Play("A"); sfx.Play("Z"); break;
        case 1: sfx.Play("B"); break;
        case 3: // stopped and started again in one frame: from the first clip, at one pace
            sfx.Stop("A"); sfx.Play("A");
            sfx.Stop("Z"); sfx.Play("Z");
            break;
        case 5: bEffect->gameObject()->SetActive(false); break;
        case 8: bEffect->gameObject()->SetActive(true); break;
        case 10: sfx.Stop("Z"); break;
        // `b` points into the object being destroyed, so it is cleared before the row is written;
        // otherwise the lambda would read a dead source.
        case 11: engine::Object::Destroy(bEffect->gameObject()); b = nullptr; break;
        default: break;
        }
        h->Step();
        rows.push_back(heard(a) + " " + heard(b) + " " + heard(z));
    }
    // Requests come before the step, so a clip's first row already includes one frame: A0 fills
    // row 0 and A1 rows 1 and 2. The restart at row 3 repeats that pattern. B goes silent on B1 at
    // row 5 and returns at row 8 with B0, which it holds for three rows. Z moves on by one clip a
    // row, so its restart at row 3 shows Z1, just as row 0 did.
    const std::vector<std::string> expected = {
        "A0 - Z1",  "A1 B0 Z2", "A1 B0 Z0", "A0 B1 Z1", "A1 B1 Z2", "A1 - Z0", "A2 - Z1",
        "A2 - Z2",  "A0 B0 Z0", "A0 B0 Z1", "A1 B0 -",  "A1 - -",   "A2 - -",  "A2 - -"};
    EXPECT_EQ(rows, expected);
}

TEST_F(SFXTest, SeparatedClipsSoundTogetherAndLoopTogether) {
    Effect("Chord", 3, R"("sourceMode": "Separated", "sfxVolume": 0.8)");
    Effect("Hum", 2, R"("sourceMode": "Separated", "loop": true)");
    SFXController& sfx = Start();
    auto chord = sfx.Effect("Chord")->Sources();
    // Separated mode gives each clip a source of its own, so three clips make three sources, each
    // with its own product of 0.5 and 0.8.
    ASSERT_EQ(chord.size(), 3u);
    for (auto* s : chord)
        EXPECT_FLOAT_EQ(s->volume, 0.4f);
    sfx.Play("Chord");
    for (auto* s : chord)
        EXPECT_EQ(s->OneShotCount(), 1);
    auto hum = sfx.Effect("Hum")->Sources();
    sfx.Play("Hum");
    // Ten frames are 1.25 s against clips of 0.5 s. Here the source's own loop flag keeps the
    // sound going, unlike the single-source loop, which changes clips.
    h->Step(10); // well past the clips' length: they loop
    for (auto* s : hum) {
        EXPECT_TRUE(s->isPlaying());
        EXPECT_TRUE(s->loop);
    }
    sfx.Stop("Hum");
    for (auto* s : hum)
        EXPECT_FALSE(s->isPlaying());
}

TEST_F(SFXTest, MissingEmptyDoubledAndBrokenEffectsAreRefused) {
    Effect("Dup", 1, "");
    // This file lists two sounds where the first has one, so the size check below tells which
    // asset was kept.
    Write(
        "Resources/KaldorBase/Audio/SFX/ZDup.json",
        R"({"type": "SFXData", "sfxKey": "Dup", "sounds": [{"clip": "KaldorBase/Audio/Clips/Dup0"}, {"clip": "KaldorBase/Audio/Clips/Dup0"}]})");
    Write("Resources/KaldorBase/Audio/SFX/Empty.json", R"({"type": "SFXData", "sfxKey": "Empty"})");
    Write("Resources/KaldorBase/Audio/SFX/Bad.json",
          R"({"type": "SFXData", "sfxKey": "Bad", "maxVoices": -3, "sounds": []})");
    // Capturing starts before the boot because the rejected assets are reported during loading.
    engine::LogCapture log;
    SFXController& sfx = Start();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "two effects have the key \"Dup\""));
    EXPECT_TRUE(log.Contains("maxVoices"));
    EXPECT_EQ(sfx.Effect("Dup")->Data()->sounds.size(), 1u) << "the first asset with a key wins";
    EXPECT_EQ(sfx.Effect("Bad"), nullptr);
    EXPECT_FALSE(sfx.IsExist("Empty"));
    EXPECT_FALSE(sfx.IsExist("Nope"));
    sfx.Play("Empty");
    sfx.Play("Nope");
    sfx.Stop("Nope");
    // The probe sees voices during a step, so without this one the empty list below would prove
    // nothing.
    h->Step();
    EXPECT_TRUE(probe->starts.empty());
}

} // namespace
