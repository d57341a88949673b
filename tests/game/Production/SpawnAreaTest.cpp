// Spawn points, areas and the area manager: piles from formations, picked-up slots saved per level,
// emptied spawn points, level prices, the level goal and the checks of level content.

// GCC 12 at -O2 and above reports a false -Wrestrict inside std::string's operator+ as inlined
// here (a known false positive of its string copy analysis); nothing here copies overlapping memory.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/Framework/MyPrefs.h"
#include "game/Production/Area.h"
#include "game/Production/AreaManager.h"
#include "game/Production/ItemManager.h"
#include "game/Production/ItemObject.h"
#include "game/Production/SpawnPoint.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/Input/InputSystem.h"
#include "game/Upgrades/InGameOffer.h"
#include "game/Upgrades/OfferManager.h"
#include "game/Stacking/StackingTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace stacking_testing;
using Wexa::Utilities::MyPrefs;

namespace {

// The values for one area of a generated level. A test names only the leading ones it cares about,
// and the defaults give one pile of 2 x 1 x 2 = 4 items.
struct AreaSpec {
    std::string item = "Wood";
    int spawnPoints = 1;
    // Kept as JSON text rather than numbers, so that a test can also write a grid of the wrong
    // length or with a number too large for an int.
    std::string gridSize = "[2, 1, 2]";
    // Input for the authoring step's total. It does not set the size of a pile, which comes from
    // the grid: two piles of four are spawned with this left at 4.
    int itemCount = 4;
    float totalLengthZ = 3.f;
};

/// A level object as a designer writes it: an area manager with areas, each with spawn points.
std::string LevelObjects(const std::vector<AreaSpec>& areas, int totalItemCount, float percentage,
                         const std::string& keys = R"(["Wood", "Metal", "Plastic"])") {
    // Builds the scene's object list as text. References are full paths from the scene's root, so
    // the names Level, AreaManager, AreaN and SpawnN must agree here, in the closing return and in
    // the fixture's look-ups.
    std::string areaRefs, areaObjects;
    for (std::size_t a = 0; a < areas.size(); ++a) {
        const std::string name = "Area" + std::to_string(a);
        const std::string path = "Level/AreaManager/" + name;
        std::string spawnRefs, spawnObjects;
        for (int s = 0; s < areas[a].spawnPoints; ++s) {
            const std::string sname = "Spawn" + std::to_string(s);
            spawnRefs += (s ? ", " : "") + std::string("{\"ref\": \"") + path + "/" + sname + "\"}";
            // Piles stand 4 units apart along x, so Spawn1 is at x 4. The formation reference
            // points back at the spawn point's own object, because the BoxFormation is added to
            // that same object.
            spawnObjects += (s ? ", " : "") + std::string("{\"name\": \"") + sname + "\", \"position\": [" +
                            std::to_string(s * 4) + ", 0, 0], \"components\": [{\"type\": \"SpawnPoint\", " +
                            "\"area\": {\"ref\": \"" + path + "\"}, \"formation\": {\"ref\": \"" + path +
                            "/" + sname + "\"}}, {\"type\": \"BoxFormation\"}]}";
        }
        areaRefs += (a ? ", " : "") + std::string("{\"ref\": \"") + path + "\"}";
        // Areas are first written 10 units apart along z, whatever their totalLengthZ; only the
        // authoring step places them by length. The item gets its folder in front here, while the
        // level's keys are bare.
        areaObjects += (a ? ", " : "") + std::string("{\"name\": \"") + name + "\", \"position\": [0, 0, " +
                       std::to_string(a * 10) +
                       "], \"components\": [{\"type\": \"Area\", \"spawnPoints\": [" + spawnRefs +
                       "], \"objectSize\": [0.6, 0.3, 0.6], \"gridSize\": " + areas[a].gridSize +
                       ", \"gridSpace\": 0.2, \"item\": \"KaldorBase/Items/" + areas[a].item +
                       "\", \"itemCount\": " + std::to_string(areas[a].itemCount) +
                       ", \"totalLengthZ\": " + std::to_string(areas[a].totalLengthZ) +
                       "}], \"children\": [" + spawnObjects + "]}";
    }
    // The result is a JSON array with at least the Level object in it. Run relies on both when it
    // adds a second object before the closing bracket.
    return "[{\"name\": \"Level\", \"children\": [{\"name\": \"AreaManager\", \"components\": [{\"type\": "
           "\"AreaManager\", \"areas\": [" +
           areaRefs + "], \"totalItemCount\": " + std::to_string(totalItemCount) +
           ", \"percentageOfTotalItem\": " + std::to_string(percentage) +
           ", \"space\": 2, \"keys\": " + keys + "}], \"children\": [" + areaObjects + "]}]}]";
}

/// What the area manager's progress channels raised, in the words of the bar and the door.
struct ProgressLog {
    // Filled in the order the channels fire, so a test can compare the whole sequence, not just
    // which calls came.
    std::vector<std::string> calls;
    void Install() {
        // The log's own address is the listener's key, which is how Uninstall finds it again. The
        // channel passes collected, then goal; the bar's entry turns them round, so 30 of 32 reads
        // "bar.Init 32 30" and "door.Init 30/32".
        AreaManager::OnProgressStarted().AddListener(this, [this](int c, int t) {
            calls.push_back("bar.Init " + std::to_string(t) + " " + std::to_string(c));
            calls.push_back("door.Init " + std::to_string(c) + "/" + std::to_string(t));
        });
        AreaManager::OnItemCollected().AddListener(this, [this](int c, int t) {
            calls.push_back("bar.Set " + std::to_string(c));
            calls.push_back("door.Update " + std::to_string(c) + "/" + std::to_string(t));
        });
        AreaManager::OnGoalReached().AddListener(this, [this] {
            calls.push_back("bar.Off");
            calls.push_back("door.Activate");
        });
    }
    // The listeners hold a pointer to this log and the channels are static, so they must be
    // removed before the log is destroyed.
    void Uninstall() {
        AreaManager::OnProgressStarted().RemoveListener(this);
        AreaManager::OnItemCollected().RemoveListener(this);
        AreaManager::OnGoalReached().RemoveListener(this);
    }
    // Matches whole entries only: "bar.Set 3" does not count "bar.Set 32".
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

struct SpawnAreaTest : ::testing::Test {
    StackProject project{"[]", ItemManagerChild};
    // Owned by the test and handed to each runner, so what one run saves is there for the next.
    // Run does not clear it either.
    std::shared_ptr<MemoryPreferenceBackend> store = std::make_shared<MemoryPreferenceBackend>();
    std::unique_ptr<Headless> h;
    ProgressLog progress;

