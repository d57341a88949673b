// The ad manager's timers, rewarded flow, interstitials and banner, against a scripted service.
#include "game/Services/AdManager.h"
#include "engine/core/Log.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/Services/FakeAdService.h"
#include "game/Services/GlobalCanvas.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game_testing;
using Kaldor::Services::AdError;
using Kaldor::Services::AdServices;
using Kaldor::Services::RewardedAdResult;
using Wexa::Utilities::MyPrefs;

namespace {

/// Counts the manager's static channels.
struct Channels {
    int begin = 0, succeeded = 0, failed = 0, firstTimerUp = 0, opened = 0, closed = 0;
    std::vector<bool> banner;
    // Optional log of payout results, shared with a test's own callbacks to check their relative
    // order. Null means only the counters run. The vector is not owned, so a test must clear this
    // pointer before its vector goes.
    std::vector<std::string>* order = nullptr;
    // Every listener is registered under this object's address and captures it, so the object must
    // stay where it was built.
    Channels() {
        AdManager::OnAnyRewardedBegin().AddListener(this, [this] { ++begin; });
        AdManager::OnAnyRewardedSucceeded().AddListener(this, [this] {
            ++succeeded;
            if (order) order->push_back("OnAnyRewardedSucceeded");
        });
        AdManager::OnAnyRewardedFailed().AddListener(this, [this] {
            ++failed;
            if (order) order->push_back("OnAnyRewardedFailed");
        });
        AdManager::OnRewardedFirstTimerIsUp().AddListener(this, [this] { ++firstTimerUp; });
        AdManager::OnInterstitialOpened().AddListener(this, [this] { ++opened; });
        AdManager::OnInterstitialClosed().AddListener(this, [this] { ++closed; });
        AdManager::OnBannerChanged().AddListener(this, [this](bool b) { banner.push_back(b); });
    }
    // The channels are static and outlive this object; a listener left behind would write into a
    // dead counter on the next event.
    ~Channels() {
        AdManager::OnAnyRewardedBegin().RemoveListener(this);
        AdManager::OnAnyRewardedSucceeded().RemoveListener(this);
        AdManager::OnAnyRewardedFailed().RemoveListener(this);
        AdManager::OnRewardedFirstTimerIsUp().RemoveListener(this);
        AdManager::OnInterstitialOpened().RemoveListener(this);
        AdManager::OnInterstitialClosed().RemoveListener(this);
        AdManager::OnBannerChanged().RemoveListener(this);
    }
};

// Each test sets up the service, remote values or project first, then calls Boot or Playing to
// create the game. Resetting h and booting again simulates a restart. Members are destroyed in
// reverse order, so the channel listeners go before the game does.
struct AdManagerTest : GameStaticsTest {
    MiniProject project;
    LogCapture log;
    // Handed to every game a test creates, so what one run saves is there for the next, as on a
    // real device.
    std::shared_ptr<MemoryPreferenceBackend> store = std::make_shared<MemoryPreferenceBackend>();
    // Boot installs whichever object is held here. A test that restarts and wants counters at zero
    // puts in a new one before booting.
    std::shared_ptr<FakeAdService> ads = std::make_shared<FakeAdService>();
    std::unique_ptr<Headless> h;
    Channels channels;
    /// The ad-not-ready notice is on screen.
    static bool NoticeShowing() {
        const auto* overlay = GlobalCanvas::Instance();
        // The text is compared too, so a notice with other wording does not count.
        return overlay && overlay->IsNoticeShowing() && overlay->noAdText->text == GlobalCanvas::NoAdsText;
    }

