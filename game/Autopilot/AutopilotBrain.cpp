#include "game/Autopilot/AutopilotBrain.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Autoplay {

namespace {

bool Listed(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

/// How many of the stack's keys `keys` lists; with `any`, stops at the first (1 or 0). The stack
/// lists equal keys next to each other, so each run of them is looked up once.
int CountListed(const std::vector<std::string>& stack, const std::vector<std::string>& keys,
                bool any = false) {
    int count = 0;
    for (std::size_t i = 0; i < stack.size();) {
        std::size_t end = i + 1;
        while (end < stack.size() && stack[end] == stack[i])
            ++end;
        if (Listed(keys, stack[i])) {
            if (any) return 1;
            count += static_cast<int>(end - i);
        }
        i = end;
    }
    return count;
}

/// The zone that takes the most of the landed stack (the nearest on a tie), or -1; `countOf(i)` is
/// how many of the stack's keys zone `i` takes.
template <class CountOf> int BestZone(const WorldView& view, CountOf countOf) {
    int best = -1;
    int bestCount = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < view.unloadZones.size(); ++i) {
        const int count = countOf(i);
        if (count == 0) continue;
        const float distance = glm::distance(view.playerPosition, view.unloadZones[i].area.center);
        if (count > bestCount || (count == bestCount && distance < bestDistance)) {
            best = static_cast<int>(i);
            bestCount = count;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

std::string_view TaskName(Task task) {
    switch (task) {
    case Task::Idle:
        return "Idle";
    case Task::Collect:
        return "Collect";
    case Task::Unload:
        return "Unload";
    case Task::CollectMoney:
        return "CollectMoney";
    case Task::WaitForProduction:
        return "WaitForProduction";
    case Task::BuyUpgrade:
        return "BuyUpgrade";
    case Task::ExitDoor:
        return "ExitDoor";
    case Task::Finished:
        return "Finished";
    }
    return "?";
}

void AutopilotBrain::Reset() {
    _task = Task::Idle;
    _zone = -1;
    _upgradeZone = -1;
}

int AutopilotBrain::ZoneFor(const WorldView& view) {
    return BestZone(
        view, [&](std::size_t i) { return CountListed(view.stackKeys, view.unloadZones[i].acceptedKeys); });
}

int AutopilotBrain::KeptZoneFor(const WorldView& view) {
    _zoneCounts.resize(view.unloadZones.size());
    return BestZone(view, [&](std::size_t i) {
        const UnloadZoneView& zone = view.unloadZones[i];
        ZoneCount& kept = _zoneCounts[i];
        // A stamp names one reading of a list, so equal stamps mean equal lists (0: no reading).
        if (view.stackKeysStamp == 0 || zone.keysStamp == 0 || kept.stackKeysStamp != view.stackKeysStamp ||
            kept.zoneKeysStamp != zone.keysStamp)
            kept = {view.stackKeysStamp, zone.keysStamp, CountListed(view.stackKeys, zone.acceptedKeys)};
        return kept.count;
    });
}

bool AutopilotBrain::CanUnloadNow(const UnloadZoneView& zone, const WorldView& view) {
    return CountListed(view.stackKeys, zone.keysWithRoom, true) > 0;
}

bool AutopilotBrain::TakesAnyOf(const UnloadZoneView& zone, const WorldView& view) {
    return CountListed(view.stackKeys, zone.acceptedKeys, true) > 0;
}

const ItemView* AutopilotBrain::NearestItem(const WorldView& view) {
    const ItemView* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& item : view.items) {
        const float d = glm::distance(view.playerPosition, item.position);
        if (d < best) {
            best = d;
            nearest = &item;
        }
    }
    return nearest;
}

const ItemView* AutopilotBrain::KeptNearestItem(const WorldView& view) {
    // Runs of items listed together: the probe lists each pile's items together, so a run's box is
    // about as small as its pile's corner.
    constexpr std::size_t RunLength = 8;
    const std::vector<ItemView>& items = view.items;
    if (view.itemsStamp == 0 || items.size() <= RunLength) return NearestItem(view);
    if (_runsStamp != view.itemsStamp || _runsOf != items.size()) {
        _runs.clear();
        for (std::size_t begin = 0; begin < items.size(); begin += RunLength) {
            ItemRun run;
            run.begin = static_cast<std::uint32_t>(begin);
            run.end = static_cast<std::uint32_t>(std::min(items.size(), begin + RunLength));
            run.minX = run.maxX = items[begin].position.x;
            run.minY = run.maxY = items[begin].position.y;
            for (std::size_t i = begin + 1; i < run.end; ++i) {
                const Vector2 p = items[i].position;
                run.minX = std::min(run.minX, p.x);
                run.maxX = std::max(run.maxX, p.x);
                run.minY = std::min(run.minY, p.y);
                run.maxY = std::max(run.maxY, p.y);
            }
            _runs.push_back(run);
        }
        _runsStamp = view.itemsStamp;
        _runsOf = items.size();
        _lastRun = 0;
    }

    // The answer is the least (distance, index) over all items, which is what the scan in list
    // order finds (the first of equally near items), so the runs may be looked through in any
    // order. The run that held the nearest item last time goes first (the character moves a
    // little between two looks), so that most others are passed over.
    const Vector2 at = view.playerPosition;
    constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
    float best = std::numeric_limits<float>::max();
    std::size_t nearest = None;
    auto lookThrough = [&](const ItemRun& run) {
        for (std::size_t i = run.begin; i < run.end; ++i) {
            const float d = glm::distance(at, items[i].position);
            if (d < best || (d == best && nearest != None && i < nearest)) {
                best = d;
                nearest = i;
            }
        }
    };
    lookThrough(_runs[_lastRun]);
    for (std::size_t r = 0; r < _runs.size(); ++r) {
        const ItemRun& run = _runs[r];
        if (r == _lastRun) continue;
        // Rounding keeps order, so each step from the box's offsets to its distance's square gives
        // at most what the same step gives for any item in it: an item's square is at least the
        // box's. One more than `best`'s by the margin cannot round to a distance of `best` (a box
        // with a NaN corner, or seen from a NaN point, is never passed over: NaN compares false).
        const float dx = std::max(std::max(run.minX - at.x, at.x - run.maxX), 0.f);
        const float dy = std::max(std::max(run.minY - at.y, at.y - run.maxY), 0.f);
        if (dx * dx + dy * dy > best * best * 1.0001f) continue;
        lookThrough(run);
    }
    if (nearest == None) return nullptr;
    _lastRun = nearest / RunLength;
    return &items[nearest];
}

Intent AutopilotBrain::Stand(Task task) {
    _task = task;
    Intent intent;
    intent.task = task;
    return intent;
}

Intent AutopilotBrain::GoTo(Task task, Vector2 target, float radius) {
    _task = task;
    Intent intent;
    intent.task = task;
    intent.move = true;
    intent.target = target;
    intent.arriveRadius = radius;
    return intent;
}

Intent AutopilotBrain::GoInto(Task task, const FloorRect& zone) {
    _task = task;
    Intent intent;
    intent.task = task;
    intent.move = true;
    intent.target = zone.center;
    intent.zone = zone;
    intent.zoneMargin = _settings.zoneMargin;
    return intent;
}

std::optional<Intent> AutopilotBrain::KeepUnloading(const WorldView& view) {
    if (_task != Task::Unload || _zone < 0 || _zone >= static_cast<int>(view.unloadZones.size()))
        return std::nullopt;
    const auto& zone = view.unloadZones[static_cast<std::size_t>(_zone)];
    if (!zone.area.Contains(view.playerPosition)) return std::nullopt;
    // Items still landing on the stack may be for this zone; the newest matching item goes next.
    if (CanUnloadNow(zone, view) || view.InFlight() > 0) return GoInto(Task::Unload, zone.area);
    // The machines are full for now. With nothing else worth doing, wait for them to make room.
    const bool canCollectMore = !view.items.empty() && !view.StackFull();
    if (TakesAnyOf(zone, view) && !canCollectMore) return GoInto(Task::Unload, zone.area);
    return std::nullopt;
}

Intent AutopilotBrain::Decide(const WorldView& view) {
    if (!view.levelRunning) return Stand(Task::Idle);
    if (!view.joystickActive) {
        // The door stops the joystick for good; an ad only for a while.
        const bool over = view.doorOpen || _task == Task::ExitDoor || _task == Task::Finished;
        return Stand(over ? Task::Finished : Task::Idle);
    }

    if (view.doorOpen) {
        // Once on the way out, keep going: money still coming stays in the pile for later.
        if (_task != Task::ExitDoor && view.moneyCount > 0 && view.hasMoneyArea)
            return GoInto(Task::CollectMoney, view.moneyArea);
        if (view.hasDoor) return GoTo(Task::ExitDoor, view.doorEntrance, _settings.doorReach);
        return Stand(Task::Idle);
    }

    if (auto keep = KeepUnloading(view)) return *keep;

    const bool carrying = view.stackCount > 0;
    const bool floorBare = view.items.empty();
    const int zone = KeptZoneFor(view);
    if (carrying && (view.StackFull() || floorBare)) {
        if (zone >= 0) {
            _zone = zone;
            return GoInto(Task::Unload, view.unloadZones[static_cast<std::size_t>(zone)].area);
        }
        // Only items still landing: wait for them to show what they are.
        if (view.InFlight() > 0) return Stand(_task);
    }

    // Back from unloading with a grown pile: take it before the next load.
    const bool backFromUnloading = _task == Task::Unload || _task == Task::CollectMoney;
    if (backFromUnloading && view.hasMoneyArea && view.moneyCount > 0 &&
        (view.moneyCount >= _settings.moneyPileWorthATrip || _task == Task::CollectMoney))
        return GoInto(Task::CollectMoney, view.moneyArea);

    // Money to spend: on the way, into the zone whose panel has what the policy buys.
    if (_upgradeZone >= 0 && _upgradeZone < static_cast<int>(view.upgradeZones.size()) && !view.StackFull())
        return GoInto(Task::BuyUpgrade, view.upgradeZones[static_cast<std::size_t>(_upgradeZone)].area);

    if (!floorBare && !view.StackFull()) {
        const ItemView* item = KeptNearestItem(view);
        return GoTo(Task::Collect, item->position, view.collectRadius * _settings.itemReach);
    }

    if (view.hasMoneyArea) {
        if (view.moneyCount > 0) return GoInto(Task::CollectMoney, view.moneyArea);
        // A stack that no zone takes can never be used here: nothing is worth waiting for then.
        if (!carrying || zone >= 0) return GoInto(Task::WaitForProduction, view.moneyArea);
    }
    return Stand(Task::Idle);
}

} // namespace Autoplay
