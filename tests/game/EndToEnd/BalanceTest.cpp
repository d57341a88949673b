// The balance simulator's books of a play on the shipped content: the same seed and content give
// the same bytes, the numbers add up with the game's own, and cheaper upgrades make levels shorter.
#include "tests/game/EndToEnd/EndToEndSupport.h"

#include "engine/math/Random.h"
#include "game/Autopilot/PlayRecorder.h"
#include "game/Money/MoneySystem.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <nlohmann/json.hpp>

namespace end_to_end {
namespace {

struct Books {
    std::string failure;
    std::string levels;
    std::string timeline;
    std::vector<Autoplay::LevelRecord> records;
    BigInteger total = 0;
};

struct BalanceTest : EndToEndTest {
    /// A fresh game played for `levels` levels with `policy`, the seed set as carry-sim sets it.
    Books Play(int levels, const std::string& policy, std::uint32_t seed, float frameTime = 1.f / 60.f) {
        std::filesystem::remove_all(data.Path());
        std::filesystem::create_directories(data.Path());
        Quit();
        engine::HeadlessOptions o;
        o.contentRoot = content.Root();
        o.dataDir = data.Path();
        o.frameTime = frameTime;
        runner = std::make_unique<engine::Headless>(o);
        engine::Random::InitState(seed);
        auto p = Autoplay::MakeBalancePolicy(policy);
        session = std::make_unique<Autoplay::AutoplaySession>(*runner, Autoplay::PilotOptionsFor(p));
        Books books;
        std::string error;
        if (!session->Start(&error)) {
            books.failure = error;
            return books;
        }
        Autoplay::PlayRecorder recorder(runner->FrameTime());
        books.failure = Autoplay::PlayLevels(*session, recorder, *p, levels);
        books.levels = recorder.LevelCsv();
        books.timeline = recorder.TimelineCsv();
        books.records = recorder.Levels();
        books.total = MoneySystem::TotalMoney();
        Quit();
        return books;
    }

    static double Seconds(const Books& b) {
        double s = 0;
        for (const auto& r : b.records)
            s += r.seconds;
        return s;
    }
};

TEST_F(BalanceTest, TheSameSeedAndContentGiveTheSameBytesAndTheBooksAddUp) {
    // Interstitials early enough to show within the level, so the placements are counted too.
    content.Write("Remote/remote-config.json",
                  R"({"InterstitialFirstTime": 20, "InterstitialNormalFrequency": 30})");
    const Books first = Play(1, "none", 7);
    ASSERT_EQ(first.failure, "");
    const Books again = Play(1, "none", 7);
    ASSERT_EQ(again.failure, "");
    EXPECT_EQ(first.levels, again.levels);
    EXPECT_EQ(first.timeline, again.timeline);

    ASSERT_EQ(first.records.size(), 1u);
    EXPECT_GE(first.records[0].interstitials, 1);
    EXPECT_EQ(first.records[0].Placements(), first.records[0].interstitials + first.records[0].rewarded);
    BigInteger earned = 0;
    for (std::size_t i = 0; i < first.records.size(); ++i) {
        const auto& r = first.records[i];
        SCOPED_TRACE(r.level);
        EXPECT_EQ(r.level, static_cast<int>(i) + 1);
        EXPECT_GE(r.productions, r.goal);
        // Every produced item was carried there first.
        EXPECT_GE(r.itemsCarried, r.productions);
        EXPECT_GT(r.distance, 10.0);
        EXPECT_EQ(r.spent, 0); // this policy buys nothing
        EXPECT_EQ(r.moneyAtDoor, r.moneyOnArrival + r.earned);
        // Every frame is put down to one task; an interstitial stops the autopilot for at least
        // its five-second countdown.
        EXPECT_NEAR(r.split.collecting + r.split.unloading + r.split.takingMoney + r.split.waiting +
                        r.split.other,
                    r.seconds, 1e-6);
        EXPECT_GE(r.split.other, 5.0 * r.interstitials);
        earned += r.earned;
    }
    EXPECT_EQ(earned, first.total);
    // One header line and one line per level; the timeline's last sample is the level's end.
    EXPECT_EQ(std::count(first.levels.begin(), first.levels.end(), '\n'), 2);
    ASSERT_FALSE(first.timeline.empty());
    const std::string lastSample =
        first.timeline.substr(first.timeline.rfind('\n', first.timeline.size() - 2) + 1);
    EXPECT_EQ(lastSample.substr(0, lastSample.find(',')), [&] {
        char t[32];
        std::snprintf(t, sizeof t, "%.3f", first.records[0].seconds);
        return std::string(t);
    }());
}

TEST_F(BalanceTest, ACheaperPriceTableMakesTheLevelsShorter) {
    if (!Autoplay::AutopilotSupport().buysUpgrades) GTEST_SKIP() << "the autopilot cannot buy upgrades yet";
    // Three whole levels: the walks to the upgrade zones cost time before the upgrades pay it back,
    // so a shorter play can come out the other way (with the small upgrade steps, two levels are
    // not enough). For the same reason the prices are halved, not cut to a tenth: a tenth buys
    // dozens of steps in level 1, and the trips cost more than they save for a while. Frames of
    // 1/30 s keep the test's time down.
    constexpr float FrameTime = 1.f / 30.f;
    const Books shipped = Play(3, "cheapest", 1, FrameTime);
    ASSERT_EQ(shipped.failure, "");

    // Every price half the shipped one (at least 1).
    for (const auto& entry :
         std::filesystem::directory_iterator(content.Root() / "Resources/KaldorBase/Upgrades")) {
        const std::string relative = "Resources/KaldorBase/Upgrades/" + entry.path().filename().string();
        auto asset = nlohmann::json::parse(content.Read(relative), nullptr, true, true);
        for (auto& price : asset["prices"])
            price = std::max<std::int64_t>(1, price.get<std::int64_t>() / 2);
        content.Write(relative, asset.dump(2));
    }
    const Books cheaper = Play(3, "cheapest", 1, FrameTime);
    ASSERT_EQ(cheaper.failure, "");
    EXPECT_LT(Seconds(cheaper), Seconds(shipped));
    int bought = 0, boughtCheaper = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        bought += shipped.records[i].purchases;
        boughtCheaper += cheaper.records[i].purchases;
    }
    EXPECT_GT(boughtCheaper, bought);
}

TEST_F(BalanceTest, TheOffersPolicyTakesBoostsAndQuickSellThroughTheScreen) {
    // Offers and quick sell from the first seconds, their rewarded ads ready at once.
    content.Write(
        "Remote/remote-config.json",
        R"({"InGameOfferFirstTime": 0, "QuickSellFirstShowTime": 0, "QuickSellNeededStackCount": 3,)"
        R"( "RewardedFirstTime": 0})");
    const Books on = Play(1, "offers", 7);
    ASSERT_EQ(on.failure, "");
    ASSERT_EQ(on.records.size(), 1u);
    EXPECT_GE(on.records[0].boosts, 1) << "a boost or a quick sell was taken";
    EXPECT_GE(on.records[0].rewarded, on.records[0].boosts) << "each through a rewarded ad";

    // A policy without boosts takes none, on the same play (AutopilotOffersTest plays it longer).
    const Books off = Play(1, "cheapest", 7);
    ASSERT_EQ(off.failure, "");
    ASSERT_EQ(off.records.size(), 1u);
    EXPECT_EQ(off.records[0].boosts, 0);
    EXPECT_EQ(off.records[0].rewarded, 0);
}

} // namespace
} // namespace end_to_end
