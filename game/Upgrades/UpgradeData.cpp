/*
 * Ties the fields of an upgrade asset to their names in content and registers the type so that
 * assets can be loaded.
 */
#include "game/Upgrades/UpgradeData.h"

void UpgradeData::Serialize(engine::Fields& f) {
    f("key", key)("title", title)("backgroundIconSprite", backgroundIconSprite)("baseValue", baseValue)(
        "increment", increment)("levelLimit", levelLimit)("maxValue", maxValue)("values", values)(
        "basePrice", basePrice)("priceRatio", priceRatio)("prices", prices)("totalPrice", totalPrice);
}

CF_REGISTER_ASSET(UpgradeData);
