#pragma once
// One upgrade's configuration: its key (also the stored key of its level), how its value grows
// with the level, and the price table. Only `key`, `baseValue`, `increment`, `levelLimit` and
// `prices` are read by the game; the rest are authoring aids kept with the asset.
#include "engine/content/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

class UpgradeData final : public engine::Asset {
public:
    CF_ASSET_NAME("UpgradeData")

    std::string key;
    std::string title;
    std::string backgroundIconSprite;
    double baseValue = 1;
    double increment = 1;
    int levelLimit = 10;
    double maxValue = 0;
    std::vector<double> values;
    int basePrice = 100;
    float priceRatio = 1.5f;
    /// Entry L is the price of going from level L to level L + 1; entry 0 is never read.
    std::vector<std::int64_t> prices;
    std::string totalPrice;

    const std::string& Key() const { return key; }
    /// baseValue + increment * (level - 1).
    double GetValue(int level) const { return baseValue + increment * (level - 1); }
    bool HasPrice(int level) const { return level >= 0 && static_cast<std::size_t>(level) < prices.size(); }
    /// prices[level]; 0 when the table has no such entry (check HasPrice).
    std::int64_t GetPrice(int level) const {
        return HasPrice(level) ? prices[static_cast<std::size_t>(level)] : 0;
    }

    void Serialize(engine::Fields& f) override;
};
