#pragma once
// A machine's input slots: a pile of item-sized cells on a grid, gridSize.x by gridSize.y per
// layer, rising from the formation's anchor. A slot is reserved when an item starts flying in
// (GetPoint) and freed when the machine consumes the item (RemoveObject). The number of items of
// each input kind is saved per level and machine, together with whether a production was
// running, and the slots are refilled from it when the level starts.
//
// Settings (content): `gridSize` (slots per layer: columns along x, rows along z; (1, 1)),
// `space` (gap between slots, 0.35).
//
// Every cell has one placeholder object (named "Point") for as long as the formation lives; a
// new limit builds a new grid over the same placeholders, so a slot keeps its place and its
// placeholder whatever limits come and go (a quick-sell pile of 750 and back).
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Types.h"
#include "game/GridSystem/Grid.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ItemObject;
class Player;
namespace Kaldor::MachineSystem {
class Machine;
class Recipe;
} // namespace Kaldor::MachineSystem

class MachineFormation final : public engine::Component {
public:
    CF_COMPONENT_NAME("MachineFormation")

    using SlotGrid = Kaldor::GridSystem::Grid<engine::Transform*>;
    static constexpr std::string_view InputCapacityUpgradeKey = "Machine_InputCapacity";
    static constexpr std::string_view RunningKey = "Running";

    engine::Vector2Int gridSize{1, 1};
    float space = 0.35f;

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void OnDestroy() override;

    /// Sets up the slots for `recipe` with room for `limit` items of `size` and refills them
    /// from the store.
    void Init(Kaldor::MachineSystem::Machine* machine, const std::string& machineID,
              const engine::Vector3& size, int limit, const Kaldor::MachineSystem::Recipe& recipe);
    /// A new capacity. Items held stay where they are; the free slots are the first `limit`
    /// cells of the grid order that hold nothing.
    void SetLimit(int limit);
    /// Reserves the lowest free slot (earliest in the free list among equals) for an item that is
    /// on its way; null when no slot is free.
    engine::Transform* GetPoint(ItemObject* item);
    /// Frees the top slot (the last-used one if it lies in the topmost occupied layer, otherwise
    /// the earliest-used one of that layer) and returns its item; null when nothing is held.
    ItemObject* RemoveObject();
    /// The same choice among the slots whose item is of kind `key` and has arrived; null when
    /// there is none. Productions consume through this, so an item still flying is never taken.
    ItemObject* RemoveObject(std::string_view key);
    /// The item has arrived in its slot.
    void SetArrived(ItemObject* item);

    bool HasRoom() const { return !_emptyNodes.empty(); }
    bool HasNoItemObject() const { return _usedNodes.empty(); }
    /// Every input of the recipe is held at least `count` times, items in flight included.
    bool HasEnoughInput(const Kaldor::MachineSystem::Recipe& recipe) const;
    /// The same, counting arrived items only.
    bool HasEnoughArrivedInput(const Kaldor::MachineSystem::Recipe& recipe) const;
    /// Stores whether a production is under way.
    void ProductionState(bool value);
    /// On "Machine_InputCapacity": the rounded value becomes the limit.
    void UpgradeLimit(const std::string& key, double value);
    void Limitless();
    void DefaultLimit();
    /// A new placeholder: an empty root object named "Point".
    engine::Transform* NewPoint();

    int Limit() const { return _limit; }
    /// Items of a kind held (in flight included).
    int Count(std::string_view key) const;
    const std::vector<engine::Vector3Int>& EmptyNodes() const { return _emptyNodes; }
    const std::vector<engine::Vector3Int>& UsedNodes() const { return _usedNodes; }
    const SlotGrid* GetGrid() const { return _grid.get(); }
    engine::Transform* PlaceholderAt(const engine::Vector3Int& slot) const;
    ItemObject* ItemAt(const engine::Vector3Int& slot) const;
    bool HasArrived(const engine::Vector3Int& slot) const;
    const std::string& UniqueKey() const { return _uniqueKey; }
    const engine::Vector3& CellSize() const { return _cellSize; }

private:
    struct Less {
        bool operator()(const engine::Vector3Int& a, const engine::Vector3Int& b) const {
            if (a.y != b.y) return a.y < b.y;
            if (a.x != b.x) return a.x < b.x;
            return a.z < b.z;
        }
    };
    struct Slot {
        ItemObject* item = nullptr;
        std::string key;
        bool arrived = false;
    };
    ItemObject* Free(const engine::Vector3Int& slot);
    ItemObject* TopOf(const std::vector<engine::Vector3Int>& candidates);
    void SaveCount(const std::string& key) const;
    int ArrivedCount(const std::string& key) const;
    void Restore(const Kaldor::MachineSystem::Recipe& recipe);

    std::map<engine::Vector3Int, Slot, Less> _nodeMap;
    std::vector<engine::Vector3Int> _emptyNodes;
    std::vector<engine::Vector3Int> _usedNodes;
    std::map<std::string, std::vector<ItemObject*>, std::less<>> _itemMap;
    int _limit = 0;
    engine::Vector3 _cellSize{0.f};
    std::unique_ptr<SlotGrid> _grid;
    std::map<engine::Vector3Int, engine::Handle<engine::Transform>, Less> _placeholders;
    Kaldor::MachineSystem::Machine* _machine = nullptr;
    std::string _uniqueKey;
    bool _listeningToUpgrades = false;
    engine::Handle<Player> _player;
};
