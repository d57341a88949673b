#pragma once
// A trigger zone in front of a group of machines (its collider is tagged "UnloadArea"). While the
// player stands in it, the player feeds its stack into these machines one item per physics step;
// the zone answers which kinds the machines can take now and which machine gets a kind. It also
// ends quick-sell mode, for the whole game, once its first three machines have all run empty.
//
// Settings (content): `machines` (the machines it feeds, in priority order; at least three).
#include "engine/content/Registry.h"
#include "game/Production/Machine.h"

#include <string>
#include <string_view>
#include <vector>

class Player;

class UnloadArea final : public engine::Component {
public:
    CF_COMPONENT_NAME("UnloadArea")

    static constexpr std::string_view Tag = "UnloadArea";
    static constexpr int QuickSellMachineCount = 3;

    std::vector<engine::Handle<Kaldor::MachineSystem::Machine>> machines;

    /// Fewer than three machines is a content error naming the file and the field.
    void Serialize(engine::Fields& f) override;
    /// A zone still without three machines once built is reported.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// The kinds the machines can take now: machines without a free slot are skipped; each key
    /// once, in order of first appearance.
    std::vector<std::string> MachineInputKeys() const;
    /// The first machine whose inputs include `key`, full or not; null when none takes it.
    Kaldor::MachineSystem::Machine* SelectMachine(std::string_view key) const;
    void QuickSellOn() { _isQuickSell = true; }
    void QuickSellOff() { _isQuickSell = false; }
    bool IsQuickSell() const { return _isQuickSell; }
    /// Ends quick-sell mode when the first three machines are empty.
    void MachinesInputControl();

private:
    bool _isQuickSell = false;
    engine::Handle<Player> _player;
};
