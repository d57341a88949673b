// The player: pick-ups (nearest first, then highest, at the collect interval), feeding an unload
// zone, the quick-sell offer and mode, the timed boosts and their saved state, and upgrades.
#include "game/Production/Player.h"
#include "ProductionTestSupport.h"
#include "engine/animation/Animator.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "game/Framework/MyPrefs.h"
#include "game/Input/JoystickController.h"
#include "game/Production/ItemObject.h"
#include "game/Production/Machine.h"
#include "game/Production/UnloadArea.h"
#include "game/Services/AdManager.h"
#include "game/Stacking/StackObject.h"
#include "game/Stacking/StackSystem.h"

#include "game/Audio/VibrationManager.h"
#include "tests/game/Audio/AudioTestSupport.h"
#include <gtest/gtest.h>

using namespace engine;
using Kaldor::MachineSystem::Machine;
using Kaldor::Stacking::StackObject;
using production_testing::ProductionFixture;
using Wexa::Utilities::MyPrefs;

namespace {

// Runs the player from its template in a headless game, with items dropped around it and, where
// needed, machines with an unload zone. Begin writes and spawns a stage, Drop and Carry supply
// items, and stepping the runner lets pick-ups, feeding and boost countdowns happen in game time.
// Calls to the user interface are caught by hooks that Watch installs, which must be in place
// before the player starts because a restored boost opens its badge then. The boost tests also
// follow the saved state across a restart.
struct PlayerTest : ProductionFixture {
    std::vector<OfferType> badges;
    std::vector<float> badgeTimes;
    int badgeCloses = 0;
    int popUps = 0;
    std::shared_ptr<engine::RecordingHaptics> haptics;

    void SetUp() override {
        ProductionFixture::SetUp();
        UseGameContent();
    }
    void Watch() {
        // The hooks capture this fixture and replace whatever was set before, so a test that
        // restarts the game calls Watch again ahead of the new spawn.
        ProductionHooks::openOfferTimerPopUp = [this](OfferType t) { badges.push_back(t); };
        ProductionHooks::setOfferTimerText = [this](float s) { badgeTimes.push_back(s); };
        ProductionHooks::closeOfferTimerPopUp = [this] { ++badgeCloses; };
        ProductionHooks::activatePlayerPopUp = [this] { ++popUps; };
        haptics = audio_testing::RecordHaptics();
        (new engine::GameObject("Vibration"))->AddComponent<Kaldor::Vibrations::VibrationManager>();
    }

    /// Boots with the game's content and places the player at the origin; its start runs.
    Player* Begin(const std::string& extraChildren = "") {
        Start(true);
        Watch();
        // The extra children come before the player in one JSON array, so a non-empty
        // extraChildren has to end in a comma.
        Write("Templates/Stage.json",
              R"({"name": "Stage", "children": [)" + extraChildren +
                  R"({"template": "Templates/Production/Player", "name": "Player"}]})");
        // Without this, a stage loaded earlier could be spawned from the cache instead of the text
        // just written.
        Resources::ClearCache();
        EXPECT_NE(Spawn("Templates/Stage"), nullptr);
        runner->Step();
        return Player::Instance();
    }
    ItemObject* Drop(const std::string& kind, Vector3 at, int price = 10) {
        GameObject* go = Spawn("Templates/Items/" + kind);
        go->transform()->SetPosition(at);
        auto* item = go->GetComponent<ItemObject>();
        item->Init(Point{}, nullptr, price);
        // Placed a second time because Init is given a default point; the item has to lie at the
        // requested place whatever Init did with it.
        item->transform()->SetPosition(at);
        return item;
    }
    /// Puts items straight onto the stack and lets them land.
    void Carry(Player* p, const std::string& kind, int n) {
        for (int i = 0; i < n; ++i) {
            // Twenty units below the ground, out of the player's reach, so the item gets onto the
            // stack only through the calls below.
            ItemObject* item = Drop(kind, {0, -20, 0});
            item->Load();
            p->Stack()->Load(*item->GetComponent<StackObject>());
        }
        // One wait for all the items, so a Carry takes 1.05 s of game time however many it loads;
        // tests that count seconds have to allow for it.
        runner->StepSeconds(1.05f);
    }
    // Reads the item's collider, which is switched off once it is picked up. This turns true
    // before the item has landed on the stack.
    bool Carried(ItemObject* item) { return !item->GetComponent<Collider>()->Enabled(); }
};

TEST_F(PlayerTest, InitialisesFromTheUpgradesAndWaitsTwoSecondsBeforeTheFirstPickUp) {
    Player* p = Begin();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->StackSpeed(), 0.3f);
    EXPECT_EQ(p->StackCapacity(), 10);
    EXPECT_FLOAT_EQ(p->CollectionAreaSize(), 1.5f);
    // The range is a child object whose uniform scale is the collection size, so both have to
    // change together.
    EXPECT_EQ(p->transform()->Find("Range")->LocalScale(), Vector3(1.5f));
    EXPECT_EQ(p->Stack()->StackLimit(), 10);
    EXPECT_TRUE(p->IsStackAvailable());
    EXPECT_FLOAT_EQ(p->Joy()->CurrentMoveSpeed(), p->Joy()->moveSpeed);

