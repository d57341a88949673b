/*
 * Tracks which input slots of a machine are free, reserved or filled, and mirrors the item count
 * per key into the saved preferences. GetPoint moves a slot from _emptyNodes to _usedNodes,
 * SetArrived marks its item as landed, and the RemoveObject overloads free it again through TopOf
 * and Free. _usedNodes, _nodeMap and _itemMap describe the same items and must change together.
 * SetLimit rebuilds only the grid and the free slots, so Init has to run it before Restore puts
 * saved items back.
 */
#include "game/Production/MachineFormation.h"

#include "engine/content/Prototype.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/math/Mathf.h"
#include "game/Framework/MyPrefs.h"
#include "game/Production/FieldHelpers.h"
#include "game/Production/Item.h"
#include "game/Production/ItemAccess.h"
#include "game/Production/ItemManager.h"
#include "game/Production/ItemObject.h"
#include "game/Production/Machine.h"
#include "game/Production/Player.h"
#include "game/Production/Recipe.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <algorithm>
#include <cmath>

using Kaldor::MachineSystem::Recipe;
using Wexa::Utilities::MyPrefs;

void MachineFormation::Serialize(engine::Fields& f) {
    ProductionFields::ReadInt2(f, "gridSize", gridSize);
    f("space", space);
}

void MachineFormation::Init(Kaldor::MachineSystem::Machine* machine, const std::string& machineID,
                            const engine::Vector3& size, int limit, const Recipe& recipe) {
    _machine = machine;
    // Shown level 3 and machineID "oven" give "3_oven_"; the count of an item with the key "Box"
    // is then saved under "3_oven_Box".
    _uniqueKey = std::to_string(CurrentFakeLevel()) + "_" + machineID + "_";
    _cellSize = size + engine::Vector3(space);
    SetLimit(limit);
    if (!_listeningToUpgrades) {
        UpgradeSystem::OnUpgraded().AddListener(this, &MachineFormation::UpgradeLimit);
        _listeningToUpgrades = true;
    }
    for (const auto& input : recipe.inputs)
        if (input.item) _itemMap[ProductionItems::KeyOf(*input.item)];
    Restore(recipe);
}

void MachineFormation::Restore(const Recipe& recipe) {
    const bool wasRunning = MyPrefs::GetInt(_uniqueKey + std::string(RunningKey), 0) == 1;
    // All counts are read before a slot is filled, because GetPoint saves the count so far: with 5
    // saved, the first item placed would overwrite it with 1.
    std::vector<std::pair<const Item*, int>> counts;
    int total = 0;
    for (const auto& input : recipe.inputs) {
        if (!input.item) continue;
        // A production cut short by quitting gives back one input of each kind.
        const int n = std::max(0, MyPrefs::GetInt(_uniqueKey + ProductionItems::KeyOf(*input.item), 0)) +
                      (wasRunning ? 1 : 0);
        counts.emplace_back(input.item.get(), n);
        total += n;
    }

    // A pile saved during quick sell can be larger than the capacity now; it comes back whole
    // and stays above the limit until it is consumed, as it would have without the restart.
    const int limit = _limit;
    // With a capacity of 10 and 14 saved items, the grid is built for 14 so that each finds a
    // slot.
    if (total > static_cast<int>(_emptyNodes.size())) SetLimit(total + static_cast<int>(_usedNodes.size()));

    for (auto& [item, n] : counts) {
        const engine::TemplateRef t = ProductionItems::TemplateOf(*item);
        for (int i = 0; i < n; ++i) {
            engine::GameObject* go = t ? engine::InstantiateCopy(t) : nullptr;
            ItemObject* itemObject = go ? go->GetComponent<ItemObject>() : nullptr;
            if (!itemObject) {
                engine::Log::Error("Machine slots \"" + _uniqueKey + "\": the template of item \"" +
                                   ProductionItems::KeyOf(*item) +
                                   "\" has no ItemObject; the saved item is dropped");
                if (go) engine::Object::DestroyImmediate(go);
                continue;
            }
            engine::Transform* point = GetPoint(itemObject);
            ProductionItems::MarkLoaded(*itemObject);
            go->transform()->SetParent(point, false);
            go->transform()->SetLocalPosition(engine::Vector3(0.f));
            go->transform()->SetLocalRotation(engine::IdentityRotation());
            go->transform()->SetLocalScale(engine::Vector3(1.f));
            // A restored item does not fly in, so it counts as landed at once; otherwise no
            // production could consume it.
            SetArrived(itemObject);
        }
    }
    // Used slots keep their items here; only the free list is cut back to the real capacity.
    if (_limit != limit) SetLimit(limit);
    // The interrupted production's inputs are back in the slots; until one starts again none is
    // running, so a second restart does not hand them out once more.
    if (wasRunning) ProductionState(false);
}

