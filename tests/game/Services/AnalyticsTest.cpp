// Level, upgrade, offer and rewarded reports; the social start; impressions; the events file.
#include "game/Services/Analytics.h"
#include "engine/content/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/EventManager.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Services/AnalyticsServices.h"
#include "game/Services/ControllerImpressions.h"
#include "game/Services/FakeAdService.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;
using namespace game_testing;
using namespace Kaldor::Services;
using Wexa::Utilities::MyPrefs;

namespace {

// Boots a headless game on a small generated project, drives it or calls the analytics functions
// directly, and checks the captured service events and the log. SetUp only writes the project, so
// a test can still swap its scenes or a service's state before Boot builds and starts the game. A
// capture made before Boot sees the start-up events; one made after it starts empty. Reload
// replaces the running level, which is what makes analytics report a level start.
struct AnalyticsTest : GameStaticsTest {
    MiniProject project;
    LogCapture log;
    std::shared_ptr<MemoryPreferenceBackend> store = std::make_shared<MemoryPreferenceBackend>();
    std::shared_ptr<FakeAdService> ads = std::make_shared<FakeAdService>();
    // Declared last, so the game is destroyed first, while the project folder, the log capture,
    // the store and the ad service it was given still exist.
    std::unique_ptr<Headless> h;

    void SetUp() override {
        GameStaticsTest::SetUp();
        project.Levels(5);
        project.Base(StandardBase);
        // This is a single JSON object, so it is wrapped in brackets below to form the scene's
        // list. Its 5 matches the number of levels written above.
        const std::string levels = LevelManagerObject(5, 1);
        project.Scenes({{"Game", std::string("[").append(levels).append("]")}});
    }
    // The order matters: MakeGame attaches the store that SetInt writes to, the fake ad service
    // goes into the engine just made, and the level must be stored before Boot starts the game
    // that reads it. Without storedLevel the preference stays unset and the shown level is 1.
    void Boot(std::optional<int> storedLevel = {}, const std::filesystem::path& dataDir = {}) {
        h = MakeGame(project.Root(), store, dataDir);
        AdServices::Use(ads);
        if (storedLevel) MyPrefs::SetInt("Level", *storedLevel);
        h->Boot();
        h->Step(); // the game manager's start: analytics subscribes
    }
    void Reload() {
        auto* old = LevelManager::Instance();
        // By handle: the new manager may be built where the old one was freed.
        const engine::Handle<LevelManager> before(old);
        old->RetryLevel();
        // Waits until a manager exists and the handle to the old one has gone dead; checking
        // Instance alone could pass on the old manager. A failed assertion here leaves Reload, not
        // the test that called it.
        ASSERT_TRUE(h->RunUntil([&] { return LevelManager::Instance() && !before; }, 30));
    }
};

TEST_F(AnalyticsTest, LevelReportsCarryTheShownLevel) {
    // The shown level is the stored one plus one, so 11 is reported as 12.
    Boot(11);
    ServiceEventCapture events;
    MoneySystem::EarnMoney(1234);
    Reload();
    Reload();
    EXPECT_EQ(LevelManager::Instance()->FakeLevel(), 12);
    // With five levels a plain remainder would give 11 % 5 = 1, so the expected 3 pins a different
    // order for the second pass.
    EXPECT_EQ(LevelManager::Instance()->LevelIndex(), 3) << "the second pass over the list";
    const auto reports = events.Of(PublisherAnalyticsService::ServiceId);
    ASSERT_EQ(reports.size(), 2u) << "a retry is a new level start";
    for (const auto& r : reports) {
        EXPECT_EQ(r.name, "LevelStarted");
        EXPECT_EQ(r.level, 12);
        // Parameters travel as text, hence the quoted number. Retrying leaves the earnings as they
        // were.
        EXPECT_EQ(r.Parameter("totalEarnings"), "1234");
    }
    EXPECT_TRUE(log.Contains("<color=#FFFFFFFF>LevelStarted - level: 12, (totalEarnings: 1234)</color>"));

    events.Clear();
    // The completion is reported inside NextLevel, with no step in between, and carries the level
    // just finished, 12, not the coming 13.
    LevelManager::Instance()->NextLevel();
    ASSERT_EQ(events.Of(PublisherAnalyticsService::ServiceId).size(), 1u);
    EXPECT_EQ(events.Of(PublisherAnalyticsService::ServiceId)[0].name, "LevelCompleted");
    EXPECT_EQ(events.Of(PublisherAnalyticsService::ServiceId)[0].level, 12);
    EXPECT_TRUE(log.Contains("<color=#FFFFFFFF>LevelCompleted - level: 12</color>"));
}

TEST_F(AnalyticsTest, CustomEventNames) {
    Boot(3);
    ServiceEventCapture events;
    // Each channel becomes two hex digits in the order red, green, blue, alpha, so this colour is
    // logged as FF0000FF.
    Analytics::SetDebugColor(Color(1.f, 0.f, 0.f, 1.f));
    Analytics::Upgrade("Player_StackLimit");
    // The offer prefix joins the name without an underscore, unlike the upgrade and rewarded
    // prefixes. An empty name is not refused: the bare prefix is sent.
    Analytics::Offer("CollectSpeed");
    Analytics::Offer("Load_CollectSpeed");
    Analytics::Rewarded("Player_CollectSpeed");
    Analytics::Rewarded("");
    EXPECT_EQ(events.Names(PublisherAnalyticsService::ServiceId),
              (std::vector<std::string>{"Upgrade_Player_StackLimit", "spawn_OfferCollectSpeed",
                                        "spawn_OfferLoad_CollectSpeed", "rw_Player_CollectSpeed", "rw_"}));
    for (const auto& e : events.Events()) {
        EXPECT_EQ(e.level, 4);
        EXPECT_TRUE(e.parameters.empty());
    }
    EXPECT_TRUE(log.Contains("<color=#FF0000FF>spawn_OfferLoad_CollectSpeed - level: 4</color>"));
    EXPECT_TRUE(log.Contains("<color=#FF0000FF>rw_ - level: 4</color>"));
}

TEST_F(AnalyticsTest, OutsideALevelSceneTheLevelIsZero) {
    // Replaces the scene from SetUp before Boot, so there is no level manager. The level then
    // reads 0, distinct from the 1 of a first level.
    project.Scenes({{"Empty", "[]"}});
    Boot();
    ServiceEventCapture events;
    Analytics::Rewarded("QuickSell");
    ASSERT_EQ(events.Events().size(), 1u);
    EXPECT_EQ(events.Events()[0].level, 0);
}

TEST_F(AnalyticsTest, TheSocialServiceStartsOnceAndActivatesTheApp) {
    // Made before Boot, since the social service is started during it.
    ServiceEventCapture events;
    Boot();
    EXPECT_EQ(events.Names(SocialService::ServiceId),
              (std::vector<std::string>{"Initialize", "ActivateApp"}));
    events.Clear();
    Analytics::Initialize(); // already started: straight to activation, no second subscription
    EXPECT_EQ(events.Names(SocialService::ServiceId), (std::vector<std::string>{"ActivateApp"}));
    events.Clear();
    Reload();
    // A second subscription would have reported this one reload twice.
    EXPECT_EQ(events.Count(PublisherAnalyticsService::ServiceId, "LevelStarted"), 1);

    // The flag says whether the game is shown: false stops game time, true sets the scale back to
    // 1.
    Analytics::OnHideGame(false);
    EXPECT_EQ(Time::TimeScale(), 0.f);
    Analytics::OnHideGame(true);
    EXPECT_EQ(Time::TimeScale(), 1.f);
}

TEST_F(AnalyticsTest, ASocialServiceThatFailsIsReportedAndReportsGoOn) {
    // Must come before Boot, because that is when the social service is tried.
    SocialService::SetAvailableForTests(false);
    ServiceEventCapture events;
    Boot();
    EXPECT_TRUE(log.Contains("Failed to initialize the social SDK"));
    EXPECT_EQ(events.Count(SocialService::ServiceId, "ActivateApp"), 0);
    Reload();
    EXPECT_EQ(events.Count(PublisherAnalyticsService::ServiceId, "LevelStarted"), 1);
}

TEST_F(AnalyticsTest, ImpressionsWithRevenueAreForwardedOnceEvenWithTwoControllers) {
    // Adds a controller to the scene besides the one that the base objects already bring.
    project.Scenes({{"Game", R"([{"name": "Second", "components": [{"type": "ControllerImpressions"}]}])"}});
    Boot();
    ASSERT_NE(ControllerImpressions::Instance(), nullptr);
    EXPECT_EQ(h->Find("Second"), nullptr) << "the later copy removed itself";
    EXPECT_TRUE(EventAnalyticsService::IsStarted());
    EXPECT_TRUE(EventAnalyticsService::AnalyticsCollectionEnabled());
    ServiceEventCapture events;
    ads->OnImpressionTracked().Invoke(ImpressionData{"HouseAds", "rewarded_main", "rewarded_video", 0.25});
    // Without a revenue nothing is forwarded. The impression above makes two events under
    // different names, so two names are expected in all; a second listening controller would have
    // made four.
    ads->OnImpressionTracked().Invoke(ImpressionData{"HouseAds", "banner_main", "banner", std::nullopt});
    EXPECT_EQ(events.Names(EventAnalyticsService::ServiceId),
              (std::vector<std::string>{"ad_impression", "custom_ad_impression"}));
    EXPECT_EQ(events.Events()[0].Parameter("ad_source"), "HouseAds");
    EXPECT_EQ(events.Events()[0].Parameter("ad_unit_name"), "rewarded_main");
    EXPECT_EQ(events.Events()[0].Parameter("value"), "0.25");
}

TEST_F(AnalyticsTest, MissingAnalyticsDependenciesAreReportedAndImpressionsStillGo) {
    EventAnalyticsService::SetDependencyStatusForTests(DependencyStatus::UnavailableMissing);
    Boot();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "analytics service dependencies: UnavailableMissing"));
    EXPECT_FALSE(EventAnalyticsService::IsStarted());
    ServiceEventCapture events;
    ads->OnImpressionTracked().Invoke(ImpressionData{"HouseAds", "i", "interstitial", 0.5});
    // Forwarding does not depend on the started state: the one impression still gives its two
    // events.
    EXPECT_EQ(events.Events().size(), 2u);
}