    void SetUp() override {
        GameStaticsTest::SetUp();
        // Only content is written here. No game exists until Boot, which leaves tests free to
        // replace the scenes or base objects first.
        project.Scenes({{"Empty", "[]"}});
        // One Notice object fills all three of the canvas's references: object, text and
        // rectangle.
        project.Base(
            R"([{"name": "AdManager", "components": [{"type": "AdManager", "appKey": "a7e3b904c"}]},
                {"name": "GlobalCanvas", "components": [{"type": "Canvas"},
                   {"type": "GlobalCanvas", "noAdObj": {"ref": "GlobalCanvas/Notice"},
                    "noAdText": {"ref": "GlobalCanvas/Notice"}, "noAdRect": {"ref": "GlobalCanvas/Notice"}}],
                 "children": [{"name": "Notice", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}])");
    }
    /// Boots with the stored floats already in place.
    AdManager* Boot(std::optional<float> interstitial = {}, std::optional<float> rewarded = {}) {
        h = MakeGame(project.Root(), store);
        AdServices::Use(ads);
        // Seeding falls between MakeGame, which receives the store, and Boot, where the manager
        // starts and reads its timers. An omitted argument writes nothing, so a value saved by an
        // earlier run stays in force.
        if (interstitial) MyPrefs::SetFloat(AdManager::InterstitialTimerKey, *interstitial);
        if (rewarded) MyPrefs::SetFloat(AdManager::RewardedFirstTimerKey, *rewarded);
        h->Boot();
        return AdManager::Instance();
    }
    /// Boot, service initialised, level running.
    AdManager* Playing(std::optional<float> interstitial = {}, std::optional<float> rewarded = {}) {
        auto* m = Boot(interstitial, rewarded);
        // Both steps are needed for a normal run: the timers wait for a level, and rewarded
        // requests are refused until the service is initialised.
        ads->CompleteInitialization();
        m->SetLevelStarted();
        return m;
    }
    void Play(float seconds) { h->StepSeconds(seconds); }
};

TEST_F(AdManagerTest, ANewPlayerWaitsTheFirstTimeDelays) {
    ads->interstitialReady = true;
    auto* m = Playing();
    EXPECT_EQ(ads->initializeCalls, 1);
    EXPECT_EQ(ads->appKey, "a7e3b904c") << "the key comes from the content setting";
    EXPECT_TRUE(m->FirstTimeUser());
    EXPECT_TRUE(log.Contains("FirstTimeUser"));
    // The default passed is true, so false can only come from a value the manager stored.
    EXPECT_FALSE(MyPrefs::GetBool(AdManager::FirstTimeUserKey, true));
    EXPECT_TRUE(log.Contains("RewardedFirstTimer: 240"));
    EXPECT_FLOAT_EQ(m->InterstitialTimer(), 150.f);

    // Stops 0.1 s short of the 150 s wait; the next 0.2 s carries it past zero.
    Play(149.9f);
    EXPECT_FALSE(m->InterstitialTimeIsUp());
    EXPECT_EQ(ads->showInterstitialCalls, 0);
    Play(0.2f);
    EXPECT_TRUE(m->InterstitialTimeIsUp());
    EXPECT_EQ(ads->showInterstitialCalls, 1) << "shown at once without the with-buttons switch";
    EXPECT_TRUE(log.Contains("Interstitial, time: "));

    // The fake was asked for an interstitial but has not opened one, so time still counts: 149.9 +
    // 0.2 + 89.7 = 239.8. The next 0.3 s makes 240.1, just past the 240 s wait.
    Play(89.7f); // 239.8 s of play
    EXPECT_FALSE(m->RewardedFirstTimerIsUp());
    Play(0.3f);
    EXPECT_TRUE(m->RewardedFirstTimerIsUp());
    EXPECT_EQ(channels.firstTimerUp, 1);
    EXPECT_TRUE(log.Contains("RewardedFirstTimerIsUp, time: "));
    Play(10.f);
    EXPECT_EQ(channels.firstTimerUp, 1) << "once per run";
}

TEST_F(AdManagerTest, AReturningPlayerWaitsAtLeastTheNormalSpacing) {
    auto* m = Boot(30.f, 100.f);
    // The saved 30 is raised to the 120 s spacing, while the rewarded timer keeps its saved 100. A
    // stored timer also displaces the 150 s first-time wait, though this store holds no earlier
    // run.
    EXPECT_FLOAT_EQ(m->InterstitialTimer(), 120.f);
    EXPECT_FLOAT_EQ(m->RewardedFirstTimer(), 100.f);
    h.reset();
    auto* again = Boot(200.f);
    EXPECT_FLOAT_EQ(again->InterstitialTimer(), 200.f) << "a longer saved wait is kept";
    // The first boot already cleared the flag in the shared store.
    EXPECT_FALSE(again->FirstTimeUser());
}

TEST_F(AdManagerTest, ARewardedTimerSavedWithFiveSecondsOrLessIsUpAtOnce) {
    // 4.5 is within the five-second limit, so the timer counts as up from the start and there is
    // no moment of expiry to announce.
    auto* m = Playing({}, 4.5f);
    EXPECT_TRUE(m->RewardedFirstTimerIsUp());
    Play(10.f);
    EXPECT_EQ(channels.firstTimerUp, 0) << "never raised in this run";
    h.reset();
    // The seed is written after the old game is gone, so it replaces anything that run left
    // behind. 5.5 is above the limit and counts down normally: 0.1 s remains after 5.4 s, and 0.2
    // s more raises the channel.
    auto* n = Playing({}, 5.5f);
    EXPECT_FALSE(n->RewardedFirstTimerIsUp());
    Play(5.4f);
    EXPECT_EQ(channels.firstTimerUp, 0);
    Play(0.2f);
    EXPECT_EQ(channels.firstTimerUp, 1);
}

TEST_F(AdManagerTest, TimersStandStillBeforeALevelAndWhileAnAdIsOpen) {
    ads->interstitialReady = true;
    auto* m = Boot();
    ads->CompleteInitialization();
    // Longer than either wait, so a timer that ran without a level would show up clearly.
    Play(300.f);
    EXPECT_FLOAT_EQ(m->InterstitialTimer(), 150.f);
    EXPECT_FLOAT_EQ(m->RewardedFirstTimer(), 240.f);
    m->SetLevelStarted();
    Play(10.f);
    const float interstitial = m->InterstitialTimer(), rewarded = m->RewardedFirstTimer();
    EXPECT_NEAR(interstitial, 140.f, 0.01f);

    ads->OpenInterstitial();
    EXPECT_EQ(channels.opened, 1);
    EXPECT_TRUE(m->IsAdsPlaying());
    Play(30.f);
    EXPECT_FLOAT_EQ(m->InterstitialTimer(), interstitial);
    EXPECT_FLOAT_EQ(m->RewardedFirstTimer(), rewarded);
    ads->CloseInterstitial();
    EXPECT_EQ(channels.closed, 1);
    // The wait restarts at 120 instead of going on from the 140 it was stopped at.
    EXPECT_FLOAT_EQ(m->InterstitialTimer(), 120.f) << "closing restarts the normal spacing";

    // A rewarded ad also stops the clock, but closing it does not restart the wait: it goes on
    // from 120 to 119 after one second. Only a payout changes the timer, and none is reported
    // here.
    ads->OnRewardedOpened().Invoke();
    Play(30.f);
    EXPECT_FLOAT_EQ(m->InterstitialTimer(), 120.f);
    ads->OnRewardedClosed().Invoke();
    Play(1.f);
    EXPECT_NEAR(m->InterstitialTimer(), 119.f, 0.01f);
}

TEST_F(AdManagerTest, ARewardedRequestBeforeInitialisationFailsWithTheNotice) {
    // An ad is available, so the refusal can only come from the missing initialisation.
    ads->rewardedAvailable = true;
    auto* m = Boot();
    int succeeded = 0, failed = 0;
    EXPECT_FALSE(m->CanPlayRewarded());
    m->PlayRewarded([&] { ++succeeded; }, [&] { ++failed; });
    EXPECT_TRUE(NoticeShowing());
    // The failure callback and channel run inside the PlayRewarded call, with no frame between.
    // The request never counts as begun and never reaches the service.
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(succeeded, 0);
    EXPECT_EQ(channels.failed, 1);
    EXPECT_EQ(channels.begin, 0);
    EXPECT_EQ(ads->showRewardedCalls, 0);
    EXPECT_TRUE(log.Contains("Rewarded, time: "));
}

TEST_F(AdManagerTest, ARewardedPayoutRunsItsCallbackThenTheChannelAndRestartsTheInterstitialTimer) {
    ads->rewardedAvailable = ads->interstitialReady = true;
    // Remote values are set before the game boots, so the manager has them from its first frame.
    UseRemoteValues(R"({"InterstitialWithButtons": "On"})");
    auto* m = Playing();
    Play(151.f);
    ASSERT_TRUE(m->InterstitialTimeIsUp());
    EXPECT_EQ(ads->showInterstitialCalls, 0) << "with buttons: not shown during play";

    std::vector<std::string> order;
    channels.order = &order;
    // Two requests before any result: both count as begun and both reach the service, but only the
    // latest pair of callbacks is kept.
    m->PlayRewarded([&] { order.push_back("first"); }, [&] { order.push_back("first failed"); });
    m->PlayRewarded([&] { order.push_back("second"); }, [&] { order.push_back("second failed"); });
    EXPECT_EQ(channels.begin, 2);
    EXPECT_EQ(ads->showRewardedCalls, 2);
    ads->FinishRewarded(RewardedAdResult::Finished);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "OnAnyRewardedSucceeded"}))
        << "the second pair replaced the first";
    EXPECT_FALSE(m->InterstitialTimeIsUp());
    // A payout sets a wait of 240 s, twice the 120 s that follows a closed interstitial.
    EXPECT_FLOAT_EQ(m->InterstitialTimer(), 240.f);

    order.clear();
    // Skipped and failed ads end alike: the request's failure callback runs first, then the failed
    // channel.
    m->PlayRewarded([&] { order.push_back("paid"); }, [&] { order.push_back("skipped"); });
    ads->FinishRewarded(RewardedAdResult::Skipped);
    m->PlayRewarded([&] { order.push_back("paid"); }, [&] { order.push_back("failed"); });
    ads->FinishRewarded(RewardedAdResult::Failed);
    EXPECT_EQ(order,
              (std::vector<std::string>{"skipped", "OnAnyRewardedFailed", "failed", "OnAnyRewardedFailed"}));
    // The vector is local while channels belongs to the fixture and lives on after this body.
    channels.order = nullptr;
}

