// Machines and their input slots: the slot layout and the order slots are taken and freed in,
// productions by recipe with their payout and goal count, the saved contents and the restore,
// quick-sell mode, and items that are still flying in when a production starts.
#include "game/Production/Machine.h"
#include "ProductionTestSupport.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/Framework/MyPrefs.h"
#include "game/Production/ItemObject.h"
#include "game/Production/MachineFormation.h"
#include "game/Production/MoneyArea.h"
#include "game/Production/MoneyObject.h"
#include "game/Production/Recipe.h"

#include <gtest/gtest.h>

using namespace engine;
using Kaldor::MachineSystem::Machine;
using production_testing::ProductionFixture;
using Wexa::Utilities::MyPrefs;

namespace {

// Builds single machines from the game's template and feeds them by hand. Reserving a slot (Send)
// and arriving in it (Land) are separate steps, so a test can stop between them, as happens in
// play while an item is in the air.
struct MachineTest : ProductionFixture {
    void SetUp() override {
        ProductionFixture::SetUp();
        UseGameContent();
        // Pair needs two of one kind and pays three objects; Mix needs one each of two kinds and
        // pays one. Between them they cover counting and telling kinds apart.
        Write("Resources/Recipes/Pair.json", R"({"type": "Recipe", "preparationTime": 2,
            "inputs": [{"item": "KaldorBase/Items/Wood", "count": 2}], "outputs": [{"count": 3}]})");
        Write("Resources/Recipes/Mix.json", R"({"type": "Recipe", "preparationTime": 2,
            "inputs": [{"item": "KaldorBase/Items/Wood", "count": 1}, {"item": "KaldorBase/Items/Glass", "count": 1}],
            "outputs": [{"count": 1}]})");
    }

    /// A machine from the game's template with the given id and recipe (level 1 keys).
    Machine* Build(const std::string& id, const std::string& recipe, const std::string& extra = "") {
        // The text in extra lands next to the "" entry of the overrides, after the machine's own
        // entry has been closed. It therefore has to begin with a comma and bring a complete entry
        // for another path.
        Write("Templates/Rig.json",
              R"({"name": "Rig", "children": [{"template": "Templates/Production/Machine",
            "name": "M", "overrides": {"": {"Machine": {"machineID": ")" +
                  id + R"(", "recipe": ")" + recipe + R"("}})" + extra + R"(}}]})");
        // Each call rewrites the same template path, so without this a second Build could get the
        // cached machine of the first.
        Resources::ClearCache();
        GameObject* rig = Spawn("Templates/Rig");
        EXPECT_NE(rig, nullptr);
        return rig ? rig->transform()->Find("M")->gameObject()->GetComponent<Machine>() : nullptr;
    }

    // The slot is kept with the item because it is chosen at take-off and Land needs it again.
    struct Flight {
        ItemObject* item;
        Transform* slot;
    };
    /// An item of `kind` worth `price` that starts flying into the machine.
    Flight Send(Machine* m, const std::string& kind, int price = 10) {
        GameObject* go = Spawn("Templates/Items/" + kind);
        auto* item = go->GetComponent<ItemObject>();
        item->SetPrice(price);
        // GetLoadPoint takes the slot at once, so room has to be checked before it. A failed check
        // is reported, but the call still goes ahead.
        EXPECT_TRUE(m->HasRoom());
        return {item, m->GetLoadPoint(item)};
    }
    /// The item lands in its slot, as a stack's unload move ends.
    void Land(Machine* m, const Flight& f) {
        // The item is put in place before AddItem, because AddItem can start a production, and so
        // consume the item, within the same call.
        f.item->transform()->SetParent(f.slot, true);
        f.item->transform()->SetLocalPosition(Vector3(0.f));
        m->AddItem(f.item);
    }
    void Feed(Machine* m, const std::string& kind, int price = 10) { Land(m, Send(m, kind, price)); }
};

