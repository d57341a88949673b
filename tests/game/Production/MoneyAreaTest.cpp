// The money pile: payouts, the collection that credits the whole pile at once, the flights home,
// the stored count and total, and the rebuild at level start.
#include "game/Production/MoneyArea.h"
#include "ProductionTestSupport.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "game/Audio/VibrationManager.h"
#include "game/Money/MoneySystem.h"
#include "game/Pooling/PoolObject.h"
#include "game/Production/MoneyObject.h"
#include "tests/game/Audio/AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using production_testing::ProductionFixture;

namespace {

// Spawns the real money area in a headless game, lets it start, then compares three views of the
// same money: the live pile, the stored count and total, and the MoneySystem balance. Money enters
// through AddMoney and leaves either through SendMoney or when a walker stands in the area. The
// value moves from pile to balance at the collection, and the flights that follow are display
// only. The restore tests write the store before the area is spawned, because the area rebuilds
// its pile from it on its first frame. The last test reboots from a copy of the store for every
// frame played.
struct MoneyAreaTest : ProductionFixture {
    void SetUp() override {
        ProductionFixture::SetUp();
        UseGameContent();
    }
    /// Boots (pools built) and places the game's money area at `at`; its first frame runs.
    MoneyArea* Open(Vector3 at = {20, 0, 0}) {
        auto& h = Start(true);
        GameObject* area = Spawn("Templates/Production/MoneyArea");
        EXPECT_NE(area, nullptr);
        // The position is set before the step, so the area already lies in its place when its
        // first frame runs.
        area->transform()->SetPosition(at);
        h.Step();
        return MoneyArea::Instance();
    }
};

TEST_F(MoneyAreaTest, PayoutCollectionAndFlightsKeepTheStoreInStep) {
    MoneyArea* area = Open();
    ASSERT_NE(area, nullptr);
    // The balance a fresh game begins with is only a baseline here; the later checks add the
    // pile's value to it.
    const BigInteger before = MoneySystem::CurrentMoney();
    auto haptics = audio_testing::RecordHaptics();
    (new GameObject("Vibration"))->AddComponent<Kaldor::Vibrations::VibrationManager>();

    // Five objects worth 10 each, so the pile holds 5 x 10 = 50. No frame runs before the checks,
    // so count and total must reach the store within the call itself.
    area->AddMoney(5, 10);
    EXPECT_EQ(area->Count(), 5);
    EXPECT_EQ(area->TotalMoneyPrice(), 50);
    EXPECT_EQ(StoredInt("MoneyCount"), 5);
    EXPECT_EQ(StoredString("TotalMoneyPrice"), "50");

    auto objects = area->Objects();
    ASSERT_EQ(objects.size(), 5u);
    // Handles rather than plain pointers, so the check after the landing can tell a pooled object
    // that still exists from one that was destroyed.
    std::vector<Handle<Kaldor::Pooling::PoolObject>> pooled;
    for (auto* m : objects) {
        EXPECT_EQ(m->Price(), 10);
        ASSERT_NE(m->transform()->Parent(), nullptr) << "each object hangs in the pile";
        EXPECT_EQ(m->transform()->Parent(), area->moneyFormation->PileHolder());
        const auto* point = area->moneyFormation->NodeOf(m->ItemObj());
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(m->transform()->Position(), point->position) << "each object sits on a point of the pile";
        pooled.emplace_back(m->GetComponent<Kaldor::Pooling::PoolObject>());
    }

    auto* target = new GameObject("Target");
    target->transform()->SetPosition({0, 1, 0});
    // No frame runs between this call and the haptics check, so credit, emptied pile and both
    // stored values have to be in place when SendMoney returns.
    area->SendMoney(target->transform());
    EXPECT_EQ(MoneySystem::CurrentMoney(), before + 50) << "the whole pile is credited before anything lands";
    EXPECT_EQ(area->Count(), 0);
    EXPECT_EQ(StoredInt("MoneyCount"), 0);
    EXPECT_EQ(StoredString("CurrentMoney"), BigInteger(before + 50).str())
        << "the balance is stored in the same frame as the emptied pile, so no kill loses the pile";
    EXPECT_EQ(area->TotalMoneyPrice(), 0) << "the pile is empty while its coins fly";
    EXPECT_EQ(StoredString("TotalMoneyPrice"), "0")
        << "the stored pile is emptied with the credit, so no restart counts the flying coins again";
    // InFlight is an amount of money, not a number of objects: five coins of 10 read as 50.
    EXPECT_EQ(area->InFlight(), 50);
    ASSERT_EQ(haptics->Events().size(), 1u) << "the \"Money\" vibration, once";
    EXPECT_EQ(haptics->Events()[0].preset, HapticPreset::Success);

    // The rise takes at most 0.5 s and the homing at most 0.25 s.
    runner->StepSeconds(0.8f);
    // Rise and homing together last at most 0.75 s, so after 0.8 s even the slowest coin must be
    // down.
    EXPECT_EQ(area->InFlight(), 0) << "every object landed";
    EXPECT_EQ(StoredString("TotalMoneyPrice"), "0");
    for (auto& p : pooled) {
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->InUse()) << "a landed object is back in its pool";
    }
    EXPECT_EQ(MoneySystem::CurrentMoney(), before + 50) << "landing adds nothing more";
}

