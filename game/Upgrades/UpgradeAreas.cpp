#include "game/Upgrades/UpgradeAreas.h"

#include "engine/physics/Collider.h"

CF_REGISTER_COMPONENT(CharacterUpgradeArea);
CF_REGISTER_COMPONENT(BankUpgradeArea);

void UpgradeAreaBase::OnTriggerStay(engine::Collider& other) {
    if (_isOpen || !other.CompareTag("Player")) return;
    _isOpen = true;
    const UpgradePanel other_ =
        Panel() == UpgradePanel::Character ? UpgradePanel::Bank : UpgradePanel::Character;
    UpgradePanels::Close(other_);
    UpgradePanels::Open(Panel());
}

void UpgradeAreaBase::OnTriggerExit(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    _isOpen = false;
    UpgradePanels::Close(Panel());
}

void UpgradeAreaBase::OnDisable() {
    // A zone that goes away (the level ends) while the player stands in it takes its panel along.
    if (!_isOpen) return;
    _isOpen = false;
    UpgradePanels::Close(Panel());
}