    ItemObject* item = Drop("Wood", {1, 0, 0});
    // Still inside the two seconds of waiting, although the item lies in range from the start. The
    // next 0.3 s carry the clock to 2.1 s.
    runner->StepSeconds(1.8f);
    EXPECT_FALSE(Carried(item));
    runner->StepSeconds(0.3f);
    EXPECT_TRUE(Carried(item));
    EXPECT_EQ(p->Stack()->GetTotalCount(), 1);
    // The vibration named after the item's kind: the wood asset's soft, dull pulse.
    ASSERT_EQ(haptics->Events().size(), 1u);
    EXPECT_EQ(haptics->Events()[0].kind, engine::RecordingHaptics::Event::Kind::Emphasis);
    EXPECT_FLOAT_EQ(haptics->Events()[0].amplitude, 0.35f);
    EXPECT_FLOAT_EQ(haptics->Events()[0].frequency, 0.3f);
}

TEST_F(PlayerTest, EqualRoundedDistancesGoToTheHigherItem) {
    Player* p = Begin();
    // Distance is measured on the ground and height is left out: with height, this item would be
    // 1.06 away and the glass 1.25, and the wood would win.
    ItemObject* low = Drop("Wood", {1.04f, 0.2f, 0});
    ItemObject* high = Drop("Glass", {0, 0.8f, 0.96f});
    ItemObject* far = Drop("Metal", {-1.3f, 2.f, 0});
    // Just past the two seconds, so there has been time for exactly one pick-up. Each further 0.3
    // s, the base interval, allows one more.
    runner->StepSeconds(2.05f);
    EXPECT_TRUE(Carried(high)) << "1.04 and 0.96 both round to 10 tenths; the higher wins";
    EXPECT_FALSE(Carried(low));
    EXPECT_FALSE(Carried(far)) << "a farther item waits, however high";
    runner->StepSeconds(0.3f);
    EXPECT_TRUE(Carried(low));
    EXPECT_FALSE(Carried(far));
    runner->StepSeconds(0.3f);
    EXPECT_TRUE(Carried(far));
    EXPECT_EQ(p->Stack()->GetTotalCount(), 3);
}

TEST_F(PlayerTest, PickUpsFollowTheIntervalAndTheFirstItemInRangeIsTakenAtOnce) {
    Player* p = Begin();
    // An interval of 0.5 s, longer than the base of 0.3, so the gaps measured below can only come
    // from the upgrade.
    p->Upgrade("Player_StackSpeed", 0.5);
    std::vector<double> times;
    p->Stack()->OnStackCountChanged().AddListener(
        this, [&](int) { times.push_back(Time::TimeSinceStartAsDouble()); });
    // Distances of 0.8, 1.1 and 1.4, all inside the range of 1.5.
    for (int i = 0; i < 3; ++i)
        Drop("Wood", {0.8f + 0.3f * static_cast<float>(i), 0, 0});
    // Three pick-ups need about 2 + 0.5 + 0.5 = 3 s. The rest of the time leaves the interval long
    // expired when the late item appears.
    runner->StepSeconds(4.5f);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[1] - times[0], 0.5, 0.021) << "one pick-up per 0.5 s, on the first physics step due";
    EXPECT_NEAR(times[2] - times[1], 0.5, 0.021);

    // Nothing in range for a while: the next item is taken on the first step it is in range.
    ItemObject* late = Drop("Wood", {1, 0, 0});
    // Two frames, so that at least one physics step falls among them; a full interval would be 0.5
    // s.
    runner->Step(2);
    EXPECT_TRUE(Carried(late));
    p->Stack()->OnStackCountChanged().RemoveListener(this);
}

