// What the autopilot's probe reads of the shipped game. It keeps what it read between frames (what
// the panels offer, the unload zones' key lists, the stack's keys, the floor's items, trigger
// footprints) and writes its view
// over the last frame's, so every change that matters must show in the next look exactly as a
// probe that never saw the level before reads it.
#include "tests/game/Upgrades/GameUiSupport.h"

#include "engine/content/Resources.h"
#include "engine/physics/Collider.h"
#include "game/Autopilot/SceneProbe.h"
#include "game/Money/MoneySystem.h"
#include "game/Production/Door.h"
#include "game/Production/Machine.h"
#include "game/Production/MachineFormation.h"
#include "game/Production/MoneyArea.h"
#include "game/Production/Recipe.h"
#include "game/Production/SpawnPoint.h"
#include "game/Production/UnloadArea.h"
#include "game/Stacking/StackSystem.h"
#include "game/UI/GameCanvas.h"
#include "game/Upgrades/UpgradeAreas.h"
#include "game/Upgrades/UpgradeButton.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

namespace {

using game_ui_testing::GameUiTest;

// The same key looks up the offer in the view and asks UpgradeSystem for the expected values, so
// both sides of each check speak of one upgrade.
constexpr const char* StackLimit = "Player_StackLimit";

// The helpers are static and hold nothing between calls; probes and views live in the tests,
// because what a probe remembers from one look to the next is what is being tested.
struct SceneProbeTest : GameUiTest {
    /// A place of level 1 away from the items, the machines and every zone.
    static constexpr engine::Vector3 Aside{8.f, 0.f, 22.f};

    /// `kept` (observed over and over) against what a new probe sees now.
    static void ExpectAsAFreshLook(const Autoplay::WorldView& kept, const std::string& what) {
        // Built anew on each call, so it has no earlier reading to lean on. It looks at the game
        // as it stands now, without stepping a frame, so the caller must have written `kept` after
        // its last change; otherwise the two describe different moments.
        Autoplay::SceneProbe newcomer;
        const Autoplay::WorldView fresh = newcomer.Observe();
        EXPECT_EQ(kept.levelRunning, fresh.levelRunning) << what;
        EXPECT_EQ(kept.playerPosition, fresh.playerPosition) << what;
        EXPECT_EQ(kept.stackCount, fresh.stackCount) << what;
        EXPECT_EQ(kept.stackLimit, fresh.stackLimit) << what;
        EXPECT_EQ(kept.stackKeys, fresh.stackKeys) << what;
        // The sizes are asserted because the loop indexes both lists. A failed ASSERT leaves this
        // helper only, so the caller has to check HasFatalFailure itself. Items are matched by
        // index, which makes their order part of the comparison. The view's stamps are not
        // compared, just what the lists hold.
        ASSERT_EQ(kept.items.size(), fresh.items.size()) << what;
        for (std::size_t i = 0; i < kept.items.size(); ++i) {
            EXPECT_EQ(kept.items[i].position, fresh.items[i].position) << what << ", item " << i;
            EXPECT_EQ(kept.items[i].key, fresh.items[i].key) << what << ", item " << i;
        }
        ASSERT_EQ(kept.unloadZones.size(), fresh.unloadZones.size()) << what;
        for (std::size_t z = 0; z < kept.unloadZones.size(); ++z) {
            EXPECT_EQ(kept.unloadZones[z].area.center, fresh.unloadZones[z].area.center) << what;
            EXPECT_EQ(kept.unloadZones[z].acceptedKeys, fresh.unloadZones[z].acceptedKeys) << what;
            // Checked apart from acceptedKeys because the two change separately: a machine that
            // fills up still takes the same keys but has no room for them.
            EXPECT_EQ(kept.unloadZones[z].keysWithRoom, fresh.unloadZones[z].keysWithRoom) << what;
        }
        EXPECT_EQ(kept.hasMoneyArea, fresh.hasMoneyArea) << what;
        EXPECT_EQ(kept.moneyArea.center, fresh.moneyArea.center) << what;
        EXPECT_EQ(kept.moneyArea.halfSize, fresh.moneyArea.halfSize) << what;
        EXPECT_EQ(kept.moneyCount, fresh.moneyCount) << what;
        EXPECT_EQ(kept.hasDoor, fresh.hasDoor) << what;
        EXPECT_EQ(kept.doorEntrance, fresh.doorEntrance) << what;
        EXPECT_EQ(kept.productionPending, fresh.productionPending) << what;
        EXPECT_EQ(kept.money, fresh.money) << what;
        ASSERT_EQ(kept.upgradeZones.size(), fresh.upgradeZones.size()) << what;
        for (std::size_t z = 0; z < kept.upgradeZones.size(); ++z) {
            EXPECT_EQ(kept.upgradeZones[z].area.center, fresh.upgradeZones[z].area.center) << what;
            EXPECT_EQ(kept.upgradeZones[z].panelOpen, fresh.upgradeZones[z].panelOpen) << what;
            // Compared as whole lists, so a button that changed places shows up here even when the
            // number of buttons stays the same.
            EXPECT_EQ(kept.upgradeZones[z].buttonPoints, fresh.upgradeZones[z].buttonPoints) << what;
            ASSERT_EQ(kept.upgradeZones[z].offers.size(), fresh.upgradeZones[z].offers.size()) << what;
            for (std::size_t o = 0; o < kept.upgradeZones[z].offers.size(); ++o) {
                // Offers are paired by index as well, so two offers that swapped places count as a
                // difference in key, level or price.
                const Autoplay::UpgradeOffer& a = kept.upgradeZones[z].offers[o];
                const Autoplay::UpgradeOffer& b = fresh.upgradeZones[z].offers[o];
                EXPECT_EQ(a.key, b.key) << what;
                EXPECT_EQ(a.level, b.level) << what;
                EXPECT_EQ(a.maxed, b.maxed) << what;
                EXPECT_EQ(a.price, b.price) << what;
                EXPECT_EQ(a.affordable, b.affordable) << what;
            }
        }
    }

