// The autopilot and the rewarded offers of the shipped game: without its option it plays several
// levels past offers and quick-sell pop-ups, its joystick finger going down while they show, and
// takes none of them; with it, it takes them through the screen.
#include "tests/game/EndToEnd/EndToEndSupport.h"

#include "engine/math/Random.h"
#include "game/Production/Player.h"
#include "game/Services/AdManager.h"
#include "game/Upgrades/OfferManager.h"
#include "game/Upgrades/PlayerPopUp.h"
#include "game/Upgrades/UpgradeChannels.h"

namespace end_to_end {
namespace {

/// What happened around the offers in a play.
struct OfferBooks {
    std::string failure;
    int levels = 0;
    /// Times the quick-sell pop-up came up, and the presses of the joystick finger meanwhile.
    int quickSellShown = 0;
    int pressesWhileShown = 0;
    /// Times an in-world offer came up (none live before, one live after).
    int offersShown = 0;
    int quickSellsTaken = 0;
    int boostsTaken = 0;
    int rewardedAds = 0;
    int offerTaps = 0;
};

struct AutopilotOffersTest : EndToEndTest {
    /// A fresh game played for `levels` levels, the seed set before the boot.
    OfferBooks Play(int levels, bool takeOffers, std::uint32_t seed) {
        Quit();
        std::filesystem::remove_all(data.Path());
        std::filesystem::create_directories(data.Path());
        engine::HeadlessOptions o;
        o.contentRoot = content.Root();
        o.dataDir = data.Path();
        o.frameTime = 1.f / 30.f; // keeps the test's time down; the play is as deterministic
        runner = std::make_unique<engine::Headless>(o);
        engine::Random::InitState(seed);
        Autoplay::Autopilot::Options pilot;
        pilot.takeOffers = takeOffers;
        session = std::make_unique<Autoplay::AutoplaySession>(*runner, pilot);

        OfferBooks books;
        PlayerRewards::OnQuickSellAccepted().AddListener(this, [&] { ++books.quickSellsTaken; });
        PlayerRewards::OnBoostAccepted().AddListener(this, [&](OfferType) { ++books.boostsTaken; });
        AdManager::OnAnyRewardedBegin().AddListener(this, [&] { ++books.rewardedAds; });
        bool popUpWas = false, offerWas = false;
        int pressesBefore = 0;
        Autoplay::AutoplaySession::Hooks hooks;
        hooks.onFrame = [&] {
            const auto* player = Player::Instance();
            const auto* popUp = player ? player->GetComponent<PlayerPopUp>() : nullptr;
            const bool popUpIs = popUp && popUp->IsActive();
            const int presses = session->Pilot().Driver().Presses();
            if (popUpIs && !popUpWas) ++books.quickSellShown;
            if (popUpIs && popUpWas) books.pressesWhileShown += presses - pressesBefore;
            popUpWas = popUpIs;
            pressesBefore = presses;
            const auto* offers = OfferManager::Instance();
            const bool offerIs = offers && !offers->LiveOffers().empty();
            if (offerIs && !offerWas) ++books.offersShown;
            offerWas = offerIs;
        };

        std::string error;
        if (!session->Start(&error)) {
            books.failure = error;
        } else {
            for (; books.levels < levels; ++books.levels) {
                const auto outcome = session->PlayLevel({}, hooks);
                if (!outcome.completed) {
                    books.failure = outcome.failure;
                    break;
                }
            }
        }
        books.offerTaps = session->Pilot().OfferTaps();
        PlayerRewards::OnQuickSellAccepted().RemoveListener(this);
        PlayerRewards::OnBoostAccepted().RemoveListener(this);
        AdManager::OnAnyRewardedBegin().RemoveListener(this);
        Quit();
        return books;
    }
};

TEST_F(AutopilotOffersTest, WithoutItsOptionTheAutopilotTakesNoOfferAndNoQuickSellWithIt) {
    // Offers and quick sell from the first seconds, their rewarded ads ready at once.
    content.Write(
        "Remote/remote-config.json",
        R"({"InGameOfferFirstTime": 0, "QuickSellFirstShowTime": 0, "QuickSellNeededStackCount": 3,)"
        R"( "RewardedFirstTime": 0})");

    const OfferBooks off = Play(3, false, 7);
    ASSERT_EQ(off.failure, "");
    EXPECT_EQ(off.levels, 3);
    EXPECT_GE(off.quickSellShown, 3) << "quick sell came up";
    EXPECT_GT(off.pressesWhileShown, 0) << "the joystick finger went down while it showed";
    EXPECT_GT(off.offersShown, 0);
    EXPECT_EQ(off.quickSellsTaken, 0);
    EXPECT_EQ(off.boostsTaken, 0);
    EXPECT_EQ(off.rewardedAds, 0);
    EXPECT_EQ(off.offerTaps, 0);

    const OfferBooks on = Play(1, true, 7);
    ASSERT_EQ(on.failure, "");
    EXPECT_GE(on.quickSellsTaken, 1);
    EXPECT_GE(on.offerTaps, on.quickSellsTaken + on.boostsTaken);
    EXPECT_GE(on.rewardedAds, on.quickSellsTaken + on.boostsTaken) << "each through a rewarded ad";
}

} // namespace
} // namespace end_to_end