TEST_F(PlayerTest, TheSeventhPickUpRaisesLoad) {
    Player* p = Begin();
    p->Upgrade("Player_StackSpeed", 0.1);
    int loads = 0;
    p->Load().AddListener(this, [&] { ++loads; });
    // One column of items at the same ground distance, so all seven share a distance and only
    // height decides their order.
    for (int i = 0; i < 7; ++i)
        Drop("Wood", {0.8f, 0.3f * static_cast<float>(i), 0});
    runner->StepSeconds(2.05f);
    // The first item was taken during the wait above. From here the loop goes on by one interval
    // of 0.1 s at a time until six are carried.
    int picked = 1;
    while (picked < 6) {
        runner->StepSeconds(0.1f);
        picked = p->Stack()->GetTotalCount();
        if (picked == 3) {
            EXPECT_EQ(loads, 0);
        }
    }
    EXPECT_EQ(loads, 0) << "six items do not raise it";
    // Slightly more than one interval, so that the physics step on which the seventh is due falls
    // inside it.
    runner->StepSeconds(0.12f);
    EXPECT_EQ(p->Stack()->GetTotalCount(), 7);
    EXPECT_EQ(loads, 1);
    p->Load().RemoveListener(this);
}

TEST_F(PlayerTest, AFullStackStopsPickingUpUntilThereIsRoom) {
    Player* p = Begin();
    p->Upgrade("Player_StackLimit", 2);
    EXPECT_EQ(p->StackCapacity(), 2);
    for (int i = 0; i < 3; ++i)
        Drop("Wood", {0.8f, 0.3f * static_cast<float>(i), 0});
    // Time for all three at 0.3 s each after the first two seconds, so it is the limit of 2 that
    // leaves one behind.
    runner->StepSeconds(4.f);
    EXPECT_EQ(p->Stack()->GetTotalCount(), 2);
    EXPECT_FALSE(p->IsStackAvailable());
    p->Upgrade("Player_StackLimit", 2.5); // rounds half to even: still 2
    EXPECT_EQ(p->StackCapacity(), 2);
    // 3.5 goes to the even neighbour 4, as 2.5 went to 2 above. With room again, one interval is
    // enough for the third item.
    p->Upgrade("Player_StackLimit", 3.5);
    EXPECT_EQ(p->StackCapacity(), 4);
    runner->StepSeconds(0.35f);
    EXPECT_EQ(p->Stack()->GetTotalCount(), 3);
}

// Builds the JSON for three machines at x = -4, 0 and 4, each named after the kind its recipe
// takes, and for a zone in front of them. Every entry ends in a comma, because Begin puts the
// player after this text.
std::string Row(bool machinesOnly = false) {
    std::string s;
    const char* kinds[] = {"Wood", "Glass", "Metal"};
    for (int i = 0; i < 3; ++i)
        s += R"({"template": "Templates/Production/Machine", "name": ")" + std::string(kinds[i]) +
             R"(Machine", "position": [)" + std::to_string(4 * i - 4) +
             R"(, 0, 10], "overrides": {"": {"Machine": {"machineID": ")" + kinds[i] +
             R"(", "recipe": "KaldorBase/Recipes/)" + kinds[i] + R"("}}}}, )";
    if (machinesOnly) return s;
    // The zone finds its machines by name, so these references must match the names built in the
    // loop.
    return s + R"({"template": "Templates/Production/UnloadArea", "name": "Zone", "position": [0, 0, 7],
        "overrides": {"": {"UnloadArea": {"machines": [{"ref": "WoodMachine"}, {"ref": "GlassMachine"},
                                                        {"ref": "MetalMachine"}]}}}}, )";
}

// Plain pointers into the spawned stage, valid only as long as that stage exists.
struct Zone {
    UnloadArea* zone;
    Machine* wood;
    Machine* glass;
    Machine* metal;
};
// Needs a stage begun with Row(): the lookups are not checked, and a missing child would be
// dereferenced as null.
Zone FindZone() {
    auto* root = GameObject::Find("Stage");
    auto machine = [&](const char* n) {
        return root->transform()->Find(n)->gameObject()->GetComponent<Machine>();
    };
    return {root->transform()->Find("Zone")->gameObject()->GetComponent<UnloadArea>(), machine("WoodMachine"),
            machine("GlassMachine"), machine("MetalMachine")};
}