// Creates an object without a parent, which is why OnDestroy has to destroy the placeholders
// itself.
engine::Transform* MachineFormation::NewPoint() {
    return (new engine::GameObject("Point"))->transform();
}

// Rebuilds the grid and the free list for a new capacity without taking items out of used slots. A
// gridSize of 3 by 2 with a limit of 10 needs ceil(10 / 6) = 2 layers, so 12 nodes, of which the
// first 10 may be offered. A limit of zero or less gives no layers.
void MachineFormation::SetLimit(int limit) {
    _limit = limit;
    const int perLayer = gridSize.x * gridSize.y;
    const int layers =
        perLayer > 0 && limit > 0
            ? static_cast<int>(std::ceil(static_cast<double>(limit) / static_cast<double>(perLayer)))
            : 0;
    _grid = std::make_unique<SlotGrid>(
        engine::Vector3Int(gridSize.x, layers, gridSize.y), _cellSize, transform()->Position(),
        engine::Vector3(0.5f, 0.f, 0.5f), [] { return static_cast<engine::Transform*>(nullptr); }, false);
    _emptyNodes.clear();
    int index = 0;
    for (auto* node : _grid->GetAllNodes()) {
        const engine::Vector3Int slot = node->GridCoordinates();
        // Placeholders are kept by slot across rebuilds, since restored items are parented to
        // them; a new one is made only where the slot has none.
        auto& placeholder = _placeholders[slot];
        if (!placeholder) placeholder = engine::Handle<engine::Transform>(NewPoint());
        node->SetData(placeholder.Get());
        placeholder->SetPosition(node->WorldPosition());
        // Used slots count towards the limit too: with 4 of the first 10 nodes taken, 6 are listed
        // as free.
        if (index++ < limit && !_nodeMap.count(slot)) _emptyNodes.push_back(slot);
    }
}

// Reserves the free slot in the lowest layer, the earliest listed on a tie, so layers fill from
// the bottom.
engine::Transform* MachineFormation::GetPoint(ItemObject* item) {
    if (_emptyNodes.empty() || !item) return nullptr;
    std::size_t best = 0;
    for (std::size_t i = 1; i < _emptyNodes.size(); ++i)
        if (_emptyNodes[i].y < _emptyNodes[best].y) best = i;
    const engine::Vector3Int slot = _emptyNodes[best];
    _emptyNodes.erase(_emptyNodes.begin() + static_cast<std::ptrdiff_t>(best));
    _usedNodes.push_back(slot);
    const std::string& key = ProductionItems::KeyOf(*item);
    _nodeMap[slot] = Slot{item, key, false};
    _itemMap[key].push_back(item);
    // Saved at reservation, so an item still in flight is part of the count restored after a
    // restart.
    SaveCount(key);
    return PlaceholderAt(slot);
}

// Frees the candidate in the highest layer. The search starts from the last one and changes only
// for a strictly higher one: layers 0, 1, 1 give the third, layers 1, 1, 0 the first.
ItemObject* MachineFormation::TopOf(const std::vector<engine::Vector3Int>& candidates) {
    if (candidates.empty()) return nullptr;
    engine::Vector3Int choice = candidates.back();
    for (const auto& slot : candidates)
        if (slot.y > choice.y) choice = slot;
    return Free(choice);
}

// Takes from all used slots, so unlike the overload below it can return an item still in flight.
ItemObject* MachineFormation::RemoveObject() {
    return TopOf(_usedNodes);
}

ItemObject* MachineFormation::RemoveObject(std::string_view key) {
    std::vector<engine::Vector3Int> candidates;
    for (const auto& slot : _usedNodes) {
        const Slot& s = _nodeMap.at(slot);
        if (s.arrived && s.key == key) candidates.push_back(slot);
    }
    return TopOf(candidates);
}

