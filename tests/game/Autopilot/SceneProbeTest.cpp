// What the autopilot's probe reads of the upgrade panels in the shipped game: it keeps what the
// panels offer between frames, so every change that matters (a level bought, a level granted, the
// balance going up or down, another level loaded) must show in the next look.
#include "tests/game/Upgrades/GameUiSupport.h"

#include "game/Autopilot/SceneProbe.h"
#include "game/Money/MoneySystem.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <optional>

namespace {

using game_ui_testing::GameUiTest;

constexpr const char* StackLimit = "Player_StackLimit";

struct SceneProbeTest : GameUiTest {
    /// The offer of `key` on any panel of the view, if one shows it.
    static std::optional<Autoplay::UpgradeOffer> OfferOf(const Autoplay::WorldView& v,
                                                         const std::string& key) {
        for (const auto& zone : v.upgradeZones)
            for (const auto& offer : zone.offers)
                if (offer.key == key) return offer;
        return std::nullopt;
    }
};

TEST_F(SceneProbeTest, UpgradeOffersFollowPurchasesGrantsTheBalanceAndANewLevel) {
    Launch();
    Autoplay::SceneProbe probe;
    Autoplay::WorldView view; // observed over and over, as the autopilot does
    struct Step {
        const char* what;
        std::function<void()> change;
        int level;
        double price;
        bool affordable;
    };
    const Step steps[] = {
        {"fresh game", [] {}, 1, 60, false},
        {"money earned", [] { MoneySystem::EarnMoney(BigInteger(100)); }, 1, 60, true},
        {"level bought", [] { UpgradeSystem::Upgrade(StackLimit); }, 2, 100, false},
        {"level granted after an ad", [] { UpgradeSystem::NoMoneyUpgrade(StackLimit); }, 3, 0, false},
        {"money spent elsewhere", [] { MoneySystem::SpendMoney(BigInteger(40)); }, 3, 0, false},
        {"another level of the same game", [this] { Launch(); }, 3, 0, false},
    };
    double priceAtThree = -1;
    for (const Step& s : steps) {
        s.change();
        probe.Observe(view);
        ASSERT_TRUE(view.levelRunning) << s.what;
        const auto offer = OfferOf(view, StackLimit);
        ASSERT_TRUE(offer) << s.what;
        EXPECT_EQ(offer->level, s.level) << s.what;
        EXPECT_EQ(offer->level, UpgradeSystem::GetLevel(StackLimit)) << s.what;
        EXPECT_EQ(offer->maxed, !UpgradeSystem::CanUpgrade(StackLimit)) << s.what;
        EXPECT_EQ(offer->affordable, s.affordable) << s.what;
        EXPECT_EQ(offer->affordable, UpgradeSystem::CanPurchase(StackLimit)) << s.what;
        if (s.level < 3) {
            EXPECT_EQ(offer->price, s.price) << s.what;
        } else {
            // Level 3's price is the content's; it stays what the upgrade system says.
            EXPECT_EQ(offer->price, UpgradeSystem::GetCost(StackLimit)) << s.what;
            if (priceAtThree < 0) priceAtThree = offer->price;
            EXPECT_EQ(offer->price, priceAtThree) << s.what;
        }
        // A fresh look agrees with the one written over the last frame's view.
        const Autoplay::WorldView fresh = probe.Observe();
        ASSERT_EQ(fresh.upgradeZones.size(), view.upgradeZones.size()) << s.what;
        for (std::size_t z = 0; z < fresh.upgradeZones.size(); ++z) {
            ASSERT_EQ(fresh.upgradeZones[z].offers.size(), view.upgradeZones[z].offers.size()) << s.what;
            for (std::size_t o = 0; o < fresh.upgradeZones[z].offers.size(); ++o) {
                EXPECT_EQ(fresh.upgradeZones[z].offers[o].key, view.upgradeZones[z].offers[o].key) << s.what;
                EXPECT_EQ(fresh.upgradeZones[z].offers[o].level, view.upgradeZones[z].offers[o].level)
                    << s.what;
            }
        }
        EXPECT_EQ(fresh.unloadZones.size(), view.unloadZones.size()) << s.what;
        EXPECT_EQ(fresh.items.size(), view.items.size()) << s.what;
    }
}

} // namespace