TEST_F(PlayerTest, StandingInAnUnloadZoneFeedsOneItemPerStepNewestMatchingFirst) {
    Player* p = Begin(Row());
    Zone z = FindZone();
    Carry(p, "Wood", 2);
    Carry(p, "Plastic", 1);
    // Glass is loaded last and goes first. Plastic comes next from the top but no machine takes
    // it, so it is passed over and the two woods follow.
    Carry(p, "Glass", 1);
    int unloads = 0;
    p->Unload().AddListener(this, [&] { ++unloads; });
    p->transform()->SetPosition({0, 0, 7});
    runner->Step(); // a physics step of entry
    runner->Step();
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(z.glass->inputFormation->Count("Glass"), 1)
        << "the most recently landed item the machines take";
    // Enough frames for the two remaining steps of feeding: 1 glass + 2 wood = 3 unloads, and 4 -
    // 3 leaves the plastic.
    runner->Step(4);
    EXPECT_EQ(z.wood->inputFormation->Count("Wood"), 2);
    EXPECT_EQ(unloads, 3) << "one item per physics step";
    EXPECT_EQ(p->Stack()->GetTotalCount(), 1) << "no machine takes plastic";
    // Further time in the zone must not raise Unload when nothing on the stack can be fed.
    runner->Step(10);
    EXPECT_EQ(unloads, 3);
    p->Unload().RemoveListener(this);
}

TEST_F(PlayerTest, AFullMachineStopsFeedingItsKindEvenWhenALaterOneHasRoom) {
    Player* p = Begin(Row());
    Zone z = FindZone();
    // Room for a single wood: of the three carried one goes in, and the other two stay on the
    // stack however long the player stands there.
    z.wood->inputFormation->SetLimit(1);
    Carry(p, "Wood", 3);
    p->transform()->SetPosition({0, 0, 7});
    runner->Step(10);
    EXPECT_EQ(z.wood->inputFormation->Count("Wood"), 1);
    EXPECT_EQ(p->Stack()->GetTotalCount(), 2);
}

TEST_F(PlayerTest, EnteringTheZoneWithFifteenItemsOffersQuickSell) {
    Player* p = Begin(Row());
    // Plastic, because no machine takes it and the count stays whole inside the zone. Carry loads
    // the stack directly, so the pick-up capacity of 10 does not hinder it.
    Carry(p, "Plastic", 14);
    p->transform()->SetPosition({0, 0, 7});
    runner->Step(2);
    EXPECT_EQ(popUps, 0) << "14 of the 15 needed";
    EXPECT_NE(p->QuickSellArea(), nullptr) << "the first zone entered is remembered";
    // Steps out again, so that the next visit counts as a new entry.
    p->transform()->SetPosition({0, 0, 0});
    runner->Step(2);
    Carry(p, "Plastic", 1);
    p->transform()->SetPosition({0, 0, 7});
    runner->Step(2);
    EXPECT_EQ(popUps, 1);
}

TEST_F(PlayerTest, QuickSellFeedsFourEntriesPerStepFromTheSnapshot) {
    Player* p = Begin(Row());
    Zone z = FindZone();
    // The first visit makes the player remember this zone as its quick-sell area. It then leaves,
    // so the feeding below comes from the quick sell and not from standing in the zone.
    p->transform()->SetPosition({0, 0, 7});
    runner->Step(2);
    p->transform()->SetPosition({0, 0, 0});
    runner->Step(2);
    Carry(p, "Wood", 1);
    Carry(p, "Glass", 3);
    Carry(p, "Wood", 1);
    int unloads = 0;
    p->Unload().AddListener(this, [&] { ++unloads; });
    p->UnlimitedProduction();
    // The snapshot groups the stack by kind: loaded as wood, three glass, wood, it lists both
    // woods first and then the glass.
    EXPECT_EQ(p->QuickSellKeys(), (std::vector<std::string>{"Wood", "Wood", "Glass", "Glass", "Glass"}));
    runner->Step(); // one physics step at 60 frames per second, sometimes none
    // Waits for the first feeding step, since a frame may pass without a physics step.
    while (p->QuickSellKeys().size() == 5)
        runner->Step();
    // 5 - 4 = 1: two woods and two glass went in one step, and the third glass waits for the next.
    EXPECT_EQ(p->QuickSellKeys().size(), 1u);
    EXPECT_EQ(z.wood->inputFormation->Count("Wood"), 2);
    EXPECT_EQ(z.glass->inputFormation->Count("Glass"), 2);
    while (!p->QuickSellKeys().empty())
        runner->Step();
    EXPECT_EQ(z.glass->inputFormation->Count("Glass"), 3);
    EXPECT_EQ(unloads, 0) << "quick sell does not raise Unload";
    p->Unload().RemoveListener(this);
    // The machines produce at once and the zone ends the mode when they are empty.
    ASSERT_TRUE(runner->RunUntil([&] { return !p->IsQuickSell(); }, 300));
    EXPECT_EQ(p->Stack()->GetTotalCount(), 0);
}