TEST_F(AdManagerTest, WithTheResetSwitchOffAPayoutLeavesTheInterstitialTimer) {
    ads->rewardedAvailable = true;
    UseRemoteValues(R"({"ResetInterstitialTimer": "Off"})");
    auto* m = Playing();
    Play(20.f);
    const float before = m->InterstitialTimer();
    // Empty callbacks are accepted; the result still reaches the channel. No frame runs between
    // reading the timer and the comparison, so any difference would come from the payout.
    m->PlayRewarded({}, {});
    ads->FinishRewarded(RewardedAdResult::Finished);
    EXPECT_FLOAT_EQ(m->InterstitialTimer(), before);
    EXPECT_EQ(channels.succeeded, 1);
}

TEST_F(AdManagerTest, ADueInterstitialWaitsForReadinessOrForTheNextLevelStart) {
    auto* m = Playing();
    // Five seconds past the 150 s wait leaves the timer near -5.
    Play(155.f);
    EXPECT_FALSE(m->InterstitialTimeIsUp()) << "not ready: not due";
    EXPECT_LT(m->InterstitialTimer(), -4.f) << "the timer keeps falling";
    ads->interstitialReady = true;
    // One frame is enough once an ad is ready, since the expired timer is tested again while it
    // stays below zero.
    h->Step();
    EXPECT_TRUE(m->InterstitialTimeIsUp());
    EXPECT_EQ(ads->showInterstitialCalls, 1);
    m->PlayInterstitial();
    EXPECT_EQ(ads->showInterstitialCalls, 2) << "still due until the ad closes";
    // Closing restarts the wait, so the request that follows finds nothing due and the count stays
    // at 2.
    ads->CloseInterstitial();
    m->PlayInterstitial();
    EXPECT_EQ(ads->showInterstitialCalls, 2);

    h.reset();
    UseRemoteValues(R"({"InterstitialWithButtons": "On"})");
    ads = std::make_shared<FakeAdService>();
    ads->interstitialReady = true;
    m = Playing();
    // 200 s is past both the 120 s and the 150 s wait, so the ad is due and only the switch holds
    // it back.
    Play(200.f);
    EXPECT_EQ(ads->showInterstitialCalls, 0);
    m->SetLevelStarted();
    m->PlayInterstitial(); // what the level manager does at a level start
    EXPECT_EQ(ads->showInterstitialCalls, 1);
}

