/*
 * Runs a machine's production cycle as a small state machine. Awake checks the settings, lets the
 * formation restore saved items and sets _ready, without which nothing is accepted or started.
 * Start, AddItem and Produce all go through MachineStartControl, which consumes arrived inputs and
 * calls StartMachine; Update then waits for _endTime and calls Produce. The formation owns the
 * slots and the saved running flag, so it is told when a production begins and ends.
 */
#include "game/Production/Machine.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/Audio/AudioManager.h"
#include "game/Audio/VibrationManager.h"
#include "game/Framework/DebugLogExtensions.h"
#include "game/Production/AreaManager.h"
#include "game/Production/ItemAccess.h"
#include "game/Production/ItemObject.h"
#include "game/Production/MoneyArea.h"
#include "game/Production/Player.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <algorithm>
#include <cstdint>

namespace Kaldor::MachineSystem {

namespace {
double Now() {
    return engine::Time::TimeSinceStartAsDouble();
}
} // namespace

void Machine::Serialize(engine::Fields& f) {
    f("machineID", machineID)("recipe", recipe)("inputFormation", inputFormation);
}

void Machine::Awake() {
    const std::string where = "Machine \"" + Name() + "\"";
    if (!recipe) {
        engine::Log::Error(where + ": no recipe is set; the machine takes nothing");
        return;
    }
    auto* formation = inputFormation.Get();
    if (!formation) {
        engine::Log::Error(where + ": no inputFormation is set; the machine takes nothing");
        return;
    }
    if (machineID.empty()) engine::Log::Warning(where + ": machineID is empty; its save keys may clash");

    // One cell size serves all slots and comes from the first input, so the recipe must list at
    // least one: front() on an empty list is undefined.
    const engine::Vector3 size = recipe->inputs.front().item
                                     ? ProductionItems::SlotSizeOf(*recipe->inputs.front().item)
                                     : engine::Vector3(0.f);
    const int limit =
        static_cast<int>(UpgradeSystem::GetValueLong(MachineFormation::InputCapacityUpgradeKey));
    // Init refills the slots with saved items but starts nothing; the check in Start picks them
    // up.
    formation->Init(this, machineID, size, limit, *recipe);
    _inputKeys.clear();
    for (const auto& input : recipe->inputs)
        if (input.item) _inputKeys.push_back(ProductionItems::KeyOf(*input.item));
    ++_inputKeysVersion;
    _ready = true;
}

void Machine::Start() {
    if (auto* player = Player::Instance()) {
        _player = engine::Handle<Player>(player);
        player->QuickSellEnable().AddListener(this, &Machine::Limitless);
        player->QuickSellDisable().AddListener(this, &Machine::DefaultLimit);
    }
    MachineStartControl();
}

void Machine::OnDestroy() {
    if (auto* player = _player.Get()) {
        player->QuickSellEnable().RemoveListener(this, &Machine::Limitless);
        player->QuickSellDisable().RemoveListener(this, &Machine::DefaultLimit);
    }
}

bool Machine::HasRoom() const {
    auto* formation = inputFormation.Get();
    return _ready && formation && formation->HasRoom();
}

bool Machine::IsEmpty() const {
    auto* formation = inputFormation.Get();
    return !formation || formation->HasNoItemObject();
}

engine::Transform* Machine::GetLoadPoint(ItemObject* itemObject) {
    auto* formation = inputFormation.Get();
    return _ready && formation ? formation->GetPoint(itemObject) : nullptr;
}

void Machine::AddItem(ItemObject* itemObject) {
    if (!itemObject) return;
    const std::string& key = ProductionItems::KeyOf(*itemObject);
    if (std::find(_inputKeys.begin(), _inputKeys.end(), key) == _inputKeys.end()) {
        Kaldor::Extensions::DebugLogExtensions::LogError(this, key + " not found", engine::Color::Red());
        return;
    }
    if (auto* formation = inputFormation.Get()) formation->SetArrived(itemObject);
    // Does nothing while a production runs; Produce checks again when it ends, so the item is not
    // forgotten.
    MachineStartControl();
    Kaldor::Vibrations::VibrationManager::PlayVibration(UnloadVibrationKey);
    Kaldor::Audio::AudioManager::PlaySFX(UnloadSfxKey);
}

void Machine::MachineStartControl() {
    auto* formation = inputFormation.Get();
    if (!_ready || !formation || _machineState != MachineState::Waiting) return;
    // Every input is checked before any is removed, so a half-filled recipe consumes nothing. The
    // check also fails on an input without an item, which is why the loop below can dereference
    // input.item.
    if (!formation->HasEnoughArrivedInput(*recipe)) return;
    _price = 0.f;
    for (const auto& input : recipe->inputs) {
        const std::string& key = ProductionItems::KeyOf(*input.item);
        for (int i = 0; i < input.count; ++i) {
            ItemObject* item = formation->RemoveObject(key);
            if (!item) continue;
            _price += static_cast<float>(ProductionItems::PriceOf(*item));
            engine::Object::Destroy(item->gameObject(), 0.1f);
        }
    }
    StartMachine();
}

void Machine::StartMachine() {
    const double t = UpgradeSystem::GetValue(PreparationTimeUpgradeKey);
    _endTime = Now() + t;
    _machineState = _isQuickSell ? MachineState::InstanteWorking : MachineState::Working;
    _onProductionStart.Invoke(static_cast<float>(t));
    // Set once the inputs have left the saved counts, so that Restore knows to give one of each
    // kind back.
    if (auto* formation = inputFormation.Get()) formation->ProductionState(true);
}

void Machine::Update() {
    switch (_machineState) {
    case MachineState::Waiting:
        return;
    case MachineState::Working:
        // Quick sell switched on during a normal production drops the remaining wait: the case
        // falls through and pays out on this frame.
        if (!_isQuickSell) {
            const double now = Now();
            if (now >= _endTime) {
                Produce();
            } else {
                _onProduction.Invoke(static_cast<float>(
                    1.0 - (_endTime - now) / static_cast<double>(recipe->preparationTime)));
            }
            return;
        }
        [[fallthrough]];
    case MachineState::InstanteWorking:
        Produce();
        // Raised last, so listeners end the frame on 0 even when Produce has already started the
        // next production.
        _onProduction.Invoke(0.f);
        return;
    }
}

void Machine::Produce() {
    // Must come before MachineStartControl below, which returns at once unless the state is
    // Waiting.
    _machineState = MachineState::Waiting;
    if (auto* areas = AreaManager::Instance()) areas->CollectItem();
    std::int64_t paid = 0;
    if (auto* moneyArea = MoneyArea::Instance()) {
        for (const auto& output : recipe->outputs) {
            const int n = output.count;
            // Each output splits the full consumed price over its own count. A price of 10 with a
            // count of 4 gives 2.5, which rounds to 2, so that output adds 8.
            const double value =
                engine::Mathf::RoundHalfToEven(static_cast<double>(_price / static_cast<float>(n)));
            moneyArea->AddMoney(n, static_cast<std::int64_t>(value));
            paid += static_cast<std::int64_t>(n) * static_cast<std::int64_t>(value);
        }
    }
    if (auto* player = Player::Instance()) player->Production().Invoke();
    _onProductionEnd.Invoke();
    _onPaidOut.Invoke(paid);
    // Cleared before the next start sets it; the other way round, a running production would be
    // saved as stopped and Restore would give nothing back for it.
    if (auto* formation = inputFormation.Get()) formation->ProductionState(false);
    MachineStartControl();
}

} // namespace Kaldor::MachineSystem

CF_REGISTER_COMPONENT(Kaldor::MachineSystem::Machine);
