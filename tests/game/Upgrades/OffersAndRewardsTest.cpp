// Offers, boosts, quick sell, ad placements and the rate-us dialog of the shipped game, played
// through the character's position and pointer input.
#include "tests/game/Upgrades/GameUiSupport.h"

#include "engine/camera/Camera.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/Framework/DeveloperMode.h"
#include "game/Framework/MyPrefs.h"
#include "game/Input/JoystickInput.h"
#include "game/Money/MoneySystem.h"
#include "game/Production/Machine.h"
#include "game/Production/MoneyArea.h"
#include "game/Services/AdManager.h"
#include "game/Stacking/StackSystem.h"
#include "game/UI/SettingsWidgets.h"
#include "game/Upgrades/InGameOffer.h"
#include "game/Upgrades/OfferManager.h"
#include "game/Upgrades/OfferPopUp.h"
#include "game/Upgrades/PlayerPopUp.h"

namespace {

using game_ui_testing::GameUiTest;
using Wexa::Utilities::MyPrefs;

// Plays the shipped game through its outside: the tests put the character on zones and offers, tap
// screen objects, let time pass, and then read what is shown, stored and paid. Launch takes remote
// values, which the tests use to shorten the waits they are not about. A second Launch in a test
// runs on the same store and so stands for a restart. Rewarded ads and interstitials both appear
// as the one placement object named here, and its Close button ends them.
constexpr const char* Placement = "GlobalCanvas/Placement";

struct OffersAndRewardsTest : GameUiTest {
    /// A place of level 1 away from the items, the machines and every zone.
    static constexpr engine::Vector3 Aside{8.f, 0.f, 22.f};
    std::string Text(const std::string& path) const {
        return h->Find(path)->GetComponent<engine::Text>()->text;
    }
    /// Collects `items` wood and walks into the unload zone, which offers quick sell.
    void OfferQuickSell(int items) {
        // The character stays on the wood while the wait steps the game. The count may run past
        // the number asked for, so callers can rely on at least that many and not on an exact
        // stack.
        Stand(PositionOf("Areas/WoodArea/Wood1"), 1);
        ASSERT_TRUE(h->RunUntil([&] { return Player::Instance()->Stack()->GetTotalCount() >= items; }, 1200));
        Stand(Aside, 60); // the last ones land on the stack
        Stand(PositionOf("UnloadArea"), 2);
        ASSERT_TRUE(Player::Instance()->GetComponent<PlayerPopUp>()->IsActive());
        ASSERT_TRUE(Shown("QuickSellPopUp"));
    }
    /// Waits for the placement's countdown and closes it.
    void WatchToTheEnd(float seconds = 15.5f) {
        // A failed ASSERT leaves only this helper, not the test that called it. The default wait
        // of 15.5 s outlasts a rewarded countdown, and the placement has to be gone by the end of
        // the tap on Close.
        ASSERT_TRUE(Shown(Placement));
        h->StepSeconds(seconds);
        Tap(h->Find(std::string(Placement) + "/Close"));
        ASSERT_FALSE(Shown(Placement));
    }
};

TEST_F(OffersAndRewardsTest, OffersComeOnTheirScheduleInTheListsOrderAndNeverTwiceAlive) {
    // The first offer may come after 5 s. With a spawn ratio of 0, the calls one frame apart in
    // the loop below can each bring an offer.
    Launch(R"({"InGameOfferFirstTime": 5, "InGameOfferSpawnRatio": 0})");
    auto* offers = OfferManager::Instance();
    ASSERT_NE(offers, nullptr);
    offers->OfferControl({0, 0, 2});
    EXPECT_TRUE(offers->LiveOffers().empty()) << "the first offer of an install waits";
    h->StepSeconds(5.1f);
    std::vector<OfferType> kinds;
    for (int i = 0; i < 4; ++i) {
        // The four places are x = -3, -1, 1 and 3, so no two offers stand on the same spot.
        offers->OfferControl({static_cast<float>(i * 2 - 3), 0, 2});
        h->Step();
    }
    for (auto* o : offers->LiveOffers())
        kinds.push_back(o->GetOfferType());
    EXPECT_EQ(kinds, (std::vector<OfferType>{OfferType::CharacterSpeed, OfferType::CollectSpeed,
                                             OfferType::StackCapacity}))
        << "the fourth chance finds every kind alive";
    EXPECT_EQ(MyPrefs::GetInt("OfferFirstTime"), 1);

    // An offer nobody takes goes after its lifetime and clears its stored entry.
    h->StepSeconds(30.5f);
    EXPECT_TRUE(offers->LiveOffers().empty());
    // The default of -1 tells a cleared entry, which reads 0, from one that was never written.
    EXPECT_EQ(MyPrefs::GetInt("1InGameOfferType_CharacterSpeed", -1), 0);
}

TEST_F(OffersAndRewardsTest, AnAcceptedOfferRunsItsBoostWithABadgeAndARunningBoostSurvivesARestart) {
    Launch(R"({"InGameOfferFirstTime": 0, "RewardedFirstTime": 0})");
    h->StepSeconds(4.f); // the ad service initialises and loads
    auto* offers = OfferManager::Instance();
    offers->OfferControl({0, 0, 3});
    ASSERT_EQ(offers->LiveOffers().size(), 1u);
    // Standing where the offer was made is what opens its panel; no tap is needed until Accept.
    Stand({0, 0, 3});
    ASSERT_TRUE(Shown("GameCanvas/SafeArea/OfferPopUp/Panel"));
    EXPECT_EQ(Text("GameCanvas/SafeArea/OfferPopUp/Panel/Title"), "x2\nMOVE SPEED");

    Tap(h->Find("GameCanvas/SafeArea/OfferPopUp/Panel/Accept"));
    WatchToTheEnd();
    auto* player = Player::Instance();
    EXPECT_TRUE(player->IsCharacterSpeedOffer());
    EXPECT_FALSE(Shown("GameCanvas/SafeArea/OfferPopUp/Panel"));
    EXPECT_TRUE(offers->LiveOffers().empty()) << "the accepted offer is gone";
    EXPECT_TRUE(Shown("GameCanvas/SafeArea/Badges/CharacterSpeed"));
    // The boost starts when the ad is closed and lasts 30 s, so after ten seconds the badge shows
    // 20.
    h->StepSeconds(10.f);
    EXPECT_EQ(Text("GameCanvas/SafeArea/Badges/CharacterSpeed/Time"), "00:20");

    // Quit with 20 s left: the next run goes on with the boost and its time.
    Launch();
    // Launch has replaced the whole game, so the player must be fetched again; the old pointer
    // belongs to the run that was quit.
    player = Player::Instance();
    EXPECT_TRUE(player->IsCharacterSpeedOffer());
    // The tolerance leaves room for the few frames that Launch steps after the player appears,
    // during which the boost already runs.
    EXPECT_NEAR(player->OfferTimer(), 20.f, 0.2f);
    EXPECT_TRUE(Shown("GameCanvas/SafeArea/Badges/CharacterSpeed"));
    h->StepSeconds(20.5f);
    EXPECT_FALSE(player->IsCharacterSpeedOffer());
    EXPECT_FALSE(Shown("GameCanvas/SafeArea/Badges/CharacterSpeed")) << "the badge ends on time";
}

TEST_F(OffersAndRewardsTest, ALiveOfferIsSavedWithTheLevelAndComesBackWhereItWas) {
    Launch(R"({"InGameOfferFirstTime": 0})");
    h->Step();
    OfferManager::Instance()->OfferControl({2, 0, 3});
    ASSERT_EQ(OfferManager::Instance()->LiveOffers().size(), 1u);
    // An offer lives 30 s, so 12.5 s must be left after the restart. A lifetime that started
    // afresh would read about 30.
    h->StepSeconds(17.5f);
    Launch(R"({"InGameOfferFirstTime": 0})");
    const auto live = OfferManager::Instance()->LiveOffers();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->GetOfferType(), OfferType::CharacterSpeed);
    EXPECT_NEAR(live[0]->Timer(), 12.5f, 0.1f);
    EXPECT_NEAR(live[0]->transform()->Position().x, 2.f, 1e-4f);
    EXPECT_NEAR(live[0]->transform()->Position().z, 3.f, 1e-4f);
}