TEST_F(AdManagerTest, TheBannerLoadsOnceTheServiceIsReadyAndALevelRuns) {
    auto* m = Boot();
    // Level first, service second; the later half of the test takes the opposite order. Whichever
    // condition comes last triggers the load.
    m->SetLevelStarted();
    EXPECT_EQ(ads->loadBannerCalls, 0) << "waits for initialisation";
    ads->CompleteInitialization();
    EXPECT_EQ(ads->loadBannerCalls, 1);
    m->SetLevelStarted();
    EXPECT_EQ(ads->loadBannerCalls, 2) << "every level start asks again";
    // OnAdLoaded makes the manager show the banner, while the loaded state follows a separate pair
    // of events.
    ads->OnAdLoaded().Invoke();
    EXPECT_EQ(ads->showBannerCalls, 1);
    ads->OnBannerLoaded().Invoke();
    EXPECT_TRUE(m->IsBannerLoaded());
    ads->OnBannerLoadFailed().Invoke(AdError{1, "gone"});
    EXPECT_FALSE(m->IsBannerLoaded());
    EXPECT_EQ(channels.banner, (std::vector<bool>{true, false}));

    h.reset();
    ads = std::make_shared<FakeAdService>();
    m = Boot();
    ads->CompleteInitialization();
    EXPECT_EQ(ads->loadBannerCalls, 0) << "waits for a level";
    m->SetLevelStarted();
    EXPECT_EQ(ads->loadBannerCalls, 1);
}

