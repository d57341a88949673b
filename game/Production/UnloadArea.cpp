#include "game/Production/UnloadArea.h"

#include "engine/core/Log.h"
#include "game/Framework/DebugLogExtensions.h"
#include "game/Production/Player.h"

#include <algorithm>

using Kaldor::MachineSystem::Machine;

void UnloadArea::Serialize(engine::Fields& f) {
    f("machines", machines);
    // Quick sell ends when the first three machines have run empty, so a zone needs three. (A
    // template may leave the list to the level that places it; Awake reports a zone left without.)
    if (f.Has("machines") && static_cast<int>(machines.size()) < QuickSellMachineCount)
        f.Fail(f.Child("machines"), "an unload zone feeds at least " + std::to_string(QuickSellMachineCount) +
                                        " machines, this one " + std::to_string(machines.size()));
}

void UnloadArea::Awake() {
    if (static_cast<int>(machines.size()) < QuickSellMachineCount)
        engine::Log::Error("UnloadArea \"" + Name() + "\": it feeds " + std::to_string(machines.size()) +
                           " machines; an unload zone needs at least " +
                           std::to_string(QuickSellMachineCount));
}

void UnloadArea::Start() {
    if (auto* player = Player::Instance()) {
        _player = engine::Handle<Player>(player);
        player->QuickSellEnable().AddListener(this, &UnloadArea::QuickSellOn);
    }
}

void UnloadArea::OnDestroy() {
    if (auto* player = _player.Get())
        player->QuickSellEnable().RemoveListener(this, &UnloadArea::QuickSellOn);
}

std::vector<std::string> UnloadArea::MachineInputKeys() const {
    std::vector<std::string> keys;
    for (const auto& handle : machines) {
        Machine* machine = handle.Get();
        if (!machine || !machine->HasRoom()) continue;
        for (auto& key : machine->GetInputKeys())
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

Machine* UnloadArea::SelectMachine(std::string_view key) const {
    for (const auto& handle : machines) {
        Machine* machine = handle.Get();
        if (!machine) continue;
        const auto& keys = machine->GetInputKeys();
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return machine;
    }
    return nullptr;
}

void UnloadArea::Update() {
    if (_isQuickSell) MachinesInputControl();
}

void UnloadArea::MachinesInputControl() {
    // Quick sell can start with every machine empty (the machines ran dry during the ad, or the
    // character walked away): the pour has not reached them yet, and ending the mode now would
    // take a paid reward without pouring anything. The mode ends once nothing is left to pour.
    if (const auto* player = _player.Get();
        player && player->IsQuickSell() && !player->QuickSellKeys().empty())
        return;
    // Content always gives three or more; a zone built in code with fewer checks the ones it has.
    const std::size_t count = std::min<std::size_t>(machines.size(), QuickSellMachineCount);
    for (std::size_t i = 0; i < count; ++i) {
        Machine* machine = machines[i].Get();
        if (machine && !machine->IsEmpty()) return;
    }
    _isQuickSell = false;
    if (auto* player = Player::Instance()) player->QuickSellDisable().Invoke();
    Kaldor::Extensions::DebugLogExtensions::Log(this, "QuickSell Off");
}

CF_REGISTER_COMPONENT(UnloadArea);
