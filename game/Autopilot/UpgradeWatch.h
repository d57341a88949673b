#pragma once
// Counts the upgrade levels gained while it lives, whoever bought them (a tap on a panel, a
// station, a rewarded ad). What the upgrade system answers about levels and prices changes only
// with such a gain, so a cache of those answers keyed by the count stays true until it grows.
#include "game/Upgrades/UpgradeSystem.h"

#include <cstdint>
#include <string>

namespace Autoplay {

class UpgradeWatch {
public:
    UpgradeWatch() {
        UpgradeSystem::OnUpgraded().AddListener(this, [this](const std::string&, double) { ++_gains; });
    }
    ~UpgradeWatch() { UpgradeSystem::OnUpgraded().RemoveListener(this); }
    UpgradeWatch(const UpgradeWatch&) = delete;
    UpgradeWatch& operator=(const UpgradeWatch&) = delete;

    /// Levels gained since construction.
    std::uint64_t Gains() const { return _gains; }

private:
    std::uint64_t _gains = 0;
};

} // namespace Autoplay
