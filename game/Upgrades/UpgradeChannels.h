#pragma once
// What the upgrade, offer and rewarded components tell the parts of the game that come after them
// in the build (the player, the game canvas) without knowing them:
//
//   UpgradePanels::Open(UpgradePanel::Bank);              // an upgrade area asks for its panel
//   UpgradePanels::OnOpen().AddListener(this, &GameCanvas::OpenPanel);
//
//   PlayerRewards::OnBoostAccepted().Invoke(OfferType::CollectSpeed);  // the offer pop-up paid out
//   PlayerRewards::OnBoostAccepted().AddListener(this, &Player::AcceptBoost);
//
// Static channels, constant-initialised: they exist for the whole process and keep no state
// besides their listeners (components remove themselves when disabled or destroyed).
#include "game/Framework/MyEvent.h"
#include "game/Upgrades/OfferType.h"

/// The two screen panels of upgrade buttons.
enum class UpgradePanel { Character = 0, Bank = 1 };

class UpgradePanels {
public:
    UpgradePanels() = delete;
    /// A panel is to be shown (its buttons refreshed) or hidden.
    static MyEventSystem::MyEvent<UpgradePanel>& OnOpen() { return _onOpen; }
    static MyEventSystem::MyEvent<UpgradePanel>& OnClose() { return _onClose; }
    static void Open(UpgradePanel panel) { _onOpen.Invoke(panel); }
    static void Close(UpgradePanel panel) { _onClose.Invoke(panel); }

private:
    static constinit inline MyEventSystem::MyEvent<UpgradePanel> _onOpen;
    static constinit inline MyEventSystem::MyEvent<UpgradePanel> _onClose;
};

/// Rewards the player earned through a rewarded ad; the player grants them.
class PlayerRewards {
public:
    PlayerRewards() = delete;
    /// An offer's boost of this kind, for the booster duration.
    static MyEventSystem::MyEvent<OfferType>& OnBoostAccepted() { return _onBoostAccepted; }
    /// Quick sell: the stack goes into the machines, which produce at once.
    static MyEventSystem::MyEvent<>& OnQuickSellAccepted() { return _onQuickSellAccepted; }

private:
    static constinit inline MyEventSystem::MyEvent<OfferType> _onBoostAccepted;
    static constinit inline MyEventSystem::MyEvent<> _onQuickSellAccepted;
};