    // The log has to listen before a level boots, because the opening progress calls come while
    // the level starts.
    void SetUp() override {
        game_testing::ResetGameStatics();
        progress.Install();
        // Offers wait for nothing here, so every chance an emptied pile gives shows.
        game_testing::UseRemoteValues(R"({"InGameOfferFirstTime": 0, "InGameOfferSpawnRatio": 0})");
        project.Write("Templates/Offer.json", R"({"name": "Offer", "components": [{"type": "InGameOffer"}]})");
    }
    // The runner goes first, while the listeners and the game's statics are still in place for
    // whatever its shutdown touches.
    void TearDown() override {
        h.reset();
        progress.Uninstall();
        game_testing::ResetGameStatics();
    }
    /// Where the level's offers stand.
    static std::vector<Vector3> Offers() {
        // Positions are copied out, so the result stays usable after the offers are gone. Without
        // an offer manager the list is simply empty.
        std::vector<Vector3> at;
        if (auto* manager = OfferManager::Instance())
            for (auto* offer : manager->LiveOffers())
                at.push_back(offer->transform()->Position());
        return at;
    }
    /// Boots a fresh process on the shared store, with the level's Start run.
    void Run(const std::string& level) {
        // The old runner is dropped without Quit before its scene file is overwritten. The level's
        // last character, its closing bracket, is cut off and the Offers object added: "[A]"
        // becomes "[A, Offers]". An empty list would leave a stray comma, so the level needs at
        // least one object.
        h.reset();
        // The level with the offer manager beside it.
        project.Scene(level.substr(0, level.size() - 1) +
                      R"(, {"name": "Offers", "components": [{"type": "OfferManager", "offer": "Templates/Offer",
                             "offerTypes": ["CharacterSpeed", "CollectSpeed", "StackCapacity"]}]}])");
        h = MakeRunner(project.Root(), store);
        h->Boot();
        h->Step();
    }
    // Quits as a player would, then boots the scene file as it stands. Pointers to spawn points,
    // areas and items from before belong to the old runner, so tests must look them up again
    // afterwards.
    void Restart() {
        h->Quit();
        h.reset();
        h = MakeRunner(project.Root(), store);
        h->Boot();
        h->Step();
    }
    // Gives null when the object is gone or has no SpawnPoint, so tests that pass the result on
    // must be sure the pile's object exists.
    SpawnPoint* Spawn(int area, int spawn) const {
        auto* go =
            h->Find("Level/AreaManager/Area" + std::to_string(area) + "/Spawn" + std::to_string(spawn));
        return go ? go->GetComponent<SpawnPoint>() : nullptr;
    }
    Area* AreaAt(int area) const {
        auto* go = h->Find("Level/AreaManager/Area" + std::to_string(area));
        return go ? go->GetComponent<Area>() : nullptr;
    }
    // Looks at direct children only, in child order, which the tests match against the pile's list
    // of points. A picked item still counts until something gives it another parent.
    static std::vector<ItemObject*> ItemsOf(SpawnPoint* sp) {
        std::vector<ItemObject*> out;
        for (auto* child : sp->transform()->Children())
            if (auto* io = child->gameObject()->GetComponent<ItemObject>()) out.push_back(io);
        return out;
    }
};

