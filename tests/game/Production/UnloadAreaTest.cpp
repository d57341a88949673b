// Unload zones: which kinds their machines take now, which machine gets a kind, the end of
// quick-sell mode, and zones with too few machines.

// GCC 12 at -O2 and above reports a false -Wrestrict inside std::string's operator+ as inlined
// here (a known false positive of its string copy analysis); nothing here copies overlapping memory.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include "game/Production/UnloadArea.h"
#include "ProductionTestSupport.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "game/Production/ItemObject.h"
#include "game/Production/Machine.h"
#include "game/Production/MachineTrigger.h"
#include "game/Production/Player.h"

#include <gtest/gtest.h>

using namespace engine;
using Kaldor::MachineSystem::Machine;
using production_testing::ProductionFixture;

namespace {

// Spawns a generated template called Row, with some machines and one unload zone that refers to
// them, and lets the tests talk to the zone component directly. The recipes a test passes to Build
// decide what each machine takes. MachineAt and Fill then work on the machines through the zone's
// own list, so index 0 is the first recipe passed.
struct UnloadAreaTest : ProductionFixture {
    void SetUp() override {
        ProductionFixture::SetUp();
        UseGameContent();
        // Two recipes with the same ingredients in opposite order, so a test can tell whether
        // recipe order or some fixed order decides the keys.
        Write("Resources/Recipes/WoodGlass.json", R"({"type": "Recipe", "inputs": [
            {"item": "KaldorBase/Items/Wood"}, {"item": "KaldorBase/Items/Glass"}], "outputs": [{"count": 1}]})");
        Write("Resources/Recipes/GlassWood.json", R"({"type": "Recipe", "inputs": [
            {"item": "KaldorBase/Items/Glass"}, {"item": "KaldorBase/Items/Wood"}], "outputs": [{"count": 1}]})");
    }

    // The name serves as both object name and machineID, and Build's refs point at it. Both
    // strings are pasted in unescaped, so a quote or backslash in them would break the JSON.
    static std::string MachineEntry(const std::string& name, const std::string& recipe, float x) {
        return R"({"template": "Templates/Production/Machine", "name": ")" + name + R"(", "position": [)" +
               std::to_string(x) + R"(, 0, 0], "overrides": {"": {"Machine": {"machineID": ")" + name +
               R"(", "recipe": ")" + recipe + R"("}}}})";
    }
    /// A row of machines with an unload zone in front; `player` adds the game's player far away.
    UnloadArea* Build(const std::vector<std::string>& recipes, bool player = false) {
        std::string children, refs;
        for (std::size_t i = 0; i < recipes.size(); ++i) {
            const std::string name = "M" + std::to_string(i);
            // The comma can trail here because the zone entry always follows as the last child. In
            // refs nothing follows, so there the comma goes before every entry but the first.
            // Three recipes place M0, M1 and M2 at x = 0, 4 and 8.
            children += MachineEntry(name, recipes[i], 4.f * static_cast<float>(i)) + ", ";
            refs += std::string(i ? ", " : "") + R"({"ref": ")" + name + R"("})";
        }
        if (player) children += R"({"template": "Templates/Production/Player", "position": [0, 0, -30]}, )";
        Write("Templates/Row.json", R"({"name": "Row", "children": [)" + children +
                                        R"({"template": "Templates/Production/UnloadArea", "name": "Zone",
              "position": [4, 0, -3], "overrides": {"": {"UnloadArea": {"machines": [)" +
                                        refs + "]}}}}]}");
        // Row.json is rewritten by each call, so a cached copy must not be used in its place.
        Resources::ClearCache();
        GameObject* row = Spawn("Templates/Row");
        // Null when the row does not spawn; the test with too few machines relies on that instead
        // of crashing here.
        return row ? row->transform()->Find("Zone")->gameObject()->GetComponent<UnloadArea>() : nullptr;
    }
    Machine* MachineAt(UnloadArea* zone, std::size_t i) { return zone->machines.at(i).Get(); }
    // Ends only because each GetLoadPoint call uses up a place. A machine that always has room
    // would keep this loop spawning items.
    void Fill(Machine* m, const std::string& kind) {
        while (m->HasRoom()) {
            auto* item = Spawn("Templates/Items/" + kind)->GetComponent<ItemObject>();
            m->GetLoadPoint(item);
        }
    }
};

TEST_F(UnloadAreaTest, AFullFirstMachineStillGetsItsKindChosen) {
    Start(true);
    UnloadArea* zone =
        Build({"KaldorBase/Recipes/Wood", "KaldorBase/Recipes/Wood", "KaldorBase/Recipes/Glass"});
    ASSERT_NE(zone, nullptr);
    // Three machines but two keys: a kind shared by several machines is listed once.
    EXPECT_EQ(zone->MachineInputKeys(), (std::vector<std::string>{"Wood", "Glass"}));
    Fill(MachineAt(zone, 0), "Wood");
    EXPECT_EQ(zone->MachineInputKeys(), (std::vector<std::string>{"Wood", "Glass"}))
        << "the second machine adds Wood";
    // Selection ignores room while the key list depends on it, so a caller must still check
    // HasRoom on the machine it gets.
    EXPECT_EQ(zone->SelectMachine("Wood"), MachineAt(zone, 0))
        << "full or not, the first machine of the kind";
    EXPECT_FALSE(zone->SelectMachine("Wood")->HasRoom());
    EXPECT_EQ(zone->SelectMachine("Glass"), MachineAt(zone, 2));
    EXPECT_EQ(zone->SelectMachine("Metal"), nullptr);
    // With both Wood machines full, nothing is left to take Wood and its key goes.
    Fill(MachineAt(zone, 1), "Wood");
    EXPECT_EQ(zone->MachineInputKeys(), std::vector<std::string>{"Glass"});
}

TEST_F(UnloadAreaTest, KeysFollowTheFirstMachinesRecipeOrder) {
    Start(true);
    UnloadArea* zone = Build({"Recipes/GlassWood", "Recipes/WoodGlass", "KaldorBase/Recipes/Metal"});
    // Machine 0 gives Glass then Wood, machine 1 repeats both and adds nothing, and machine 2
    // appends Metal.
    EXPECT_EQ(zone->MachineInputKeys(), (std::vector<std::string>{"Glass", "Wood", "Metal"}));
}

TEST_F(UnloadAreaTest, QuickSellEndsWhenTheFirstThreeMachinesAreEmpty) {
    Start(true);
    UnloadArea* zone =
        Build({"KaldorBase/Recipes/Wood", "KaldorBase/Recipes/Glass", "KaldorBase/Recipes/Metal"}, true);
    runner->Step();
    Player* player = Player::Instance();
    ASSERT_NE(player, nullptr);
    int disables = 0;
    // The lambda refers to a local counter, so the listener is removed before the test body ends.
    player->QuickSellDisable().AddListener(this, [&] { ++disables; });

    // Machine 0 holds an item: the mode stays on whatever the others hold.
    auto* item = Spawn("Templates/Items/Wood")->GetComponent<ItemObject>();
    Machine* first = MachineAt(zone, 0);
    first->Limitless();
    // The item has to be in place before the mode starts; with all machines empty the next frame
    // would end it.
    first->GetLoadPoint(item);
    player->UnlimitedProduction();
    EXPECT_TRUE(zone->IsQuickSell());
    EXPECT_TRUE(player->IsQuickSell());
    EXPECT_EQ(first->inputFormation->Limit(), 750) << "the machines' slots follow the player's channel";
    // Machines 1 and 2 are empty during these five frames, so one loaded machine is enough to keep
    // the mode on.
    runner->Step(5);
    EXPECT_TRUE(zone->IsQuickSell());
    EXPECT_EQ(disables, 0);

    // Consumed: all three empty on the next frame ends the mode, once.
    first->inputFormation->RemoveObject();
    runner->Step();
    EXPECT_FALSE(zone->IsQuickSell());
    EXPECT_FALSE(player->IsQuickSell());
    EXPECT_EQ(disables, 1);
    EXPECT_EQ(first->inputFormation->Limit(), 6) << "back to the upgraded capacity";
    // The machines stay empty for three more frames, which must not raise the channel again.
    runner->Step(3);
    EXPECT_EQ(disables, 1);
    player->QuickSellDisable().RemoveListener(this);
}

TEST_F(UnloadAreaTest, QuickSellWithEmptyMachinesEndsOnTheFirstFrame) {
    Start(true);
    UnloadArea* zone =
        Build({"KaldorBase/Recipes/Wood", "KaldorBase/Recipes/Glass", "KaldorBase/Recipes/Metal"}, true);
    runner->Step();
    Player::Instance()->UnlimitedProduction();
    // Starting the mode does not look at the machines; the emptiness check comes with the next
    // frame.
    EXPECT_TRUE(zone->IsQuickSell());
    runner->Step();
    EXPECT_FALSE(zone->IsQuickSell());
    EXPECT_FALSE(Player::Instance()->IsQuickSell());
}

TEST_F(UnloadAreaTest, AZoneWithFewerThanThreeMachinesIsAContentError) {
    Start(true);
    // The capture must exist before Build, because the errors are logged while the row is being
    // spawned.
    LogCapture log;
    EXPECT_EQ(Build({"KaldorBase/Recipes/Wood", "KaldorBase/Recipes/Glass"}), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Templates/Row.json")) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "machines")) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "at least 3")) << log.Text();
}

TEST_F(UnloadAreaTest, AZoneLeftWithoutMachinesIsReported) {
    Start(true);
    LogCapture log;
    // Spawned on its own, the template still yields an object and the shortage is only logged,
    // whereas the row with two listed machines gives no zone at all.
    ASSERT_NE(Spawn("Templates/Production/UnloadArea"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "an unload zone needs at least 3")) << log.Text();
}

TEST_F(UnloadAreaTest, AMachinesBorderIsGreenWhileThePlayerStandsOnIt) {
    Start(true);
    UnloadArea* zone =
        Build({"KaldorBase/Recipes/Wood", "KaldorBase/Recipes/Glass", "KaldorBase/Recipes/Metal"}, true);
    runner->Step();
    auto* trigger =
        MachineAt(zone, 0)->transform()->Find("Trigger")->gameObject()->GetComponent<MachineTrigger>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->Machine(), MachineAt(zone, 0));
    SpriteRenderer* border = trigger->borderSprite.Get();
    // Build puts the player at z = -30, well away from the trigger, so the border starts white.
    EXPECT_EQ(border->color, trigger->white);
    // The player is placed on the trigger directly, without walking. Two frames leave time for the
    // contact to be noticed and the colour to change.
    Player::Instance()->transform()->SetPosition(trigger->transform()->Position());
    runner->Step(2);
    EXPECT_EQ(border->color, trigger->green);
    Player::Instance()->transform()->SetPosition({0, 0, -30});
    runner->Step(2);
    EXPECT_EQ(border->color, trigger->white);
}

} // namespace
