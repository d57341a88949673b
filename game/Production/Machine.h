#pragma once
// A machine turns items into money. The player's stack unloads items into its input slots; when
// the slots hold its recipe's inputs, it consumes them, works for the upgraded preparation time,
// then pays the consumed items' total price out as money objects on the money pile and counts
// one production towards the level's goal. In quick-sell mode it takes up to 750 inputs and
// produces without waiting.
//
// Settings (content): `machineID` (unique within the level; part of its save keys), `recipe`
// (a Recipe asset), `inputFormation` (its MachineFormation).
//
// A production only ever consumes items that have arrived in their slots: an item still flying
// in keeps its reserved slot and is used by a later production once it lands.
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "game/Framework/MyEvent.h"
#include "game/Production/MachineFormation.h"
#include "game/Production/Recipe.h"
#include "game/Stacking/StackUnloadTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ItemObject;
class Player;

namespace Kaldor::MachineSystem {

class Machine final : public Kaldor::Stacking::StackUnloadTarget {
public:
    CF_COMPONENT_NAME("Machine")

    enum class MachineState { Waiting = 0, Working = 1, InstanteWorking = 2 };
    static constexpr std::string_view PreparationTimeUpgradeKey = "Machine_PreparationTime";
    /// Vibration and sound effect of an item the machine took.
    static constexpr std::string_view UnloadVibrationKey = "Unload";
    static constexpr std::string_view UnloadSfxKey = "Unload";

    std::string machineID;
    std::shared_ptr<Recipe> recipe;
    engine::Handle<MachineFormation> inputFormation;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Raised with the preparation time when a production starts.
    MyEventSystem::MyEvent<float>& OnProductionStart() { return _onProductionStart; }
    MyEventSystem::MyEvent<>& OnProductionEnd() { return _onProductionEnd; }
    /// Raised every frame of a production with its progress.
    MyEventSystem::MyEvent<float>& OnProduction() { return _onProduction; }
    /// Raised when a production has paid out, with the total value of the money objects it added
    /// (what a floating "+amount" shows).
    MyEventSystem::MyEvent<std::int64_t>& OnPaidOut() { return _onPaidOut; }

    /// The input slots have a free one.
    bool HasRoom() const;
    /// The recipe's input keys, in recipe order.
    const std::vector<std::string>& GetInputKeys() const { return _inputKeys; }
    /// Grows whenever GetInputKeys() is filled again (as the machine wakes), so a reader that kept
    /// the keys of this machine compares one number instead of the list.
    std::uint64_t InputKeysVersion() const { return _inputKeysVersion; }
    /// Reserves a slot for an item that starts flying in and returns where it goes. Callers check
    /// HasRoom first; null when no slot is free.
    engine::Transform* GetLoadPoint(ItemObject* itemObject) override;
    /// An unloaded item has arrived in its slot.
    void AddItem(ItemObject* itemObject) override;
    /// No slot is used (items in flight count as used).
    bool IsEmpty() const;
    void SetState(MachineState state) { _machineState = state; }
    MachineState State() const { return _machineState; }
    void Limitless() { _isQuickSell = true; }
    void DefaultLimit() { _isQuickSell = false; }
    bool IsQuickSell() const { return _isQuickSell; }

    /// Starts a production when the machine waits and enough inputs have arrived.
    void MachineStartControl();
    void StartMachine();
    void Produce();

    /// Total price of the inputs consumed for the current production.
    float Price() const { return _price; }
    double EndTime() const { return _endTime; }

private:
    MachineState _machineState = MachineState::Waiting;
    double _endTime = 0.0;
    float _price = 0.f;
    std::vector<std::string> _inputKeys;
    std::uint64_t _inputKeysVersion = 0;
    bool _isQuickSell = false;
    bool _ready = false;
    engine::Handle<Player> _player;
    MyEventSystem::MyEvent<float> _onProductionStart;
    MyEventSystem::MyEvent<> _onProductionEnd;
    MyEventSystem::MyEvent<float> _onProduction;
    MyEventSystem::MyEvent<std::int64_t> _onPaidOut;
};

} // namespace Kaldor::MachineSystem