    /// The offer of `key` on any panel of the view, if one shows it.
    static std::optional<Autoplay::UpgradeOffer> OfferOf(const Autoplay::WorldView& v,
                                                         const std::string& key) {
        // The first match wins, in the order of the zones and then of their offers. It is returned
        // as a copy, so writing the view again later does not change an offer already taken from
        // it.
        for (const auto& zone : v.upgradeZones)
            for (const auto& offer : zone.offers)
                if (offer.key == key) return offer;
        // An empty result lets the test stop at its ASSERT_TRUE before it reads through the
        // optional.
        return std::nullopt;
    }
};

// One probe follows a single game through steps that build on each other. With a first price of P
// the balance goes 0, P-1, P, then 0 after the purchase; the price of level 2 is then earned and
// stays in hand when level 3 is granted, which costs more than that, so the offer turns
// unaffordable without any money being spent.
TEST_F(SceneProbeTest, UpgradeOffersFollowPurchasesGrantsTheBalanceAndANewLevel) {
    Launch();
    Autoplay::SceneProbe probe;
    Autoplay::WorldView view; // observed over and over, as the autopilot does
    // Prices come from the content's tables; the balance is set around them.
    const auto price = [] {
        // The cost is asked for when the lambda is called, not when the table is built, so the
        // step after the purchase earns the price of level 2 and not the first one again.
        return BigInteger(static_cast<std::int64_t>(UpgradeSystem::GetCost(StackLimit)));
    };
    // The level and affordability are written out by hand. Comparing with UpgradeSystem alone
    // would let a step pass that did not change the game as its name says.
    struct Step {
        const char* what;
        std::function<void()> change;
        int level;
        bool affordable;
    };
    // The order is part of the test: a step's expected level and affordability hold only after the
    // steps above it have run.
    const Step steps[] = {
        {"fresh game", [] {}, 1, false},
        {"money earned, one short of the price", [&] { MoneySystem::EarnMoney(price() - 1); }, 1, false},
        {"one more coin", [] { MoneySystem::EarnMoney(BigInteger(1)); }, 1, true},
        {"level bought (the balance is now 0)", [] { UpgradeSystem::Upgrade(StackLimit); }, 2, false},
        {"the next price earned", [&] { MoneySystem::EarnMoney(price()); }, 2, true},
        {"level granted after an ad (the balance stays)", [] { UpgradeSystem::NoMoneyUpgrade(StackLimit); },
         3, false},
        {"money spent elsewhere", [] { MoneySystem::SpendMoney(MoneySystem::CurrentMoney()); }, 3, false},
        {"another level of the same game", [this] { Launch(); }, 3, false},
    };
    for (const Step& s : steps) {
        // Apart from the launch steps, a change is followed by the look with no frame stepped
        // here, so the probe has to notice a new level or balance by itself.
        s.change();
        probe.Observe(view);
        ASSERT_TRUE(view.levelRunning) << s.what;
        // No step opens a panel, so the offer has to be readable without one being opened by the
        // test.
        const auto offer = OfferOf(view, StackLimit);
        ASSERT_TRUE(offer) << s.what;
        // The level is held against the hand-written number first and against the game's own
        // answer next, so a mistake shared by the probe and UpgradeSystem would still show.
        EXPECT_EQ(offer->level, s.level) << s.what;
        EXPECT_EQ(offer->level, UpgradeSystem::GetLevel(StackLimit)) << s.what;
        EXPECT_EQ(offer->maxed, !UpgradeSystem::CanUpgrade(StackLimit)) << s.what;
        EXPECT_EQ(offer->price, UpgradeSystem::GetCost(StackLimit)) << s.what;
        EXPECT_EQ(offer->affordable, UpgradeSystem::CanPurchase(StackLimit)) << s.what;
        EXPECT_EQ(offer->affordable, s.affordable) << s.what;
        // A fresh look agrees with the one written over the last frame's view.
        const Autoplay::WorldView fresh = probe.Observe();
        // Both views come from the same probe here: one is returned as a new object, the other was
        // written over the previous step's. A difference therefore points at how an old view is
        // refreshed. The sizes are asserted before the loops index into both.
        ASSERT_EQ(fresh.upgradeZones.size(), view.upgradeZones.size()) << s.what;
        for (std::size_t z = 0; z < fresh.upgradeZones.size(); ++z) {
            ASSERT_EQ(fresh.upgradeZones[z].offers.size(), view.upgradeZones[z].offers.size()) << s.what;
            for (std::size_t o = 0; o < fresh.upgradeZones[z].offers.size(); ++o) {
                EXPECT_EQ(fresh.upgradeZones[z].offers[o].key, view.upgradeZones[z].offers[o].key) << s.what;
                EXPECT_EQ(fresh.upgradeZones[z].offers[o].level, view.upgradeZones[z].offers[o].level)
                    << s.what;
                EXPECT_EQ(fresh.upgradeZones[z].offers[o].affordable,
                          view.upgradeZones[z].offers[o].affordable)
                    << s.what;
            }
        }
        EXPECT_EQ(fresh.unloadZones.size(), view.unloadZones.size()) << s.what;
        EXPECT_EQ(fresh.items.size(), view.items.size()) << s.what;
    }
}

// A single level goes through a long chain of changes, and after each one the kept view is
// compared with a new probe's. Each step ends with a look into `view`, because the comparison
// reads the game right after the step returns. A new step must do the same.
TEST_F(SceneProbeTest, AViewWrittenOverEveryFrameReadsAsAFreshLookAfterEveryChange) {
    Launch();
    Autoplay::SceneProbe probe;
    Autoplay::WorldView view;
    // Frames as the autopilot plays them: one look per frame.
    const auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            // The frame comes first and the look second, so `view` describes the state the frame
            // left behind, which is also what the new probe will read.
            h->Step();
            probe.Observe(view);
        }
    };
    // Searched again on each call, because the steps disable spawn points and move on to another
    // level, where pointers from an earlier search would be out of date.
    const auto spawnPoints = [this] { return Level()->GetComponentsInChildren<SpawnPoint>(); };
    // These three carry results from one step to a later one, so the steps that set them must stay
    // ahead of the steps that use them.
    engine::GameObject* hidden = nullptr;
    engine::GameObject* holder = nullptr;
    std::size_t itemsBefore = 0;
    // There are no expected values here, unlike in the purchase test; a probe without a past
    // supplies them for each step.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a fresh level", [&] { play(1); }},
        {"items picked up, on their way to the stack",
         [&] {
             // Taken from the view of the step before, when the pile had not been touched yet.
             itemsBefore = view.items.size();
             Stand(PositionOf("Areas/WoodArea/Wood1"), 1);
             // The loop below may not run at all if the stack already holds four, and the view
             // would then still show the floor from before the player moved.
             probe.Observe(view);
             // Stops as soon as four items are counted on the stack or after 1200 frames,
             // whichever comes first, so a pickup that does not work ends in a failed check rather
             // than an endless loop.
             for (int i = 0; i < 1200 && Player::Instance()->Stack()->GetTotalCount() < 4; ++i)
                 play(1);
             EXPECT_LT(view.items.size(), itemsBefore) << "some items left the floor";
         }},
        {"items landed on the stack",
         [&] {
             // Away from the piles nothing more is picked up, and 60 frames give the items in
             // flight time to land.
             Stand(Aside, 1);
             play(60);
             // Without keys on the stack the comparison would hold for two empty lists and prove
             // little; the next step also needs something to unload.
             EXPECT_FALSE(view.stackKeys.empty());
         }},
        {"items unloaded into the machines",
         [&] {
             const std::size_t carried = view.stackKeys.size();
             Stand(PositionOf("UnloadArea"), 1);
             play(30);
             // Shows that something really left the stack, so the comparison covers a changed
             // list.
             EXPECT_LT(view.stackKeys.size(), carried);
         }},
        {"a pile hidden from above",
         [&] {
             // The player leaves the unload area first, so that the hidden pile is the change
             // being looked at and not an unloading still going on.
             Stand(Aside, 1);
             // Kept for the next step, which shows this same object again without having to find
             // it while it is hidden.
             hidden = spawnPoints().front()->gameObject();
             hidden->SetActive(false);
             play(1);
         }},
        {"the pile shown again",
         [&] {
             hidden->SetActive(true);
             play(1);
         }},
        {"the level carried by a new parent",
         [&] {
             holder = new engine::GameObject("Holder");
             // The level's own objects stay as they are; what changes is the chain of parents
             // above it, which the next steps switch off and on.
             Level()->transform()->SetParent(holder->transform(), true);
             play(1);
         }},
        {"that parent hidden (nothing in the level changed)",
         [&] {
             holder->SetActive(false);
             // Looked at without a frame in between. The items must vanish from the view although
             // the switch was thrown above the level, while levelRunning still has to be true for
             // the check after the step.
             probe.Observe(view);
             EXPECT_TRUE(view.items.empty());
         }},
        {"and shown again",
         [&] {
             holder->SetActive(true);
             probe.Observe(view);
             EXPECT_FALSE(view.items.empty());
         }},
        {"a spawn point done with (disabled, destroyed later)",
         [&] {
             spawnPoints().back()->Disable();
             play(1);
         }},
        {"the money area moved",
         [&] {
             auto* t = MoneyArea::Instance()->transform();
             // Moves the transform and leaves the collider's own numbers alone; the door step
             // below does the opposite.
             t->SetPosition(t->Position() + engine::Vector3(1.5f, 0.f, -0.5f));
             play(1);
         }},
        {"the door's entrance trigger made larger",
         [&] {
             auto* box = Door::Instance()->col.Get();
             // Centre and size change on the collider while the door's transform stays put, so an
             // entrance refreshed only when the transform moves would be out of date here.
             box->SetCenter(box->Center() + engine::Vector3(0.5f, 0.f, 0.25f));
             box->SetSize(box->Size() * 2.f);
             play(1);
         }},
        {"the door carried by a new parent",
         [&] {
             auto* carrier = new engine::GameObject("Carrier");
             // The carrier hangs under the level, so the door remains part of it and just gains
             // one more parent.
             carrier->transform()->SetParent(Level()->transform(), false);
             Door::Instance()->transform()->SetParent(carrier->transform(), true);
             play(1);
         }},
        {"the door's parent moved",
         [&] {
             // This is the carrier from the step before. The door's place relative to it does not
             // change, yet its entrance moves in the world by (-0.75, 0, 1.25).
             auto* t = Door::Instance()->transform()->Parent();
             t->SetPosition(t->Position() + engine::Vector3(-0.75f, 0.f, 1.25f));
             play(1);
         }},
        {"the money area moved away and back between two looks",
         [&] {
             auto* t = MoneyArea::Instance()->transform();
             const engine::Vector3 at = t->Position();
             t->SetPosition(at + engine::Vector3(0.f, 0.f, 3.f));
             // A bare frame instead of play, so the probe does not look while the area is 3 units
             // away. At its next look the position equals the one it last saw, although two moves
             // lie in between.
             h->Step();
             t->SetPosition(at);
             play(1);
         }},
        {"an upgrade zone moved",
         [&] {
             auto* t = Level()->GetComponentsInChildren<UpgradeAreaBase>().front()->transform();
             t->SetPosition(t->Position() + engine::Vector3(0.5f, 0.f, -1.f));
             play(1);
         }},
        {"an upgrade panel opened",
         [&] {
             GameCanvas::Instance()->OpenCharacterUpgradesUI();
             play(2);
         }},
        {"its buttons in another order",
         [&] {
             auto& buttons = GameCanvas::Instance()->characterUpgradeButtons;
             // Only the entries of the canvas's list trade places; the buttons and their keys are
             // untouched, so the offers and button points must follow the order of the list.
             std::swap(buttons.front(), buttons.back());
             play(1);
         }},
        {"a button showing another upgrade",
         [&] {
             // A plain field is written and nothing is called to announce it, so the probe has to
             // compare the key itself to see the change.
             GameCanvas::Instance()->characterUpgradeButtons.front()->upgradeKey = "Machine_InputCapacity";
             play(1);
         }},
        {"a button taken off the panel",
         [&] {
             // Shortens the list but leaves the button object alive, which sets this apart from
             // the next step, where the object goes.
             GameCanvas::Instance()->characterUpgradeButtons.pop_back();
             play(1);
         }},
        {"a button gone",
         [&] {
             // The step does not remove the entry from the list, so the probe meets a reference
             // whose object is gone and must read the panel as a new probe does.
             engine::Object::Destroy(GameCanvas::Instance()->characterUpgradeButtons.front().Get());
             play(2);
         }},
        {"a button without a key where the gone one was",
         [&] {
             auto& buttons = GameCanvas::Instance()->characterUpgradeButtons;
             // The bank's first button now stands in both lists. They refer to one object, so
             // clearing its key below empties it for the bank panel too.
             buttons.front() = GameCanvas::Instance()->bankUpgradeButtons.front();
             buttons.front()->upgradeKey.clear();
             play(1);
         }},
        {"the panel closed",
         [&] {
             GameCanvas::Instance()->CloseCharacterUpgradeUI();
             play(2);
         }},
        {"a machine of a zone full",
         [&] {
             const auto* zone = Level()->GetComponentsInChildren<UnloadArea>().front();
             // A limit of 0 makes the machine full whatever it holds, without items having to be
             // delivered. The keys it accepts do not change, only whether there is room for them.
             zone->machines.front()->inputFormation->SetLimit(0);
             play(1);
         }},
        {"and with room again",
         [&] {
             const auto* zone = Level()->GetComponentsInChildren<UnloadArea>().front();
             zone->machines.front()->inputFormation->SetLimit(4);
             play(1);
         }},
        {"a machine woken again with another recipe",
         [&] {
             // Full before and after, so that only its keys differ.
             auto* machine = Level()->GetComponentsInChildren<UnloadArea>().front()->machines.front().Get();
             machine->inputFormation->SetLimit(0);
             // This look stores the full machine with its old recipe, the state the next look has
             // to differ from in keys alone.
             play(1);
             machine->recipe =
                 engine::Resources::Load<Kaldor::MachineSystem::Recipe>("KaldorBase/Recipes/Glass");
             // A failure leaves just this lambda; the loop at the end of the test notices it
             // through HasFatalFailure and stops there.
             ASSERT_NE(machine->recipe, nullptr);
             // Called by hand so that the machine sets itself up again from the recipe assigned
             // above.
             machine->Awake();
             // Set once more after Awake, so the machine is full whatever limit waking left it
             // with.
             machine->inputFormation->SetLimit(0);
             probe.Observe(view);
             // The new key must be listed even though the machine is full: acceptedKeys says what
             // a zone takes, keysWithRoom what fits now.
             EXPECT_NE(std::find(view.unloadZones.front().acceptedKeys.begin(),
                                 view.unloadZones.front().acceptedKeys.end(), "Glass"),
                       view.unloadZones.front().acceptedKeys.end());
         }},
        {"the woken machine with room",
         [&] {
             Level()
                 ->GetComponentsInChildren<UnloadArea>()
                 .front()
                 ->machines.front()
                 ->inputFormation->SetLimit(4);
             play(1);
         }},
        {"an unload zone's machines in another order",
         [&] {
             auto& machines = Level()->GetComponentsInChildren<UnloadArea>().front()->machines;
             // After this, front() is a different machine if the zone has more than one. The
             // machine with the new recipe is now last, so it is the one the next step takes off.
             std::reverse(machines.begin(), machines.end());
             play(1);
         }},
        {"a machine taken off the zone's list",
         [&] {
             // The list shrinks while the machine lives on in the level. The next step still uses
             // front(), so the zone needs at least two machines before this one.
             Level()->GetComponentsInChildren<UnloadArea>().front()->machines.pop_back();
             play(1);
         }},
        {"a machine destroyed",
         [&] {
             auto& machines = Level()->GetComponentsInChildren<UnloadArea>().front()->machines;
             // As with the button, the list entry is left in place here and the probe must cope
             // with a machine that no longer exists.
             engine::Object::Destroy(machines.front()->gameObject());
             play(2);
         }},
        {"the observer emptied its own copy of the lists",
         [&] {
             // Nothing in the game changes in this step; the view alone loses its contents. Each
             // list is emptied together with its stamp, and a single look must fill them all
             // again.
             view.items.clear();
             view.itemsStamp = 0;
             view.stackKeys.clear();
             view.stackKeysStamp = 0;
             for (auto& zone : view.unloadZones) {
                 zone.acceptedKeys.clear();
                 zone.keysWithRoom.clear();
                 zone.keysStamp = 0;
             }
             for (auto& zone : view.upgradeZones) {
                 zone.offers.clear();
                 zone.offersStamp = 0;
             }
             probe.Observe(view);
         }},
        {"the next level",
         [&] {
             // Everything the probe kept belongs to the level being left. After five frames the
             // view has to describe the new level, and levelRunning must be true again.
             LevelManager::Instance()->NextLevel();
             play(5);
         }},
        {"the next level, items picked up there",
         [&] {
             Stand(Aside, 1);
             const auto* spawn = spawnPoints().front();
             // The position comes from a search in the new level, so the player stands on a pile
             // there and not at coordinates carried over from the last one.
             Stand(spawn->transform()->Position(), 1);
             for (int i = 0; i < 600 && Player::Instance()->Stack()->GetTotalCount() < 2; ++i)
                 play(1);
             play(60);
         }},
    };
    for (const Step& s : steps) {
        s.change();
        // Asserted first, because two views of a level that is not running could agree without
        // showing anything.
        ASSERT_TRUE(view.levelRunning) << s.what;
        ExpectAsAFreshLook(view, s.what);
        // A failed ASSERT in a step or in the helper returns from that function only. Later steps
        // rely on the state left by earlier ones, so the run ends here.
        if (HasFatalFailure()) return;
    }
}

