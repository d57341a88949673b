// Playlists: the order tracks take, tracks following one another in time, switching lists and
// coming back to one, the same list asked for twice, the volumes, and broken or doubled assets.
#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "game/Audio/MusicController.h"
#include "tests/game/Audio/AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace Kaldor::Audio;

namespace {

// Assets come first and the engine second: the tests call List to write the files, then Start to
// boot and build the rig that loads them. Time then moves only through h->Step(), 0.125 s a frame,
// so track lengths are chosen as multiples of that.
struct MusicTest : audio_testing::AudioFixture {
    /// A list "<key>" of `tracks` silent tracks of `seconds` each (clips "<key>0", "<key>1", ...).
    void List(const std::string& key, int tracks, const char* order = "InOrder", float seconds = 0.5f,
              float listVolume = 1.f, const std::string& file = "") {
        std::string musics;
        for (int i = 0; i < tracks; ++i) {
            Clip(key + std::to_string(i), seconds);
            // The separator goes in front of each entry but the first, so the array stays valid
            // JSON for any count, zero included. The track volume is fixed at 0.5, which the
            // volume check relies on.
            musics += std::string(i ? ", " : "") + R"({"clip": "KaldorBase/Audio/Clips/)" + key +
                      std::to_string(i) + R"(", "volume": 0.5})";
        }
        // The file name follows the key unless `file` is given; that is how two files can claim
        // one listKey.
        Write("Resources/KaldorBase/Audio/Music/" + (file.empty() ? key : file) + ".json",
              R"({"type": "MusicListData", "listKey": ")" + key + R"(", "clipPlayOrder": ")" + order +
                  R"(", "listVolume": )" + std::to_string(listVolume) + R"(, "musics": [)" + musics + "]}");
    }
    MusicController& Start(const std::string& startList = "") {
        Run();
        // A fixed seed, set before the rig is built, makes the random orders the same on each run.
        engine::Random::InitState(7);
        EXPECT_NE(audio_testing::BuildAudioRig(startList), nullptr);
        return *AudioManager::Instance()->Music();
    }
    /// Indices of the next `n` tracks the list picks.
    static std::vector<int> Picks(MusicList& list, int n) {
        // The list advances before its index is read, so the first entry is the track the first
        // GetNextMusic chose, not the state before it.
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            list.GetNextMusic();
            out.push_back(list.CurrentIndex());
        }
        return out;
    }
};

TEST_F(MusicTest, EachPlayOrderPicksTracksItsOwnWay) {
    List("Three", 3);
    List("One", 1, "Random");
    List("Two", 2, "Random");
    MusicController& music = Start();
    MusicList& three = *music.List("Three");
    EXPECT_EQ(Picks(three, 5), (std::vector<int>{0, 1, 2, 0, 1}));
    // Five picks left the list on index 1. Going on backwards from there would give 0, so the
    // expected 2 shows that the new order begins at its own end.
    three.SetClipPlayOrder(ClipPlayOrder::Reverse); // never played: starts over by the new order
    EXPECT_EQ(Picks(three, 4), (std::vector<int>{2, 1, 0, 2}));
    EXPECT_EQ(Picks(*music.List("One"), 3), (std::vector<int>{0, 0, 0}));
    // With two tracks, no repeats means strict alternation, so the check holds whichever track the
    // seed picks first.
    const auto two = Picks(*music.List("Two"), 6);
    for (std::size_t i = 1; i < two.size(); ++i)
        EXPECT_NE(two[i], two[i - 1]) << "a random list never repeats a track back to back";
}

TEST_F(MusicTest, TracksFollowOneAnotherAndWrapAroundInTime) {
    List("Loop", 2, "InOrder", 0.5f, 0.8f);
    MusicController& music = Start("Loop");
    MusicList& list = *music.List("Loop");
    ASSERT_TRUE(music.IsMusicPlaying()) << "the start list plays as soon as the lists are loaded";
    auto* source = list.Source();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip->Name(), "Loop0");
    EXPECT_FLOAT_EQ(source->volume, 0.4f) << "track 0.5 x list 0.8 x master 1 x controller 1";
    std::vector<std::string> heard;
    // Sixteen frames of 0.125 s are four tracks of 0.5 s, so the fifth name appears just as the
    // fourth track ends.
    for (int frame = 0; frame < 16; ++frame) { // two seconds at 8 frames a second
        h->Step();
        // A name is added only when it differs from the last one, which turns the frames into the
        // sequence of tracks.
        if (heard.empty() || heard.back() != source->clip->Name()) heard.push_back(source->clip->Name());
        EXPECT_TRUE(source->isPlaying()) << "no gap between tracks, frame " << frame;
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"Loop0", "Loop1", "Loop0", "Loop1", "Loop0"}));
}

