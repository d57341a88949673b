/*
 * Picks an upgrade in one pass over the offers, relying on their affordable flags rather than the
 * balance.
 */
#include "game/Autopilot/UpgradePolicy.h"

namespace Autoplay {

std::optional<std::size_t> CheapestAffordableUpgrade::Choose(const std::vector<UpgradeOffer>& offers,
                                                             const BigInteger&) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const UpgradeOffer& o = offers[i];
        if (o.maxed || !o.affordable) continue;
        // Strict comparison keeps the earlier index: prices 50, 30, 30 give 1.
        if (!best || o.price < offers[*best].price) best = i;
    }
    return best;
}

} // namespace Autoplay