TEST_F(AdManagerTest, TheTimersAreSavedWhenTheManagerGoes) {
    auto* m = Playing();
    Play(30.f);
    // Read before quitting, so they lack the final frame. That is why one frame time is taken off
    // the saved values below.
    const float interstitial = m->InterstitialTimer(), rewarded = m->RewardedFirstTimer();
    h->Quit();
    h->Step(); // the quit destroys the manager at the end of this frame, which still counts
    EXPECT_FALSE(AdManager::HasInstance());
    const float frame = h->FrameTime();
    EXPECT_NEAR(MyPrefs::GetFloat(AdManager::InterstitialTimerKey), interstitial - frame, 1e-4f);
    EXPECT_NEAR(MyPrefs::GetFloat(AdManager::RewardedFirstTimerKey), rewarded - frame, 1e-4f);
    EXPECT_NEAR(rewarded, 210.f, 0.01f);
}

TEST_F(AdManagerTest, ASecondManagerStartsNothing) {
    // The second manager has a different key, so the key the service received tells which of the
    // two initialised it.
    project.Scenes(
        {{"Empty", R"([{"name": "Ads2", "components": [{"type": "AdManager", "appKey": "000000000"}]}])"}});
    auto* m = Boot();
    h->Step();
    EXPECT_EQ(AdManager::Instance(), m);
    EXPECT_EQ(ads->initializeCalls, 1);
    EXPECT_EQ(ads->appKey, "a7e3b904c");
    ads->CompleteInitialization();
    EXPECT_TRUE(m->IsAdsInitialized());
}

TEST_F(AdManagerTest, AMissingApplicationKeyIsReported) {
    // Replaces the base objects from SetUp and must come before Boot, which loads them. The
    // fixture's log is already capturing, so errors raised while booting are caught.
    project.Base(R"([{"name": "AdManager", "components": [{"type": "AdManager"}]}])");
    Boot();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no application key is set (field \"appKey\")"));
}

} // namespace