TEST_F(MusicTest, SwitchingListsPausesTheOldOneWhichResumesWhereItWas) {
    // Tracks of 2 s outlast the short steps below, so a change of clip cannot blur the checks on
    // the position.
    List("A", 2, "InOrder", 2.f);
    List("B", 2, "InOrder", 2.f);
    MusicController& music = Start();
    music.Play("A");
    h->Step(5); // 0.625 s into A's first track
    MusicList& a = *music.List("A");
    const float where = a.Source()->time();
    EXPECT_FLOAT_EQ(where, 0.625f);
    music.Play("B", ResumeType::Resume);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_TRUE(a.Source()->IsPaused());
    h->Step(3);
    EXPECT_FLOAT_EQ(a.Source()->time(), where) << "a paused list holds its place";
    music.Play("A", ResumeType::Resume);
    EXPECT_EQ(music.CurrentList(), &a);
    EXPECT_FALSE(music.List("B")->IsPlaying());
    h->Step();
    EXPECT_FLOAT_EQ(a.Source()->time(), where + 0.125f);
    EXPECT_EQ(a.CurrentIndex(), 0);

    // Last replays the track from its start; Restart goes back to the first track.
    h->Step(16); // on to track 1
    // The 16 frames add 2 s to the 0.75 s already played, which ends the first track and leaves
    // the second 0.75 s in. That nonzero place is what lets the check on Last tell a replay from a
    // resume.
    EXPECT_EQ(a.CurrentIndex(), 1);
    music.Play("B");
    music.Play("A", ResumeType::Last);
    EXPECT_EQ(a.CurrentIndex(), 1);
    EXPECT_FLOAT_EQ(a.Source()->time(), 0.f);
    // A has to be left again before it can be restarted, because a request for the list that is
    // playing is refused.
    music.Play("B");
    music.Play("A", ResumeType::Restart);
    EXPECT_EQ(a.CurrentIndex(), 0);
}

TEST_F(MusicTest, TheSameListTwiceChangesNothingUntilPausedAndStopForgetsTheList) {
    List("A", 2, "InOrder", 2.f);
    MusicController& music = Start("A");
    h->Step(4);
    MusicList& a = *music.List("A");
    const float where = a.Source()->time();
    // Restart would put the position back to 0, so the unchanged 0.5 s proves the request was
    // dropped.
    music.Play("A", ResumeType::Restart);
    EXPECT_FLOAT_EQ(a.Source()->time(), where) << "asking for the list that plays is refused";
    // Pausing keeps the list current but no longer playing, and that is enough for the same key to
    // be accepted again.
    music.Pause();
    EXPECT_FALSE(music.IsMusicPlaying());
    h->Step(2);
    music.Play("A", ResumeType::Resume);
    EXPECT_TRUE(music.IsMusicPlaying());
    EXPECT_FLOAT_EQ(a.Source()->time(), where);
    music.Stop();
    EXPECT_EQ(music.CurrentList(), nullptr);
    EXPECT_FALSE(a.Source()->isPlaying());
    EXPECT_EQ(a.Source()->clip, nullptr);
    music.Resume(); // nothing to resume: logged, nothing happens
    music.Pause();
    EXPECT_FALSE(a.IsPlaying());
    music.Next(); // no current list: nothing
    music.Play("A");
    EXPECT_EQ(a.CurrentIndex(), 0) << "after a stop the list starts from its first track";
}

TEST_F(MusicTest, MissingEmptyAndDoubledListsAreRefused) {
    List("A", 1);
    // The second asset has two tracks against one in the first, so the track count further down
    // tells which of them was kept.
    List("A", 2, "InOrder", 0.5f, 1.f, "ZSecondA"); // loaded after the first (path order)
    Write("Resources/KaldorBase/Audio/Music/Empty.json", R"({"type": "MusicListData", "listKey": "Empty"})");
    Write("Resources/KaldorBase/Audio/Music/Loud.json",
          R"({"type": "MusicListData", "listKey": "Loud", "listVolume": 3})");
    // The capture has to exist before Start, since the complaints about assets are logged while
    // they load.
    engine::LogCapture log;
    MusicController& music = Start();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "two music lists have the key \"A\""));
    EXPECT_TRUE(log.Contains("Loud.json"));
    EXPECT_TRUE(log.Contains("listVolume"));
    ASSERT_NE(music.List("A"), nullptr);
    EXPECT_EQ(music.List("A")->Data()->musics.size(), 1u) << "the first asset with a key wins";
    EXPECT_EQ(music.List("Loud"), nullptr);
    EXPECT_FALSE(music.IsKeyExist("Nope"));
    EXPECT_TRUE(music.IsListNullOrEmpty("Empty"));
    // Neither an unknown key nor a list without tracks may become the current list, so both checks
    // below look at the state after the two refusals.
    music.Play("Nope");
    music.Play("Empty");
    EXPECT_FALSE(music.IsMusicPlaying());
    EXPECT_EQ(music.CurrentList(), nullptr);
}

} // namespace
