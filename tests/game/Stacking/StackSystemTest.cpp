// The stack model: slot layout, counting with items in flight, keys, the reported limit and its
// "MAX" label, saving after every change, and restoring at creation.
#include "game/Stacking/StackSystem.h"

#include "engine/content/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/Framework/MyPrefs.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/Production/AreaManager.h"
#include "game/Production/ItemManager.h"
#include "game/Production/ItemObject.h"
#include "game/Stacking/StackContainer.h"
#include "game/Stacking/StackObject.h"
#include "game/Stacking/StackPoint.h"
#include "game/Stacking/StackTestFixture.h"
#include "game/UI/Helpers/InformationText.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace Kaldor::Stacking;
using namespace stacking_testing;
using Wexa::Utilities::MyPrefs;

namespace {

// Tests the pile as its users see it: slot positions, counts, events, the limit and the saved
// text. Settings() builds a layout whose linear curve returns the height ratio itself, so expected
// values can be worked out by hand. An item enters the total, the events and the save as soon as
// it is loaded, but belongs to its key only after landing, which is why tests call Land() before
// they unload. Restoring happens while the stack is created, so preferences have to be set before
// MakeStack. Stacked and unstacked events are static, and their listeners must be removed by the
// test that added them.
std::shared_ptr<StackSettings> Settings(Vector3 space, int height, bool flexible = true) {
    auto s = std::make_shared<StackSettings>();
    s->space = space;
    s->height = height;
    s->flexible = flexible;
    s->flexibilityCurve = AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
    return s;
}

// ---- layout ------------------------------------------------------------------------------------

TEST_F(StackTest, ColumnsOfTwentyStartAgainAtHeightZero) {
    auto stack = MakeStack(Settings({0, 0.025f, 0}, 20), 100);
    // Alternate two kinds of different heights: Wood 0.3, Metal 0.24.
    std::vector<float> expected;
    float height = 0.f;
    for (int i = 0; i < 22; ++i) {
        const bool wood = i % 2 == 0;
        // Index 20 opens the second column, so the running height starts again before it is
        // recorded.
        if (i % 20 == 0) height = 0.f;
        expected.push_back(height);
        // A slot's height is the sum of the items below it plus one gap for each, so its own item
        // matters only to the next slot. Indices 0, 1 and 2 stand at 0, 0.325 and 0.59; index 21
        // stands at 0.325 again.
        height += (wood ? 0.3f : 0.24f) + 0.025f;
        LoadNew(*stack, wood ? "Wood" : "Metal", 10);
    }
    ASSERT_EQ(stack->StackPoints().size(), 22u);
    for (int i = 0; i < 22; ++i) {
        const StackPoint* slot = stack->StackPoints()[static_cast<std::size_t>(i)].Get();
        EXPECT_EQ(slot->StackIndex(), i);
        EXPECT_NEAR(slot->LocalHeight(), expected[static_cast<std::size_t>(i)], 1e-5f) << i;
        EXPECT_EQ(slot->Line(), 0.f) << "space.z 0: the second column stands where the first does";
        // The ratio is the row divided by the column height, so the top row, 19, gets 0.95 and not
        // 1.
        EXPECT_NEAR(slot->CurvedValue(), static_cast<float>(i % 20) / 20.f, 1e-6f)
            << "linear curve at the ratio";
        EXPECT_EQ(slot->transform()->Parent(), holder());
    }
}

TEST_F(StackTest, LinesAndRatiosOfLaterColumns) {
    auto stack = MakeStack(Settings({0, 0.025f, 0.3f}, 20), 100);
    for (int i = 0; i < 46; ++i)
        LoadNew(*stack, "Glass", 10);
    const StackPoint* slot = stack->StackPoints()[45].Get();
    EXPECT_NEAR(slot->Line(), 0.6f, 1e-6f) << "column 2";
    EXPECT_NEAR(slot->CurvedValue(), 0.25f, 1e-6f) << "row 5 of 20";
    EXPECT_NEAR(slot->LocalHeight(), 5 * (0.2f + 0.025f), 1e-5f);
    EXPECT_EQ(stack->StackPoints()[40]->LocalHeight(), 0.f);
    EXPECT_NEAR(stack->StackPoints()[20]->Line(), 0.3f, 1e-6f);
    // The ratio before the curve is applied; it equals the slot's CurvedValue here because the
    // curve is linear.
    EXPECT_NEAR(stack->GetStackHeightRatio(45), 0.25f, 1e-6f);
    EXPECT_EQ(stack->GetStackHeightRatio(0), 0.f);
}

TEST_F(StackTest, HeightOneMakesEveryItemItsOwnColumn) {
    auto stack = MakeStack(Settings({0, 0.1f, 0.5f}, 1), 10);
    for (int i = 0; i < 3; ++i)
        LoadNew(*stack, "Wood", 10);
    for (int i = 0; i < 3; ++i) {
        // With one row, every index leaves remainder 0, so nothing rests on anything, and the
        // column number is the index itself: the lines are 0, 0.5 and 1.
        EXPECT_EQ(stack->StackPoints()[static_cast<std::size_t>(i)]->LocalHeight(), 0.f);
        EXPECT_NEAR(stack->StackPoints()[static_cast<std::size_t>(i)]->Line(), 0.5f * static_cast<float>(i),
                    1e-6f);
    }
}

// ---- counting and keys -------------------------------------------------------------------------

TEST_F(StackTest, ItemsInFlightCountForTheTotalOnly) {
    auto stack = MakeStack(PlayerSettings(), 10);
    std::vector<std::string> stacked;
    StackSystem::OnStacked().AddListener(this, [&](const std::string& k) { stacked.push_back(k); });
    LoadNew(*stack, "Wood", 10);
    EXPECT_EQ(stack->GetCount("Wood"), 0);
    EXPECT_EQ(stack->GetTotalCount(), 1);
    EXPECT_EQ(stack->GetAvailableCount(), 9);
    // A key in flight is not offered as the last key either, which keeps callers from asking for
    // an item they could not get.
    EXPECT_EQ(stack->GetLastKey({"Wood"}), "");
    EXPECT_TRUE(stack->GetAllKeys().empty());
    Machine m = MakeMachine(5);
    EXPECT_EQ(stack->Unload("Wood", m.target()), nullptr) << "an item in flight cannot be unloaded";
    // The refused unload must not have claimed a place at the machine, or that place would stay
    // blocked for an item that never comes.
    EXPECT_EQ(m.target().reserved, 0);
    // 30 and then 32 frames make 62, enough for the whole flight, with a look at the count half
    // way.
    h->Step(30);
    EXPECT_EQ(stack->GetCount("Wood"), 0) << "half way";
    h->Step(32);
    EXPECT_EQ(stack->GetCount("Wood"), 1);
    EXPECT_EQ(stacked, (std::vector<std::string>{"Wood"}));
    StackSystem::OnStacked().RemoveListener(this);
}

TEST_F(StackTest, LastKeyAndAllKeys) {
    auto stack = MakeStack(PlayerSettings(), 20);
    EXPECT_EQ(stack->GetLastKey({"Wood", "Metal"}), "") << "empty pile";
    for (const char* k : {"Wood", "Metal", "Glass"}) {
        LoadNew(*stack, k, 10);
        // Five frames between loads stagger the flights, so the items land in the order in which
        // they were loaded.
        h->Step(5);
    }
    Land();
    // Glass is on top but was not asked for, so the answer is the latest among the given keys. The
    // order inside the request does not matter, as the next check shows with Glass named first and
    // Wood second.
    EXPECT_EQ(stack->GetLastKey({"Wood", "Metal"}), "Metal");
    EXPECT_EQ(stack->GetLastKey({"Glass", "Wood"}), "Glass");
    EXPECT_EQ(stack->GetLastKey({"Plastic"}), "");
    EXPECT_EQ(stack->GetLastKey({}), "");
    LoadNew(*stack, "Wood", 10);
    Land();
    // Keys come in groups, ordered by when each key first landed. The second Wood lies on top of
    // the pile but joins the first Wood at the front.
    EXPECT_EQ(stack->GetAllKeys(), (std::vector<std::string>{"Wood", "Wood", "Metal", "Glass"}));
    EXPECT_EQ(stack->GetCount("Wood"), 2);
    EXPECT_EQ(stack->GetCount("Plastic"), 0);
}

TEST_F(StackTest, AllKeysKeepTheFirstLandingOrderAfterAKeyRanOut) {
    auto stack = MakeStack(PlayerSettings(), 20);
    Machine m = MakeMachine(10);
    LoadNew(*stack, "Metal", 10);
    Land();
    LoadNew(*stack, "Wood", 10);
    Land();
    ASSERT_NE(stack->Unload("Metal", m.target()), nullptr);
    EXPECT_EQ(stack->GetCount("Metal"), 0);
    LoadNew(*stack, "Metal", 10);
    Land();
    // Metal keeps its place at the front although its group was empty for a while and Wood now
    // lies below it in the pile.
    EXPECT_EQ(stack->GetAllKeys(), (std::vector<std::string>{"Metal", "Wood"}));
}

// ---- unloading -----------------------------------------------------------------------------------

TEST_F(StackTest, UnloadingTheOnlyItemRaisesInThisOrder) {
    auto stack = MakeStack(PlayerSettings(), 5);
    LoadNew(*stack, "Wood", 10);
    Land();
    std::vector<std::string> events;
    // Recording starts after the landing, so the list holds nothing but what the unload raises.
    Record(*stack, events);
    StackSystem::OnUnStacked().AddListener(this,
                                           [&](const std::string& k) { events.push_back("UnStacked " + k); });
    Machine m = MakeMachine(5);
    StackObject* object = stack->Unload("Wood", m.target());
    // Removed before the assertion below, which returns from the test when it fails and would
    // leave a static event pointing at dead locals.
    StackSystem::OnUnStacked().RemoveListener(this);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->StackKey(), "Wood");
    // The events come during the Unload call itself, with no frame stepped. Listeners to Empty and
    // AvailableCount are told before the key is announced, and the new count comes last.
    EXPECT_EQ(events, (std::vector<std::string>{"Empty", "AvailableCount 5", "UnStacked Wood",
                                                "CountDelta -1", "Count 0"}));
    EXPECT_EQ(stack->GetTotalCount(), 0);
}

