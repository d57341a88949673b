// A fresh install, played by the autopilot through pointer input only: level 1 from the first frame
// to the door, the arrival at level 2, the money it brought, the items it moved and what the saved
// game holds afterwards.
#include "tests/game/EndToEnd/EndToEndSupport.h"
#include "tests/game/EndToEnd/ItemLedger.h"

#include "engine/backends/sqlite/SqlitePreferenceBackend.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Production/MoneyArea.h"
#include "game/Production/MoneyObject.h"
#include "game/Money/MoneySystem.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <map>
#include <regex>
#include <set>

namespace end_to_end {

// Opens the preference store directly on the saved game's folder and copies its entries into a map
// sorted by logical key. A key without the prefix fails the test but doesn't stop the reading, so
// one run names every stray key.
std::map<std::string, engine::PreferenceValue> EndToEndTest::StoredKeys() const {
    static const std::string Prefix = "CarryFactoryKaldor";
    std::map<std::string, engine::PreferenceValue> keys;
    engine::SqlitePreferenceBackend store(data.Path());
    for (auto& [key, value] : store.Load().entries) {
        EXPECT_EQ(key.rfind(Prefix, 0), 0u) << "\"" << key << "\" does not follow the key scheme";
        // The cut is limited to the key's own length because substr throws when it starts past the
        // end. A stray key shorter than the prefix therefore becomes an empty string here.
        keys[key.substr(std::min(key.size(), Prefix.size()))] = value;
    }
    return keys;
}

namespace {

using Autoplay::AutoplaySession;

/// Watches the money pile between frames: an object that was in the pile before a frame and is
/// not after it was collected, and its value counts.
struct MoneyWatch {
    // The price is copied before the frame, since the object may be gone once it has been
    // collected. After() uses the stored pointers only as identities and never reads through them.
    std::map<const MoneyObject*, int> pile;
    BigInteger collected = 0;
    int objects = 0;

