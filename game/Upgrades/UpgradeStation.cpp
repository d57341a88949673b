/*
 * Sells an upgrade to a player who walks onto a spot on the floor. The trigger passes the player
 * to Activate, the station's next Update makes one attempt to buy, and leaving the trigger resets
 * the station. The stored level and price are read back from the upgrade system for the texts, so
 * they have to be redrawn after a purchase.
 */
#include "game/Upgrades/UpgradeStation.h"

#include "engine/core/GameObject.h"
#include "engine/math/FloatText.h"
#include "engine/physics/Collider.h"
#include "game/Framework/MyPrefs.h"
#include "game/Money/MoneySystem.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <cmath>
#include <cstdint>
#include <string>

CF_REGISTER_COMPONENT(UpgradeStation);
CF_REGISTER_COMPONENT(UpgradeStationTrigger);

void UpgradeStation::Serialize(engine::Fields& f) {
    f("titleText", titleText)("levelText", levelText)("priceText", priceText)(
        "backgroundIconRenderer", backgroundIconRenderer)("whiteSquare", whiteSquare)(
        "greenSquare", greenSquare)("triggerArea", triggerArea)("moneyTarget", moneyTarget)("upgradeData",
                                                                                            upgradeData);
}

void UpgradeStation::Start() {
    UpdateText();
    Activate(nullptr);
}

// Whole costs are printed directly: 250 becomes "250$". Below 1e15 a double holds whole numbers
// exactly and they fit a long long. For 12.5, zero decimals do not read back as the cost but one
// does, giving "12.5$".
std::string UpgradeStation::PriceText(double cost) {
    if (std::isfinite(cost) && std::abs(cost) < 1e15 && cost == std::floor(cost))
        return std::to_string(static_cast<long long>(cost)) + "$";
    // The fewest decimals that read back as the cost (the web toolchain has no
    // floating-point to_chars).
    for (int decimals = 0; decimals < 9; ++decimals) {
        std::string text = engine::FixedFloatText(cost, decimals);
        if (engine::ParseDecimal(text) == cost) return text + "$";
    }
    return engine::FixedFloatText(cost, 9) + "$";
}

void UpgradeStation::UpdateText() {
    const std::string key = Key();
    // Without a key there is no upgrade to describe, so the texts stay as the scene has them.
    if (key.empty()) return;
    if (UpgradeSystem::CanUpgrade(key)) {
        if (auto* t = levelText.Get())
            t->SetText("LEVEL " + std::to_string(Wexa::Utilities::MyPrefs::GetInt(key, 1)));
        if (auto* t = priceText.Get()) t->SetText(PriceText(UpgradeSystem::GetCost(key)));
    } else {
        if (auto* t = levelText.Get()) t->SetText("MAX");
        if (auto* t = priceText.Get()) t->SetText("");
        // With no level left to sell, the trigger area is switched off so that it starts no
        // further attempts.
        if (auto* area = triggerArea.Get()) area->SetActive(false);
    }
}

// Null means nobody is here: the white square shows and no purchase is pending. A player turns the
// square green and arms one attempt.
void UpgradeStation::Activate(engine::GameObject* player) {
    _player = engine::Handle<engine::GameObject>(player);
    if (auto* w = whiteSquare.Get()) w->SetActive(player == nullptr);
    if (auto* g = greenSquare.Get()) g->SetActive(player != nullptr);
    _isActive = player != nullptr;
}

void UpgradeStation::Update() {
    if (!_isActive) return;
    // The player object may have been destroyed since it entered, in which case the attempt is
    // dropped.
    if (!_player) {
        _isActive = false;
        return;
    }
    Upgrade();
}

void UpgradeStation::Upgrade() {
    // Cleared before the checks, so a failed attempt uses up the visit as well. With 200 money and
    // a cost of 250 nothing happens, and the player has to step out and in again to retry.
    _isActive = false;
    const std::string key = Key();
    if (key.empty() || !UpgradeSystem::CanUpgrade(key)) return;
    const BigInteger cost(static_cast<std::int64_t>(UpgradeSystem::GetCost(key)));
    if (MoneySystem::CurrentMoney() >= cost) {
        UpgradeSystem::Upgrade(key);
        UpdateText();
    }
}

void UpgradeStationTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (auto* station = Station()) station->Activate(other.gameObject());
}

void UpgradeStationTrigger::OnTriggerExit(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (auto* station = Station()) station->Activate(nullptr);
}
