// Our in-game ad service: initialisation, fill, full-screen placements with their countdown,
// skipping, the banner, impressions and the sound mute; and the whole flow in a running game.
#include "game/Services/GameAdService.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/Framework/ProcessState.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/Services/AdManager.h"
#include "game/Services/AnalyticsServices.h"
#include "game/Services/ControllerImpressions.h"
#include "game/Services/FakeAdService.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game_testing;
using namespace Kaldor::Services;

namespace {

/// Records what the service reports.
struct Reports {
    // Notifications in the order they arrive, as text, so a test can compare the whole sequence at
    // once and catch extra or swapped calls.
    std::vector<std::string> calls;
    std::vector<ImpressionData> impressions;
    // The listeners and the callback hold this object's address and are not removed here. A
    // Reports must therefore stay where it was built, and the service must raise nothing after it
    // is gone; the tests declare it right after its service.
    explicit Reports(GameAdService& s) {
        s.OnInitialized().AddListener(this, [this] { calls.push_back("initialized"); });
        s.OnAdLoaded().AddListener(this, [this] { calls.push_back("adLoaded"); });
        s.OnInterstitialOpened().AddListener(this, [this] { calls.push_back("interstitialOpened"); });
        s.OnInterstitialClosed().AddListener(this, [this] { calls.push_back("interstitialClosed"); });
        s.OnRewardedOpened().AddListener(this, [this] { calls.push_back("rewardedOpened"); });
        s.OnRewardedClosed().AddListener(this, [this] { calls.push_back("rewardedClosed"); });
        s.OnBannerLoaded().AddListener(this, [this] { calls.push_back("bannerLoaded"); });
        s.OnBannerLoadFailed().AddListener(
            this, [this](const AdError& e) { calls.push_back("bannerFailed:" + e.message); });
        s.OnImpressionTracked().AddListener(this,
                                            [this](const ImpressionData& d) { impressions.push_back(d); });
        // The outcome of a rewarded video comes through a single callback, not through a listener
        // list. Its entry lands in the same sequence, which lets tests pin that the outcome
        // follows rewardedClosed.
        s.SetRewardedResultCallback([this](RewardedAdResult r) {
            calls.push_back(r == RewardedAdResult::Finished  ? "finished"
                            : r == RewardedAdResult::Skipped ? "skipped"
                                                             : "failed");
        });
    }
};

// Times are short, distinct and in seconds. A first full-screen ad is ready after 1 + 2 = 3
// seconds, hence the 3.1 in many tests. A negative autoClose leaves a placement open until it is
// closed by a call.
AdServiceSettings Settings(bool fill = true, float autoClose = -1.f) {
    AdServiceSettings s;
    s.initializationDelay = 1.f;
    s.loadTime = 2.f;
    s.bannerLoadTime = 0.5f;
    s.interstitialDuration = 5.f;
    s.rewardedDuration = 10.f;
    s.autoCloseAfter = autoClose;
    s.fill = fill;
    return s;
}

// Runs whole ticks only, so the time passed is rounded up to a multiple of dt: 0.25 seconds takes
// three ticks of 0.1. The small tolerance keeps float rounding from adding a tick; without it, a
// sum that lands just under the target would run once more.
void Advance(GameAdService& s, float seconds, float dt = 0.1f) {
    for (float t = 0.f; t < seconds - 1e-4f; t += dt)
        s.Tick(dt);
}

struct GameAdServiceTest : ::testing::Test {
    LogCapture log;
    // The mute state belongs to the process, not to a service, so it is reset on both sides of a
    // test. Otherwise an ad left open by one test would leave the next one muted.
    void SetUp() override { ProcessState::Reset("AdSoundMute"); }
    void TearDown() override { ProcessState::Reset("AdSoundMute"); }
};

TEST_F(GameAdServiceTest, InitialisesAfterTheDelayThenLoads) {
    GameAdService s(Settings());
    Reports r(s);
    s.Initialize("a7e3b904c");
    // Nine ticks reach 0.9 of the 1 second delay; the two further ticks below bring it to 1.1.
    Advance(s, 0.9f);
    EXPECT_FALSE(s.IsInitialized());
    Advance(s, 0.2f);
    EXPECT_TRUE(s.IsInitialized());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"initialized"}));
    EXPECT_FALSE(s.IsInterstitialReady()) << "still loading";
    // Loading begins once the service is initialised, so its 2 seconds end near 3 on the service's
    // clock, which now stands at 3.1.
    Advance(s, 2.f);
    EXPECT_TRUE(s.IsInterstitialReady());
    EXPECT_TRUE(s.IsRewardedVideoAvailable());
}

