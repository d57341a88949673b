#pragma once
// Which upgrade the autopilot buys when it stands in an upgrade zone: the policy looks at the
// offers of the zone's panel (each upgrade's key, level, price, whether it can be paid now) and
// the balance, and names one offer to tap, or none. The autopilot walks into a zone when the
// policy would buy something there, taps the chosen button, and asks again after each purchase.
//
//   auto policy = std::make_shared<Autoplay::CheapestAffordableUpgrade>();
//   Autopilot::Options options;
//   options.upgradePolicy = policy;          // null: the autopilot buys nothing (--no-upgrades)
//
// Policies are plain objects over plain data, so a balance tool can plug in its own and tests can
// feed them by hand.
#include "game/Utilities/BigInteger.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Autoplay {

/// One button of an upgrade panel, as the player reads it.
struct UpgradeOffer {
    std::string key;
    int level = 1;
    /// No next level (the button shows "MAX").
    bool maxed = false;
    /// The next level's price (meaningless when maxed).
    double price = 0.0;
    /// The button can be tapped now: not maxed and the balance covers the price.
    bool affordable = false;
};

class UpgradePolicy {
public:
    virtual ~UpgradePolicy() = default;
    /// The offer to buy now (an index into `offers`), or nothing.
    virtual std::optional<std::size_t> Choose(const std::vector<UpgradeOffer>& offers,
                                              const BigInteger& money) = 0;
    virtual std::string_view Name() const = 0;
};

/// The cheapest affordable upgrade (the first listed on a tie).
class CheapestAffordableUpgrade final : public UpgradePolicy {
public:
    std::optional<std::size_t> Choose(const std::vector<UpgradeOffer>& offers,
                                      const BigInteger& money) override;
    std::string_view Name() const override { return "cheapest-affordable"; }
};

} // namespace Autoplay
