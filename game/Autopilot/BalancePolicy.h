#pragma once
// The balance simulator's spending policies: which upgrade to buy next, if any, looking at the
// whole shop (every upgrade, whichever panel sells it) and at where the last level's time went,
// and whether to take the in-world offers and quick sell. A policy only chooses; walking to the
// panel and tapping the button is the autopilot's business.
//
//   auto policy = Autoplay::MakeBalancePolicy("cheapest");
//   while (auto key = policy->Choose(Autoplay::ShoppingList::FromGame())) tap the button of *key;
//   ... level done:
//   policy->LevelPlayed(summary);
//
// Policies (by name):
//   none        buys nothing;
//   cheapest    the cheapest upgrade it can afford, again and again while the money lasts;
//   best-value  the upgrade that shortens the next level most per coin, from where the last
//               level's time went; it saves up for that one rather than buying a cheaper one;
//   offers      as cheapest, and it also takes the in-world offers and quick sell.
#include "game/Autopilot/Autopilot.h"
#include "game/Autopilot/UpgradePolicy.h"
#include "game/Utilities/BigInteger.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Autoplay {

/// One upgrade that can still be bought.
struct UpgradeOption {
    std::string key;
    int level = 1;
    /// Price of the next level.
    std::int64_t cost = 0;
    /// Value at the current level and at the next.
    double value = 0.0;
    double nextValue = 0.0;
};

/// What the shop holds at one moment.
struct ShoppingList {
    BigInteger money = 0;
    /// Every upgrade below its level limit, in the game's registration order.
    std::vector<UpgradeOption> options;

    bool CanAfford(const UpgradeOption& o) const { return money >= o.cost; }
    /// The game's upgrades and balance as they stand.
    static ShoppingList FromGame();
};

/// Where a level's time went, by what the autopilot was doing (game seconds).
struct LevelSummary {
    int level = 0;
    double seconds = 0.0;
    double collecting = 0.0;  ///< walking to items and picking them up
    double unloading = 0.0;   ///< carrying to an unload zone and standing while it empties
    double takingMoney = 0.0; ///< walking into the money area
    double waiting = 0.0;     ///< standing by while the machines work
    double buying = 0.0;      ///< walking to an upgrade zone and tapping its panel
    double other = 0.0;       ///< an ad on screen, nothing to do, walking out through the door
    int itemsCarried = 0;
    /// Seconds between two pick-ups while it was played.
    double collectInterval = 0.0;
};

class BalancePolicy {
public:
    virtual ~BalancePolicy() = default;

    virtual std::string_view Name() const = 0;
    /// The key of the upgrade to buy now, or nothing to stop buying for now.
    virtual std::optional<std::string> Choose(const ShoppingList& shop) const = 0;
    /// Told after every level, for policies that learn from it.
    virtual void LevelPlayed(const LevelSummary&) {}

    /// Whether the policy buys upgrades at the panels at all.
    virtual bool BuysUpgrades() const { return true; }
    /// Whether it takes in-world offers and quick sell.
    virtual bool TakesBoosts() const { return false; }
};

/// The names MakeBalancePolicy knows, in the order to show them.
const std::vector<std::string_view>& BalancePolicyNames();
/// The policy of that name, or null for a name it does not know.
std::shared_ptr<BalancePolicy> MakeBalancePolicy(std::string_view name);

/// Seconds the next level saves with `option` bought, estimated from where the last level's
/// time went (0 for an upgrade the estimate does not know).
double EstimatedSaving(const UpgradeOption& option, const LevelSummary& last);

/// A balance policy at the upgrade panels, as the autopilot asks: of a panel's offers it picks the
/// policy's choice from the whole shop when this panel sells it and it can be paid now, so the
/// autopilot walks to the zone whose panel holds that choice.
class PanelPolicy final : public UpgradePolicy {
public:
    explicit PanelPolicy(std::shared_ptr<BalancePolicy> policy);
    ~PanelPolicy() override;
    std::optional<std::size_t> Choose(const std::vector<UpgradeOffer>& offers,
                                      const BigInteger& money) override;
    std::string_view Name() const override { return _policy->Name(); }

private:
    std::shared_ptr<BalancePolicy> _policy;
    /// The shop as last read from the game. The autopilot asks once per zone and frame; the
    /// shop's levels and prices change only with an upgrade (counted by the watch) or another
    /// level (another game may be running), so it is read again only then.
    std::unique_ptr<UpgradeWatch> _watch;
    ShoppingList _shop;
    bool _shopValid = false;
    std::uint64_t _shopGains = 0;
    engine::Handle<engine::GameObject> _shopLevel;
};

/// Autopilot options that play `policy` (no panel policy at all for one that buys nothing).
Autopilot::Options PilotOptionsFor(const std::shared_ptr<BalancePolicy>& policy);

/// What this build's autopilot can do with a policy. Buying needs the upgrade panels on the
/// floor, boosts need the in-world offers and quick sell.
struct PolicySupport {
    bool buysUpgrades = false;
    bool takesBoosts = false;
};
PolicySupport AutopilotSupport();
/// Why the autopilot cannot play `policy` as it is meant (empty when it can).
std::string WhyUnavailable(const BalancePolicy& policy);

} // namespace Autoplay
