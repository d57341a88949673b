#pragma once
// The two zones of the factory floor that open a panel of upgrade buttons while the player stands
// in them: the character upgrade area (the player's upgrades) and the bank upgrade area (the
// machines'). Entering one closes the other's panel first, so one panel shows at a time.
//
// The zone's trigger collider sits on the same object; the panels belong to the game canvas,
// which hears of these requests through UpgradePanels.
#include "engine/content/Registry.h"
#include "game/Upgrades/UpgradeChannels.h"

class UpgradeAreaBase : public engine::Component {
public:
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnDisable() override;

    bool IsOpen() const { return _isOpen; }
    virtual UpgradePanel Panel() const = 0;

private:
    bool _isOpen = false;
};

class CharacterUpgradeArea final : public UpgradeAreaBase {
public:
    CF_COMPONENT_NAME("CharacterUpgradeArea")
    UpgradePanel Panel() const override { return UpgradePanel::Character; }
};

class BankUpgradeArea final : public UpgradeAreaBase {
public:
    CF_COMPONENT_NAME("BankUpgradeArea")
    UpgradePanel Panel() const override { return UpgradePanel::Bank; }
};
