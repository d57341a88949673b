// One small level played through with the production parts together: items picked from a spawn
// pile, fed into machines, produced, paid out, collected, and the door to the next level; then a
// restart in the middle of a level.
#include "ProductionTestSupport.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Production/AreaManager.h"
#include "game/Production/Door.h"
#include "game/Production/ItemObject.h"
#include "game/Production/Machine.h"
#include "game/Production/MoneyArea.h"
#include "game/Production/MoneyObject.h"
#include "game/Money/MoneySystem.h"
#include "game/Production/Player.h"
#include "game/Production/UnloadArea.h"
#include "game/Stacking/StackSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;
using Kaldor::MachineSystem::Machine;
using production_testing::ProductionFixture;
using Wexa::Utilities::MyPrefs;

namespace {

// The spawn pile is 2 x 1 x 2 wood boxes; the goal is three productions.
constexpr const char* kMiniLevel = R"({
  "name": "Mini",
  "components": [{"type": "Level"}],
  "children": [
    {"name": "AreaManager",
     "components": [{"type": "AreaManager", "areas": [{"ref": "AreaManager/Area0"}], "totalItemCount": 3,
                     "percentageOfTotalItem": 1, "keys": ["Wood"]}],
     "children": [{"name": "Area0", "position": [-6, 0, -4],
                   "components": [{"type": "Area", "spawnPoints": [{"ref": "AreaManager/Area0/Spawn0"}],
                                   "objectSize": [0.6, 0.3, 0.6], "gridSize": [2, 1, 2], "gridSpace": 0.2,
                                   "item": "KaldorBase/Items/Wood", "itemCount": 4, "totalLengthZ": 2}],
                   "children": [{"name": "Spawn0",
                                 "components": [{"type": "SpawnPoint", "area": {"ref": "AreaManager/Area0"},
                                                 "formation": {"ref": "AreaManager/Area0/Spawn0"}},
                                                {"type": "BoxFormation"}]}]}]},
    {"template": "Templates/Production/Machine", "name": "WoodA", "position": [-4, 0, 10],
     "overrides": {"": {"Machine": {"machineID": "WoodA", "recipe": "KaldorBase/Recipes/Wood"}}}},
    {"template": "Templates/Production/Machine", "name": "WoodB", "position": [0, 0, 10],
     "overrides": {"": {"Machine": {"machineID": "WoodB", "recipe": "KaldorBase/Recipes/Wood"}}}},
    {"template": "Templates/Production/Machine", "name": "Glass", "position": [4, 0, 10],
     "overrides": {"": {"Machine": {"machineID": "Glass", "recipe": "KaldorBase/Recipes/Glass"}}}},
    {"template": "Templates/Production/UnloadArea", "name": "Zone", "position": [0, 0, 7],
     "overrides": {"": {"UnloadArea": {"machines": [{"ref": "WoodA"}, {"ref": "WoodB"}, {"ref": "Glass"}]}}}},
    {"template": "Templates/Production/MoneyArea", "name": "MoneyArea", "position": [9, 0, 0]},
    {"template": "Templates/Production/Door", "name": "Door", "position": [-9, 0, 6]},
    {"template": "Templates/Production/Player", "name": "Player"},
    {"name": "Hud", "components": [{"type": "Canvas"}],
     "children": [{"name": "Progress", "components": [{"type": "RectTransform"}, {"type": "Slider"}]},
                  {"name": "Bar", "components": [{"type": "Bar", "slider": {"ref": "Hud/Progress"}}]}]}
  ]
})";