TEST_F(StackTest, UnloadTakesTheLatestOfTheKeyWhereverItSitsAndRelaysTheRest) {
    auto stack = MakeStack(Settings({0, 0.025f, 0}, 20), 20);
    std::vector<ItemObject*> items;
    for (const char* k : {"Wood", "Metal", "Wood", "Metal", "Glass"})
        items.push_back(LoadNew(*stack, k, 10));
    Land();
    // A copy, not a reference: the list shrinks in the unload, and the old order is needed to show
    // which slots moved down.
    const auto before = stack->StackPoints();
    Machine m = MakeMachine(5);
    // Wood sits at indices 0 and 2. Index 2 is taken, so the slots from 3 and 4 move to 2 and 3
    // with their items.
    StackObject* object = stack->Unload("Wood", m.target());
    ASSERT_EQ(object, items[2]->GetComponent<StackObject>()) << "the most recent Wood, under two others";
    ASSERT_EQ(stack->StackPoints().size(), 4u);
    EXPECT_EQ(stack->StackPoints()[2], before[3]);
    EXPECT_EQ(stack->StackPoints()[3], before[4]);
    // The slots above get their new heights at once: Wood 0.3 + Metal 0.24 + 2 gaps below index 2.
    EXPECT_EQ(stack->StackPoints()[2]->StackIndex(), 2);
    EXPECT_NEAR(stack->StackPoints()[2]->LocalHeight(), 0.3f + 0.24f + 0.05f, 1e-5f);
    // One more Metal and its gap lie below this slot than below index 2: 0.59 + 0.24 + 0.025 =
    // 0.855.
    EXPECT_NEAR(stack->StackPoints()[3]->LocalHeight(), 0.3f + 0.24f + 0.24f + 0.075f, 1e-5f);
    EXPECT_EQ(stack->StackPoints()[3]->StackIndex(), 3);
    // ...and reach their transforms at the next sway update.
    stack->Flex()->Execute(Vector3(0.f));
    EXPECT_NEAR(stack->StackPoints()[3]->transform()->LocalPosition().y, 0.855f, 1e-5f);
    EXPECT_EQ(stack->GetAllKeys(), (std::vector<std::string>{"Wood", "Metal", "Metal", "Glass"}));
    // The save follows the pile from bottom to top, not the key groups; the two orders happen to
    // agree here.
    EXPECT_EQ(SavedText(*stack), R"({"data":[{"key":"Wood","price":10},{"key":"Metal","price":10},)"
                                 R"({"key":"Metal","price":10},{"key":"Glass","price":10}]})");
}