TEST_F(MachineTest, SlotsOfATwoByTwoFormationWithTenPlaces) {
    Start(true);
    Machine* m = Build("A", "KaldorBase/Recipes/Wood");
    MachineFormation* f = m->inputFormation.Get();
    // Ten places don't fill whole layers of four: 10 / 4 rounds up to three layers, which makes
    // twelve nodes, and only the first ten of them become slots.
    f->SetLimit(10);
    ASSERT_NE(f->GetGrid(), nullptr);
    EXPECT_EQ(f->GetGrid()->GetAllNodes().size(), 12u) << "three layers of four";
    const std::vector<Vector3Int> expected{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {0, 1, 0},
                                           {0, 1, 1}, {1, 1, 0}, {1, 1, 1}, {0, 2, 0}, {0, 2, 1}};
    // Slots are offered from the bottom layer up, and within a layer z runs fastest, then x.
    EXPECT_EQ(f->EmptyNodes(), expected);
    // Items of 0.6 x 0.3 x 0.6 with 0.35 of space: cells of 0.95 x 0.65 x 0.95 resting on the anchor.
    const Vector3 anchor = f->transform()->Position();
    // Half a cell is 0.475 wide and 0.325 high. The two columns are centred on the anchor, so the
    // first lies half a cell to the left; the layers start at the anchor, so the lowest centre is
    // half a cell above it.
    Transform* first = f->PlaceholderAt({0, 0, 0});
    EXPECT_NEAR(first->Position().x, anchor.x - 0.475f, 1e-5f);
    EXPECT_NEAR(first->Position().y, anchor.y + 0.325f, 1e-5f);
    EXPECT_EQ(first->gameObject()->Name(), "Point");
}

TEST_F(MachineTest, FreedLowSlotsAreTakenBeforeHigherOnesAndTheTopIsConsumedFirst) {
    Start(true);
    Machine* m = Build("A", "KaldorBase/Recipes/Wood");
    MachineFormation* f = m->inputFormation.Get();
    std::vector<Flight> flights;
    for (int i = 0; i < 6; ++i)
        flights.push_back(Send(m, "Wood"));
    // Full although nothing has landed: a reserved slot is an occupied slot.
    EXPECT_FALSE(m->HasRoom());
    EXPECT_EQ(f->Count("Wood"), 6);
    EXPECT_EQ(MyPrefs::GetInt("1_A_Wood"), 6) << "in-flight items count from the moment their slot is taken";

    // Slots 0..3 are layer 0, 4 and 5 layer 1. The top is the last used one in the top layer.
    EXPECT_EQ(f->RemoveObject(), flights[5].item);
    // With (0,1,0) taken first in layer 1 and nothing used after it there, it is the top now.
    EXPECT_EQ(f->RemoveObject(), flights[4].item);
    // Without a kind, RemoveObject doesn't ask whether an item has arrived; none of these six has.
    EXPECT_EQ(f->RemoveObject(), flights[3].item) << "layer 0's last used";
    EXPECT_EQ(MyPrefs::GetInt("1_A_Wood"), 3);
    // Freed: (0,1,1), (0,1,0), (1,0,1), appended in that order; the layer-0 slot goes first.
    Flight again = Send(m, "Wood");
    EXPECT_EQ(again.slot, f->PlaceholderAt({1, 0, 1}));
    Flight next = Send(m, "Wood");
    // (0,1,0) comes earlier in grid order, but (0,1,1) was freed before it, and within a layer the
    // order of freeing decides.
    EXPECT_EQ(next.slot, f->PlaceholderAt({0, 1, 1})) << "then the earliest freed of layer 1";
}

// The top has two cases. If the most recently used slot lies in the highest occupied layer, it is
// the top; otherwise the earliest used slot of that layer is. Refilling a low slot late brings
// about the second case.
TEST_F(MachineTest, AFreedLowSlotIsRefilledFirstAndTheTopStaysInTheHighestLayer) {
    Start(true);
    Machine* m = Build("A", "KaldorBase/Recipes/Wood");
    MachineFormation* f = m->inputFormation.Get();
    std::vector<Flight> flights;
    for (int i = 0; i < 6; ++i)
        flights.push_back(Send(m, "Wood"));
    // Only the first item has arrived, so a production may take only it: a layer-0 slot frees
    // while layer 1 is partly used.
    f->SetArrived(flights[0].item);
    // The item was marked as arrived on the formation alone. Going through Land would call
    // AddItem, and the machine could then start a production and take the item itself.
    ASSERT_EQ(f->RemoveObject("Wood"), flights[0].item);
    Flight low = Send(m, "Wood");
    EXPECT_EQ(low.slot, f->PlaceholderAt({0, 0, 0})) << "the freed layer-0 slot comes before layer 1";
    // The last used slot is now in layer 0; the top is the earliest used slot of layer 1.
    EXPECT_EQ(f->RemoveObject(), flights[4].item);
    EXPECT_EQ(f->RemoveObject(), flights[5].item);
    EXPECT_EQ(f->RemoveObject(), low.item) << "layer 1 is empty: the last used slot of layer 0";
}