// Runs the whole game headless on a private content folder in which project, start scene and level
// are replaced, so templates and managers are the game's own and only the layout is the test's.
// Boot can be called again in one test: the folder and the preference store belong to the fixture,
// not to the runner, which is how a restart is played.
struct LevelFlow : ProductionFixture {
    void SetUp() override {
        ProductionFixture::SetUp();
        namespace fs = std::filesystem;
        // The copy has to come before the writes below: with overwrite_existing it would replace
        // files of the same name that the test had already put there.
        fs::copy(DefaultContentRoot(), dir.Path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        UseGameContent();
        Write("Project.json", R"({"productName": "Carry Factory", "scenes": ["Scenes/Game"],
            "layers": {"Default": 0, "Item": 8, "Player": 9}})");
        // The list holds one level, so the level after the first is Mini again. That is why the
        // same pile of four can be expected after the door.
        Write("Scenes/Game.json", R"({"name": "Game", "objects": [
            {"name": "LevelManager", "components": [{"type": "LevelManager", "levels": ["Templates/Levels/Mini"]}]},
            {"template": "Templates/Camera/CameraRig"}, {"template": "Templates/UI/Joystick"}]})");
        Write("Templates/Levels/Mini.json", kMiniLevel);
    }

    // The old runner is dropped before the new one is built, so two engines never exist side by
    // side. Passing the same store each time lets a second Boot read what the first one saved.
    Headless& Boot() {
        runner.reset();
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        o.prefsBackend = store;
        runner = std::make_unique<Headless>(o);
        runner->Boot();
        runner->Step(2);
        return *runner;
    }
    Player* P() { return Player::Instance(); }
    // Places the player directly instead of steering it, so no area between the two points is
    // touched on the way.
    void Go(const Vector3& at, float seconds) {
        P()->transform()->SetPosition(at);
        runner->StepSeconds(seconds);
    }
    // The prefix is the root name in the level's JSON. The result of Find is used unchecked, so
    // the name must be one of the level's machines.
    Machine* MachineNamed(const char* name) {
        return runner->Find(std::string("Mini/") + name)->GetComponent<Machine>();
    }
    // Walks every root, so boxes on the player's stack or in a machine slot count as well as those
    // in the pile. Objects already marked for destruction can still hang in the tree and are
    // skipped, or a consumed box would be counted.
    int ItemsInScene() {
        int n = 0;
        for (auto* root : Engine::Get().AllRoots())
            for (auto* item : root->GetComponentsInChildren<ItemObject>(true))
                if (item->Item() && !item->IsDestroyRequested() && !item->gameObject()->IsDestroyRequested())
                    ++n;
        return n;
    }
};

TEST_F(LevelFlow, ALevelPlaysFromThePileToTheNextLevel) {
    LogCapture log;
    Boot();
    ASSERT_NE(P(), nullptr) << log.Text();
    ASSERT_EQ(LevelManager::Instance()->FakeLevel(), 1);
    // The balance is noted rather than assumed to be zero; the check after collecting compares
    // against it.
    const BigInteger startMoney = MoneySystem::CurrentMoney();
    EXPECT_EQ(ItemsInScene(), 4);

    // Stand by the pile until all four boxes are on the stack (two seconds, then one per 0.3 s).
    Go({-6, 0, -5.2f}, 4.f);
    // Four seconds leave a margin: 2 + 4 x 0.3 = 3.2 s for the whole pile.
    EXPECT_EQ(P()->Stack()->GetTotalCount(), 4);
    EXPECT_EQ(ItemsInScene(), 4) << "picked items are carried, not gone";
    // The stack is saved while it is being carried, one entry per box with kind and price. The
    // restart test depends on this.
    EXPECT_EQ(MyPrefs::GetString("PlayerStack1"),
              R"({"data":[{"key":"Wood","price":10},{"key":"Wood","price":10},)"
              R"({"key":"Wood","price":10},{"key":"Wood","price":10}]})");

    // Feed the machines: every box goes to the first wood machine, which works them one by one.
    Go({0, 0, 7}, 1.5f);
    EXPECT_EQ(P()->Stack()->GetTotalCount(), 0);
    Machine* first = MachineNamed("WoodA");
    // Both wood machines would accept the boxes, but WoodA comes first in the zone's list and its
    // six slots hold all four.
    EXPECT_EQ(MachineNamed("WoodB")->inputFormation->Count("Wood"), 0)
        << "the zone picks the first machine of a kind";
    Go({0, 0, 0}, 8.f);
    // The count runs on past the goal of three instead of stopping there.
    EXPECT_EQ(AreaManager::Instance()->CollectedItemCount(), 4);
    EXPECT_TRUE(first->IsEmpty());
    EXPECT_TRUE(Door::Instance()->IsOpen()) << "three productions reach the goal";
    EXPECT_EQ(ItemsInScene(), 0) << "every box was consumed";

    // Collect the pile: four payouts of one object worth the box's price (10 on the first level).
    MoneyArea* area = MoneyArea::Instance();
    ASSERT_EQ(area->Count(), 4);
    // Summed before the player gets there, because collecting empties the list: 4 x 10 = 40.
    BigInteger pile = 0;
    for (auto* m : area->Objects())
        pile += m->Price();
    EXPECT_EQ(pile, 40);
    Go({9, 0, 0}, 1.f);
    EXPECT_EQ(area->Count(), 0);
    EXPECT_EQ(MoneySystem::CurrentMoney(), startMoney + pile)
        << "earned exactly what the collected objects were worth";
    EXPECT_EQ(MyPrefs::GetString("TotalMoneyPrice"), "0");

    // Walk into the door: it opens, the player walks through and the next level loads.
    Go({-9, 0, 4.8f}, 1.f);
    // Has to be checked before the level changes; afterwards Instance() gives the new level's
    // door, which is closed.
    EXPECT_TRUE(Door::Instance()->IsDone());
    // The limit of 600 makes a door that leads nowhere fail the test instead of hanging it. The
    // null check covers moments without a LevelManager.
    ASSERT_TRUE(runner->RunUntil(
        [] { return LevelManager::Instance() && LevelManager::Instance()->FakeLevel() == 2; }, 600));
    // From here on everything is looked up again: first and area point into the level that was
    // just left.
    runner->Step(3);
    // The saved number is one behind the one shown: FakeLevel is 2 while 1 is stored.
    EXPECT_EQ(MyPrefs::GetInt("Level"), 1);
    ASSERT_NE(P(), nullptr);
    EXPECT_EQ(ItemsInScene(), 4) << "the new level starts with a full pile";
    EXPECT_EQ(AreaManager::Instance()->CollectedItemCount(), 0);
    EXPECT_FALSE(Door::Instance()->IsOpen());
    // The capture was created before Boot, so errors from loading either level would show up here
    // too.
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
}