TEST_F(StackTest, RefusedUnloadsChangeNothingAndRaiseNothing) {
    auto stack = MakeStack(PlayerSettings(), 5);
    LoadNew(*stack, "Wood", 10);
    Land();
    const std::string saved = SavedText(*stack);
    std::vector<std::string> events;
    Record(*stack, events);
    // A machine with room for nothing, so an unload of a landed item is turned down by the
    // receiving side.
    Machine full = MakeMachine(0);
    {
        LogCapture log;
        EXPECT_EQ(stack->Unload("Wood", full.target()), nullptr);
        EXPECT_TRUE(log.Contains("no room"));
    }
    EXPECT_EQ(stack->Unload("Metal", full.target()), nullptr) << "a key that never landed";
    EXPECT_EQ(stack->Unload("", full.target()), nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(stack->GetCount("Wood"), 1);
    EXPECT_EQ(stack->GetTotalCount(), 1);
    // The saved text is compared with the copy taken before the calls, since a refusal must not
    // touch the stored contents.
    EXPECT_EQ(SavedText(*stack), saved);
    EXPECT_EQ(stack->GetLastContainer("Metal"), nullptr);
}

// ---- the limit -------------------------------------------------------------------------------------

TEST_F(StackTest, TheLimitIsReportedNotEnforced) {
    auto stack = MakeStack(PlayerSettings(), 2);
    std::vector<std::string> events;
    Record(*stack, events);
    LoadNew(*stack, "Wood", 10);
    // Limit 2 less one item leaves 1. Availability is not raised, because it reports a change and
    // there was none.
    EXPECT_EQ(events, (std::vector<std::string>{"AvailableCount 1", "CountDelta 1", "Count 1"}));
    events.clear();
    LoadNew(*stack, "Wood", 10);
    EXPECT_EQ(events, (std::vector<std::string>{"AvailableCount 0", "Availability false", "CountDelta 1",
                                                "Count 2"}));
    EXPECT_EQ(ActiveLabels(), 1) << "\"MAX\" is shown";
    events.clear();
    LoadNew(*stack, "Wood", 10);
    // The available count is the plain difference, 2 - 3 = -1, and is not held at 0. Availability
    // was already false, so it is not repeated, and no second label appears.
    EXPECT_EQ(events, (std::vector<std::string>{"AvailableCount -1", "CountDelta 1", "Count 3"}));
    EXPECT_EQ(stack->GetTotalCount(), 3) << "loaded anyway";
    EXPECT_EQ(ActiveLabels(), 1);
    Land();
    Machine m = MakeMachine(5);
    // The list is not cleared again below, so the counts add up over all three unloads. They leave
    // 2, 1 and 0 items, and with a limit of 2 there is room again only from the second one on.
    events.clear();
    stack->Unload("Wood", m.target());
    EXPECT_EQ(std::count(events.begin(), events.end(), "Availability true"), 0);
    stack->Unload("Wood", m.target());
    EXPECT_EQ(std::count(events.begin(), events.end(), "Availability true"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "AvailableCount 1"), 1);
    stack->Unload("Wood", m.target());
    EXPECT_EQ(std::count(events.begin(), events.end(), "Availability true"), 1) << "once";
}

TEST_F(StackTest, SetLimitRunsTheCheckAndRemovesNothing) {
    auto stack = MakeStack(PlayerSettings(), 10);
    for (int i = 0; i < 4; ++i)
        LoadNew(*stack, "Metal", 15);
    std::vector<std::string> events;
    Record(*stack, events);
    stack->SetLimit(3);
    // 3 - 4 = -1 crosses from available to full, although no item was loaded.
    EXPECT_EQ(events, (std::vector<std::string>{"AvailableCount -1", "Availability false"}));
    EXPECT_EQ(stack->GetTotalCount(), 4);
    EXPECT_FALSE(stack->IsStackLimitAvailable());
    events.clear();
    stack->SetLimit(750);
    // 750 - 4 = 746 crosses back the other way.
    EXPECT_EQ(events, (std::vector<std::string>{"AvailableCount 746", "Availability true"}));
    EXPECT_EQ(stack->StackLimit(), 750);
}

TEST_F(StackTest, TheMaxLabelIsYellowAboveTheAnchorAndFollowsIt) {
    auto stack = MakeStack(PlayerSettings(), 1);
    LoadNew(*stack, "Wood", 10);
    auto* label = ActiveLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->transform()->Parent(), holder());
    // The offset is local to the holder, so being its child is enough to make the label follow;
    // the move to x 4 below confirms it.
    EXPECT_EQ(label->transform()->LocalPosition(), Vector3(0, 8, 3));
    ASSERT_TRUE(label->infoText);
    EXPECT_EQ(label->infoText->Text(), "MAX");
    EXPECT_EQ(label->infoText->color, Color(1.f, 0.9216f, 0.0157f, 1.f));
    holder()->SetPosition({4, 1, 0});
    h->Step();
    EXPECT_NEAR(label->transform()->Position().x, 4.f, 1e-5f);
}