TEST_F(MachineTest, ATwoItemRecipeWaitsForTheSecondArrivalThenPaysOut) {
    Start(true);
    // The payout is checked through MoneyArea::Instance(), so an area has to be in the scene
    // before the production ends.
    Spawn("Templates/Production/MoneyArea");
    Machine* m = Build("A", "Recipes/Pair");
    runner->Step();
    std::vector<float> starts;
    int ends = 0;
    // The listeners write to local variables, while the machine lives on after the test body. They
    // are registered under this, so that the calls at the end can take them off in time.
    m->OnProductionStart().AddListener(this, [&](float t) { starts.push_back(t); });
    m->OnProductionEnd().AddListener(this, [&] { ++ends; });

    Feed(m, "Wood", 10);
    runner->Step();
    EXPECT_EQ(m->State(), Machine::MachineState::Waiting) << "one of two inputs";
    Flight second = Send(m, "Wood", 10);
    runner->Step(3);
    EXPECT_EQ(m->State(), Machine::MachineState::Waiting) << "reserved is not enough: it starts on arrival";
    Land(m, second);
    EXPECT_EQ(m->State(), Machine::MachineState::Working);
    // The start event fires inside Land, so the list is filled without another frame. A single
    // entry also shows that the first item alone started nothing.
    EXPECT_EQ(starts, std::vector<float>{2.f}) << "the upgraded preparation time";
    EXPECT_EQ(MyPrefs::GetInt("1_A_Running"), 1);
    EXPECT_EQ(MyPrefs::GetInt("1_A_Wood"), 0) << "consumed inputs leave the saved count";

    std::vector<float> progress;
    m->OnProduction().AddListener(this, [&](float p) { progress.push_back(p); });
    runner->StepSeconds(1.f);
    ASSERT_FALSE(progress.empty());
    // One second of two is half. The tolerance allows for progress arriving in whole frames.
    EXPECT_NEAR(progress.back(), 0.5f, 0.05f);
    // Brings the total to 2.1 s, just past the preparation time of 2 s.
    runner->StepSeconds(1.1f);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(m->State(), Machine::MachineState::Waiting);
    EXPECT_EQ(MyPrefs::GetInt("1_A_Running"), 0);
    // 20 over three objects: 6.67 each, rounded to 7.
    MoneyArea* area = MoneyArea::Instance();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->Count(), 3);
    // Rounding is done per object, so the three together are worth 21.
    for (auto* money : area->Objects())
        EXPECT_EQ(money->Price(), 7);
    m->OnProductionStart().RemoveListener(this);
    m->OnProductionEnd().RemoveListener(this);
    m->OnProduction().RemoveListener(this);
}

TEST_F(MachineTest, AnItemStillFlyingIsNotConsumedAndFeedsTheNextProduction) {
    Start(true);
    Machine* m = Build("A", "KaldorBase/Recipes/Wood");
    runner->Step();
    Feed(m, "Wood", 10);
    ASSERT_EQ(m->State(), Machine::MachineState::Working);
    // Sent after the first production has begun, and worth 15 instead of 10, so that the price
    // below tells which item was used.
    Flight flying = Send(m, "Wood", 15);
    runner->StepSeconds(2.1f);
    EXPECT_EQ(m->State(), Machine::MachineState::Waiting)
        << "the production ended; the flying item was left alone";
    EXPECT_EQ(m->inputFormation->Count("Wood"), 1);
    // A handle turns false when its object is destroyed, which a plain pointer can't show. It has
    // to be taken while the item exists.
    Handle<ItemObject> item(flying.item);
    runner->Step();
    ASSERT_TRUE(item) << "nothing destroyed an item on its way";
    Land(m, flying);
    EXPECT_EQ(m->State(), Machine::MachineState::Working) << "its arrival starts the next production";
    // The price covers the inputs of the running production only: 15, not 10 + 15.
    EXPECT_EQ(m->Price(), 15.f);
    // Consumed items aren't gone within the same call, so a little time has to pass before the
    // handle is checked.
    runner->StepSeconds(0.2f);
    EXPECT_FALSE(item) << "consumed items are destroyed shortly after";
}