ItemObject* MachineFormation::Free(const engine::Vector3Int& slot) {
    auto it = _nodeMap.find(slot);
    if (it == _nodeMap.end()) return nullptr;
    const Slot s = it->second;
    _nodeMap.erase(it);
    // Relies on _usedNodes and _nodeMap listing the same slots; erasing at end() would be
    // undefined.
    _usedNodes.erase(std::find(_usedNodes.begin(), _usedNodes.end(), slot));
    _emptyNodes.push_back(slot);
    auto& items = _itemMap[s.key];
    if (auto pos = std::find(items.begin(), items.end(), s.item); pos != items.end()) items.erase(pos);
    SaveCount(s.key);
    return s.item;
}

void MachineFormation::SetArrived(ItemObject* item) {
    for (auto& [slot, s] : _nodeMap)
        if (s.item == item) {
            s.arrived = true;
            return;
        }
}

// Counts reserved slots as well as landed items: with one landed and one in flight, a need of 2 is
// met here but not in HasEnoughArrivedInput.
bool MachineFormation::HasEnoughInput(const Recipe& recipe) const {
    for (const auto& input : recipe.inputs)
        if (!input.item || Count(ProductionItems::KeyOf(*input.item)) < input.count) return false;
    return true;
}

bool MachineFormation::HasEnoughArrivedInput(const Recipe& recipe) const {
    for (const auto& input : recipe.inputs)
        if (!input.item || ArrivedCount(ProductionItems::KeyOf(*input.item)) < input.count) return false;
    return true;
}

int MachineFormation::Count(std::string_view key) const {
    auto it = _itemMap.find(key);
    return it == _itemMap.end() ? 0 : static_cast<int>(it->second.size());
}

int MachineFormation::ArrivedCount(const std::string& key) const {
    int n = 0;
    for (const auto& [slot, s] : _nodeMap)
        if (s.arrived && s.key == key) ++n;
    return n;
}

void MachineFormation::SaveCount(const std::string& key) const {
    MyPrefs::SetInt(_uniqueKey + key, Count(key));
}

void MachineFormation::ProductionState(bool value) {
    MyPrefs::SetInt(_uniqueKey + std::string(RunningKey), value ? 1 : 0);
}

void MachineFormation::UpgradeLimit(const std::string& key, double value) {
    if (key != InputCapacityUpgradeKey) return;
    SetLimit(static_cast<int>(engine::Mathf::RoundHalfToEven(value)));
}

void MachineFormation::Limitless() {
    SetLimit(Player::UnlimitedStackCapacity); // quick sell: as many as a boosted stack holds
}

// Items above the normal capacity stay until they are taken out, as SetLimit leaves used slots
// alone.
void MachineFormation::DefaultLimit() {
    SetLimit(static_cast<int>(UpgradeSystem::GetValueLong(InputCapacityUpgradeKey)));
}

engine::Transform* MachineFormation::PlaceholderAt(const engine::Vector3Int& slot) const {
    auto it = _placeholders.find(slot);
    return it == _placeholders.end() ? nullptr : it->second.Get();
}

ItemObject* MachineFormation::ItemAt(const engine::Vector3Int& slot) const {
    auto it = _nodeMap.find(slot);
    return it == _nodeMap.end() ? nullptr : it->second.item;
}

bool MachineFormation::HasArrived(const engine::Vector3Int& slot) const {
    auto it = _nodeMap.find(slot);
    return it != _nodeMap.end() && it->second.arrived;
}

void MachineFormation::Start() {
    if (auto* player = Player::Instance()) {
        _player = engine::Handle<Player>(player);
        player->QuickSellEnable().AddListener(this, &MachineFormation::Limitless);
        player->QuickSellDisable().AddListener(this, &MachineFormation::DefaultLimit);
    }
}

// The flag and the handle record which listeners were added, so a formation that was never
// initialised or found no player removes none.
void MachineFormation::OnDestroy() {
    if (_listeningToUpgrades)
        UpgradeSystem::OnUpgraded().RemoveListener(this, &MachineFormation::UpgradeLimit);
    _listeningToUpgrades = false;
    if (auto* player = _player.Get()) {
        player->QuickSellEnable().RemoveListener(this, &MachineFormation::Limitless);
        player->QuickSellDisable().RemoveListener(this, &MachineFormation::DefaultLimit);
    }
    // The slots and what they hold go with the machine.
    for (auto& [slot, placeholder] : _placeholders)
        if (auto* p = placeholder.Get()) engine::Object::Destroy(p->gameObject());
    _placeholders.clear();
    _grid.reset();
}

CF_REGISTER_COMPONENT(MachineFormation);