// ---- saving and restoring ------------------------------------------------------------------------

TEST_F(StackTest, EveryLoadAndUnloadRewritesTheSave) {
    auto stack = MakeStack(PlayerSettings(), 10);
    EXPECT_EQ(stack->StackSaveKey(), "PlayerStack1");
    EXPECT_EQ(PlayerPrefs::HasKey("CarryFactoryKaldorPlayerStack1"), false) << "creation writes nothing";
    LoadNew(*stack, "Wood", 10);
    // Saved while the item is still flying, so quitting before it lands does not lose it.
    EXPECT_EQ(SavedText(*stack), R"({"data":[{"key":"Wood","price":10}]})");
    LoadNew(*stack, "Plastic", 22);
    EXPECT_EQ(SavedText(*stack), R"({"data":[{"key":"Wood","price":10},{"key":"Plastic","price":22}]})");
    Land();
    Machine m = MakeMachine(5);
    stack->Unload("Wood", m.target());
    // Wood was at the bottom; taking it out must also remove the comma that followed its entry.
    EXPECT_EQ(SavedText(*stack), R"({"data":[{"key":"Plastic","price":22}]})");
    stack->Unload("Plastic", m.target());
    // An emptied pile is stored as an empty list and the key is kept, so old contents cannot come
    // back.
    EXPECT_EQ(SavedText(*stack), R"({"data":[]})");
}