TEST_F(AnalyticsTest, EveryEventIsALineInTheDataFolder) {
    testing_support::TempDir data;
    Boot(std::nullopt, data.Path());
    Reload(); // the boot's own load came before analytics subscribed
    Analytics::Upgrade("Machine_InputCapacity");
    // Ends the game before the file is read, so no event is still waiting to be written.
    h.reset();
    std::ifstream in(data.Path() / std::string(ServiceEventLog::FileName));
    ASSERT_TRUE(in) << "written to the data folder";
    std::vector<Json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(Json::parse(line));
    // A lower bound, because start-up writes events of its own besides those of the reload and the
    // upgrade.
    ASSERT_GE(lines.size(), 3u);
    bool sawLevelStart = false, sawUpgrade = false;
    for (const auto& l : lines) {
        for (const char* member : {"service", "name", "level", "parameters", "time"})
            EXPECT_TRUE(l.contains(member)) << l.dump();
        if (l["name"] == "LevelStarted") {
            sawLevelStart = true;
            EXPECT_EQ(l["level"], 1);
            EXPECT_EQ(l["parameters"]["totalEarnings"], "0");
        }
        // Takes the service comparison as its result, so the right name under another service
        // leaves the flag false.
        if (l["name"] == "Upgrade_Machine_InputCapacity") sawUpgrade = l["service"] == "PublisherAnalytics";
    }
    EXPECT_TRUE(sawLevelStart);
    EXPECT_TRUE(sawUpgrade);
}

} // namespace