TEST_F(SpawnAreaTest, PilesAreSpawnedWithTheLevelPrices) {
    // The goal fits the grids: two Wood piles of 4, one Metal pile of 4 and one Plastic pile of 1
    // x 3 x 1 = 3 make 15.
    Run(LevelObjects({{"Wood", 2}, {"Metal", 1}, {"Plastic", 1, "[1, 3, 1]", 3}}, 15, 1.f));
    ASSERT_NE(AreaManager::Instance(), nullptr);
    // Each area costs about half as much again as the one before: 15 is 1.5 x 10, and 1.5 x 15 =
    // 22.5 is stored as the whole number 22.
    const int prices[] = {10, 15, 22};
    const char* keys[] = {"Wood", "Metal", "Plastic"};
    for (int a = 0; a < 3; ++a) {
        for (int s = 0; s < (a == 0 ? 2 : 1); ++s) {
            SpawnPoint* sp = Spawn(a, s);
            ASSERT_NE(sp, nullptr);
            const auto items = ItemsOf(sp);
            ASSERT_EQ(items.size(), a == 2 ? 3u : 4u) << a;
            for (std::size_t n = 0; n < items.size(); ++n) {
                EXPECT_EQ(items[n]->Price(), prices[a]);
                EXPECT_EQ(items[n]->Item()->Key(), keys[a]);
                // Item n lies on point n of the pile's list; saving a picked slot depends on an
                // item knowing its own point.
                EXPECT_EQ(items[n]->transform()->LocalPosition(), sp->PointList()[n].position);
                EXPECT_EQ(items[n]->Point(), sp->PointList()[n]);
                EXPECT_TRUE(items[n]->col->Enabled()) << "lying items can be picked up";
            }
            // The object handed out next is the last one spawned.
            EXPECT_EQ(sp->GetObject(), items.back());
            EXPECT_FALSE(sp->HasNoItems());
        }
    }
    // The piles are findable by the pick-up sweep on the item layer.
    const auto hits =
        Physics::SphereCastAll(Spawn(0, 0)->transform()->Position(), 1.f, Vectors::Up, 25.f, 1 << 8);
    // Only the first pile is hit: the sweep has radius 1, while Spawn1 is 4 units away and the
    // next area 10. The mask 1 << 8 selects layer 8 alone.
    EXPECT_EQ(hits.size(), 4u);
    // The tag joins the shown level number, the area's name and the spawn point's name. A store
    // without a saved level counts as level 1.
    EXPECT_EQ(Spawn(0, 0)->SaveTag(), "1Area0Spawn0");
}

TEST_F(SpawnAreaTest, PricesFollowTheCompletedLevels) {
    Run(LevelObjects({{"Wood"}, {"Metal"}}, 8, 1.f));
    // Set between two runs, because the prices are worked out when a level starts. Three completed
    // levels mean the fourth is shown, hence the tag's leading 4.
    MyPrefs::SetInt("Level", 3);
    Restart();
    EXPECT_EQ(ItemsOf(Spawn(0, 0)).front()->Price(), 34);
    // The ratio between areas holds at higher levels too: 1.5 x 34 = 51.
    EXPECT_EQ(ItemsOf(Spawn(1, 0)).front()->Price(), 51);
    EXPECT_EQ(Spawn(0, 0)->SaveTag(), "4Area0Spawn0") << "slot keys start with the shown level number";
}