// The pile keeps its stored text up to date entry by entry: after each load and each unload, from
// the top, the bottom and the middle, it is the whole contents written out.
TEST_F(StackTest, TheStoredTextIsTheContentsWrittenOutAfterEveryChange) {
    auto stack = MakeStack(PlayerSettings(), 40);
    const char* kinds[] = {"Wood", "Metal", "Plastic", "Glass"};
    Machine m = MakeMachine(40);
    auto check = [&](const std::string& what) {
        EXPECT_EQ(SavedText(*stack), StackSave::ToJson(stack->SaveObject())) << what;
    };
    for (int i = 0; i < 9; ++i) {
        // Prices 10 to 18 are all different, so removing the wrong item of the right kind would
        // show in the text.
        LoadNew(*stack, kinds[i % 4], 10 + i);
        check("load " + std::to_string(i));
    }
    Land();
    // Each unload takes the latest item of its key wherever it sits: just under the top, the top, the
    // middle, the bottom and so on down to one item, with one more loaded on the way.
    bool reloaded = false;
    for (const char* key :
         {"Glass", "Wood", "Plastic", "Plastic", "Wood", "Metal", "Wood", "Glass", "Metal"}) {
        ASSERT_NE(stack->Unload(key, m.target()), nullptr) << key;
        check(std::string("unload ") + key);
        // The total is 3 again after the next unload, this time of Wood. Without the flag a second
        // Plastic would be loaded, and the pile would end with two items instead of one.
        if (stack->GetTotalCount() == 3 && !reloaded) {
            reloaded = true;
            LoadNew(*stack, "Plastic", 99);
            check("a load between unloads");
            Land();
        }
    }
    // Nine loads, one more in between and nine unloads leave the Plastic priced 99.
    EXPECT_EQ(stack->GetTotalCount(), 1);
    EXPECT_EQ(stack->SaveObject().data.size(), 1u);
}