TEST_F(MoneyAreaTest, FlightsEndAtTheTargetWhereverItMoved) {
    MoneyArea* area = Open();
    area->AddMoney(1, 7);
    MoneyObject* money = area->Objects().at(0);
    const Vector3 start = money->transform()->Position();
    auto* target = new GameObject("Target");
    area->SendMoney(target->transform());
    bool rose = false;
    for (int i = 0; i < 60; ++i) {
        // The target moves 0.1 along x every frame, so a flight aimed at the place it had when
        // SendMoney was called would end well beside it.
        target->transform()->SetPosition({0.1f * static_cast<float>(i), 1, 3});
        runner->Step();
        // The flag keeps the highest moment, as the object comes down again before the loop ends.
        // The threshold of 1.5 stays below the least rise of two units, because positions are only
        // seen once per frame.
        rose = rose || money->transform()->Position().y > start.y + 1.5f;
        // The loop stops in the landing frame, before the target is moved again; one more pass
        // would shift it by 0.1 and spoil the distance check below.
        if (!money->IsFlying()) break;
    }
    ASSERT_FALSE(money->IsFlying()) << "a flight takes at most 0.75 s";
    EXPECT_TRUE(rose) << "it rises two to four units first";
    EXPECT_LT(Mathf::Distance(money->transform()->Position(), target->transform()->Position()), 1e-3f)
        << "it lands on the target where the target is at that moment";
}

TEST_F(MoneyAreaTest, RestoringSplitsTheStoredTotalEvenly) {
    MoneyArea* area = Open();
    area->AddMoney(3, 1);
    // The payout above stored a count of 3 and a total of 3. Only the total is replaced, so the
    // rebuild has to share 100 among three objects.
    Wexa::Utilities::MyPrefs::SetString("TotalMoneyPrice", "100");
    Restart(true);
    Spawn("Templates/Production/MoneyArea");
    runner->Step();
    area = MoneyArea::Instance();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->Count(), 3);
    std::vector<int> prices;
    for (auto* m : area->Objects())
        prices.push_back(m->Price());
    // 100 / 3 is 33 with 1 left over, and that 1 goes to the first object: 34 + 33 + 33 = 100.
    EXPECT_EQ(prices, (std::vector<int>{34, 33, 33})) << "the remainder rides on the first objects";
    EXPECT_EQ(StoredString("TotalMoneyPrice"), "100") << "a restart loses nothing of the pile";
    EXPECT_EQ(StoredInt("MoneyCount"), 3);
}

// One store content and the pile expected from it. A null total leaves that key unwritten,
// perObject is the share rounded down, storedTotal is what the store must hold after the rebuild,
// and reported says whether an error must be logged.
struct StoredPile {
    const char* name;
    int count;
    const char* total;
    int restoredCount;
    int perObject;
    const char* storedTotal;
    bool reported;
};

class MoneyAreaRestore : public MoneyAreaTest, public ::testing::WithParamInterface<StoredPile> {};