TEST_F(SpawnAreaTest, PickedSlotsAreSavedAndStayEmptyAfterARestart) {
    Run(LevelObjects({{"Wood"}}, 4, 1.f));
    SpawnPoint* sp = Spawn(0, 0);
    auto items = ItemsOf(sp);
    ASSERT_EQ(items.size(), 4u);
    ItemObject* picked = items[1];
    // A copy, so it can still be compared after the restart, when the picked item no longer
    // exists.
    const Point slot = picked->Point();
    // The slot key is the save tag followed by the grid point with one decimal. The second of the
    // 2 x 1 x 2 slots is (0, 0, 1), so z is counted before x.
    EXPECT_EQ(sp->SlotKey(slot), "1Area0Spawn0(0.0, 0.0, 1.0)");
    picked->StackItem();
    EXPECT_FALSE(picked->col->Enabled());
    // Read through PlayerPrefs to pin the full stored key, including the prefix MyPrefs puts in
    // front. If that text changed, picks saved earlier would no longer be found. The fallback -1
    // tells a missing key from a stored value.
    EXPECT_EQ(PlayerPrefs::GetInt("CarryFactoryKaldor1Area0Spawn0(0.0, 0.0, 1.0)", -1), 1);
    EXPECT_EQ(static_cast<int>(ItemsOf(sp).size()), 4)
        << "the item is still a child until something takes it";
    // The flag beside each point says whether its slot has been taken.
    EXPECT_TRUE(sp->Points()[1].second);
    EXPECT_FALSE(sp->Points()[0].second);
    picked->StackItem(); // a second pick of the same item changes nothing
    // Three items still lie there; an offer appears only once a pile is empty.
    EXPECT_TRUE(Offers().empty());

    Restart();
    sp = Spawn(0, 0);
    items = ItemsOf(sp);
    ASSERT_EQ(items.size(), 3u);
    for (auto* io : items)
        EXPECT_NE(io->Point(), slot);
    // The slot stays in the list, marked as taken, although no item was spawned for it.
    EXPECT_TRUE(sp->Points()[1].second);
}

TEST_F(SpawnAreaTest, TheLastPickDisablesTheSpawnPointOnce) {
    // A 1 x 2 x 1 grid gives two items per pile, so the second pick is the last one.
    Run(LevelObjects({{"Wood", 2, "[1, 2, 1]", 4}}, 4, 1.f));
    SpawnPoint* sp = Spawn(0, 1);
    Area* area = AreaAt(0);
    ASSERT_EQ(area->spawnPoints.size(), 2u);
    // The handle turns false once its object is destroyed, which a raw pointer could not show. The
    // position is copied for the same reason: the spawn point will be gone.
    const Handle<GameObject> spObject(sp->gameObject());
    const Vector3 where = sp->transform()->Position();
    auto items = ItemsOf(sp);
    items[0]->StackItem();
    EXPECT_TRUE(Offers().empty());
    items[1]->StackItem();
    EXPECT_TRUE(sp->HasNoItems());
    EXPECT_TRUE(sp->IsDisabled());
    ASSERT_EQ(Offers().size(), 1u);
    EXPECT_EQ(Offers()[0], where);
    // The area drops the spawn point from its list at once, although the object itself lives on
    // for a moment.
    EXPECT_EQ(area->spawnPoints.size(), 1u);
    // The last pick already disabled it; a direct second call must not place another offer.
    sp->Disable();
    EXPECT_EQ(Offers().size(), 1u) << "disabled once";
    // The items were taken off the pile before it goes; the object goes 0.25 s later.
    for (auto* io : items)
        io->transform()->SetParent(nullptr, true);
    // 0.2 s is still inside the 0.25 s delay; the next 0.1 s brings the total to 0.3 s and past
    // it.
    h->StepSeconds(0.2f);
    EXPECT_TRUE(spObject);
    h->StepSeconds(0.1f);
    EXPECT_FALSE(spObject);
}

TEST_F(SpawnAreaTest, AFullyPickedSpawnPointRemovesItselfAtStart) {
    Run(LevelObjects({{"Wood", 2, "[1, 1, 2]", 4}}, 4, 1.f));
    // ItemsOf returns its own vector, so the loop is not disturbed when the last pick disables the
    // spawn point.
    for (auto* io : ItemsOf(Spawn(0, 0)))
        io->StackItem();
    ASSERT_EQ(Offers().size(), 1u) << "an offer where the pile was";
    // No frame ran since the last pick, so the first run never removed the object. The restarted
    // level builds it again from the scene and has to find from the saved slots that nothing is
    // left.
    Restart();
    Area* area = AreaAt(0);
    ASSERT_EQ(area->spawnPoints.size(), 1u);
    // With Spawn0 taken out, Spawn1 moves up to index 0.
    EXPECT_EQ(area->spawnPoints[0].Get(), Spawn(0, 1));
    // The emptied object goes after the same short delay as in play, so the look-up has to wait
    // for it.
    h->StepSeconds(0.3f);
    EXPECT_EQ(h->Find("Level/AreaManager/Area0/Spawn0"), nullptr);
    EXPECT_EQ(ItemsOf(Spawn(0, 1)).size(), 2u);
}