    // Takes a new snapshot and drops the last one. With no money area the snapshot is empty, so
    // the next After() counts nothing.
    void Before() {
        pile.clear();
        if (auto* area = MoneyArea::Instance())
            for (auto* m : area->Objects())
                pile[m] = m->Price();
    }
    // Compares the last snapshot with the pile as it is now. Objects that are new in the pile are
    // ignored until the next Before() records them. If the area itself is gone, everything in the
    // snapshot counts as collected.
    void After() {
        std::set<const MoneyObject*> now;
        if (auto* area = MoneyArea::Instance())
            for (auto* m : area->Objects())
                now.insert(m);
        for (const auto& [m, price] : pile)
            if (!now.count(m)) {
                collected += price;
                ++objects;
            }
    }
};

// A value of another type gives -1, which none of the expected numbers here equals, so a wrongly
// typed entry fails its check instead of throwing from std::get.
int Int(const engine::PreferenceValue& v) {
    return std::holds_alternative<std::int32_t>(v) ? std::get<std::int32_t>(v) : -1;
}
std::string Text(const engine::PreferenceValue& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "<not text>";
}

TEST_F(EndToEndTest, AFreshInstallPlaysLevelOneToTheDoorAndArrivesAtLevelTwo) {
    AutoplaySession& s = Launch();
    ASSERT_EQ(Autoplay::SceneProbe::CurrentLevelNumber(), 1);
    ASSERT_EQ(LevelManager::Instance()->LevelIndex(), 0);
    const BigInteger balanceBefore = MoneySystem::CurrentMoney();
    const BigInteger totalBefore = MoneySystem::TotalMoney();

    MoneyWatch money;
    bool sawDoorOpen = false, sawFinished = false;
    AutoplaySession::Hooks hooks;
    // After() has to run before Before(): it settles the frame just played against the old
    // snapshot, which Before() then replaces. In the other order each snapshot would be compared
    // with itself and nothing would ever count.
    hooks.onFrame = [&] {
        money.After();
        // The two flags are gathered only while level 1 is current, so a door or task seen after
        // the arrival at level 2 cannot set them.
        if (Autoplay::SceneProbe::CurrentLevelNumber() == 1) {
            sawDoorOpen |= s.Pilot().View().doorOpen;
            sawFinished |= s.Pilot().CurrentTask() == Autoplay::Task::Finished;
        }
        money.Before();
    };
    // The first hook call already compares against a snapshot, so one is needed before play
    // starts.
    money.Before();
    const auto outcome = s.PlayLevel({}, hooks);
    ASSERT_TRUE(outcome.completed) << outcome.failure;

    EXPECT_TRUE(sawDoorOpen);
    EXPECT_TRUE(sawFinished) << "the door took the joystick";
    EXPECT_EQ(Autoplay::SceneProbe::CurrentLevelNumber(), 2);
    EXPECT_EQ(LevelManager::Instance()->LevelIndex(), 1);
    EXPECT_EQ(outcome.report.level, 1);
    EXPECT_EQ(outcome.report.produced, outcome.report.goal);
    EXPECT_GT(outcome.report.seconds, 30.0);
    EXPECT_GT(s.Pilot().Driver().Presses(), 5) << "it steered with a finger";

    // Every production paid into the pile, and everything collected was credited, nothing else.
    EXPECT_GT(money.objects, 0);
    EXPECT_EQ(outcome.report.money, money.collected);
    // It bought upgrades in the zones as it passed, and paid each level's price.
    ASSERT_FALSE(outcome.report.upgrades.empty()) << "nothing bought with " << money.collected;
    // Replays the purchases in order to work out what they cost. A key not seen before counts as
    // level 1, so its first purchase must reach at least 2, and reaching 2 adds GetPrice(1), the
    // price of the step from 1 to 2.
    BigInteger spent = 0;
    std::map<std::string, int> reached;
    for (const auto& [key, level] : outcome.report.upgrades) {
        EXPECT_GT(level, reached.count(key) ? reached[key] : 1) << key << " rises one level a purchase";
        reached[key] = level;
        spent += BigInteger(UpgradeSystem::UpgradeMap().at(key)->GetPrice(level - 1));
    }
    // Compares the change in the balance, so the test doesn't depend on what a fresh game starts
    // with.
    EXPECT_EQ(MoneySystem::CurrentMoney() - balanceBefore, money.collected - spent);
    EXPECT_GT(s.Pilot().UpgradeTaps(), 0) << "bought by tapping the panel's buttons";
    // Level 1 prices: 10, 15 and 22 for the three areas' 18 items each, all of them produced.
    EXPECT_EQ(money.collected, BigInteger(18 * 10 + 18 * 15 + 18 * 22));

    // Quit() destroys the session that s refers to, so s must not be used below. The remaining
    // checks use the stored keys and values held in local variables.
    Quit();
    const auto keys = StoredKeys();

    // Every stored key is one of the catalogue's.
    const std::vector<std::regex> catalogue = {
        std::regex("Level|LastLevel|CurrentMoney|TotalMoney|MoneyCount|TotalMoneyPrice"),
        std::regex("Currency_.+"),
        std::regex("PlayerStack[0-9]+"),
        std::regex("[0-9]+collectedItems"),
        std::regex(R"([0-9]+[A-Za-z]+Area[A-Za-z]+[0-9]+\([0-9]+\.0, [0-9]+\.0, [0-9]+\.0\))"),
        std::regex("[0-9]+_[A-Za-z]+_(Wood|Metal|Plastic|Glass|Running)"),
        std::regex("Player_StackSpeed|Player_StackLimit|Player_CollectionAreaSize|Machine_InputCapacity|"
                   "Machine_PreparationTime"),
        std::regex("OfferTime|OfferMoveSpeed|OfferPlayer_StackSpeed|OfferPlayer_StackLimit|OfferFirstTime|"
                   "OfferCurrentIndex"),
        std::regex("[0-9]+InGameOffer(Type|Timer)_.+|[0-9]+InGameOfferPos_.+[XYZ]"),
        std::regex("PlayerPopUpFirstTime|FirstTimeUser|InterstitialTimer|RewardedFirstTimer|BriselRateUsShow|"
                   "CanVibrate"),
        std::regex(".+_isItUsed|.+_isActive"),
        std::regex("Audio_.+"),
    };
    for (const auto& [key, value] : keys) {
        bool known = false;
        // regex_match needs the whole key to fit: "PlayerStack1" passes, while "Level2" isn't let
        // through by the "Level" pattern.
        for (const auto& pattern : catalogue)
            known = known || std::regex_match(key, pattern);
        EXPECT_TRUE(known) << "\"" << key << "\" is not a key of the catalogue";
    }

    // And the ones level 1 must have left behind, with their values.
    ASSERT_TRUE(keys.count("Level"));
    // These are the two numbers checked on arrival: Level matches the level index, 1, and
    // LastLevel the level number, 2.
    EXPECT_EQ(Int(keys.at("Level")), 1);
    EXPECT_EQ(Int(keys.at("LastLevel")), 2);
    EXPECT_EQ(Int(keys.at("1collectedItems")), 54);
    // The loop sees only keys that exist, so a slot that was never saved would go unnoticed
    // without this count. Three areas of 18 slots make 54.
    int emptied = 0;
    for (const auto& [key, value] : keys)
        if (key.rfind("1WoodArea", 0) == 0 || key.rfind("1MetalArea", 0) == 0 ||
            key.rfind("1PlasticArea", 0) == 0) {
            EXPECT_EQ(Int(value), 1) << key;
            ++emptied;
        }
    EXPECT_EQ(emptied, 54) << "every slot of level 1 was emptied and saved";
    for (const char* machine : {"1_Wood_Wood", "1_Metal_Metal", "1_Plastic_Plastic"}) {
        // Stops the test here if the key is missing, because at() would throw on the next line.
        ASSERT_TRUE(keys.count(machine)) << machine;
        EXPECT_EQ(Int(keys.at(machine)), 0) << machine;
    }
    for (const char* running : {"1_Wood_Running", "1_Metal_Running", "1_Plastic_Running"}) {
        ASSERT_TRUE(keys.count(running)) << running;
        EXPECT_EQ(Int(keys.at(running)), 0) << running;
    }
    EXPECT_EQ(Text(keys.at("PlayerStack1")), R"({"data":[]})");
    EXPECT_EQ(Int(keys.at("MoneyCount")), 0);
    // Spending lowers the current balance but not the total: with 846 collected and 100 spent, the
    // total rises by 846 and the balance by 746.
    EXPECT_EQ(Text(keys.at("TotalMoney")), BigInteger(totalBefore + money.collected).str());
    EXPECT_EQ(Text(keys.at("CurrentMoney")), BigInteger(balanceBefore + money.collected - spent).str());
    // The levels bought are what a restart finds.
    for (const auto& [key, level] : reached) {
        ASSERT_TRUE(keys.count(key)) << key;
        EXPECT_EQ(Int(keys.at(key)), level) << key;
    }
}

TEST_F(EndToEndTest, NoItemAppearsOrDisappearsOverAWholeLevel) {
    Autoplay::Autopilot::Options noUpgrades;
    noUpgrades.upgradePolicy = nullptr; // the stack keeps its first capacity
    AutoplaySession& s = Launch(noUpgrades);
    s.Step(); // the piles spawn at the level's first frame
    ItemLedger ledger;
    ledger.Open();
    ASSERT_EQ(ledger.Opening(), (ItemLedger::Counts{{"Metal", 18}, {"Plastic", 18}, {"Wood", 18}}));

    // Only the first fault and its frame are kept, as later ones may just follow from it. The
    // frame stays -1 when the ledger finds none.
    std::string firstFault;
    long long faultFrame = -1;
    int maxCarried = 0;
    AutoplaySession::Hooks hooks;
    hooks.onFrame = [&] {
        const std::string fault = ledger.Check();
        if (!fault.empty() && firstFault.empty()) {
            firstFault = fault;
            faultFrame = ledger.Frames();
        }
        // Adds up all kinds, since they share one stack: 6 Wood and 4 Metal count as 10.
        int carried = 0;
        for (const auto& [k, n] : ItemLedger::Carried())
            carried += n;
        maxCarried = std::max(maxCarried, carried);
    };
    const auto outcome = s.PlayLevel({}, hooks);
    ASSERT_TRUE(outcome.completed) << outcome.failure;
    EXPECT_EQ(firstFault, "") << "at frame " << faultFrame;
    // Equal to the opening counts, so all 54 items ended up consumed and none was left over or
    // added.
    EXPECT_EQ(ledger.Consumed(), (ItemLedger::Counts{{"Metal", 18}, {"Plastic", 18}, {"Wood", 18}}));
    // An exact match checks both sides: less than 10 means the stack never filled, more means it
    // went over its first capacity.
    EXPECT_EQ(maxCarried, 10) << "it filled the stack";
}

} // namespace
} // namespace end_to_end
