#pragma once
// The autopilot's choices: what to do next in a level, from what it sees. It sweeps up items until
// the stack is full or the floor is bare, carries them into the unload zone whose machines take
// them and stays while they go in, collects the money pile on the way back when it has grown,
// waits in the money area while machines work, and once the door opens collects what is left of
// the pile and walks through the door. When the upgrade policy would buy something in an upgrade
// zone (after the money is in), it walks there first.
//
// It only chooses where to go; Steering turns that into a joystick push.
#include "game/Autopilot/WorldView.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Autoplay {

enum class Task {
    Idle,              ///< nothing useful to do (no level, an ad playing, or a stack no zone takes)
    Collect,           ///< walking to the nearest item, or standing by while it is picked up
    Unload,            ///< carrying the stack into an unload zone, or standing in it while it empties
    CollectMoney,      ///< walking into the money area to take the pile
    WaitForProduction, ///< standing in the money area while the machines work
    BuyUpgrade,        ///< walking into an upgrade zone, or standing in it while buying
    ExitDoor,          ///< walking into the opened door
    Finished,          ///< the door took over: the level is over for the autopilot
};

std::string_view TaskName(Task task);

/// Where to go. With `zone` set, the intent is to stand anywhere inside it at least `zoneMargin`
/// from its edges; otherwise to come within `arriveRadius` of `target`. `move` false: stand still.
struct Intent {
    Task task = Task::Idle;
    bool move = false;
    Vector2 target{0.f};
    float arriveRadius = 0.f;
    std::optional<FloorRect> zone;
    float zoneMargin = 0.f;
};

class AutopilotBrain {
public:
    struct Settings {
        /// How deep into a zone to stand, from its edges.
        float zoneMargin = 0.6f;
        /// Items are approached to this fraction of the collection radius.
        float itemReach = 0.8f;
        /// Close enough to the door's entrance point to be inside its trigger.
        float doorReach = 0.25f;
        /// A pile of at least this many money objects is collected on the way back from
        /// unloading (smaller ones wait until there is nothing else to do).
        int moneyPileWorthATrip = 10;
    };

    AutopilotBrain() = default;
    explicit AutopilotBrain(Settings settings) : _settings(settings) {}

    /// The intent for this moment. Call once per frame with a fresh view.
    Intent Decide(const WorldView& view);

    Task CurrentTask() const { return _task; }
    /// The upgrade zone (index into the view's upgrade zones) where the upgrade policy would buy
    /// something now, or -1. Set before Decide.
    void SetUpgradeZone(int zone) { _upgradeZone = zone; }
    /// The unload zone chosen by the last Unload intent (index into the view's zones), or -1.
    int UnloadZone() const { return _zone; }
    /// Forgets the level (a new one loaded).
    void Reset();

    /// The zone that takes the most of the landed stack (the nearest on a tie), or -1.
    static int ZoneFor(const WorldView& view);
    /// Whether the zone would take a landed item of the stack right now.
    static bool CanUnloadNow(const UnloadZoneView& zone, const WorldView& view);
    /// Whether some landed item of the stack is of a kind the zone takes at all.
    static bool TakesAnyOf(const UnloadZoneView& zone, const WorldView& view);
    /// The nearest lying item, or null.
    static const ItemView* NearestItem(const WorldView& view);
    /// The same answer, from boxes round runs of the view's items that are kept while the view's
    /// items stamp is unchanged: a run whose box lies farther than the nearest item found so far
    /// is passed over whole.
    const ItemView* KeptNearestItem(const WorldView& view);

private:
    Intent Stand(Task task);
    Intent GoTo(Task task, Vector2 target, float radius);
    Intent GoInto(Task task, const FloorRect& zone);
    std::optional<Intent> KeepUnloading(const WorldView& view);
    /// ZoneFor, with each zone's count kept while the view's stamps say that neither the stack's
    /// keys nor the zone's keys changed.
    int KeptZoneFor(const WorldView& view);

    Settings _settings;
    Task _task = Task::Idle;
    int _zone = -1;
    int _upgradeZone = -1;
    struct ZoneCount {
        std::uint64_t stackKeysStamp = 0;
        std::uint64_t zoneKeysStamp = 0;
        int count = 0;
    };
    std::vector<ZoneCount> _zoneCounts; // one per unload zone of the last view
    /// A run of the view's items (indices begin..end) and the box round their positions.
    struct ItemRun {
        std::uint32_t begin = 0, end = 0;
        float minX = 0.f, minY = 0.f, maxX = 0.f, maxY = 0.f;
    };
    std::uint64_t _runsStamp = 0; // the items stamp the runs were made for (0: none)
    std::size_t _runsOf = 0;      // how many items they cover
    std::vector<ItemRun> _runs;
    std::size_t _lastRun = 0; // the run that held the nearest item at the last look
};

} // namespace Autoplay