TEST_F(LevelFlow, AQuitMidLevelComesBackWithTheSameStackMachinesAndPile) {
    Boot();
    Go({-6, 0, -5.2f}, 4.f);
    ASSERT_EQ(P()->Stack()->GetTotalCount(), 4);
    // Two boxes into the machine, then stop in the middle of its production.
    P()->transform()->SetPosition({0, 0, 7});
    // Go would run for a fixed time, and 1.5 s at the zone is enough to unload all four boxes.
    // Stopping on the count leaves exactly two on the stack.
    runner->RunUntil([&] { return P()->Stack()->GetTotalCount() == 2; }, 120);
    // Leaving the zone ends the unloading. The time must stay short enough for a production to be
    // under way still, which the assertion on the state confirms.
    Go({0, 0, 0}, 1.5f);
    Machine* first = MachineNamed("WoodA");
    ASSERT_EQ(first->State(), Machine::MachineState::Working);
    // These three are read from the run, not written as constants, so the comparison after the
    // restart doesn't depend on how far the machine got. The box being worked on is no longer in
    // the slot count.
    const int inSlots = first->inputFormation->Count("Wood");
    const int produced = AreaManager::Instance()->CollectedItemCount();
    const int pile = MoneyArea::Instance()->Count();
    runner->Quit();
    runner.reset();

    // Statics outlive the runner within one process. Without this reset, values left in memory
    // could pass for restored ones.
    game_testing::ResetGameStatics();
    game_testing::UseRemoteValues("{}");
    Boot();
    ASSERT_NE(P(), nullptr);
    // Must stay shorter than a production: if one finished in this time, the produced count and
    // the pile would no longer match those from before the quit.
    runner->StepSeconds(1.1f);
    EXPECT_EQ(P()->Stack()->GetTotalCount(), 2) << "the carried boxes are restored";
    EXPECT_EQ(P()->Stack()->GetCount("Wood"), 2);
    // The earlier pointer belonged to the runner that was destroyed.
    first = MachineNamed("WoodA");
    EXPECT_EQ(AreaManager::Instance()->CollectedItemCount(), produced);
    EXPECT_EQ(MoneyArea::Instance()->Count(), pile);
    // The interrupted production gave its box back and started again at once.
    EXPECT_EQ(first->State(), Machine::MachineState::Working);
    // With one box waiting at the quit, the restore gives 1 + 1 = 2 and the new production takes
    // one, so one is left again.
    EXPECT_EQ(first->inputFormation->Count("Wood"), inSlots);
    // Two carried boxes plus those in the slots. A refilled pile would add to this number.
    EXPECT_EQ(ItemsInScene(), 2 + inSlots) << "the spawn slots that were emptied stay empty";
}

} // namespace
