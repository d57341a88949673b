#pragma once
// What the player sees a moment was worth, on the objects of the level. Each view sits beside the
// object it shows (content puts it on the same template) and listens to that object's channels, so
// the production code never knows it is watched.
//
//   MachineView          on a machine: the item it takes (a copy of that item's model over the
//                        machine), a bar that fills while a production runs, "+amount" at payout.
//   MoneyAreaView        on the money area: "+amount" over the player when the pile is collected.
//   LevelCompleteEffect  on the door: a burst from the "Confetti" pool and "Level complete!" as the
//                        won level's door opens.
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Types.h"
#include "game/Utilities/BigInteger.h"
#include "game/Utilities/QuaternionExtensions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kaldor::MachineSystem {
class Machine;
}
class MoneyArea;
class Door;

namespace Kaldor::Helpers {

class MachineView final : public engine::Component {
public:
    CF_COMPONENT_NAME("MachineView")

    engine::Handle<MachineSystem::Machine> machine;
    /// Where the copy of the input item's model goes, and how much larger it is shown.
    engine::Handle<engine::Transform> icon;
    float iconScale = 1.8f;
    /// Turn of the icon, degrees per second (0 holds it still).
    float iconSpin = 40.f;
    /// The bar's fill: scaled along x from 0 (idle) to 1 (payout due).
    engine::Handle<engine::Transform> progressFill;
    /// Where "+amount" appears, in the machine's space.
    engine::Vector3 amountPosition{0.f, 3.4f, 0.f};

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void ProductionStarted(float seconds);
    void ProductionProgress(float progress);
    void ProductionEnded();
    void PaidOut(std::int64_t amount);

    float Fill() const { return _fill; }

private:
    void BuildIcon();
    void SetFill(float fill);
    bool Subscribe(bool on);

    bool _subscribed = false;
    bool _iconBuilt = false;
    float _fill = 0.f;
    Kaldor::Extensions::EulerMemo _spinStep;
};

class MoneyAreaView final : public engine::Component {
public:
    CF_COMPONENT_NAME("MoneyAreaView")

    engine::Handle<MoneyArea> moneyArea;
    /// Where "+amount" appears, in the player's space.
    engine::Vector3 amountPosition{0.f, 3.f, 0.f};

    void Serialize(engine::Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

    void Collected(BigInteger amount);
};

class LevelCompleteEffect final : public engine::Component {
public:
    CF_COMPONENT_NAME("LevelCompleteEffect")

    /// The fanfare that plays with the burst.
    static constexpr std::string_view SfxKey = "LevelComplete";

    engine::Handle<Door> door;
    /// Bursts, in the door's space.
    std::vector<engine::Vector3> burstPoints{{-1.5f, 3.5f, -1.f}, {1.5f, 3.5f, -1.f}, {0.f, 4.5f, -1.f}};
    std::string text = "Level complete!";
    engine::Vector3 textPosition{0.f, 4.f, -1.f};
    engine::Color textColor{0.35f, 0.9f, 1.f, 1.f};

    void Serialize(engine::Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

    void Opened();
    int Played() const { return _played; }

private:
    int _played = 0;
};

} // namespace Kaldor::Helpers