TEST_F(GameAdServiceTest, AMalformedApplicationKeyKeepsAdsOff) {
    // One key for each way to fail: empty, upper case, eight characters, ten characters, and nine
    // with a letter beyond f.
    for (const char* key : {"", "A7E3B904C", "a7e3b904", "a7e3b904cz", "g7e3b904c"}) {
        GameAdService s(Settings());
        s.Initialize(key);
        // Five times the initialisation delay, so a key that was accepted would show by now.
        Advance(s, 5.f);
        EXPECT_FALSE(s.IsInitialized()) << key;
    }
    // Looked up once after the loop, so it proves that the error was logged for at least one of
    // the keys.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "is not nine lowercase hexadecimal characters"));
}

/// Every mute change while it lives.
struct MuteRecorder {
    std::vector<bool> mutes;
    MuteRecorder() {
        // The mute event is static and outlives this recorder, so the destructor has to remove the
        // listener, which would otherwise write into a dead vector.
        AdSoundMute::OnMutedChanged().AddListener(this, [this](bool muted) { mutes.push_back(muted); });
    }
    ~MuteRecorder() { AdSoundMute::OnMutedChanged().RemoveListener(this); }
};

TEST_F(GameAdServiceTest, AnInterstitialCountsDownBeforeItCanBeClosed) {
    GameAdService s(Settings());
    Reports r(s);
    MuteRecorder muteRecorder;
    const std::vector<bool>& mutes = muteRecorder.mutes;
    s.Initialize("a7e3b904c");
    Advance(s, 3.1f);
    // Drops the entries from initialisation and loading, so the later comparison holds just what
    // the placement caused.
    r.calls.clear();
    s.ShowInterstitial();
    ASSERT_TRUE(s.Placement());
    EXPECT_EQ(s.Placement()->format, AdFormat::Interstitial);
    EXPECT_TRUE(AdSoundMute::IsMuted());
    EXPECT_FALSE(s.IsInterstitialReady()) << "used up";
    EXPECT_FALSE(s.IsRewardedVideoAvailable()) << "one full-screen ad at a time";
    // The impression is counted when the ad opens, not when it closes.
    ASSERT_EQ(r.impressions.size(), 1u);
    EXPECT_EQ(r.impressions[0].adUnit, "interstitial");
    EXPECT_EQ(r.impressions[0].adNetwork, "HouseAds");
    EXPECT_DOUBLE_EQ(*r.impressions[0].revenue, 0.004);

    // At 4.8 of 5 seconds a close is refused: it returns false and leaves the placement open. The
    // next 0.3 seconds carry it past the end of the countdown.
    Advance(s, 4.8f);
    EXPECT_FALSE(s.ClosePlacement()) << "the countdown still runs";
    EXPECT_TRUE(s.Placement());
    Advance(s, 0.3f);
    EXPECT_TRUE(s.CanClosePlacement());
    Advance(s, 60.f);
    EXPECT_TRUE(s.Placement()) << "without auto-close it waits for the player";
    EXPECT_TRUE(s.ClosePlacement());
    EXPECT_FALSE(s.Placement());
    EXPECT_FALSE(AdSoundMute::IsMuted());
    // One change each way: the mute lasts for the whole placement and is not announced again while
    // it runs.
    EXPECT_EQ(mutes, (std::vector<bool>{true, false}));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"interstitialOpened", "interstitialClosed"}));
    // The load for the next ad takes its 2 seconds from the close, not from the moment the ad was
    // shown.
    Advance(s, 2.1f);
    EXPECT_TRUE(s.IsInterstitialReady()) << "the next one loads after a close";
}