TEST_F(StackTest, TheSaveKeyCarriesTheLevelNumber) {
    // The suffix is the stored number plus one: 6 gives PlayerStack7, while tests that do not set
    // it get PlayerStack1.
    MyPrefs::SetInt("Level", 6);
    auto stack = MakeStack(PlayerSettings(), 10);
    EXPECT_EQ(stack->StackSaveKey(), "PlayerStack7");
    LoadNew(*stack, "Metal", 15);
    EXPECT_TRUE(PlayerPrefs::HasKey("CarryFactoryKaldorPlayerStack7"));
}

TEST_F(StackTest, RestoreStopsAtTheFirstKeyTheLevelDoesNotUse) {
    MyPrefs::SetString("PlayerStack1", R"({"data":[{"key":"Wood","price":15},{"key":"Glass","price":9},)"
                                       R"({"key":"Wood","price":22}]})");
    std::vector<std::string> events;
    auto stack = MakeStack(PlayerSettings(), 10);
    // Glass is not used by this level, and restoring ends there, so the second Wood is dropped
    // although its own key is valid.
    EXPECT_EQ(stack->GetTotalCount(), 1);
    // Restoring an entry writes the save anew, so the part that was skipped is gone from the
    // stored text as well.
    EXPECT_EQ(SavedText(*stack), R"({"data":[{"key":"Wood","price":15}]})");
    auto* restored = stack->StackPoints()[0].Get();
    EXPECT_EQ(restored->StackIndex(), 0);
    Land();
    EXPECT_EQ(stack->GetAllKeys(), (std::vector<std::string>{"Wood"}));
    Machine m = MakeMachine(5);
    StackObject* object = stack->Unload("Wood", m.target());
    ASSERT_NE(object, nullptr);
    auto* item = object->GetComponent<ItemObject>();
    // The price comes from the save, 15, and so travels with the item from one session to the
    // next.
    EXPECT_EQ(item->Price(), 15);
    EXPECT_FALSE(item->col->Enabled()) << "a restored item cannot be picked up";
}

TEST_F(StackTest, RestoredItemsFlyFromTheAnchorToTheirSlots) {
    MyPrefs::SetString("PlayerStack1",
                       R"({"data":[{"key":"Metal","price":15},{"key":"Plastic","price":22}]})");
    holder()->SetPosition({2, 1, 3});
    auto stack = MakeStack(PlayerSettings(), 10);
    ASSERT_EQ(stack->GetTotalCount(), 2);
    // Both entries are written back while they are being restored, and must end up in the same
    // order with the same prices.
    EXPECT_EQ(SavedText(*stack), R"({"data":[{"key":"Metal","price":15},{"key":"Plastic","price":22}]})");
    h->Step();
    // Restored items take the same flight as loaded ones, so they are in the total at once but
    // count for their key only after landing.
    EXPECT_EQ(stack->GetCount("Metal"), 0);
    Land();
    EXPECT_EQ(stack->GetCount("Metal"), 1);
    EXPECT_EQ(stack->GetCount("Plastic"), 1);
}

