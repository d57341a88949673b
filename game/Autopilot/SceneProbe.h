#pragma once
// Reads the running level into the autopilot's view: the player and its stack, the items lying
// in the spawn areas, the unload zones with their machines, the money area, the door, the
// level's goal, the balance and the upgrade zones with what their panels offer. It also maps the level's
// floor for route finding. It only looks; nothing here changes the game.
#include "engine/core/Object.h"
#include "game/Autopilot/NavGrid.h"
#include "game/Autopilot/WorldView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Collider;
class GameObject;
} // namespace engine
namespace Kaldor::Stacking {
class StackSystem;
}
class SpawnPoint;
class UnloadArea;
class UpgradeAreaBase;
class UpgradeButton;
namespace Kaldor::MachineSystem {
class Machine;
}

namespace Autoplay {

class UpgradeWatch;

class SceneProbe {
public:
    /// Cell size of the walkability map.
    static constexpr float NavCellSize = 0.5f;

    SceneProbe();
    ~SceneProbe();
    SceneProbe(const SceneProbe&) = delete;
    SceneProbe& operator=(const SceneProbe&) = delete;

    /// The level object in the scene, or null when none runs.
    static engine::GameObject* CurrentLevel();
    /// The shown number of the running level (0 when none runs).
    static int CurrentLevelNumber();

    /// The view of this moment. A level seen for the first time is looked over once (its spawn
    /// points, zones and machines are remembered).
    WorldView Observe();
    /// The same, written over `view`: the lists keep their storage from the last frame, so a
    /// caller that observes every frame does not allocate them again each time. The stack's keys
    /// and the floor's items are left as they are while nothing changed them (see the view's
    /// stamps); they are written only after an item landed, was taken off, spawned, was picked
    /// up or removed, or a pile came or went.
    void Observe(WorldView& view);

    /// The floor of the level just observed, with its fixed obstacles marked (machines, walls,
    /// door posts): whatever solid collider the character would be stopped by. With
    /// `avoidUpgradeStations` the pads of upgrade stations count as obstacles too (stepping on
    /// one buys a level).
    NavGrid BuildNavGrid(bool avoidUpgradeStations = false) const;
    /// Where items lie that stop the character (empty when items do not stop it), and how far
    /// from such a point the character's centre must stay.
    std::vector<Vector2> ItemObstacles(const WorldView& view) const;
    float ItemObstacleRadius() const;

private:
    void LookOver(engine::GameObject* level);
    /// Fills the upgrade zones of `view` from its first entry on; returns how many it filled.
    std::size_t ObserveUpgradeZones(WorldView& view);
    /// What the upgrade system answers for `key`, asked once per change (`hint`: where to look first).
    const UpgradeOffer& OfferFor(const std::string& key, std::size_t hint);
    bool StopsPlayer(const engine::Collider& c) const;

    engine::Handle<engine::GameObject> _level;
    std::vector<engine::Handle<SpawnPoint>> _spawnPoints;
    std::vector<engine::Handle<UnloadArea>> _zones;
    std::vector<engine::Handle<Kaldor::MachineSystem::Machine>> _machines;
    std::vector<engine::Handle<UpgradeAreaBase>> _upgradeAreas;
    std::vector<FloorRect> _stationPads;
    int _playerLayer = 0;
    float _playerRadius = 0.45f;
    float _playerHeight = 1.8f;
    bool _itemsStopPlayer = false;
    float _itemHalfSize = 0.f;
    std::set<std::string, std::less<>> _sizedKinds;
    std::size_t _lastItemCount = 0;

    /// The items lying at one spawn point, as last read. Items lie still until picked up, and a
    /// pick-up, a spawn or a removal changes the spawn point's tree version, so the list is read
    /// again only then.
    struct PileCache {
        bool valid = false;
        bool shown = false; // part of the floor's items at the last look
        bool live = false;  // its spawn point was there and not done with at the last look
        std::uint64_t version = 0;
        std::vector<ItemView> items;
    };
    std::vector<PileCache> _piles; // one per entry of _spawnPoints
    /// The stamp of the floor's items as last put together from the piles (0: to be done).
    std::uint64_t _itemsStamp = 0;
    /// The level's tree version and activity when the piles were last looked at, and whether
    /// every spawn point still there was in the level then.
    std::uint64_t _pilesTree = 0;
    bool _pilesActive = false;
    bool _pilesInLevel = false;