TEST_F(SpawnAreaTest, TheGoalCountsProducedItemsAndCompletesOnce) {
    // 0.8 of a stored 40 is 32; collected 30 is stored.
    Run(LevelObjects({{"Wood"}}, 40, 0.8f));
    auto* manager = AreaManager::Instance();
    EXPECT_EQ(manager->CollectableItemCount(), 32);
    EXPECT_EQ(manager->CollectedItemSaveTag(), "1collectedItems");
    MyPrefs::SetInt("1collectedItems", 30);
    // The first run already logged its own opening calls; they are cleared so that only the
    // restarted level's remain.
    progress.calls.clear();
    Restart();
    manager = AreaManager::Instance();
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"bar.Init 32 30", "door.Init 30/32"}));
    EXPECT_FALSE(manager->IsCompleted());
    // This makes 31 of 32, one short of the goal.
    manager->CollectItem();
    EXPECT_FALSE(manager->IsCompleted());
    progress.calls.clear();
    manager->CollectItem(); // collected was collectable - 1
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"bar.Set 32", "door.Update 32/32", "bar.Off", "door.Activate"}));
    EXPECT_TRUE(manager->IsCompleted());
    manager->CollectItem();
    manager->CollectItem();
    // 30 stored plus four collected: the two after the goal still count.
    EXPECT_EQ(manager->CollectedItemCount(), 34);
    EXPECT_EQ(MyPrefs::GetInt("1collectedItems"), 34) << "counting and saving go on";
    // The log was cleared just before the item that met the goal, so this covers that item and the
    // two after it.
    EXPECT_EQ(progress.Count("door.Activate"), 1);
    EXPECT_EQ(progress.Count("bar.Off"), 1);
}

TEST_F(SpawnAreaTest, AStoredCountThatMeetsTheGoalCompletesAtStart) {
    Run(LevelObjects({{"Wood"}}, 4, 1.f));
    MyPrefs::SetInt("1collectedItems", 4);
    progress.calls.clear();
    Restart();
    EXPECT_TRUE(AreaManager::Instance()->IsCompleted());
    // There is no "bar.Set" between opening and completion, since no item was collected in this
    // run.
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"bar.Init 4 4", "door.Init 4/4", "bar.Off", "door.Activate"}));
    EXPECT_EQ(ItemsOf(Spawn(0, 0)).size(), 4u) << "the piles are still spawned";
}

TEST_F(SpawnAreaTest, AuthoringStepsComputeTheStoredValues) {
    Run(LevelObjects({{"Wood", 1, "[2, 1, 2]", 20, 3.f},
                      {"Metal", 1, "[2, 1, 2]", 15, 5.f},
                      {"Plastic", 1, "[2, 1, 2]", 5, 4.f}},
                     10, 0.8f));
    auto* manager = AreaManager::Instance();
    manager->CalculateAndPlace();
    // The items of the areas are added up and scaled: (20 + 15 + 5) x 0.8 = 32. The 10 written in
    // the level is overwritten.
    EXPECT_EQ(manager->totalItemCount, 32);
    EXPECT_EQ(AreaAt(0)->transform()->LocalPosition(), Vector3(0, 0, 0));
    // Each area starts where the one before it ends, plus the space: 0 + 3 + 2 = 5, then 5 + 5 + 2
    // = 12. The last area's length places nothing.
    EXPECT_EQ(AreaAt(1)->transform()->LocalPosition(), Vector3(0, 0, 5)) << "3 + space 2";
    EXPECT_EQ(AreaAt(2)->transform()->LocalPosition(), Vector3(0, 0, 12)) << "5 + 5 + 2";
    manager->RemoveAreas();
    EXPECT_TRUE(manager->areas.empty());
    EXPECT_EQ(manager->totalItemCount, 0);
    // The list and the total are cleared straight away, but the area objects are only expected to
    // be gone after a frame.
    h->Step();
    EXPECT_EQ(manager->transform()->ChildCount(), 0);
}

