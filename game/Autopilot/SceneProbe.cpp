#include "game/Autopilot/SceneProbe.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/Autopilot/UpgradeWatch.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Input/JoystickInput.h"
#include "game/Money/MoneySystem.h"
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
#include "game/UI/GameCanvas.h"
#include "game/Upgrades/UpgradeAreas.h"
#include "game/Upgrades/UpgradeButton.h"
#include "game/Upgrades/UpgradeStation.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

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
        if (auto* c = engine::ComponentAs<engine::Collider>(component.get()); c && c->IsTrigger()) return c;
    return nullptr;
}

const engine::Collider* ColliderOf(const ItemObject& item) {
    if (auto* c = item.col.Get()) return c;
    return item.GetComponent<engine::Collider>();
}

void AddUnique(std::vector<std::string>& list, const std::string& key) {
    if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
}

/// A stamp no reading of any probe had before. (Only grows; nothing to reset between tests.)
std::uint64_t NextStamp() {
    static std::atomic<std::uint64_t> s_stamps{0};
    return ++s_stamps;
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

SceneProbe::SceneProbe() : _upgradeWatch(std::make_unique<UpgradeWatch>()) {}
SceneProbe::~SceneProbe() = default;

void SceneProbe::LookOver(engine::GameObject* level) {
    _level = engine::Handle<engine::GameObject>(level);
    _offers.clear();
    _offersStamp = NextStamp();
    _spawnPoints.clear();
    _piles.clear();
    _itemsStamp = 0;
    _zones.clear();
    _zoneAreas.clear();
    _zoneKeys.clear();
    _machines.clear();
    _upgradeAreas.clear();
    _upgradeAreaRects.clear();
    _zoneOffers.clear();
    _stationPads.clear();
    if (!level) return;
    for (auto* t : level->GetComponentsInChildren<UpgradeStationTrigger>(true))
        if (const engine::Collider* c = TriggerOf(*t->gameObject())) _stationPads.push_back(Footprint(*c));
    for (auto* a : level->GetComponentsInChildren<UpgradeAreaBase>(true))
        _upgradeAreas.emplace_back(a);
    _upgradeAreaRects.assign(_upgradeAreas.size(), ZoneArea{});
    _zoneOffers.assign(_upgradeAreas.size(), ZoneOffers{});
    for (auto* s : level->GetComponentsInChildren<SpawnPoint>(true))
        _spawnPoints.emplace_back(s);
    _piles.assign(_spawnPoints.size(), PileCache{});
    for (auto* z : level->GetComponentsInChildren<UnloadArea>(true))
        _zones.emplace_back(z);
    _zoneAreas.assign(_zones.size(), ZoneArea{});
    _zoneKeys.assign(_zones.size(), ZoneKeys{});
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

NavGrid SceneProbe::BuildNavGrid(bool avoidUpgradeStations) const {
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
    // A cell is blocked when a collider that stops the character touches either of its spheres.
    const float radius = _playerRadius + Clearance;
    const float low = _playerRadius;
    const float high = std::max(low, _playerHeight - _playerRadius);
    const float mid = 0.5f * (low + high);

    // What may stop the character anywhere on the map: one look at the physics world for a
    // sphere holding every cell's spheres, each collider's shape kept with its bounding box.
    struct Stopper {
        engine::geom::Shape shape;
        engine::geom::Aabb box;
    };
    std::vector<Stopper> stoppers;
    {
        const Vector2 centre = 0.5f * (min + max);
        const float reach = 0.5f * glm::distance(min, max) + (high - low) + radius + 1.f;
        for (const engine::Collider* c :
             engine::Physics::OverlapSphere({centre.x, mid, centre.y}, reach, engine::Physics::AllLayers,
                                            engine::QueryTriggerInteraction::Ignore)) {
            if (!StopsPlayer(*c)) continue;
            const engine::geom::Shape shape = c->WorldShape();
            stoppers.push_back({shape, shape.Bounds()});
        }
    }
    // Whether a box comes within `reach` of a point (a sphere round the point touches it).
    const auto near = [](const engine::geom::Aabb& box, const engine::Vector3& p, float reach) {
        const engine::Vector3 out = glm::max(glm::max(box.min - p, p - box.max), engine::Vector3(0.f));
        return glm::dot(out, out) <= reach * reach;
    };

    // Most of a floor is open. A sphere round a square block of cells holds both test spheres of
    // each of its cells, so a collider whose box stays clear of it touches none of them: blocks
    // of 8 x 8 cells keep the colliders that come near them, their 2 x 2 blocks the ones of those
    // that come near them, and a cell tests its spheres against the shapes of its 2 x 2 block's
    // colliders alone, as the physics world would test them (the boxes only pass over colliders,
    // with room to spare, so they change no answer). Blocks are looked at as a cell needs them.
    struct Blocks {
        int shift = 0; // cells across a block: 1 << shift
        int across = 0;
        float reach = 0.f;
        std::vector<std::uint32_t> first; // per block: its colliders in `near`; ~0u: not looked at yet
        std::vector<std::uint32_t> count;
        std::vector<std::uint32_t> near; // indices into `stoppers`
    };
    const auto makeBlocks = [&](int shift) {
        Blocks b;
        b.shift = shift;
        const int size = 1 << shift;
        b.across = (grid.Width() + size - 1) / size;
        const int down = (grid.Height() + size - 1) / size;
        const float halfSpan = 0.5f * static_cast<float>(size - 1) * grid.CellSize();
        // A little more than needed, so rounding cannot leave out what a cell's sphere touches.
        b.reach = std::sqrt(2.f * halfSpan * halfSpan + 0.25f * (high - low) * (high - low)) + radius + 0.05f;
        b.first.assign(static_cast<std::size_t>(b.across) * static_cast<std::size_t>(down), ~0u);
        b.count.assign(b.first.size(), 0);
        return b;
    };
    Blocks large = makeBlocks(3), small = makeBlocks(1);
    // Finds the colliders of `from` (all of them when null) that come near block `index` of `blocks`.
    const auto fill = [&](Blocks& blocks, std::size_t index, const std::uint32_t* from,
                          std::uint32_t fromCount) {
        const int size = 1 << blocks.shift;
        const int bx = static_cast<int>(index % static_cast<std::size_t>(blocks.across));
        const int by = static_cast<int>(index / static_cast<std::size_t>(blocks.across));
        const float halfSpan = 0.5f * static_cast<float>(size - 1) * grid.CellSize();
        const Vector2 centre = grid.CenterOf({bx * size, by * size}) + Vector2(halfSpan);
        const engine::Vector3 at{centre.x, mid, centre.y};
        blocks.first[index] = static_cast<std::uint32_t>(blocks.near.size());
        for (std::uint32_t k = 0; k < fromCount; ++k) {
            const std::uint32_t s = from ? from[k] : k;
            if (near(stoppers[s].box, at, blocks.reach)) blocks.near.push_back(s);
        }
        blocks.count[index] = static_cast<std::uint32_t>(blocks.near.size()) - blocks.first[index];
    };
    // The block of `blocks` holding `cell`, its colliders found the first time it is asked for.
    const auto blockOf = [&](Blocks& blocks, NavGrid::Cell cell, const std::uint32_t* from,
                             std::uint32_t fromCount) -> std::size_t {
        const std::size_t index =
            static_cast<std::size_t>(cell.y >> blocks.shift) * static_cast<std::size_t>(blocks.across) +
            static_cast<std::size_t>(cell.x >> blocks.shift);
        if (blocks.first[index] == ~0u) fill(blocks, index, from, fromCount);
        return index;
    };
    // Past this distance from a collider's box a cell's sphere cannot touch it, however the shape
    // test rounds.
    const float cellReach = radius + 0.01f;
    grid.MarkFixed([&](NavGrid::Cell cell, Vector2 c) {
        if (avoidUpgradeStations)
            for (const FloorRect& pad : _stationPads)
                if (pad.Contains(c, -radius)) return true;
        const std::size_t l = blockOf(large, cell, nullptr, static_cast<std::uint32_t>(stoppers.size()));
        if (large.count[l] == 0) return false;
        const std::size_t b = blockOf(small, cell, large.near.data() + large.first[l], large.count[l]);
        const std::uint32_t count = small.count[b];
        if (count == 0) return false;
        const std::uint32_t* near2 = small.near.data() + small.first[b];
        for (const float y : {low, high}) {
            const engine::Vector3 at{c.x, y, c.y};
            std::optional<engine::geom::Shape> sphere;
            for (std::uint32_t k = 0; k < count; ++k) {
                const Stopper& stopper = stoppers[near2[k]];
                if (!near(stopper.box, at, cellReach)) continue;
                if (!sphere) sphere = engine::geom::Shape::MakeSphere(at, radius);
                if (engine::geom::Overlap(*sphere, stopper.shape)) return true;
            }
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

void SceneProbe::ReadPile(const SpawnPoint& spawn, PileCache& pile) {
    pile.items.clear();
    for (auto* child : spawn.transform()->Children()) {
        const auto* item = child->gameObject()->GetComponent<ItemObject>();
        if (!item || !item->IsActiveAndEnabled()) continue;
        const engine::Collider* c = ColliderOf(*item);
        if (!c || !c->IsActiveAndEnabled()) continue; // picked up, on its way to the stack
        const std::string& key = item->Item() ? item->Item()->Key() : NoKey;
        pile.items.push_back({Flat(item->transform()->Position()), key});
        if (!_sizedKinds.contains(key)) { // every item of a kind has the same size
            _sizedKinds.insert(key);
            const engine::Vector3 e = c->bounds().extents;
            _itemHalfSize = std::max(_itemHalfSize, std::sqrt(e.x * e.x + e.z * e.z));
        }
    }
    pile.valid = true;
    pile.version = spawn.gameObject()->TreeVersion();
}

WorldView SceneProbe::Observe() {
    WorldView v;
    Observe(v);
    return v;
}

namespace {

/// `view` as a fresh WorldView, its lists kept: the stack keys and items with their stamps (the
/// probe decides whether they are still current), the zones to be overwritten in place (their key
/// lists keep their storage too; the counts are set as they are filled).
void ResetKeepingStorage(WorldView& view) {
    auto stackKeys = std::move(view.stackKeys);
    auto items = std::move(view.items);
    auto unloadZones = std::move(view.unloadZones);
    auto upgradeZones = std::move(view.upgradeZones);
    const std::uint64_t stackKeysStamp = view.stackKeysStamp;
    const std::uint64_t itemsStamp = view.itemsStamp;
    view = WorldView{};
    view.stackKeys = std::move(stackKeys);
    view.items = std::move(items);
    view.unloadZones = std::move(unloadZones);
    view.upgradeZones = std::move(upgradeZones);
    view.stackKeysStamp = stackKeysStamp;
    view.itemsStamp = itemsStamp;
}

void ClearList(std::vector<std::string>& list, std::uint64_t& stamp) {
    list.clear();
    stamp = 0;
}
void ClearList(std::vector<ItemView>& list, std::uint64_t& stamp) {
    list.clear();
    stamp = 0;
}

/// The next element of `list` to fill (`used` so far), reusing the one already there.
template <class T> T& NextSlot(std::vector<T>& list, std::size_t& used) {
    if (used == list.size()) list.emplace_back();
    return list[used++];
}

} // namespace

void SceneProbe::Observe(WorldView& v) {
    ResetKeepingStorage(v);
    std::size_t unloadZones = 0;
    std::size_t upgradeZones = 0;
    bool stackKeysRead = false;
    bool itemsRead = false;
    struct Trim { // whatever the way out, the lists end with what this frame filled
        WorldView& v;
        std::size_t& unload;
        std::size_t& upgrade;
        bool& stackKeys;
        bool& items;
        ~Trim() {
            v.unloadZones.resize(unload);
            v.upgradeZones.resize(upgrade);
            if (!stackKeys) ClearList(v.stackKeys, v.stackKeysStamp);
            if (!items) ClearList(v.items, v.itemsStamp);
        }
    } trim{v, unloadZones, upgradeZones, stackKeysRead, itemsRead};
    engine::GameObject* level = CurrentLevel();
    if (level != _level.Get()) LookOver(level);
    auto* player = Player::Instance();
    auto* joystick = JoystickInput::Instance();
    v.levelRunning = level && player && joystick;
    if (!v.levelRunning) return;

    v.joystickActive = !joystick->IsStopped() && joystick->IsActiveAndEnabled();
    v.joystickHeld = joystick->IsDragging();
    v.playerPosition = Flat(player->transform()->Position());
    v.collectRadius = player->CollectionAreaSize();
    if (auto* stack = player->Stack()) {
        v.stackCount = stack->GetTotalCount();
        v.stackLimit = stack->StackLimit();
        if (_stackOf.Get() != stack || _stackVersion != stack->LandedVersion() || _stackKeysStamp == 0) {
            _stackKeys = stack->GetAllKeys();
            _stackOf = engine::Handle<Kaldor::Stacking::StackSystem>(stack);
            _stackVersion = stack->LandedVersion();
            _stackKeysStamp = NextStamp();
        }
        if (v.stackKeysStamp != _stackKeysStamp) {
            v.stackKeys = _stackKeys;
            v.stackKeysStamp = _stackKeysStamp;
        }
        stackKeysRead = true;
    }

    // The floor's items are the piles' items in spawn point order, put together again only when a
    // pile changed, came or went.
    bool pilesChanged = _itemsStamp == 0;
    for (std::size_t i = 0; i < _spawnPoints.size(); ++i) {
        const SpawnPoint* spawn = _spawnPoints[i].Get();
        PileCache& pile = _piles[i];
        // Activation from above is not in the version; the items are inactive with their parent.
        const bool shown = spawn && !spawn->IsDisabled() && spawn->gameObject()->ActiveInHierarchy();
        if (shown != pile.shown) pilesChanged = true;
        pile.shown = shown;
        if (!shown) continue;
        if (!pile.valid || pile.version != spawn->gameObject()->TreeVersion()) {
            ReadPile(*spawn, pile);
            pilesChanged = true;
        }
    }
    if (pilesChanged) _itemsStamp = NextStamp();
    if (v.itemsStamp != _itemsStamp) {
        v.items.clear();
        v.items.reserve(_lastItemCount);
        for (const PileCache& pile : _piles)
            if (pile.shown) v.items.insert(v.items.end(), pile.items.begin(), pile.items.end());
        v.itemsStamp = _itemsStamp;
    }
    itemsRead = true;
    _lastItemCount = v.items.size();

    for (std::size_t i = 0; i < _zones.size(); ++i) {
        const UnloadArea* zone = _zones[i].Get();
        if (!zone || !zone->IsActiveAndEnabled()) continue;
        // Zones stand still: their footprint is read once (again if their colliders change).
        ZoneArea& cached = _zoneAreas[i];
        if (!cached.valid || cached.version != zone->gameObject()->TreeVersion())
            ReadZoneArea(*zone->gameObject(), cached);
        if (!cached.found) continue;
        UnloadZoneView& view = NextSlot(v.unloadZones, unloadZones);
        view.area = cached.area;
        ZoneKeys& keys = _zoneKeys[i];
        if (keys.stamp == 0 || !StillAsRead(*zone, keys)) ReadZoneKeys(*zone, keys);
        if (view.keysStamp != keys.stamp) {
            view.acceptedKeys = keys.accepted;
            view.keysWithRoom = keys.withRoom;
            view.keysStamp = keys.stamp;
        }
    }

    for (const auto& m : _machines)
        if (const Machine* machine = m.Get())
            if (machine->State() != Machine::MachineState::Waiting || !machine->IsEmpty())
                v.productionPending = true;

    if (auto* money = MoneyArea::Instance()) {
        if (const engine::Collider* trigger = TriggerOf(*money->gameObject())) {
            v.hasMoneyArea = true;
            v.moneyArea = FootprintOf(*trigger, _moneyFootprint);
        }
        v.moneyCount = money->Count();
    }

    if (auto* door = Door::Instance()) {
        if (const auto* trigger = door->col.Get()) {
            v.hasDoor = true;
            v.doorEntrance = FootprintOf(*trigger, _doorFootprint).center;
        }
        v.doorOpen = door->IsOpen();
    }

    if (const auto* areas = AreaManager::Instance()) {
        v.produced = areas->CollectedItemCount();
        v.goal = areas->CollectableItemCount();
    }

    v.money = MoneySystem::CurrentMoney();
    upgradeZones = ObserveUpgradeZones(v);
}

bool SceneProbe::StillAsRead(const UnloadArea& zone, const ZoneKeys& keys) {
    if (zone.machines.size() != keys.machines.size()) return false;
    for (std::size_t j = 0; j < keys.machines.size(); ++j) {
        // (A machine gone since leaves both handles empty: its state tells.)
        const Machine* machine = zone.machines[j].Get();
        if (!machine) {
            if (keys.state[j] != Gone) return false;
            continue;
        }
        if (machine != keys.machines[j].Get() || keys.state[j] != (machine->HasRoom() ? WithRoom : Full) ||
            machine->GetInputKeys() != keys.inputKeys[j])
            return false;
    }
    return true;
}

void SceneProbe::ReadZoneKeys(const UnloadArea& zone, ZoneKeys& keys) {
    keys.machines.clear();
    keys.inputKeys.resize(zone.machines.size());
    keys.state.clear();
    keys.accepted.clear();
    keys.withRoom.clear();
    for (std::size_t j = 0; j < zone.machines.size(); ++j) {
        Machine* machine = zone.machines[j].Get();
        keys.machines.emplace_back(machine);
        keys.state.push_back(!machine ? Gone : machine->HasRoom() ? WithRoom : Full);
        if (machine)
            keys.inputKeys[j] = machine->GetInputKeys();
        else
            keys.inputKeys[j].clear();
    }
    for (const auto& m : zone.machines)
        if (const Machine* machine = m.Get())
            for (const auto& key : machine->GetInputKeys())
                AddUnique(keys.accepted, key);
    // What the player would feed now: a key the zone offers (a key of a machine with room, in
    // machine order) whose chosen machine has room. The zone's own list of offered keys is
    // built afresh on every call, so it is walked here in place.
    for (const auto& m : zone.machines) {
        const Machine* offering = m.Get();
        if (!offering || !offering->HasRoom()) continue;
        for (const auto& key : offering->GetInputKeys()) {
            if (std::find(keys.withRoom.begin(), keys.withRoom.end(), key) != keys.withRoom.end()) continue;
            if (const Machine* machine = zone.SelectMachine(key); machine && machine->HasRoom())
                keys.withRoom.push_back(key);
        }
    }
    keys.stamp = NextStamp();
}

void SceneProbe::ReadZoneArea(const engine::GameObject& zone, ZoneArea& cached) {
    const engine::Collider* trigger = TriggerOf(zone);
    cached.found = trigger != nullptr;
    if (trigger) cached.area = Footprint(*trigger);
    cached.valid = true;
    cached.version = zone.TreeVersion();
}

const FloorRect& SceneProbe::FootprintOf(const engine::Collider& c, Footprinted& cache) {
    const engine::Matrix4x4& placed = c.transform()->LocalToWorldMatrix();
    const auto* box = engine::ComponentAs<engine::BoxCollider>(&c);
    const std::uint64_t version = c.gameObject()->TreeVersion();
    if (!box || cache.collider.Get() != &c || cache.version != version ||
        std::memcmp(&placed, &cache.placed, sizeof placed) != 0 || box->Center() != cache.center ||
        box->Size() != cache.size) {
        cache.area = Footprint(c);
        cache.collider = engine::Handle<engine::Collider>(const_cast<engine::Collider*>(&c));
        cache.version = version;
        cache.placed = placed;
        if (box) {
            cache.center = box->Center();
            cache.size = box->Size();
        }
    }
    return cache.area;
}

const UpgradeOffer& SceneProbe::OfferFor(const std::string& key, std::size_t hint) {
    // Buttons are looked at in the same order every frame, so the hint (the place the answer took
    // when first asked) is nearly always right. Keys are listed once, so any match is the match.
    if (hint < _offers.size() && _offers[hint].key == key) return _offers[hint];
    for (const UpgradeOffer& known : _offers)
        if (known.key == key) return known;
    UpgradeOffer offer;
    offer.key = key;
    offer.level = UpgradeSystem::GetLevel(offer.key);
    offer.maxed = !UpgradeSystem::CanUpgrade(offer.key);
    offer.price = offer.maxed ? 0.0 : UpgradeSystem::GetCost(offer.key);
    offer.affordable = !offer.maxed && UpgradeSystem::CanPurchase(offer.key);
    _offers.push_back(std::move(offer));
    return _offers.back();
}

std::size_t SceneProbe::ObserveUpgradeZones(WorldView& v) {
    std::size_t used = 0;
    const auto* canvas = GameCanvas::Instance();
    if (!canvas) return used;
    if (_offersUpgrades != _upgradeWatch->Gains() || _offersMoney != v.money) {
        _offers.clear();
        _offersStamp = NextStamp();
        _offersUpgrades = _upgradeWatch->Gains();
        _offersMoney = v.money;
    }
    bool laidOut = false;
    std::size_t asked = 0;
    for (std::size_t i = 0; i < _upgradeAreas.size(); ++i) {
        const UpgradeAreaBase* area = _upgradeAreas[i].Get();
        if (!area || !area->IsActiveAndEnabled()) continue;
        // The footprint is read again only when the zone's colliders change or it moves.
        ZoneArea& cached = _upgradeAreaRects[i];
        const engine::Matrix4x4& placed = area->transform()->LocalToWorldMatrix();
        if (!cached.valid || cached.version != area->gameObject()->TreeVersion() ||
            std::memcmp(&placed, &cached.placed, sizeof placed) != 0) {
            cached.placed = placed;
            ReadZoneArea(*area->gameObject(), cached);
        }
        if (!cached.found) continue;
        UpgradeZoneView& zone = NextSlot(v.upgradeZones, used);
        zone.area = cached.area;
        zone.panelOpen = canvas->IsPanelOpen(area->Panel());
        if (zone.panelOpen && !cached.panelWasOpen && !laidOut) {
            // Positions of a panel opened this frame, as the next pointer events will see them.
            // (Once open, the frame's own layout keeps them.)
            engine::Canvas::ForceUpdateCanvases();
            laidOut = true;
        }
        cached.panelWasOpen = zone.panelOpen;
        // The offers are put together again only when the answers were forgotten or the panel's
        // buttons or their keys changed; where the buttons are on the screen is read every time.
        const auto& buttons = canvas->PanelButtons(area->Panel());
        ZoneOffers& kept = _zoneOffers[i];
        const bool same = kept.stamp != 0 && kept.offersStamp == _offersStamp && SameButtons(buttons, kept);
        if (!same) {
            kept.buttons.clear();
            kept.keys.resize(buttons.size());
            kept.shown.clear();
            kept.offers.clear();
        }
        std::size_t offers = 0;
        for (std::size_t j = 0; j < buttons.size(); ++j) {
            const UpgradeButton* button = buttons[j].Get();
            if (!same) {
                kept.buttons.emplace_back(const_cast<UpgradeButton*>(button));
                kept.keys[j] = button ? button->upgradeKey : std::string();
                kept.shown.push_back(button ? 1 : 0);
            }
            if (!button) continue;
            Vector2 point{-1.f, -1.f};
            if (const auto* tap = button->button.Get(); tap && tap->gameObject()->ActiveInHierarchy())
                if (const auto* rect = tap->gameObject()->GetComponent<engine::RectTransform>())
                    point = rect->ScreenRect().Center();
            if (!same) kept.offers.push_back(OfferFor(button->upgradeKey, asked));
            ++asked;
            if (offers < zone.buttonPoints.size())
                zone.buttonPoints[offers] = point;
            else
                zone.buttonPoints.push_back(point);
            ++offers;
        }
        zone.buttonPoints.resize(offers);
        if (!same) {
            kept.stamp = NextStamp();
            kept.offersStamp = _offersStamp;
        }
        if (zone.offersStamp != kept.stamp) {
            zone.offers = kept.offers;
            zone.offersStamp = kept.stamp;
        }
    }
    return used;
}

bool SceneProbe::SameButtons(const std::vector<engine::Handle<UpgradeButton>>& buttons,
                             const ZoneOffers& kept) {
    if (buttons.size() != kept.buttons.size()) return false;
    for (std::size_t j = 0; j < buttons.size(); ++j) {
        // (A button gone since leaves both handles empty: whether it was there tells.)
        const UpgradeButton* button = buttons[j].Get();
        if (!button) {
            if (kept.shown[j]) return false;
            continue;
        }
        if (!kept.shown[j] || button != kept.buttons[j].Get() || button->upgradeKey != kept.keys[j])
            return false;
    }
    return true;
}

} // namespace Autoplay