// Two probes see the same move from different sides: one looks before the move, after it and after
// the pile changes, the other looks before the move and then not until the end.
TEST_F(SceneProbeTest, APileTakenOutOfTheLevelIsStillReadAsItChanges) {
    // The probe keeps the spawn points it found in the level. One moved out of it changes no more
    // of the level's tree when its pile changes; a probe that last looked before the move reads the
    // pile afresh and must agree.
    Launch();
    Autoplay::SceneProbe kept, before;
    Autoplay::WorldView view, other;
    h->Step();
    kept.Observe(view);
    before.Observe(other);
    // Collected before the move, because a later search of the level would no longer come across
    // the spawn point taken out of it.
    const auto spawns = Level()->GetComponentsInChildren<SpawnPoint>();
    ASSERT_GE(spawns.size(), 2u);
    SpawnPoint* moved = spawns[1];
    // More than one child is required, so that hiding one still leaves part of the pile to be
    // read.
    ASSERT_GT(moved->transform()->ChildCount(), 1);
    auto* outside = new engine::GameObject("Outside");
    moved->transform()->SetParent(outside->transform(), true);
    kept.Observe(view);
    // Counted after the move and before the child is hidden, so the difference checked below comes
    // from that one item; with 12 items in view, 11 must remain.
    const std::size_t items = view.items.size();
    moved->transform()->GetChild(0)->gameObject()->SetActive(false);
    kept.Observe(view);
    // This probe's first look since before the move, so it learns of the new parent and of the
    // hidden item at once.
    before.Observe(other);
    EXPECT_EQ(view.items.size(), items - 1);
    ASSERT_EQ(view.items.size(), other.items.size());
    for (std::size_t i = 0; i < view.items.size(); ++i)
        EXPECT_EQ(view.items[i].position, other.items[i].position) << "item " << i;
}

} // namespace