TEST_F(PlayerTest, ACollectSpeedBoostHalvesTheIntervalUntilTheCountdownEnds) {
    // Replaces the upgrade's data before Begin, so the player starts with a base interval of 0.6
    // and every level adds 0.1.
    Write("Resources/KaldorBase/Upgrades/StackSpeed.json",
          R"({"type": "UpgradeData", "key": "Player_StackSpeed",
        "baseValue": 0.6, "increment": 0.1, "levelLimit": 5, "prices": [0, 1, 1, 1, 1, 1]})");
    Player* p = Begin();
    EXPECT_FLOAT_EQ(p->StackSpeed(), 0.6f);
    p->PlayerBoostControl(OfferType::CollectSpeed, false);
    EXPECT_FLOAT_EQ(p->StackSpeed(), 0.3f) << "ratio 5 x 0.6 / 10";
    EXPECT_EQ(badges, std::vector<OfferType>{OfferType::CollectSpeed});
    EXPECT_FLOAT_EQ(p->OfferTimer(), 30.f);
    // Raises the level while the boost runs. The interval of 0.6 + 0.1 = 0.7 shows only after the
    // countdown.
    UpgradeSystem::NoMoneyUpgrade("Player_StackSpeed");
    EXPECT_FLOAT_EQ(p->StackSpeed(), 0.3f) << "an upgrade during the boost is held back";
    runner->StepSeconds(15.f);
    EXPECT_NEAR(p->OfferTimer(), 15.f, 0.05f);
    ASSERT_FALSE(badgeTimes.empty());
    EXPECT_FLOAT_EQ(badgeTimes.back(), p->OfferTimer());
    // 15 + 15.1 s go just past the 30 s of the countdown.
    runner->StepSeconds(15.1f);
    EXPECT_FALSE(p->IsCollectSpeedOffer());
    EXPECT_EQ(badgeCloses, 1);
    EXPECT_FLOAT_EQ(p->StackSpeed(), 0.7f) << "the upgraded interval once the boost ends";
}

TEST_F(PlayerTest, BoostsShareOneCountdownAndEndTogether) {
    Player* p = Begin();
    JoystickController* joy = p->Joy();
    p->PlayerBoostControl(OfferType::CharacterSpeed, false);
    EXPECT_FLOAT_EQ(joy->CurrentMoveSpeed(), joy->moveSpeed * 1.5f);
    // Leaves 10 s of the first boost, so a countdown of 30 after the second offer can only be a
    // fresh start.
    runner->StepSeconds(20.f);
    p->PlayerBoostControl(OfferType::StackCapacity, false);
    EXPECT_EQ(p->Stack()->StackLimit(), 750);
    EXPECT_EQ(p->StackCapacity(), 10) << "the upgraded capacity is kept aside";
    // Handed straight to the player during the boost, the 13 changes nothing on the stack: its
    // limit stays at 750 now and returns to 10 afterwards.
    p->Upgrade("Player_StackLimit", 13);
    EXPECT_EQ(p->Stack()->StackLimit(), 750);
    EXPECT_FLOAT_EQ(p->OfferTimer(), 30.f) << "a second offer restarts the one countdown";
    // Both boosts have to be over together, the speed boost after about 50 s in all instead of its
    // own 30.
    runner->StepSeconds(30.1f);
    EXPECT_FALSE(p->IsCharacterSpeedOffer());
    EXPECT_FALSE(p->IsUnlimitedStackCapacityOffer());
    EXPECT_FLOAT_EQ(joy->CurrentMoveSpeed(), joy->moveSpeed);
    EXPECT_EQ(p->Stack()->StackLimit(), 10);
}