TEST_F(MachineTest, AMixedRecipeConsumesEachKindItNeeds) {
    Start(true);
    Machine* m = Build("A", "Recipes/Mix");
    runner->Step();
    // Two glasses match the recipe's total of two items but not its kinds, so the machine has to
    // keep waiting.
    Feed(m, "Glass", 20);
    Feed(m, "Glass", 30);
    EXPECT_EQ(m->State(), Machine::MachineState::Waiting);
    Feed(m, "Wood", 5);
    EXPECT_EQ(m->State(), Machine::MachineState::Working);
    // Glass is taken from the top, which is the one sent last: 5 + 30 = 35. The glass worth 20
    // stays behind.
    EXPECT_EQ(m->Price(), 35.f) << "one wood and the top glass, not two glasses";
    EXPECT_EQ(m->inputFormation->Count("Glass"), 1);
    EXPECT_EQ(m->inputFormation->Count("Wood"), 0);
}

// The machine doesn't turn a foreign kind away at the slot: the glass gets a place and lands
// there. It matches no input, so it goes on occupying the slot and the machine doesn't count as
// empty.
TEST_F(MachineTest, AnItemOfAnotherKindStaysInItsSlotAndStartsNothing) {
    Start(true);
    Machine* m = Build("A", "KaldorBase/Recipes/Wood");
    runner->Step();
    Flight foreign = Send(m, "Glass");
    Land(m, foreign);
    EXPECT_EQ(m->State(), Machine::MachineState::Waiting);
    EXPECT_EQ(foreign.item->transform()->Parent(), foreign.slot);
    EXPECT_FALSE(m->IsEmpty());
}

TEST_F(MachineTest, QuittingDuringAProductionGivesItsInputsBackOnce) {
    Start(true);
    Machine* m = Build("A", "Recipes/Pair");
    runner->Step();
    Feed(m, "Wood");
    Feed(m, "Wood");
    // The second wood starts the production and takes both, so this third one is all that remains
    // in the saved count.
    Feed(m, "Wood");
    ASSERT_EQ(m->State(), Machine::MachineState::Working);
    EXPECT_EQ(MyPrefs::GetInt("1_A_Wood"), 1);

    Restart(true);
    m = Build("A", "Recipes/Pair");
    // Checked before any step: the contents come back while the machine is being spawned, and the
    // production starts only on the next frame. One item is returned per interrupted production,
    // so 1 + 1 = 2.
    EXPECT_EQ(m->inputFormation->Count("Wood"), 2)
        << "the one left plus one back from the interrupted production";
    runner->Step();
    EXPECT_EQ(m->State(), Machine::MachineState::Working) << "restored inputs start a production at once";
    EXPECT_EQ(MyPrefs::GetInt("1_A_Wood"), 0);

    // Quit again before anything else: one item back again, as the running production was cut.
    Restart(true);
    m = Build("A", "Recipes/Pair");
    // The running production had emptied the slots, so the saved count was 0 and only the returned
    // item is there.
    EXPECT_EQ(m->inputFormation->Count("Wood"), 1);
    runner->Step();
    EXPECT_EQ(m->State(), Machine::MachineState::Waiting);
    // One wood is too few for Pair, so no new production sets the flag again. If it stayed at 1,
    // each restart would add another item.
    EXPECT_EQ(MyPrefs::GetInt("1_A_Running"), 0) << "nothing runs, so a further restart gives nothing back";
    Restart(true);
    m = Build("A", "Recipes/Pair");
    EXPECT_EQ(m->inputFormation->Count("Wood"), 1) << "no item appears from restarting";
}

TEST_F(MachineTest, RestoredItemsSitInTheirSlotsAndCannotBePickedUp) {
    Start(true);
    // Has to be set before Build, since the saved count is read when the machine is spawned. The
    // key is made of the level, the machine's id and the kind of item.
    MyPrefs::SetInt("1_A_Wood", 3);
    Machine* m = Build("A", "Recipes/Pair");
    MachineFormation* f = m->inputFormation.Get();
    ASSERT_EQ(f->UsedNodes().size(), 3u);
    for (const auto& slot : f->UsedNodes()) {
        ItemObject* item = f->ItemAt(slot);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->transform()->Parent(), f->PlaceholderAt(slot));
        EXPECT_EQ(item->transform()->LocalPosition(), Vector3(0.f));
        // Only a number per kind is saved, so the original price is not known after a restore.
        EXPECT_EQ(item->Price(), 0);
        // Counting as arrived is what lets a production use restored items, as no flight will ever
        // end for them.
        EXPECT_TRUE(f->HasArrived(slot));
        auto* col = item->GetComponent<Collider>();
        ASSERT_NE(col, nullptr);
        EXPECT_FALSE(col->Enabled());
    }
}

