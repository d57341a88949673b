#pragma once
// An in-world upgrade pad: 3D texts show the level and price of its upgrade, and the player
// standing on it buys the next level, one level per visit (step off and on again for the next).
// A maxed station shows "MAX" and hides its trigger.
//
// Settings (content): `titleText`, `levelText`, `priceText` (TextMesh), `backgroundIconRenderer`,
// `whiteSquare` / `greenSquare` (idle and active highlights), `triggerArea` (the pad's trigger
// object, with an UpgradeStationTrigger), `moneyTarget` (not read), `upgradeData` (the asset of
// the upgrade sold).
//
// UpgradeStationTrigger sits on the pad's trigger: a collider tagged "Player" entering it
// activates the station with that object, leaving it deactivates the station.
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderComponents.h"
#include "game/Upgrades/UpgradeData.h"

#include <memory>
#include <string>

class UpgradeStation final : public engine::Component {
public:
    CF_COMPONENT_NAME("UpgradeStation")

    engine::Handle<engine::TextMesh> titleText, levelText, priceText;
    engine::Handle<engine::GameObject> backgroundIconRenderer;
    engine::Handle<engine::GameObject> whiteSquare, greenSquare;
    engine::Handle<engine::GameObject> triggerArea;
    engine::Handle<engine::Transform> moneyTarget;
    std::shared_ptr<UpgradeData> upgradeData;

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void Update() override;

    void UpdateText();
    /// The player standing on the pad (null: nobody); a purchase waits for the next frame.
    void Activate(engine::GameObject* player);
    void Upgrade();

    bool IsActive() const { return _isActive; }
    /// The price as the station writes it: the cost's decimal text and "$" ("1500$").
    static std::string PriceText(double cost);

private:
    std::string Key() const { return upgradeData ? upgradeData->Key() : std::string(); }

    engine::Handle<engine::GameObject> _player;
    bool _isActive = false;
};

class UpgradeStationTrigger final : public engine::Component {
public:
    CF_COMPONENT_NAME("UpgradeStationTrigger")

    engine::Handle<UpgradeStation> upgradeStation;
    UpgradeStation* Station() const { return upgradeStation.Get(); }

    void Serialize(engine::Fields& f) override { f("upgradeStation", upgradeStation); }
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};
