/*
 * Turns a snapshot of the game's upgrades and money into one decision: which upgrade key to buy
 * next, if any. ShoppingList::FromGame takes the snapshot, a policy's Choose picks a key from it,
 * and PanelPolicy maps that key to an index among one panel's offers. The choice is made over the
 * whole shop, so a panel that does not sell the chosen key gets no purchase, even if it has
 * something affordable. Only the best-value policy keeps state: LevelPlayed must be called after a
 * level for its estimates to replace the cheapest-first fallback.
 */
#include "game/Autopilot/BalancePolicy.h"

#include "game/Production/Machine.h"
#include "game/Production/MachineFormation.h"
#include "game/Money/MoneySystem.h"
#include "game/Production/Player.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <algorithm>

namespace Autoplay {

namespace {

// Returns a pointer into shop.options, valid only while that list lives unchanged, or null when
// nothing is affordable. The strict comparison keeps the earlier option when costs tie.
const UpgradeOption* CheapestAffordable(const ShoppingList& shop) {
    const UpgradeOption* best = nullptr;
    for (const auto& o : shop.options)
        if (shop.CanAfford(o) && (!best || o.cost < best->cost)) best = &o;
    return best;
}

class NoUpgrades final : public BalancePolicy {
public:
    std::string_view Name() const override { return "none"; }
    std::optional<std::string> Choose(const ShoppingList&) const override { return std::nullopt; }
    bool BuysUpgrades() const override { return false; }
};

class Cheapest : public BalancePolicy {
public:
    std::string_view Name() const override { return "cheapest"; }
    std::optional<std::string> Choose(const ShoppingList& shop) const override {
        if (const auto* o = CheapestAffordable(shop)) return o->key;
        return std::nullopt;
    }
};

class BestValue final : public BalancePolicy {
public:
    std::string_view Name() const override { return "best-value"; }
    std::optional<std::string> Choose(const ShoppingList& shop) const override {
        const UpgradeOption* best = nullptr;
        double bestRatio = 0.0;
        // Zero seconds means no level has been reported yet, so the ratios are skipped and the
        // fallback below decides.
        if (_last.seconds > 0.0) {
            for (const auto& o : shop.options) {
                const double ratio =
                    EstimatedSaving(o, _last) / static_cast<double>(std::max<std::int64_t>(o.cost, 1));
                // Starting from 0 with a strict comparison leaves out options with no estimated
                // saving. Affordability is ignored here on purpose: 8 s for 200 coins (0.04) beats
                // 1 s for 50 (0.02) even with only 60 coins in hand, and then nothing is bought
                // yet.
                if (ratio > bestRatio) {
                    best = &o;
                    bestRatio = ratio;
                }
            }
        }
        // Nothing to learn from yet (the first level, or nothing the estimate knows): the cheapest.
        if (!best) best = CheapestAffordable(shop);
        if (best && shop.CanAfford(*best)) return best->key;
        return std::nullopt; // saving up for it
    }
    // Each summary replaces the previous one, so estimates rest on the latest level alone.
    void LevelPlayed(const LevelSummary& summary) override { _last = summary; }

private:
    LevelSummary _last;
};

// Buys exactly as its base does; PilotOptionsFor turns TakesBoosts into the takeOffers option.
class CheapestWithBoosts final : public Cheapest {
public:
    std::string_view Name() const override { return "offers"; }
    bool TakesBoosts() const override { return true; }
};

/// value/next for upgrades that grow, next/value for those that shrink: the factor the affected
/// time is multiplied by.
double Shrink(double value, double next, bool grows) {
    // A factor of 1 means no saving, and this also keeps the division below away from zero.
    if (value <= 0.0 || next <= 0.0) return 1.0;
    // Growing from 4 to 5 gives 4/5 = 0.8, and shrinking from 0.5 to 0.4 gives 0.8 too. A change
    // in the wrong direction is clamped to 1 and so counts as no saving.
    return std::clamp(grows ? value / next : next / value, 0.0, 1.0);
}

} // namespace

ShoppingList ShoppingList::FromGame() {
    ShoppingList shop;
    shop.money = MoneySystem::CurrentMoney();
    for (const auto& [key, data] : UpgradeSystem::UpgradeMap()) {
        // Filtered first, so level + 1 is read only for upgrades that can still rise.
        if (!UpgradeSystem::CanUpgrade(key)) continue;
        const int level = UpgradeSystem::GetLevel(key);
        shop.options.push_back({key, level, static_cast<std::int64_t>(UpgradeSystem::GetCost(key)),
                                data->GetValue(level), data->GetValue(level + 1)});
    }
    return shop;
}

// Example: collecting 60 s, 100 items at 0.2 s, unloading 30 s and money 10 s give 20 s of
// pick-ups, 40 s of walking to items and 80 s of trips. A stack limit going from 4 to 5 then
// affects 40 s and saves 40 * (1 - 0.8) = 8 s.
double EstimatedSaving(const UpgradeOption& o, const LevelSummary& last) {
    // The pick-ups themselves take one collect interval each; the rest of collecting is walking
    // between items, and about half of all walking is the trips between the piles and the zones.
    const double pickUps = std::min(last.collecting, last.itemsCarried * last.collectInterval);
    const double walkingToItems = std::max(0.0, last.collecting - pickUps);
    const double trips = walkingToItems + last.unloading + last.takingMoney;
    double affected = 0.0;
    bool grows = true;
    if (o.key == Player::StackSpeedUpgradeKey) {
        affected = pickUps;
        grows = false;
    } else if (o.key == Player::StackLimitUpgradeKey) {
        affected = 0.5 * trips;
    } else if (o.key == Player::CollectionAreaSizeUpgradeKey) {
        affected = 0.5 * walkingToItems;
    } else if (o.key == MachineFormation::InputCapacityUpgradeKey) {
        // Standing in a zone whose machines are full.
        affected = 0.5 * last.unloading;
    } else if (o.key == Kaldor::MachineSystem::Machine::PreparationTimeUpgradeKey) {
        affected = last.waiting + 0.5 * last.unloading;
        grows = false;
    }
    // An unrecognised key leaves affected at 0, so it saves 0.
    return affected * (1.0 - Shrink(o.value, o.nextValue, grows));
}

const std::vector<std::string_view>& BalancePolicyNames() {
    // These must match the names compared in MakeBalancePolicy and returned by each Name().
    static const std::vector<std::string_view> names = {"none", "cheapest", "best-value", "offers"};
    return names;
}

// Every call makes a new object, so two best-value policies never share what they learned.
std::shared_ptr<BalancePolicy> MakeBalancePolicy(std::string_view name) {
    if (name == "none") return std::make_shared<NoUpgrades>();
    if (name == "cheapest") return std::make_shared<Cheapest>();
    if (name == "best-value") return std::make_shared<BestValue>();
    if (name == "offers") return std::make_shared<CheapestWithBoosts>();
    return nullptr;
}

std::optional<std::size_t> PanelPolicy::Choose(const std::vector<UpgradeOffer>& offers,
                                               const BigInteger& money) {
    ShoppingList shop = ShoppingList::FromGame();
    // The caller's balance replaces the one just read, so the policy judges by the same money the
    // panel was asked with.
    shop.money = money;
    const auto key = _policy->Choose(shop);
    if (!key) return std::nullopt;
    for (std::size_t i = 0; i < offers.size(); ++i)
        if (offers[i].key == *key && offers[i].affordable && !offers[i].maxed) return i;
    return std::nullopt;
}

// A null policy is accepted and yields neither purchases nor offers.
Autopilot::Options PilotOptionsFor(const std::shared_ptr<BalancePolicy>& policy) {
    Autopilot::Options options;
    options.upgradePolicy =
        policy && policy->BuysUpgrades() ? std::make_shared<PanelPolicy>(policy) : nullptr;
    options.takeOffers = policy && policy->TakesBoosts();
    return options;
}

PolicySupport AutopilotSupport() {
    // The autopilot buys at the upgrade panels and, when asked, takes in-world offers and quick sell.
    return {true, true};
}

// Buying is checked before boosts, so a policy lacking both is told only about buying.
std::string WhyUnavailable(const BalancePolicy& policy) {
    const PolicySupport can = AutopilotSupport();
    if (policy.BuysUpgrades() && !can.buysUpgrades)
        return "policy \"" + std::string(policy.Name()) +
               "\" buys upgrades at the upgrade panels, which the autopilot cannot use yet";
    if (policy.TakesBoosts() && !can.takesBoosts)
        return "policy \"" + std::string(policy.Name()) +
               "\" takes in-world offers and quick sell, which the autopilot cannot use yet";
    return {};
}

} // namespace Autoplay
