#include "game/Upgrades/UpgradeStation.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/Framework/MyPrefs.h"
#include "game/Production/Money/MoneySystem.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <charconv>
#include <cmath>
#include <cstdint>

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

std::string UpgradeStation::PriceText(double cost) {
    char buf[64];
    std::to_chars_result r{};
    if (std::isfinite(cost) && std::abs(cost) < 1e15 && cost == std::floor(cost))
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(cost));
    else
        r = std::to_chars(buf, buf + sizeof buf, cost);
    return std::string(buf, r.ptr) + "$";
}

void UpgradeStation::UpdateText() {
    const std::string key = Key();
    if (key.empty()) return;
    if (UpgradeSystem::CanUpgrade(key)) {
        if (auto* t = levelText.Get())
            t->SetText("LEVEL " + std::to_string(Wexa::Utilities::MyPrefs::GetInt(key, 1)));
        if (auto* t = priceText.Get()) t->SetText(PriceText(UpgradeSystem::GetCost(key)));
    } else {
        if (auto* t = levelText.Get()) t->SetText("MAX");
        if (auto* t = priceText.Get()) t->SetText("");
        if (auto* area = triggerArea.Get()) area->SetActive(false);
    }
}

void UpgradeStation::Activate(engine::GameObject* player) {
    _player = engine::Handle<engine::GameObject>(player);
    if (auto* w = whiteSquare.Get()) w->SetActive(player == nullptr);
    if (auto* g = greenSquare.Get()) g->SetActive(player != nullptr);
    _isActive = player != nullptr;
}

void UpgradeStation::Update() {
    if (!_isActive) return;
    if (!_player) {
        _isActive = false;
        return;
    }
    Upgrade();
}

void UpgradeStation::Upgrade() {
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
