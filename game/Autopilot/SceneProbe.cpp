#include "game/Autopilot/SceneProbe.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Input/JoystickInput.h"
#include "game/Production/AreaManager.h"
#include "game/Production/Door.h"
#include "game/Production/Ground.h"
#include "game/Production/ItemObject.h"
#include "game/Production/Machine.h"
#include "game/Production/MoneyArea.h"
#include "game/Production/Player.h"
#include "game/Production/SpawnPoint.h"
#include "game/Production/UnloadArea.h"
#include "game/Stacking/StackSystem.h"

#include <algorithm>
#include <cmath>

namespace Autoplay {

using Kaldor::Joystick::JoystickInput;
using Kaldor::MachineSystem::Machine;

namespace {

// How much room to leave between the character and an obstacle on the map.
constexpr float Clearance = 0.1f;
// How far past the level's objects the map reaches.
constexpr float MapMargin = 3.f;
// Longest side of a level's map, in metres: 1000 x 1000 cells.
constexpr float MaxMapSide = 500.f;
const std::string NoKey;

FloorRect Footprint(const engine::Collider& c) {
    const engine::Bounds b = c.bounds();
    return {Flat(b.center), {b.extents.x, b.extents.z}};
}

/// The trigger collider that makes an object a zone, or null.
const engine::Collider* TriggerOf(const engine::GameObject& go) {
    for (const auto& component : go.Components())
        if (auto* c = dynamic_cast<const engine::Collider*>(component.get()); c && c->IsTrigger()) return c;
    return nullptr;
}

const engine::Collider* ColliderOf(const ItemObject& item) {
    if (auto* c = item.col.Get()) return c;
    return item.GetComponent<engine::Collider>();
}

void AddUnique(std::vector<std::string>& list, const std::string& key) {
    if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
}

} // namespace

engine::GameObject* SceneProbe::CurrentLevel() {
    const auto* manager = LevelManager::Instance();
    return manager ? manager->CurrentLevel() : nullptr;
}

int SceneProbe::CurrentLevelNumber() {
    const auto* manager = LevelManager::Instance();
    return manager && manager->CurrentLevel() ? manager->FakeLevel() : 0;
}

void SceneProbe::LookOver(engine::GameObject* level) {
    _level = engine::Handle<engine::GameObject>(level);
    _spawnPoints.clear();
    _zones.clear();
    _machines.clear();
    if (!level) return;
    for (auto* s : level->GetComponentsInChildren<SpawnPoint>(true))
        _spawnPoints.emplace_back(s);
    for (auto* z : level->GetComponentsInChildren<UnloadArea>(true))
        _zones.emplace_back(z);
    for (auto* m : level->GetComponentsInChildren<Machine>(true))
        _machines.emplace_back(m);

    _playerLayer = 0;
    _playerRadius = 0.45f;
    _playerHeight = 1.8f;
    if (const auto* player = Player::Instance()) {
        _playerLayer = player->gameObject()->Layer();
        if (const auto* capsule = player->GetComponent<engine::CapsuleCollider>()) {
            _playerRadius = capsule->Radius();
            _playerHeight = std::max(capsule->Height(), 2.f * capsule->Radius());
        } else if (const auto* sphere = player->GetComponent<engine::SphereCollider>()) {
            _playerRadius = sphere->Radius();
            _playerHeight = 2.f * sphere->Radius();
        }
    }

    // Items stop the character unless the layers it picks items from are all kept apart from its
    // own. (Their size is learnt as they show up: the piles spawn after the level is looked over.)
    _itemsStopPlayer = false;
    _itemHalfSize = 0.f;
    _sizedKinds.clear();
    if (const auto* player = Player::Instance())
        for (int layer = 0; layer < 32; ++layer)
            if (player->itemLayer.Contains(layer) &&
                !engine::Physics::GetIgnoreLayerCollision(_playerLayer, layer))
                _itemsStopPlayer = true;
}

bool SceneProbe::StopsPlayer(const engine::Collider& c) const {
    if (c.IsTrigger() || !c.IsActiveAndEnabled()) return false;
    if (const auto* body = c.attachedRigidbody(); body && !body->IsKinematic()) return false; // moves itself
    if (c.gameObject()->GetComponentInParent<ItemObject>()) return false; // items come and go
    return !engine::Physics::GetIgnoreLayerCollision(_playerLayer, c.gameObject()->Layer());
}

NavGrid SceneProbe::BuildNavGrid() const {
    engine::GameObject* level = _level.Get();
    if (!level) return {};
    engine::Bounds area;
    bool any = false;
    auto include = [&](const engine::Bounds& b) {
        if (!any) {
            area = b;
            any = true;
        } else {
            area.Encapsulate(b);
        }
    };
    for (const auto* c : level->GetComponentsInChildren<engine::Collider>())
        include(c->bounds());
    for (const auto* g : level->GetComponentsInChildren<Ground>()) {
        // A floor tile extends forward along z from its anchor.
        const engine::Vector3 at = g->transform()->Position();
        engine::Bounds b;
        b.SetMinMax(at - engine::Vector3(g->scale.x * 0.5f, 0.f, 0.f),
                    at + engine::Vector3(g->scale.x * 0.5f, 0.f, g->scale.z));
        include(b);
    }
    // The player joins the map when it stands near the level (a start just off the floor). One
    // placed far away would stretch the map over empty ground, one cell at a time; it stays off
    // the map, and the session reports that nothing can be reached.
    if (const auto* player = Player::Instance()) {
        engine::Bounds with = area;
        const engine::Bounds at(player->transform()->Position(), {});
        if (!any) {
            with = at;
        } else {
            with.Encapsulate(at);
        }
        const engine::Vector3 size = with.Max() - with.Min();
        if (!any || (size.x <= MaxMapSide && size.z <= MaxMapSide)) include(at);
    }
    if (!any) return {};
    {
        const engine::Vector3 size = area.Max() - area.Min();
        if (size.x > MaxMapSide || size.z > MaxMapSide) return {};
    }

    const Vector2 min = Flat(area.Min()) - Vector2(MapMargin);
    const Vector2 max = Flat(area.Max()) + Vector2(MapMargin);
    NavGrid grid(min, max, NavCellSize);
    // The character is a capsule standing on the floor: test spheres at the centres of its caps.
    const float radius = _playerRadius + Clearance;
    const float low = _playerRadius;
    const float high = std::max(low, _playerHeight - _playerRadius);
    grid.MarkFixed([&](Vector2 c) {
        for (const float y : {low, high}) {
            for (const auto* hit :
                 engine::Physics::OverlapSphere({c.x, y, c.y}, radius, engine::Physics::AllLayers,
                                                engine::QueryTriggerInteraction::Ignore))
                if (StopsPlayer(*hit)) return true;
        }
        return false;
    });
    return grid;
}

float SceneProbe::ItemObstacleRadius() const {
    return _itemsStopPlayer ? _itemHalfSize + _playerRadius + Clearance : 0.f;
}

std::vector<Vector2> SceneProbe::ItemObstacles(const WorldView& view) const {
    std::vector<Vector2> points;
    if (!_itemsStopPlayer) return points;
    points.reserve(view.items.size());
    for (const auto& item : view.items)
        points.push_back(item.position);
    return points;
}

WorldView SceneProbe::Observe() {
    WorldView v;
    engine::GameObject* level = CurrentLevel();
    if (level != _level.Get()) LookOver(level);
    auto* player = Player::Instance();
    auto* joystick = JoystickInput::Instance();
    v.levelRunning = level && player && joystick;
    if (!v.levelRunning) return v;

    v.joystickActive = !joystick->IsStopped() && joystick->IsActiveAndEnabled();
    v.joystickHeld = joystick->IsDragging();
    v.playerPosition = Flat(player->transform()->Position());
    v.collectRadius = player->CollectionAreaSize();
    if (const auto* stack = player->Stack()) {
        v.stackCount = stack->GetTotalCount();
        v.stackLimit = stack->StackLimit();
        v.stackKeys = stack->GetAllKeys();
    }

    v.items.reserve(_lastItemCount);
    for (const auto& s : _spawnPoints) {
        const SpawnPoint* spawn = s.Get();
        if (!spawn || spawn->IsDisabled()) continue;
        for (auto* child : spawn->transform()->Children()) {
            const auto* item = child->gameObject()->GetComponent<ItemObject>();
            if (!item || !item->IsActiveAndEnabled()) continue;
            const engine::Collider* c = ColliderOf(*item);
            if (!c || !c->IsActiveAndEnabled()) continue; // picked up, on its way to the stack
            const std::string& key = item->Item() ? item->Item()->Key() : NoKey;
            v.items.push_back({Flat(item->transform()->Position()), key});
            if (_sizedKinds.insert(key).second) { // every item of a kind has the same size
                const engine::Vector3 e = c->bounds().extents;
                _itemHalfSize = std::max(_itemHalfSize, std::sqrt(e.x * e.x + e.z * e.z));
            }
        }
    }

    _lastItemCount = v.items.size();

    for (const auto& z : _zones) {
        const UnloadArea* zone = z.Get();
        if (!zone || !zone->IsActiveAndEnabled()) continue;
        const engine::Collider* trigger = TriggerOf(*zone->gameObject());
        if (!trigger) continue;
        UnloadZoneView view;
        view.area = Footprint(*trigger);
        for (const auto& m : zone->machines)
            if (const Machine* machine = m.Get())
                for (const auto& key : machine->GetInputKeys())
                    AddUnique(view.acceptedKeys, key);
        // What the player would feed now: a key the zone offers whose chosen machine has room.
        for (const auto& key : zone->MachineInputKeys())
            if (const Machine* machine = zone->SelectMachine(key); machine && machine->HasRoom())
                view.keysWithRoom.push_back(key);
        v.unloadZones.push_back(std::move(view));
    }

    for (const auto& m : _machines)
        if (const Machine* machine = m.Get())
            if (machine->State() != Machine::MachineState::Waiting || !machine->IsEmpty())
                v.productionPending = true;

    if (auto* money = MoneyArea::Instance()) {
        if (const engine::Collider* trigger = TriggerOf(*money->gameObject())) {
            v.hasMoneyArea = true;
            v.moneyArea = Footprint(*trigger);
        }
        v.moneyCount = money->Count();
    }

    if (auto* door = Door::Instance()) {
        if (const auto* trigger = door->col.Get()) {
            v.hasDoor = true;
            v.doorEntrance = Flat(trigger->bounds().center);
        }
        v.doorOpen = door->IsOpen();
    }

    if (const auto* areas = AreaManager::Instance()) {
        v.produced = areas->CollectedItemCount();
        v.goal = areas->CollectableItemCount();
    }
    return v;
}

} // namespace Autoplay