    /// The stack's landed keys as last read, from which stack and at which of its versions.
    engine::Handle<Kaldor::Stacking::StackSystem> _stackOf;
    std::uint64_t _stackVersion = 0;
    std::uint64_t _stackKeysStamp = 0;
    std::vector<std::string> _stackKeys;

    /// A trigger's footprint as last read: read again when another collider is asked, its object's
    /// tree changed, it may have moved (its transform's PlacedAt() is past the placement version
    /// of the reading), or its box changed (other shapes are read every time).
    struct Footprinted {
        engine::Handle<engine::Collider> collider;
        std::uint64_t version = 0;
        std::uint64_t placedRead = 0;
        Vector3 center{0.f}, size{0.f};
        FloorRect area;
    };
    Footprinted _moneyFootprint;
    Footprinted _doorFootprint;
    static const FloorRect& FootprintOf(const engine::Collider& c, Footprinted& cache);
    struct ZoneArea {
        bool valid = false;
        bool found = false;
        std::uint64_t version = 0;
        FloorRect area;
        std::uint64_t placedRead = 0;  // the placement version of the reading (upgrade zones)
        bool panelWasOpen = false;     // its panel was open at the last look (upgrade zones)
    };
    std::vector<ZoneArea> _zoneAreas;        // one per entry of _zones
    std::vector<ZoneArea> _upgradeAreaRects; // one per entry of _upgradeAreas

    /// An unload zone's key lists as last worked out, and what they were worked out from: its
    /// machines, each one's input keys (by the machine's count of them) and whether it had room.
    /// They are worked out again only when one of these differs.
    enum MachineState : std::uint8_t { Gone, Full, WithRoom };
    struct ZoneKeys {
        std::uint64_t stamp = 0; // 0: never worked out
        std::vector<engine::Handle<Kaldor::MachineSystem::Machine>> machines;
        std::vector<std::uint64_t> inputKeysVersions; // 0 for a machine that is gone
        std::vector<std::uint8_t> state;              // a MachineState each
        std::vector<std::string> accepted, withRoom;
    };
    std::vector<ZoneKeys> _zoneKeys; // one per entry of _zones
    /// Whether `zone`'s machines are still as `keys` read them.
    static bool StillAsRead(const UnloadArea& zone, const ZoneKeys& keys);
    static void ReadZoneKeys(const UnloadArea& zone, ZoneKeys& keys);

    /// An upgrade zone's offers as last put together: which of the panel's buttons were there and
    /// their keys, at which reading of the answers (`_offersStamp`). (The offers are the answers
    /// for the keys of the buttons there, so which button object shows a key does not matter.)
    struct ZoneOffers {
        std::uint64_t stamp = 0; // 0: never put together
        std::uint64_t offersStamp = 0;
        std::vector<std::string> keys;   // empty for a button that was gone
        std::vector<std::uint8_t> shown; // 0 for a button that was gone
        std::vector<UpgradeOffer> offers;
    };
    std::vector<ZoneOffers> _zoneOffers; // one per entry of _upgradeAreas
    /// Reads a zone's trigger footprint into its cache and stamps it with the zone's tree version.
    static void ReadZoneArea(const engine::GameObject& zone, ZoneArea& cached);
    void ReadPile(const SpawnPoint& spawn, PileCache& pile);

    /// What the panels offer, per upgrade key, as last asked of the upgrade system. Levels and
    /// prices change only with an upgrade (which the watch counts) and affordability only with
    /// the balance, so the answers are asked again only when one of them changed or a new level
    /// was looked over; asking every frame went through the save's key lookup four times per
    /// button.
    std::unique_ptr<UpgradeWatch> _upgradeWatch;
    std::vector<UpgradeOffer> _offers;
    std::uint64_t _offersStamp = 0; // a new one whenever the answers are forgotten
    std::uint64_t _offersUpgrades = 0;
    BigInteger _offersMoney = 0;
};

} // namespace Autoplay