TEST_F(GameAdServiceTest, ARewardedVideoClosedEarlyIsSkippedAndAfterTheCountdownFinished) {
    GameAdService s(Settings());
    Reports r(s);
    s.Initialize("a7e3b904c");
    Advance(s, 3.1f);
    r.calls.clear();
    s.ShowRewardedVideo();
    // Only 3 of the 10 seconds have run. Unlike an interstitial, a rewarded video may be closed
    // during its countdown, at the price of the reward.
    Advance(s, 3.f);
    EXPECT_TRUE(s.ClosePlacement());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"rewardedOpened", "rewardedClosed", "skipped"}));
    // Waits out the 2 second load, since the first showing used up its ad.
    Advance(s, 2.1f);
    r.calls.clear();
    s.ShowRewardedVideo();
    Advance(s, 10.1f);
    EXPECT_TRUE(s.ClosePlacement());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"rewardedOpened", "rewardedClosed", "finished"}));
    // The skipped showing counts as well: an impression depends on the ad being opened, not on how
    // it ended.
    ASSERT_EQ(r.impressions.size(), 2u);
    EXPECT_EQ(r.impressions[1].adUnit, "rewarded_video");
    EXPECT_DOUBLE_EQ(*r.impressions[1].revenue, 0.012);
}

TEST_F(GameAdServiceTest, APlacementClosesItselfWhenAutoCloseIsSet) {
    GameAdService s(Settings(true, 2.f));
    Reports r(s);
    s.Initialize("a7e3b904c");
    Advance(s, 3.1f);
    s.ShowRewardedVideo();
    // The auto-close time starts after the countdown, so the placement ends at 10 + 2 = 12
    // seconds: still open at 11.9, gone by 12.2. The reward is due because the countdown had
    // finished by then.
    Advance(s, 11.9f);
    EXPECT_TRUE(s.Placement());
    Advance(s, 0.3f);
    EXPECT_FALSE(s.Placement());
    EXPECT_EQ(r.calls.back(), "finished");
}

TEST_F(GameAdServiceTest, WithoutFillNothingIsAvailable) {
    GameAdService s(Settings(false));
    Reports r(s);
    s.Initialize("a7e3b904c");
    Advance(s, 5.f);
    EXPECT_TRUE(s.IsInitialized());
    EXPECT_FALSE(s.IsInterstitialReady());
    EXPECT_FALSE(s.IsRewardedVideoAvailable());
    s.ShowRewardedVideo();
    EXPECT_EQ(r.calls.back(), "failed") << "a show without an ad still has its outcome";
    // An interstitial without an ad simply does not open; unlike the rewarded video, it has no
    // outcome callback to answer.
    s.ShowInterstitial();
    EXPECT_FALSE(s.Placement());
    // The banner request runs through its 0.5 second load time before it fails, so the failure
    // arrives from a tick.
    s.LoadBanner();
    Advance(s, 1.f);
    EXPECT_EQ(r.calls.back(), "bannerFailed:no fill");
    // With fill back, an ad is there after one ordinary load of 2 seconds. Taking the fill away
    // again hides even a loaded ad at once, without a tick.
    s.SetFill(true);
    Advance(s, 2.1f);
    EXPECT_TRUE(s.IsRewardedVideoAvailable());
    s.SetFill(false);
    EXPECT_FALSE(s.IsRewardedVideoAvailable());
}

TEST_F(GameAdServiceTest, TheBannerLoadsThenShows) {
    GameAdService s(Settings());
    Reports r(s);
    s.LoadBanner();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "a banner was requested before initialisation"));
    s.Initialize("a7e3b904c");
    Advance(s, 1.1f);
    r.calls.clear();
    s.LoadBanner();
    Advance(s, 0.6f);
    // The full-screen load has had about 0.7 of its 2 seconds here, so adLoaded belongs to the
    // banner: the general notification comes first, then the banner's own.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"adLoaded", "bannerLoaded"}));
    EXPECT_FALSE(s.IsBannerShowing());
    // Loading does not show the banner by itself, and showing it a second time changes nothing and
    // counts no further impression.
    s.ShowBanner();
    s.ShowBanner();
    EXPECT_TRUE(s.IsBannerShowing());
    ASSERT_EQ(r.impressions.size(), 1u) << "one impression per banner shown";
    EXPECT_EQ(r.impressions[0].adUnit, "banner");
}

TEST_F(GameAdServiceTest, SettingsWithNegativeTimesAreAContentError) {
    MiniProject project;
    project.Scenes({{"Empty", "[]"}});
    // Written before the game is made, so the file is in place when the service is created and
    // takes its settings.
    project.Write("Resources/KaldorBase/Services/AdService.json",
                  R"({"type": "AdServiceSettings", "rewardedDuration": -1})");
    auto h = MakeGame(project.Root());
    // The cast is to a reference, so it throws if another kind of service is current.
    auto& service = dynamic_cast<GameAdService&>(AdServices::Current());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the built-in ones apply")) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "rewardedDuration: must be 0 seconds or more"));
    // Compared with a default-constructed settings object, so the test keeps holding when the
    // built-in duration is changed.
    EXPECT_FLOAT_EQ(service.Settings().rewardedDuration, AdServiceSettings{}.rewardedDuration);
}

