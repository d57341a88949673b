#pragma once
// What the autopilot knows of a level at one moment: where the character stands, what it carries,
// what lies on the floor, and the zones it can walk into. The scene probe fills it from the running
// level; tests fill it by hand. Everything is on the floor plane: a 2D point (x, y) is the world
// point (x, 0, y), the same mapping the joystick uses for its pushes.
#include "engine/math/Types.h"
#include "game/Autopilot/UpgradePolicy.h"
#include "game/Utilities/BigInteger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Autoplay {

using engine::Vector2;
using engine::Vector3;

/// The floor position of a world point.
inline Vector2 Flat(const Vector3& v) {
    return {v.x, v.z};
}

/// An axis-aligned rectangle of floor (a trigger zone's footprint).
struct FloorRect {
    Vector2 center{0.f};
    Vector2 halfSize{0.f};

    /// Whether `p` lies inside, at least `margin` from every edge (a margin larger than the
    /// rectangle shrinks it to its centre line).
    bool Contains(Vector2 p, float margin = 0.f) const {
        const Vector2 h = Shrunk(margin);
        return std::abs(p.x - center.x) <= h.x && std::abs(p.y - center.y) <= h.y;
    }
    /// The point of the rectangle shrunk by `margin` that is nearest to `p`.
    Vector2 Nearest(Vector2 p, float margin = 0.f) const {
        const Vector2 h = Shrunk(margin);
        return {std::clamp(p.x, center.x - h.x, center.x + h.x),
                std::clamp(p.y, center.y - h.y, center.y + h.y)};
    }
    Vector2 Shrunk(float margin) const {
        return {std::max(0.f, halfSize.x - margin), std::max(0.f, halfSize.y - margin)};
    }
};

/// An item lying in a spawn area, ready to be picked up.
struct ItemView {
    Vector2 position{0.f};
    std::string key;
};

/// An unload zone and what its machines take.
struct UnloadZoneView {
    FloorRect area;
    /// Every key some machine of the zone takes, full or not.
    std::vector<std::string> acceptedKeys;
    /// The keys its machines can take now (machines with a free input slot).
    std::vector<std::string> keysWithRoom;
    /// Which of the scene probe's readings the two key lists hold (0: none); see the view's stamps.
    std::uint64_t keysStamp = 0;
};

/// A zone that opens a panel of upgrade buttons, and what the panel offers.
struct UpgradeZoneView {
    FloorRect area;
    std::vector<UpgradeOffer> offers;
    /// Where each offer's button is on the screen (valid while the panel is open).
    std::vector<Vector2> buttonPoints;
    /// The zone's panel is on screen.
    bool panelOpen = false;
    /// Which of the scene probe's readings `offers` holds (0: none); see the view's stamps.
    std::uint64_t offersStamp = 0;
};

struct WorldView {
    /// A level with a player and a joystick is running.
    bool levelRunning = false;
    /// The joystick takes input (false once the door stopped it, or while an ad plays).
    bool joystickActive = false;
    /// The joystick is following one of our fingers.
    bool joystickHeld = false;

    Vector2 playerPosition{0.f};
    /// How far from the character items are picked up.
    float collectRadius = 1.f;

    /// Items on the stack, in flight included.
    int stackCount = 0;
    int stackLimit = 0;
    /// One entry per landed item (in-flight ones are not listed).
    std::vector<std::string> stackKeys;

    std::vector<ItemView> items;

    /// Which of the scene probe's readings `stackKeys` and `items` hold (0: none of them). The probe
    /// leaves a list alone while its reading is unchanged, so an observer that changes a list
    /// itself sets its stamp to 0 (the zones' key lists and offers have stamps of their own).
    std::uint64_t stackKeysStamp = 0;
    std::uint64_t itemsStamp = 0;
    std::vector<UnloadZoneView> unloadZones;

    bool hasMoneyArea = false;
    FloorRect moneyArea;
    /// Money objects waiting in the pile.
    int moneyCount = 0;

    bool hasDoor = false;
    /// A point inside the door's entrance trigger.
    Vector2 doorEntrance{0.f};
    /// The level's goal is reached and the door waits to be entered.
    bool doorOpen = false;

    /// Productions counted towards the goal, and the goal.
    int produced = 0;
    int goal = 0;
    /// A machine is working or holds inputs, so more money is on its way.
    bool productionPending = false;

    /// The balance.
    BigInteger money = 0;
    std::vector<UpgradeZoneView> upgradeZones;

    bool StackFull() const { return stackLimit > 0 && stackCount >= stackLimit; }
    /// Items still flying onto the stack.
    int InFlight() const { return std::max(0, stackCount - static_cast<int>(stackKeys.size())); }
};

} // namespace Autoplay