TEST_F(MachineTest, APileSavedDuringQuickSellComesBackWhole) {
    Start(true);
    MyPrefs::SetInt("1_A_Wood", 20);
    Machine* m = Build("A", "Recipes/Pair");
    MachineFormation* f = m->inputFormation.Get();
    // The restore isn't cut to the limit: all twenty get a slot while the limit itself stays at
    // six.
    EXPECT_EQ(f->Count("Wood"), 20);
    EXPECT_EQ(f->Limit(), 6);
    EXPECT_FALSE(f->HasRoom()) << "above the limit until consumed";
}

TEST_F(MachineTest, QuickSellTakesSevenHundredFiftyAndProducesOnTheNextFrame) {
    Start(true);
    Machine* m = Build("A", "KaldorBase/Recipes/Wood");
    MachineFormation* f = m->inputFormation.Get();
    runner->Step();
    // Two separate switches: the machine's drops the preparation time, the formation's opens up
    // the slots.
    m->Limitless();
    f->Limitless();
    EXPECT_EQ(f->Limit(), 750);
    EXPECT_EQ(f->EmptyNodes().size(), 750u);
    int ends = 0;
    m->OnProductionEnd().AddListener(this, [&] { ++ends; });
    Feed(m, "Wood");
    // Landing only changes the state; the production itself ends in the next step.
    EXPECT_EQ(m->State(), Machine::MachineState::InstanteWorking);
    runner->Step();
    EXPECT_EQ(ends, 1) << "no preparation time in quick-sell mode";
    m->OnProductionEnd().RemoveListener(this);
}

TEST_F(MachineTest, AfterQuickSellTheExtraItemsStayAndFreedHighSlotsStillWork) {
    Start(true);
    Machine* m = Build("A", "Recipes/Pair");
    MachineFormation* f = m->inputFormation.Get();
    runner->Step();
    // Only the formation is switched here, and the items are sent but never landed, so no
    // production can start and take some of the twelve.
    f->Limitless();
    std::vector<Flight> flights;
    for (int i = 0; i < 12; ++i)
        flights.push_back(Send(m, "Wood"));
    f->DefaultLimit();
    EXPECT_EQ(f->Limit(), 6);
    EXPECT_FALSE(f->HasRoom());
    for (const auto& fl : flights)
        EXPECT_TRUE(fl.item) << "items above the limit stay";
    // Free the top slot, in layer 2 of a grid that now has two layers: it is free again, and an
    // item sent there goes to that slot's placeholder, where it always was.
    Transform* topSlot = flights[11].slot;
    ASSERT_EQ(f->RemoveObject(), flights[11].item);
    // Eleven items are still held, well over the limit of six. Room depends on a free slot, not on
    // comparing the count with the limit.
    EXPECT_TRUE(f->HasRoom());
    Flight back = Send(m, "Wood");
    EXPECT_EQ(back.slot, topSlot);
    ASSERT_NE(back.slot, nullptr);
}

TEST_F(MachineTest, AnInputCapacityUpgradeResizesTheSlots) {
    Start(true);
    Machine* m = Build("A", "KaldorBase/Recipes/Wood");
    MachineFormation* f = m->inputFormation.Get();
    // The machine already exists, so this also shows that the formation follows an upgrade while
    // in use: six becomes seven.
    UpgradeSystem::NoMoneyUpgrade("Machine_InputCapacity");
    EXPECT_EQ(f->Limit(), 7);
    // The event is raised directly with another upgrade's name. A formation that ignored the name
    // would take over the 30.
    UpgradeSystem::OnUpgraded().Invoke("Player_StackLimit", 30.0);
    EXPECT_EQ(f->Limit(), 7) << "other upgrades leave it alone";
}

TEST_F(MachineTest, AMachineWithoutARecipeIsReportedAndTakesNothing) {
    Start(true);
    Write("Templates/Bare.json", R"({"name": "Bare", "components": [{"type": "Machine", "machineID": "B",
        "inputFormation": {"ref": "In"}}], "children": [{"name": "In", "components": [{"type": "MachineFormation"}]}]})");
    // Must exist before the spawn, because the missing recipe is reported during it.
    LogCapture log;
    GameObject* go = Spawn("Templates/Bare");
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no recipe")) << log.Text();
    auto* m = go->GetComponent<Machine>();
    EXPECT_FALSE(m->HasRoom());
    // No check follows: getting through three frames without a recipe is the result being tested.
    runner->Step(3);
}

} // namespace
