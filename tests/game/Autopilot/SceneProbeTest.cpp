// What the autopilot's probe reads of the upgrade panels in the shipped game: it keeps what the
// panels offer between frames, so every change that matters (a level bought, a level granted, the
// balance going up or down, another level loaded) must show in the next look.
#include "tests/game/Upgrades/GameUiSupport.h"

#include "game/Autopilot/SceneProbe.h"
#include "game/Money/MoneySystem.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <cstdint>
#include <functional>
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
    // Prices come from the content's tables; the balance is set around them.
    const auto price = [] {
        return BigInteger(static_cast<std::int64_t>(UpgradeSystem::GetCost(StackLimit)));
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int level;
        bool affordable;
    };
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
        s.change();
        probe.Observe(view);
        ASSERT_TRUE(view.levelRunning) << s.what;
        const auto offer = OfferOf(view, StackLimit);
        ASSERT_TRUE(offer) << s.what;
        EXPECT_EQ(offer->level, s.level) << s.what;
        EXPECT_EQ(offer->level, UpgradeSystem::GetLevel(StackLimit)) << s.what;
        EXPECT_EQ(offer->maxed, !UpgradeSystem::CanUpgrade(StackLimit)) << s.what;
        EXPECT_EQ(offer->price, UpgradeSystem::GetCost(StackLimit)) << s.what;
        EXPECT_EQ(offer->affordable, UpgradeSystem::CanPurchase(StackLimit)) << s.what;
        EXPECT_EQ(offer->affordable, s.affordable) << s.what;
        // A fresh look agrees with the one written over the last frame's view.
        const Autoplay::WorldView fresh = probe.Observe();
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

} // namespace