TEST_F(OffersAndRewardsTest, OnlyAPressThatGoesDownOnTheQuickSellPopUpAsksForItsAd) {
    // The duration of 60 s keeps the pop-up alive through all the cases, which share one launch
    // and one offer.
    Launch(R"({"QuickSellFirstShowTime": 0, "QuickSellNeededStackCount": 3, "RewardedFirstTime": 0,)"
           R"( "QuickSellPopUpDuration": 60})");
    h->StepSeconds(4.f);
    OfferQuickSell(4);
    auto* popUp = Player::Instance()->GetComponent<PlayerPopUp>();
    int asked = 0;
    // The event is static and the listener refers to a local counter, so it has to be removed
    // before the test returns.
    AdManager::OnAnyRewardedBegin().AddListener(this, [&] { ++asked; });

    // Each press starts beside the pop-up, below it over the floor, or on it; the joystick takes
    // every one of them (its area covers the screen) and steers the character a little.
    enum class Press { Beside, BesideDraggedOnInTheSameFrame, HeldDraggedAcross, MouseBesideMovedOn, On };
    struct Case {
        const char* name;
        Press press;
        bool asks;
    };
    // The press that asks comes last, because its ad stays on the screen, while every case starts
    // from an active pop-up and expects the placement to follow its own press alone.
    const Case cases[] = {
        {"a press beside it", Press::Beside, false},
        {"a press beside it whose first drag reaches it in the same frame",
         Press::BesideDraggedOnInTheSameFrame, false},
        {"a finger held beside it and dragged across it", Press::HeldDraggedAcross, false},
        {"a mouse press beside it moved onto it in the same frame", Press::MouseBesideMovedOn, false},
        {"a press on it", Press::On, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(popUp->IsActive());
        // Worked out anew for each case: the presses before have steered the character a little,
        // and the pop-up follows the character.
        const engine::Vector3 centre3 =
            engine::Camera::Main()->WorldToScreenPoint(h->Find("QuickSellPopUp")->transform()->Position());
        const engine::Vector2 on{centre3.x, centre3.y};
        const engine::Vector2 beside = on - engine::Vector2(0.f, 400.f);
        // Makes sure the two points really lie on and off the pop-up. Otherwise a case could pass
        // only because its press missed what it was aimed at.
        ASSERT_TRUE(popUp->PressTakesButton(on));
        ASSERT_FALSE(popUp->PressTakesButton(beside));
        asked = 0;
        switch (c.press) {
        case Press::Beside:
            h->TouchDown(0, beside);
            h->Step();
            break;
        case Press::BesideDraggedOnInTheSameFrame:
            // Both events come before one step, so the game sees them in the same frame. The place
            // where the finger went down has to decide, not the place it has reached by then.
            h->TouchDown(0, beside);
            h->TouchMove(0, on);
            h->Step();
            break;
        case Press::HeldDraggedAcross:
            h->TouchDown(0, beside);
            h->Step();
            // The quarter steps go from a quarter of the way to twice the way: the finger is on
            // the pop-up at i = 4 and ends 400 pixels beyond it at i = 8.
            for (int i = 1; i <= 8; ++i) {
                h->TouchMove(0, beside + (on - beside) * (static_cast<float>(i) / 4.f));
                h->Step();
            }
            break;
        case Press::MouseBesideMovedOn:
            h->MouseDown(beside);
            h->MouseMove(on);
            h->Step();
            h->MouseUp(on);
            break;
        case Press::On:
            h->TouchDown(0, on);
            h->Step();
            break;
        }
        h->TouchUp(0);
        h->Step(2);
        // The count is checked for exactly one, so a press that asked for the ad twice would fail
        // as well.
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        EXPECT_EQ(Shown(Placement), c.asks);
    }
    AdManager::OnAnyRewardedBegin().RemoveListener(this);
}

TEST_F(OffersAndRewardsTest, ATakenQuickSellPoursTheStackIntoTheMachinesWhichProduceAtOnce) {
    Launch(R"({"QuickSellFirstShowTime": 0, "QuickSellNeededStackCount": 3, "RewardedFirstTime": 0})");
    h->StepSeconds(4.f);
    OfferQuickSell(10); // a full stack
    auto* popUp = Player::Instance()->GetComponent<PlayerPopUp>();
    // Away from the zone nothing is fed by walking in it: what reaches the machines from here on
    // is quick sell's pour.
    Stand(Aside, 2);
    ASSERT_TRUE(popUp->IsActive()) << "the pop-up follows the character";
    auto* player = Player::Instance();
    const int carried = player->Stack()->GetCount("Wood");
    // Enough wood has to be left for the time limit below to mean something: at 2 s an item, one
    // machine would need 10 s for five items.
    ASSERT_GE(carried, 5);

    using Kaldor::MachineSystem::Machine;
    std::vector<engine::Handle<Machine>> machines;
    for (const char* name : {"WoodMachine", "MetalMachine", "PlasticMachine"})
        machines.emplace_back(Level()->transform()->Find(name)->gameObject()->GetComponent<Machine>());
    // This wait comes before the listeners are added. Wood fed by the zone and produced later
    // would be counted with the pour, and productions would no longer match carried.
    ASSERT_TRUE(h->RunUntil(
        [&] { return machines[0]->IsEmpty() && machines[0]->State() == Machine::MachineState::Waiting; },
        600))
        << "what the zone fed on the way in is produced";
    std::int64_t paid = 0;
    int productions = 0;
    for (auto& m : machines)
        m->OnPaidOut().AddListener(this, [&](std::int64_t amount) {
            paid += amount;
            ++productions;
        });
    // Taken after the wait and before the tap, so the later difference holds the pour's money
    // alone and can be compared with the sum of the payouts.
    const BigInteger moneyBefore = MoneyArea::Instance()->TotalMoneyPrice();

    // The pop-up's place is a world position, so the camera gives the screen point for the press.
    const engine::Vector3 at = h->Find("QuickSellPopUp")->transform()->Position();
    const engine::Vector3 screen = engine::Camera::Main()->WorldToScreenPoint(at);
    h->TouchDown(4, {screen.x, screen.y});
    h->Step();
    h->TouchUp(4, {screen.x, screen.y});
    h->Step();
    ASSERT_TRUE(Shown(Placement));
    EXPECT_EQ(player->Stack()->GetCount("Wood"), carried) << "nothing is poured before the ad pays";
    h->StepSeconds(15.5f);
    Tap(h->Find(std::string(Placement) + "/Close"));
    EXPECT_FALSE(popUp->IsActive());

    // Four items a physics step, each produced the frame after it arrives: the whole stack within
    // one item's normal preparation time (2 s), where one machine would take 2 s an item.
    ASSERT_TRUE(h->RunUntil([&] { return productions == carried; }, 120))
        << productions << " of " << carried << " produced";
    EXPECT_EQ(player->Stack()->GetCount("Wood"), 0);
    EXPECT_GT(paid, 0);
    EXPECT_EQ(MoneyArea::Instance()->TotalMoneyPrice() - moneyBefore, BigInteger(paid));
    for (auto& m : machines)
        m->OnPaidOut().RemoveListener(this);
}

TEST_F(OffersAndRewardsTest, AnInterstitialIsDrawnCountsDownClosesAndTheHeldFingerSteersAgain) {
    // The first interstitial is due after 6 s; the wait below allows 600 frames, which is ten
    // seconds.
    Launch(R"({"InterstitialFirstTime": 6, "InterstitialNormalFrequency": 6})");
    auto* joystick = Kaldor::Joystick::JoystickInput::Instance();
    // This finger stays down until the end of the test. The taps on Close use pointer 5, so that
    // they do not lift it.
    h->TouchDown(0, {540, 700});
    h->Step();
    h->TouchMove(0, {640, 700}); // to the right
    h->Step();
    ASSERT_TRUE(joystick->IsDragging());
    ASSERT_TRUE(h->RunUntil([this] { return Shown(Placement); }, 60 * 10));
    EXPECT_FALSE(joystick->IsDragging()) << "the ad froze the joystick";
    EXPECT_EQ(Text(std::string(Placement) + "/Countdown"), "Ad closes in 5");
    auto* close = h->Find(std::string(Placement) + "/Close")->GetComponent<engine::Button>();
    EXPECT_FALSE(close->interactable) << "an interstitial cannot be closed while it counts down";
    // Tapped while the button is not interactable: the press must have no effect, however exactly
    // it hits.
    Tap(close->gameObject(), 5);
    EXPECT_TRUE(Shown(Placement));
    h->StepSeconds(3.f);
    EXPECT_EQ(Text(std::string(Placement) + "/Countdown"), "Ad closes in 2");
    // Together with the 3 s before, this makes 5.5 s, just past the countdown of five.
    h->StepSeconds(2.5f);
    EXPECT_TRUE(close->interactable);
    Tap(close->gameObject(), 5);
    EXPECT_FALSE(Shown(Placement));
    // No touch event for this finger has come since the drag began, so the joystick has to pick it
    // up again from its being held.
    EXPECT_TRUE(joystick->IsDragging()) << "the finger still down steers again at once";
    Stand({0, 0, 0}, 1); // back from the wall it walked into before the ad
    const engine::Vector3 before = Player::Instance()->transform()->Position();
    h->StepSeconds(0.5f);
    EXPECT_GT(Player::Instance()->transform()->Position().x, before.x + 0.5f) << "the character walks";
    h->TouchUp(0, {640, 700});
    h->Step();
}

TEST_F(OffersAndRewardsTest, RateUsAsksAfterItsTimeAndNotAgainOnceAnswered) {
    Launch(R"({"RateUsTime": 5})");
    constexpr const char* Dialog = "GameCanvas/SafeArea/RateUs";
    // The dialog is due at 5 s: it must be missing at 4.5 s and shown at 5.5 s.
    h->StepSeconds(4.5f);
    EXPECT_FALSE(Shown(Dialog));
    h->StepSeconds(1.f);
    ASSERT_TRUE(Shown(Dialog));
    // Putting it off counts as an answer too: Later stores the same flag that keeps the dialog
    // away for good.
    Tap(h->Find(std::string(Dialog) + "/Later"));
    EXPECT_FALSE(Shown(Dialog));
    EXPECT_TRUE(MyPrefs::GetBool("BriselRateUsShow"));

    Launch(R"({"RateUsTime": 5})");
    // One second past the due time, so only the stored answer can explain that nothing shows.
    h->StepSeconds(6.f);
    EXPECT_FALSE(Shown(Dialog)) << "answered once: never asked again";
}

TEST_F(OffersAndRewardsTest, SettingsSurviveARestart) {
    Launch();
    Tap(h->Find("GameCanvas/SafeArea/SettingsButton"));
    ASSERT_TRUE(Shown("GameCanvas/SafeArea/Settings"));
    h->Step();
    // Nothing is stored yet, so the default of true comes back. The same default is passed after
    // the tap, where a false can then only come from a stored value.
    EXPECT_TRUE(MyPrefs::GetBool("CanVibrate", true));
    Tap(h->Find("GameCanvas/SafeArea/Settings/Vibration/Toggle"));
    EXPECT_FALSE(MyPrefs::GetBool("CanVibrate", true));
    // Music down to nothing: the slider's left end mutes the group.
    auto* slider = h->Find("GameCanvas/SafeArea/Settings/Music/Slider");
    const engine::Rect r = slider->GetComponent<engine::RectTransform>()->ScreenRect();
    // One pixel inside the left edge, so that the touch still hits the slider. This gives a value
    // slightly above zero, hence the limit of 0.01 in the check.
    h->TouchDown(6, {r.x + 1.f, r.Center().y});
    h->Step();
    h->TouchUp(6, {r.x + 1.f, r.Center().y});
    h->Step();
    EXPECT_LE(MyPrefs::GetFloat("Audio_MusicVolume", 1.f), 0.01f);
    EXPECT_TRUE(MyPrefs::GetBool("Audio_MusicVolume_Mute"));
    Tap(h->Find("GameCanvas/SafeArea/Settings/Close"));
    EXPECT_FALSE(Shown("GameCanvas/SafeArea/Settings"));

    Launch();
    Tap(h->Find("GameCanvas/SafeArea/SettingsButton"));
    h->Step(2);
    EXPECT_FALSE(h->Find("GameCanvas/SafeArea/Settings/Vibration/Toggle")->GetComponent<UIToggle>()->IsOn());
    EXPECT_FALSE(h->Find("GameCanvas/SafeArea/Settings/Music/Toggle")->GetComponent<UIToggle>()->IsOn());
    // The sound group was not touched, so its toggle shows that the restart brings back single
    // settings and does not switch everything off.
    EXPECT_TRUE(h->Find("GameCanvas/SafeArea/Settings/Sound/Toggle")->GetComponent<UIToggle>()->IsOn());
    // Switching the silent group back on restores a volume of 0.65.
    Tap(h->Find("GameCanvas/SafeArea/Settings/Music/Toggle"));
    EXPECT_FLOAT_EQ(MyPrefs::GetFloat("Audio_MusicVolume"), 0.65f);
    EXPECT_FALSE(MyPrefs::GetBool("Audio_MusicVolume_Mute"));
}

TEST_F(OffersAndRewardsTest, TheDeveloperOverlayShowsOnlyInADeveloperRunAndResetsTheGame) {
    Launch();
    EXPECT_EQ(h->Find("EditorCanvas"), nullptr) << "a normal run has no developer buttons";

    // Set before Launch, since the overlay has to be there from the boot on. The flag is static
    // and outlives the relaunch.
    DeveloperMode::Set(true);
    // Switches the mode off in a destructor because a failed ASSERT returns early; a plain call at
    // the end would be skipped and the mode would carry over into later tests.
    struct Restore {
        ~Restore() { DeveloperMode::Set(false); }
    } restore;
    Launch();
    ASSERT_TRUE(Shown("EditorCanvas/MoneyHack"));
    Tap(h->Find("EditorCanvas/MoneyHack"));
    EXPECT_EQ(MoneySystem::CurrentMoney(), BigInteger(2147483647));
    Tap(h->Find("EditorCanvas/NextLevel"));
    // The level change takes some frames, and the wait checks for a missing LevelManager before
    // asking it for the level.
    ASSERT_TRUE(h->RunUntil(
        [] { return LevelManager::Instance() && LevelManager::Instance()->FakeLevel() == 2; }, 300));
    h->Step(3);
    // Gives the reset a saved value to remove. The check asks for it through GetKey, since HasKey
    // needs the key as the store knows it.
    MyPrefs::SetBool("CanVibrate", false);
    Tap(h->Find("EditorCanvas/ResetGame"));
    h->Step(3);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(MyPrefs::GetKey("CanVibrate"))) << "every saved value goes";
    EXPECT_EQ(MoneySystem::CurrentMoney(), BigInteger(0));
    // The reset starts the game again, so the level is read only once both the manager and a
    // player are there.
    ASSERT_TRUE(h->RunUntil([] { return LevelManager::Instance() && Player::Instance(); }, 300));
    EXPECT_EQ(LevelManager::Instance()->FakeLevel(), 1);
}

} // namespace