TEST_P(MoneyAreaRestore, RebuildsWhatTheStoreHolds) {
    const StoredPile& c = GetParam();
    Start(true);
    Wexa::Utilities::MyPrefs::SetInt("MoneyCount", c.count);
    if (c.total) Wexa::Utilities::MyPrefs::SetString("TotalMoneyPrice", c.total);
    // Capturing starts after the boot, so an error counted below comes from spawning the area or
    // from its first frame.
    LogCapture log;
    Spawn("Templates/Production/MoneyArea");
    runner->Step();
    MoneyArea* area = MoneyArea::Instance();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->Count(), c.restoredCount);
    // A remainder gives some objects one unit more: 43 over four objects is 11, 11, 11, 10, and 3
    // over five is 1, 1, 1, 0, 0. The share and the share plus one are therefore both accepted.
    for (auto* m : area->Objects())
        EXPECT_TRUE(m->Price() == c.perObject || m->Price() == c.perObject + 1) << m->Price();
    EXPECT_EQ(StoredString("TotalMoneyPrice"), c.storedTotal);
    // This works in both directions: damaged values must be reported, and the ordinary rows must
    // log no error at all.
    EXPECT_EQ(log.Count(LogLevel::Error) > 0, c.reported) << log.Text();
    if (std::string(c.name) == "Unreadable") {
        EXPECT_TRUE(log.Contains(LogLevel::Error, "TotalMoneyPrice"));
        EXPECT_EQ(StoredString("TotalMoneyPrice_Unreadable"), c.total) << "the unreadable text is kept";
    }
}