// The service is asked for several times a frame, so the engine's system holding it is
// remembered; what it answers must follow the current engine and every installed service.
TEST_F(GameAdServiceTest, TheCurrentServiceFollowsTheEngineAndWhatIsInstalled) {
    MiniProject project;
    project.Scenes({{"Empty", "[]"}});
    auto fake = std::make_shared<FakeAdService>();
    auto a = MakeGame(project.Root());
    IAdService* first = &AdServices::Current();
    // Checks that the three ways to ask agree on one service and that it is the game's own kind.
    // The trace names the step, as a failure inside the lambda would otherwise not tell which call
    // it came from.
    auto expectOwn = [](const char* step) {
        SCOPED_TRACE(step);
        IAdService* current = &AdServices::Current();
        EXPECT_EQ(AdServices::CurrentShared().get(), current);
        EXPECT_NE(dynamic_cast<GameAdService*>(current), nullptr);
        EXPECT_EQ(AdServices::Game(), current);
    };
    expectOwn("created on first use");
    EXPECT_EQ(&AdServices::Current(), first) << "the same one on every ask";

    AdServices::Use(fake);
    EXPECT_EQ(&AdServices::Current(), fake.get());
    EXPECT_EQ(AdServices::CurrentShared(), fake);
    EXPECT_EQ(AdServices::Game(), nullptr) << "a test's own service is not ours";
    AdServices::Use(nullptr);
    expectOwn("installing nothing brings our own back");
    EXPECT_NE(&AdServices::Current(), fake.get());
    // Asked for anew instead of reusing the earlier pointer, since the test does not require the
    // old service to survive the replacement.
    IAdService* ofA = &AdServices::Current();

    {
        // A second engine while the first lives: each has its own service.
        auto b = MakeGame(project.Root());
        // Use acts on the current engine, which is b because it was made last. The first engine
        // must keep its own service throughout.
        AdServices::Use(fake);
        EXPECT_EQ(&AdServices::Current(), fake.get());
        a->Step(); // the stepped engine is the current one again
        EXPECT_EQ(&AdServices::Current(), ofA);
        b->Step();
        EXPECT_EQ(&AdServices::Current(), fake.get());
    }
    // The engine made last is gone, so stepping a makes it the current one before the service is
    // asked for.
    a->Step();
    EXPECT_EQ(&AdServices::Current(), ofA);
    a.reset();

    // A fresh engine after the old ones are gone starts with a fresh service of its own.
    auto c = MakeGame(project.Root());
    expectOwn("after the engines that held one are gone");
    // Compared with the fake, which is still alive. The older pointers would prove nothing, since
    // a new service may be built at a freed address.
    EXPECT_NE(&AdServices::Current(), fake.get());
}

// ---- the whole flow in a running game ------------------------------------------------------------

struct AdFlow : GameStaticsTest {
    MiniProject project;
    LogCapture log;
    std::unique_ptr<Headless> h;
    void SetUp() override {
        GameStaticsTest::SetUp();
        project.Scenes({{"Empty", "[]"}});
        project.Base(StandardBase);
        // Must be written before MakeGame. With these times a rewarded ad is ready after 1 + 1 = 2
        // seconds and a banner after 1.5.
        project.Write("Resources/KaldorBase/Services/AdService.json", R"({"type": "AdServiceSettings",
            "initializationDelay": 1, "loadTime": 1, "bannerLoadTime": 0.5, "rewardedDuration": 3,
            "interstitialDuration": 2, "autoCloseAfter": -1})");
        h = MakeGame(project.Root());
        h->Boot();
    }
    // Looks the service up on each call, because a test may rebuild the game and a kept reference
    // would then dangle.
    GameAdService& Service() { return dynamic_cast<GameAdService&>(AdServices::Current()); }
};