TEST_F(PlayerTest, BoostStateIsSavedWhenThePlayerGoesAndRestoredWithItsTimeLeft) {
    Player* p = Begin();
    p->PlayerBoostControl(OfferType::CharacterSpeed, false);
    runner->StepSeconds(17.5f);
    const float left = p->OfferTimer();
    // The default of -1 shows that the key does not exist yet; a stored state is 0 or 1.
    EXPECT_EQ(MyPrefs::GetInt("OfferMoveSpeed", -1), -1) << "written only when the player goes";
    // The restart takes the player down, and that writes the time left and one flag per boost.
    Restart(true);
    EXPECT_FLOAT_EQ(MyPrefs::GetFloat("OfferTime"), left);
    EXPECT_EQ(MyPrefs::GetInt("OfferMoveSpeed"), 1);
    EXPECT_EQ(MyPrefs::GetInt("OfferPlayer_StackSpeed"), 0);
    EXPECT_EQ(MyPrefs::GetInt("OfferPlayer_StackLimit"), 0);

    // An even value in place of the saved one, so the time found after the restart must have come
    // from the store.
    MyPrefs::SetFloat("OfferTime", 12.5f);
    badges.clear();
    Write("Templates/Stage.json",
          R"({"name": "Stage", "children": [{"template": "Templates/Production/Player"}]})");
    Resources::ClearCache();
    // Installed again before the spawn, because the restored boost opens its badge while the
    // player starts.
    Watch();
    Spawn("Templates/Stage");
    runner->Step();
    p = Player::Instance();
    EXPECT_TRUE(p->IsCharacterSpeedOffer());
    // The tolerance covers the frame already run, which has taken a little off the countdown.
    EXPECT_NEAR(p->OfferTimer(), 12.5f, 0.05f);
    EXPECT_EQ(badges, std::vector<OfferType>{OfferType::CharacterSpeed});
    EXPECT_FLOAT_EQ(p->Joy()->CurrentMoveSpeed(), p->Joy()->moveSpeed * 1.5f);
}

TEST_F(PlayerTest, ARestoredStackCapacityBoostBuildsTheStackWithTheBigLimit) {
    // Boots once so that there is a store to write to. The values outlast the second boot inside
    // Begin and are there when the player starts.
    Start(true);
    MyPrefs::SetInt("OfferPlayer_StackLimit", 1);
    MyPrefs::SetFloat("OfferTime", 5.f);
    Player* p = Begin();
    EXPECT_EQ(p->Stack()->StackLimit(), 750);
    EXPECT_TRUE(p->IsUnlimitedStackCapacityOffer());
    runner->StepSeconds(5.1f);
    EXPECT_EQ(p->Stack()->StackLimit(), 10);
}

TEST_F(PlayerTest, TheCollectionRangeFollowsItsUpgradeAlways) {
    Player* p = Begin();
    p->PlayerBoostControl(OfferType::CollectSpeed, false);
    // Unlike the interval and the stack limit, the range takes an upgrade at once while a boost is
    // running.
    p->Upgrade("Player_CollectionAreaSize", 2.3);
    EXPECT_FLOAT_EQ(p->CollectionAreaSize(), 2.3f);
    EXPECT_EQ(p->transform()->Find("Range")->LocalScale(), Vector3(2.3f));
    p->Upgrade("", 5.0);
    EXPECT_FLOAT_EQ(p->CollectionAreaSize(), 2.3f);
}

TEST_F(PlayerTest, AnAdBeginningZeroesTheRunAnimation) {
    Player* p = Begin();
    auto* animator = p->GetComponent<Animator>();
    // Set by hand, as the player stands still. No frame runs before the check, so the event itself
    // has to set the value to zero.
    animator->SetFloat("Velocity", 0.8f);
    AdManager::OnAnyRewardedBegin().Invoke();
    EXPECT_EQ(animator->GetFloat("Velocity"), 0.f);
    // Raised again, so that the second event is tested on its own and not on the zero left by the
    // first.
    animator->SetFloat("Velocity", 0.8f);
    AdManager::OnInterstitialOpened().Invoke();
    EXPECT_EQ(animator->GetFloat("Velocity"), 0.f);
}

} // namespace