TEST_F(StackTest, NothingSavedOrADamagedSaveRestoresNothingAndWritesNothing) {
    struct Case {
        const char* text;
        bool error;
    };
    const Case cases[] = {{"", false},
                          {R"({"data":[]})", false},
                          {"{oops", true},
                          {R"({"data":[{"key":"Gold","price":1}]})", false}};
    // In none of these cases is an entry restored, so nothing triggers a write. That holds even
    // for the well-formed Gold entry, whose key the level does not use.
    for (const auto& c : cases) {
        MyPrefs::SetString("PlayerStack1", c.text);
        LogCapture log;
        auto stack = MakeStack(PlayerSettings(), 10);
        EXPECT_EQ(stack->GetTotalCount(), 0) << c.text;
        EXPECT_EQ(MyPrefs::GetString("PlayerStack1"), c.text) << "the old text stays until the next change";
        if (c.error) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, "PlayerStack1")) << log.Text();
        }
    }
}

TEST_F(StackTest, RestoringWithoutALevelReportsAndKeepsTheSave) {
    // Destroyed immediately rather than at the end of the frame, because the stack is created
    // below without a step in between.
    Object::DestroyImmediate(GameObject::Find("Level"));
    MyPrefs::SetString("PlayerStack1", R"({"data":[{"key":"Wood","price":15}]})");
    LogCapture log;
    auto stack = MakeStack(PlayerSettings(), 10);
    EXPECT_EQ(stack->GetTotalCount(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no area manager")) << log.Text();
    // The level is needed to restore anything; without it the player's contents stay stored for a
    // later start.
    EXPECT_EQ(MyPrefs::GetString("PlayerStack1"), R"({"data":[{"key":"Wood","price":15}]})");
}

TEST_F(StackTest, ObjectsThatAreNotItemsAreNotLoaded) {
    auto stack = MakeStack(PlayerSettings(), 10);
    auto* go = new GameObject("Rock");
    // The object has a StackObject but no ItemObject. It must be turned away before the total or
    // the save changes.
    auto* object = go->AddComponent<StackObject>();
    object->stackKey = "Rock";
    LogCapture log;
    stack->Load(*object);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Rock\" is not an item")) << log.Text();
    EXPECT_EQ(stack->GetTotalCount(), 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("CarryFactoryKaldorPlayerStack1"));
}

TEST_F(StackTest, NoSettingsGiveARigidPile) {
    LogCapture log;
    auto stack = MakeStack(nullptr, 10);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no stack settings"));
    EXPECT_EQ(stack->Flex(), nullptr);
    LoadNew(*stack, "Wood", 10);
    LoadNew(*stack, "Wood", 10);
    // The second slot stands at 0.3 + 0.025 = 0.325. With no flex to place the slots, the height
    // has to reach the transform during the load itself, with no sway update.
    EXPECT_NEAR(stack->StackPoints()[1]->transform()->LocalPosition().y, 0.325f, 1e-5f);
}

TEST_F(StackTest, SettingsAssetsAreChecked) {
    auto settings = Resources::Load<StackSettings>("KaldorBase/Stack/PlayerStackSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->flexible);
    EXPECT_EQ(settings->height, 20);
    EXPECT_FALSE(settings->flexibilityCurve.Keys().empty());
    struct Case {
        const char* json;
        const char* message;
    };
    // The first text has a valid curve, so the height alone is at fault; the last gives two
    // numbers for a vector of three.
    const Case cases[] = {
        {R"({"type": "StackSettings", "height": 0, "flexibilityCurve": [[0, 0], [1, 1]]})",
         "height: must be at least 1"},
        {R"({"type": "StackSettings", "height": 5})", "flexibilityCurve: must be set"},
        {R"({"type": "StackSettings", "space": [0, 1]})", "space"},
    };
    for (const auto& c : cases) {
        project.Write("Resources/KaldorBase/Stack/Bad.json", c.json);
        // The cases share one path, so an earlier result could be returned from the cache instead
        // of reading the new text.
        Resources::ClearCache();
        LogCapture log;
        EXPECT_EQ(Resources::Load<StackSettings>("KaldorBase/Stack/Bad"), nullptr) << c.json;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << log.Text();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Stack/Bad.json")) << log.Text();
    }
}

} // namespace