TEST_F(AdFlow, ARewardedAdIsWatchedPaidAndReported) {
    ServiceEventCapture events;
    auto* ads = AdManager::Instance();
    ads->SetLevelStarted();
    // Leaves time for the delay, the load and the banner, which is requested and shown by the
    // manager without any call from the test.
    h->StepSeconds(2.6f);
    ASSERT_TRUE(ads->CanPlayRewarded());
    EXPECT_TRUE(ads->IsBannerLoaded()) << "loaded and shown once the service was ready";
    EXPECT_TRUE(Service().IsBannerShowing());

    int paid = 0, failed = 0;
    ads->PlayRewarded([&] { ++paid; }, [&] { ++failed; });
    ASSERT_TRUE(Service().Placement());
    EXPECT_TRUE(ads->IsAdsPlaying());
    EXPECT_TRUE(AdSoundMute::IsMuted());
    Time::SetTimeScale(0.f); // the countdown runs on unscaled time
    h->StepSeconds(3.1f);
    Time::SetTimeScale(1.f);
    // The manager hears of the result during this call, so the counters and the mute can be
    // checked without another step.
    ASSERT_TRUE(Service().ClosePlacement());
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(ads->IsAdsPlaying());
    EXPECT_FALSE(AdSoundMute::IsMuted());

    // Banner and rewarded impressions, each forwarded as two identical events.
    std::vector<ServiceEvent> impressions;
    int bannerEvents = 0;
    for (const auto& e : events.Of(EventAnalyticsService::ServiceId)) {
        if (e.Parameter("ad_format") == "rewarded_video") impressions.push_back(e);
        if (e.Parameter("ad_format") == "banner") ++bannerEvents;
    }
    // One banner impression, counted twice because it is forwarded under two names.
    EXPECT_EQ(bannerEvents, 2);
    ASSERT_EQ(impressions.size(), 2u);
    EXPECT_EQ(impressions[0].name, "ad_impression");
    EXPECT_EQ(impressions[1].name, "custom_ad_impression");
    // Service, name, level and time are set alike on both sides, so the two lines differ only if
    // the parameters do. This also compares their order.
    EXPECT_EQ(ServiceEventLog::ToJsonLine({"", "", {}, impressions[0].parameters, 0}),
              ServiceEventLog::ToJsonLine({"", "", {}, impressions[1].parameters, 0}));
    std::vector<std::string> names;
    for (const auto& p : impressions[0].parameters)
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name", "ad_format",
                                               "value", "currency"}));
    EXPECT_EQ(impressions[0].Parameter("ad_platform"), std::string(ControllerImpressions::AdPlatform));
    EXPECT_EQ(impressions[0].Parameter("ad_format"), "rewarded_video");
    EXPECT_EQ(impressions[0].Parameter("value"), "0.012");
    EXPECT_EQ(impressions[0].Parameter("currency"), "USD");

    // The next ad needs 1 second to load. It is then closed after 1 of its 3 seconds, and a
    // skipped ad runs the failure callback.
    h->StepSeconds(1.1f);
    ads->PlayRewarded([&] { ++paid; }, [&] { ++failed; });
    h->StepSeconds(1.f);
    Service().ClosePlacement();
    EXPECT_EQ(failed, 1) << "closed early: skipped, no reward";
    EXPECT_EQ(paid, 1);
}

TEST_F(AdFlow, AnInterstitialFallsDueAndPlaysInPlay) {
    UseRemoteValues(R"({"InterstitialFirstTime": 30, "InterstitialNormalFrequency": 30})");
    // The game from SetUp is destroyed first and a new one built, so that its ad manager starts
    // with the remote values set above and two engines do not live at once.
    h.reset();
    h = MakeGame(project.Root());
    h->Boot();
    auto* ads = AdManager::Instance();
    // The address of key serves as the listener's identity. The event is static and the lambda
    // refers to a local counter, so the listener is removed at the end of the test.
    int opened = 0, key = 0;
    AdManager::OnInterstitialOpened().AddListener(&key, [&] { ++opened; });
    ads->SetLevelStarted();
    // Just past the 30 second first time, and long after the ad has loaded, so one interstitial is
    // due.
    h->StepSeconds(30.1f);
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(Service().Placement());
    h->StepSeconds(2.1f);
    Service().ClosePlacement();
    // A full 30 right after the close: the 2.1 seconds of the ad have not been taken off the next
    // wait. The first time and the normal frequency are both 30, so this does not tell which one
    // refilled the timer.
    EXPECT_FLOAT_EQ(ads->InterstitialTimer(), 30.f);
    AdManager::OnInterstitialOpened().RemoveListener(&key);
}

} // namespace