// A total without a count, as in ClosedWhileFlying, is dropped quietly, while a negative count
// gives an empty pile and an error. The reverse, a count without a total, keeps its objects at
// price 0. The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(StoredPiles, MoneyAreaRestore,
                         ::testing::Values(StoredPile{"Nothing", 0, nullptr, 0, 0, "0", false},
                                           StoredPile{"ClosedWhileFlying", 0, "120", 0, 0, "0", false},
                                           StoredPile{"NoTotal", 4, nullptr, 4, 0, "0", false},
                                           StoredPile{"Even", 4, "40", 4, 10, "40", false},
                                           StoredPile{"Uneven", 4, "43", 4, 10, "43", false},
                                           StoredPile{"FewerCoinsThanCount", 5, "3", 5, 0, "3", false},
                                           StoredPile{"Unreadable", 2, "12x", 2, 0, "0", true},
                                           StoredPile{"NegativeCount", -3, "30", 0, 0, "0", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoneyAreaTest, APlayerStandingInTheAreaCollectsEachNewBatch) {
    MoneyArea* area = Open({0, 0, 0});
    // The walker stands in the area before any money exists, so the payouts below reach a player
    // who is already inside.
    GameObject* walker = MakeWalker({0, 0.3f, 0});
    runner->Step(3);
    const BigInteger start = MoneySystem::CurrentMoney();
    area->AddMoney(2, 15);
    runner->Step(2); // at least one physics step
    EXPECT_EQ(area->Count(), 0) << "collected on the next physics step";
    EXPECT_EQ(MoneySystem::CurrentMoney(), start + 30);
    // The walker has not moved since the first batch, so collecting must not depend on entering
    // the area anew.
    area->AddMoney(1, 5);
    runner->Step(2);
    EXPECT_EQ(MoneySystem::CurrentMoney(), start + 35);

    // Only the tag changes; the walker stays where it collected twice, so the batch that remains
    // is down to the tag alone.
    walker->SetTag("Untagged");
    area->AddMoney(1, 5);
    runner->Step(4);
    EXPECT_EQ(area->Count(), 1) << "only a collider tagged \"Player\" collects";
}

TEST_F(MoneyAreaTest, NewMoneyTakesTheFreedPointsWhileTheOldStillFlies) {
    MoneyArea* area = Open();
    area->AddMoney(3, 1);
    std::vector<Transform*> points;
    for (auto* m : area->Objects())
        points.push_back(m->transform()->Parent());
    auto* target = new GameObject("Target");
    area->SendMoney(target->transform());
    // The payout follows the collection with no frame between, so the three old coins are still in
    // the air while the pile takes the new ones: 3 x 2 = 6.
    area->AddMoney(3, 2);
    auto fresh = area->Objects();
    ASSERT_EQ(fresh.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(fresh[i]->transform()->Parent(), points[i]) << i;
    EXPECT_EQ(area->TotalMoneyPrice(), 6) << "only the new objects are in the pile";
    EXPECT_EQ(StoredString("TotalMoneyPrice"), "6");
    runner->StepSeconds(1.f);
    EXPECT_EQ(area->TotalMoneyPrice(), 6) << "the landing of the collected objects leaves the pile alone";
    EXPECT_EQ(area->InFlight(), 0);
}

// A kill can come at any frame. Play a collection with a payout landing in the pile while the
// collected coins fly, keep the store as it stood after every frame, then drop the game without
// quitting and start afresh on each of those stores: the balance plus the rebuilt pile is always
// what existed at that frame, and the pile is the one that lay there.
TEST_F(MoneyAreaTest, AKillAtAnyFrameOfACollectionNeitherLosesNorMakesMoney) {
    MoneyArea* area = Open({0, 0, 0});
    ASSERT_NE(area, nullptr);
    // At x = 8 the walker starts outside the area, so the first snapshots show a pile that lies
    // uncollected.
    GameObject* walker = MakeWalker({8, 0.3f, 0});
    runner->Step(2);
    const BigInteger start = MoneySystem::CurrentMoney();

    // A snapshot taken after one frame: the store's entries, and beside them what a game started
    // from those entries has to show.
    struct Frame {
        engine::PreferenceMap store;
        BigInteger money; // balance + pile, as the game holds it
        int pileCount;
        BigInteger pileValue;
    };
    std::vector<Frame> frames;
    // The money that should exist in all, kept apart from the game's own figures. It grows with
    // each payout only; a collection merely moves value from pile to balance.
    BigInteger existing = start;
    int collectedAt = -1, paidAt = -1;
    area->AddMoney(5, 10);
    existing += 50;
    for (int frame = 0; frame < 70; ++frame) {
        if (frame == 3) walker->transform()->SetPosition({0, 0.3f, 0});
        // The walker steps in during frame 3, before that frame's step, so an emptied pile can
        // first be seen at frame 4.
        if (collectedAt < 0 && frame > 3 && area->Count() == 0) {
            collectedAt = frame;
            walker->transform()->SetPosition({6, 0.3f, 0}); // out of the area, the coins follow
        }
        if (collectedAt >= 0 && frame == collectedAt + 4) {
            ASSERT_GT(area->InFlight(), 0) << "the payout comes while the coins fly";
            area->AddMoney(2, 7); // a machine pays out meanwhile
            existing += 14;
            paidAt = frame;
        }
        runner->Step();
        // InFlight is left out of the sum, because flying coins were credited at the collection
        // and would count twice.
        ASSERT_EQ(MoneySystem::CurrentMoney() + area->TotalMoneyPrice(), existing) << "frame " << frame;
        frames.push_back({store->Entries(), existing, area->Count(), area->TotalMoneyPrice()});
        // InFlight is also zero before the collection, so the loop may end only once the second
        // payout has been made.
        if (paidAt >= 0 && area->InFlight() == 0) break; // every coin has landed
    }
    ASSERT_GE(collectedAt, 0) << "the walker collected the pile";
    ASSERT_GE(paidAt, 0);
    EXPECT_EQ(area->InFlight(), 0) << "every collected coin landed within the frames played";
    EXPECT_EQ(area->Count(), 2);

    // Whatever the shutdown might write goes to the old store and cannot reach the snapshots,
    // which were copied frame by frame.
    runner.reset(); // the kill: no quit, no pause, nothing more saved
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const Frame& f = frames[k];
        // Clears what the last game kept in statics; otherwise the balance could come from memory
        // instead of the snapshot.
        game_testing::ResetGameStatics();
        game_testing::UseRemoteValues("{}");
        // Each snapshot gets its own backend, so what one restored game writes does not carry over
        // to the next.
        store = std::make_shared<engine::MemoryPreferenceBackend>(f.store);
        Start(true);
        Spawn("Templates/Production/MoneyArea");
        runner->Step();
        MoneyArea* restored = MoneyArea::Instance();
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(MoneySystem::CurrentMoney() + restored->TotalMoneyPrice(), f.money)
            << "killed after frame " << k << " (collected at " << collectedAt << ", paid at " << paidAt
            << ")";
        // The sum alone would miss value that slipped from pile to balance, so the pile's count
        // and worth are checked on their own. After the second payout they are 2 and 14.
        EXPECT_EQ(restored->Count(), f.pileCount) << "killed after frame " << k;
        EXPECT_EQ(restored->TotalMoneyPrice(), f.pileValue) << "killed after frame " << k;
        runner.reset();
    }
}

} // namespace