TEST_F(SpawnAreaTest, LevelMistakesNameTheFileAndField) {
    // An item whose template has a misspelt field: its piles would only fail once they spawn.
    project.Write("Resources/KaldorBase/Items/Broken.json",
                  R"({"type": "Item", "key": "Broken", "templateObject": "Templates/Items/Broken", "title": "Broken"})");
    // All that is wrong here is "prize", which no component field is called.
    project.Write("Templates/Items/Broken.json", R"({"name": "Broken", "layer": 8, "components": [
        {"type": "ItemObject", "item": "KaldorBase/Items/Broken", "col": {"ref": ""}, "prize": 3},
        {"type": "StackObject", "stackScale": 1, "stackKey": "Broken", "defaultScale": 1},
        {"type": "BoxCollider", "center": [0, 0, 0], "size": [0.6, 0.3, 0.6]}]})");
    // One faulty level and a piece of the error it must log.
    struct Case {
        std::string level;
        const char* message;
    };
    // Some rows pass one limit to reach the next: 100 is allowed per axis, but 100 x 100 x 100 is
    // a million boxes. 4294967314 is 2^32 + 18 and would turn into a harmless 18 if it were cut to
    // 32 bits. A goal of 4 x 0.1 = 0.4 comes to no whole item, so it counts as nothing.
    const Case cases[] = {
        {LevelObjects({{"Wood"}}, 4, 1.f, R"(["Wood", "Gold"])"), "keys[1]: \"Gold\" is not an item"},
        {LevelObjects({{"Glass"}}, 4, 1.f), "spawns \"Glass\", which is not in the level's keys"},
        {LevelObjects({{"Wood"}, {"Wood"}, {"Wood"}, {"Wood"}}, 4, 1.f),
         "4 areas, but a level has at most 3"},
        {LevelObjects({{"Wood", 1, "[2, 2]"}}, 4, 1.f), "gridSize: expected three whole numbers"},
        // Numbers beyond what a level can hold: refused before anything is built.
        {LevelObjects({{"Wood", 1, "[3000, 3000, 3000]"}}, 4, 1.f), "gridSize: each count must be from 0 to 100"},
        {LevelObjects({{"Wood", 1, "[100, 100, 100]"}}, 4, 1.f), "gridSize: 1000000 boxes per pile"},
        {LevelObjects({{"Wood", 1, "[4294967314, 1, 1]"}}, 4, 1.f), "gridSize[0]: the number 4294967314 is outside"},
        // A level whose goal is nothing would be won at once.
        {LevelObjects({{"Wood"}}, 0, 1.f), "totalItemCount: the level's goal"},
        {LevelObjects({{"Wood"}}, 4, 0.1f), "totalItemCount: the level's goal"},
        {LevelObjects({{"Wood"}}, -4, 1.f), "totalItemCount: must be from 0 to 1000000"},
        {LevelObjects({{"Wood"}}, 4, 1.5f), "percentageOfTotalItem: must be more than 0 and at most 1"},
        // An item template that cannot be built is refused with the level, not when a pile spawns.
        {LevelObjects({{"Broken"}}, 4, 1.f, R"(["Broken"])"), "Templates/Items/Broken.json"},
        {LevelObjects({{"Broken"}}, 4, 1.f, R"(["Broken"])"), "prize: unknown field"},
    };
    for (const auto& c : cases) {
        // A new capture for each level, made before it boots, so a message from an earlier case
        // cannot satisfy this one.
        LogCapture log;
        Run(c.level);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.message << "\n" << log.Text();
        // The scene file is named even when the mistake sits in an item's template, so the level
        // that uses it can be found.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Scenes/Main.json")) << log.Text();
    }
    // Like a level without a goal, a level with an unbuildable item template does not start.
    Run(LevelObjects({{"Broken"}}, 4, 1.f, R"(["Broken"])"));
    EXPECT_EQ(AreaManager::Instance(), nullptr);
    // The whole level object is missing, not just its manager.
    EXPECT_EQ(h->Find("Level"), nullptr);
    // Four areas: only the first three are priced and spawned.
    Run(LevelObjects({{"Wood"}, {"Wood"}, {"Wood"}, {"Wood"}}, 4, 1.f));
    EXPECT_EQ(ItemsOf(Spawn(2, 0)).size(), 4u);
    // This mistake is logged but does not stop the level: the fourth area's spawn point exists, as
    // ItemsOf needs it to, and simply has no items.
    EXPECT_EQ(ItemsOf(Spawn(3, 0)).size(), 0u);
}

} // namespace
