// The autopilot's choices, from hand-made views of a level: a floor with items of two kinds, one
// unload zone that takes both, a money area and a door.
#include "game/Autopilot/AutopilotBrain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Autoplay;

namespace {

// The layout every case starts from: the character near the start, items ahead, the unload zone
// further on, the money area to the left, the door at the back.
WorldView Level() {
    // Distances from the start are 4 to the first Wood, about 6.7 to the second and about 8.2 to
    // the Metal, so the nearest item is clear. The cases change one or two fields of this view,
    // and changing a position or limit here shifts the numbers they expect.
    WorldView v;
    v.levelRunning = true;
    v.joystickActive = true;
    v.playerPosition = {0, 0};
    v.collectRadius = 1.5f;
    // The tests fill a stack with ten keys to reach this limit.
    v.stackLimit = 10;
    v.items = {{{0, 4}, "Wood"}, {{3, 6}, "Wood"}, {{-2, 8}, "Metal"}};
    UnloadZoneView zone;
    // An area is a centre and half its size, so this zone reaches from -4.5 to 4.5 across and from
    // 10.9 to 13.1 in depth.
    zone.area = {{0, 12}, {4.5f, 1.1f}};
    zone.acceptedKeys = {"Wood", "Metal", "Plastic"};
    // At first there is room for each accepted kind. Tests that model a full machine shorten this
    // list and leave acceptedKeys alone.
    zone.keysWithRoom = zone.acceptedKeys;
    v.unloadZones = {zone};
    v.hasMoneyArea = true;
    v.moneyArea = {{-7, 12}, {2, 2}};
    v.hasDoor = true;
    v.doorEntrance = {-7, 21};
    v.goal = 20;
    return v;
}

// The view is taken by value, so the caller's copy stays as it was. The count is made equal to the
// keys, which means that nothing is in flight; tests about flying items raise stackCount
// afterwards.
WorldView Carrying(WorldView v, std::vector<std::string> keys) {
    v.stackKeys = std::move(keys);
    v.stackCount = static_cast<int>(v.stackKeys.size());
    return v;
}

struct Case {
    const char* what;
    WorldView view;
    Task task;
    bool move;
    Vector2 target; // for point intents; zone intents are checked by their zone's centre
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    auto add = [&](const char* what, WorldView v, Task task, bool move, Vector2 target) {
        cases.push_back({what, std::move(v), task, move, target});
    };
    add("an empty stack goes for the nearest item", Level(), Task::Collect, true, {0, 4});
    {
        WorldView v = Level();
        // From here the second Wood is 1 away and the first about 3.2, so the choice changes with
        // the position and not with the order of the list.
        v.playerPosition = {3, 5};
        add("nearest from where it stands", v, Task::Collect, true, {3, 6});
    }
    add("a part-filled stack keeps collecting while items lie", Carrying(Level(), {"Wood", "Wood"}),
        Task::Collect, true, {0, 4});
    {
        // Ten keys equal the stack limit, so unloading wins although items still lie on the floor.
        WorldView v = Carrying(Level(), std::vector<std::string>(10, "Wood"));
        add("a full stack goes to the zone", v, Task::Unload, true, {0, 12});
    }
    {
        WorldView v = Carrying(Level(), {"Wood"});
        v.items.clear();
        add("a bare floor sends what is carried to the zone", v, Task::Unload, true, {0, 12});
    }
    {
        WorldView v = Level();
        v.items.clear();
        v.moneyCount = 5;
        add("with nothing to carry the pile is collected", v, Task::CollectMoney, true, {-7, 12});
    }
    {
        WorldView v = Level();
        v.items.clear();
        // The money area is the goal with no money in it, since the payout still to come will
        // appear there.
        v.productionPending = true;
        add("with nothing to carry and no pile it waits in the money area", v, Task::WaitForProduction, true,
            {-7, 12});
    }
    {
        WorldView v = Level();
        v.doorOpen = true;
        // A pile of 3 is too small to interrupt work in normal play, as a later test shows, but
        // with the door open it is fetched before leaving.
        v.moneyCount = 3;
        add("an open door: the pile first", v, Task::CollectMoney, true, {-7, 12});
    }
    {
        WorldView v = Carrying(Level(), {"Wood"});
        v.doorOpen = true;
        add("an open door and no pile: out, even with items left", v, Task::ExitDoor, true, {-7, 21});
    }
    {
        WorldView v = Level();
        v.joystickActive = false;
        add("a frozen joystick (an ad): stand", v, Task::Idle, false, {0, 0});
    }
    {
        WorldView v = Level();
        v.levelRunning = false;
        add("no level: stand", v, Task::Idle, false, {0, 0});
    }
    {
        // Glass is not among the kinds the one zone accepts, so neither going there nor waiting
        // there could empty the stack.
        WorldView v = Carrying(Level(), std::vector<std::string>(10, "Glass"));
        v.items.clear();
        add("a stack no zone takes is never worth waiting for", v, Task::Idle, false, {0, 0});
    }
    {
        WorldView v = Level();
        // The count says ten while the key list is empty. The stack is full, so nothing more can
        // be collected, and its kinds are unknown, so no zone can be chosen yet.
        v.stackCount = 10; // all still flying onto the stack
        add("a full stack still in flight waits to see what it holds", v, Task::Idle, false, {0, 0});
    }
    return cases;
}

TEST(AutopilotBrainTest, ChoosesTheNextStepFromWhatItSees) {
    for (const auto& c : Cases()) {
        // The brain remembers its last task, so each case gets a new one and is judged by its view
        // alone.
        AutopilotBrain brain;
        const Intent intent = brain.Decide(c.view);
        // Names are compared rather than enum values so that a failure prints readable text.
        EXPECT_EQ(TaskName(intent.task), TaskName(c.task)) << c.what;
        EXPECT_EQ(intent.move, c.move) << c.what;
        // A standing intent has no meaningful target, and a mismatch in `move` has already been
        // reported above.
        if (!c.move || !intent.move) continue;
        const Vector2 at = intent.zone ? intent.zone->center : intent.target;
        EXPECT_EQ(at, c.target) << c.what;
    }
}

TEST(AutopilotBrainTest, ItemsAreApproachedOnlyIntoTheCollectionRadius) {
    AutopilotBrain brain;
    const Intent intent = brain.Decide(Level());
    EXPECT_FALSE(intent.zone);
    // The character stops inside the 1.5 collection radius without having to reach the item's
    // exact spot. A radius of 1.5 or more could leave it standing just out of reach.
    EXPECT_GT(intent.arriveRadius, 0.f);
    EXPECT_LT(intent.arriveRadius, 1.5f);
}

TEST(AutopilotBrainTest, StaysInTheZoneWhileTheStackGoesIn) {
    AutopilotBrain brain;
    WorldView v = Carrying(Level(), std::vector<std::string>(10, "Wood"));
    // This first decision matters for the rest: it puts the brain into unloading, and what follows
    // depends on that memory.
    ASSERT_EQ(brain.Decide(v).task, Task::Unload);

    v.playerPosition = {0, 12};
    v.stackKeys.resize(6);
    v.stackCount = 6;
    // A new brain shown six of ten keys and items on the floor would collect, as the table of
    // cases shows. Staying is the effect of the task already begun.
    EXPECT_EQ(brain.Decide(v).task, Task::Unload) << "not full any more, but still unloading";

    // The Wood machine is full: with items left on the floor and room on the stack, go collect.
    v.unloadZones[0].keysWithRoom = {"Metal", "Plastic"};
    // The six keys left are Wood, which has no room now. Waiting gains nothing while there is
    // something else to do.
    EXPECT_EQ(brain.Decide(v).task, Task::Collect);

    // Back in the zone with a bare floor: wait there for the machine to make room.
    brain.Reset();
    v.items.clear();
    v.playerPosition = {0, 12};
    ASSERT_EQ(brain.Decide(v).task, Task::Unload);
    // The first decision after the reset picks the zone because the floor is bare. Asking again
    // shows that it stays there although Wood still has no room.
    EXPECT_EQ(brain.Decide(v).task, Task::Unload);
    EXPECT_EQ(brain.UnloadZone(), 0);

    // Emptied: the pile is next.
    v.stackKeys.clear();
    v.stackCount = 0;
    v.moneyCount = 4;
    EXPECT_EQ(brain.Decide(v).task, Task::CollectMoney);
}

TEST(AutopilotBrainTest, AGrownPileIsTakenOnTheWayBackFromUnloading) {
    // One pile lies below ten and one above it, so both sides of the choice made on leaving the
    // zone are covered.
    for (const int pile : {3, 12}) {
        AutopilotBrain brain;
        WorldView v = Carrying(Level(), std::vector<std::string>(10, "Wood"));
        v.moneyCount = pile;
        // The brain has to be unloading first; the size of the pile is weighed when that task
        // ends.
        ASSERT_EQ(brain.Decide(v).task, Task::Unload);
        v.playerPosition = {0, 12};
        v.stackKeys.clear();
        v.stackCount = 0;
        const Task next = brain.Decide(v).task;
        EXPECT_EQ(TaskName(next), TaskName(pile >= 10 ? Task::CollectMoney : Task::Collect)) << pile;
        // The small pile is done at this point. The rest follows the brain that chose the money.
        if (next != Task::CollectMoney) continue;
        v.playerPosition = {-7, 12};
        // Two is far below ten, so a brain deciding anew would go for items. Only the running task
        // keeps it in the money area.
        v.moneyCount = 2; // collected, and a new payout already in
        EXPECT_EQ(brain.Decide(v).task, Task::CollectMoney) << "stays until the pile is empty";
        v.moneyCount = 0;
        EXPECT_EQ(brain.Decide(v).task, Task::Collect);
    }
    // A grown pile alone does not interrupt collecting.
    AutopilotBrain brain;
    WorldView v = Level();
    v.moneyCount = 50;
    // This brain has not been unloading, so even 50 does not draw it away from the nearest item.
    EXPECT_EQ(brain.Decide(v).task, Task::Collect);
}

TEST(AutopilotBrainTest, ItemsStillLandingKeepItInTheZone) {
    AutopilotBrain brain;
    WorldView v = Carrying(Level(), std::vector<std::string>(10, "Wood"));
    ASSERT_EQ(brain.Decide(v).task, Task::Unload);
    v.playerPosition = {0, 12};
    v.unloadZones[0].keysWithRoom = {"Metal"};
    v.stackKeys = {"Wood"};
    // One known Wood has no room, but two of the three items have not shown their kind and might
    // be Metal. With keys and count equal, the same full machine sends the character off to
    // collect, so the difference between them is what keeps it here.
    v.stackCount = 3; // two picked on the way, still flying
    EXPECT_EQ(brain.Decide(v).task, Task::Unload);
}

TEST(AutopilotBrainTest, OnTheWayOutItDoesNotTurnBackForNewMoney) {
    AutopilotBrain brain;
    WorldView v = Level();
    v.doorOpen = true;
    ASSERT_EQ(brain.Decide(v).task, Task::ExitDoor);
    // A new brain with this view would fetch the money first. Having set out for the door, this
    // one ignores it.
    v.moneyCount = 2;
    EXPECT_EQ(brain.Decide(v).task, Task::ExitDoor);

    // The door stops the joystick for good: the level is over for the autopilot.
    v.joystickActive = false;
    // The same frozen joystick means Idle in the table of cases, where the character was not on
    // its way out. The task before it decides between a pause and the end.
    EXPECT_EQ(brain.Decide(v).task, Task::Finished);
}

TEST(AutopilotBrainTest, TheZoneTakingMostOfTheStackWins) {
    WorldView v = Carrying(Level(), {"Wood", "Glass", "Glass"});
    UnloadZoneView glass;
    glass.area = {{8, 12}, {2, 1}};
    glass.acceptedKeys = {"Glass"};
    glass.keysWithRoom = {"Glass"};
    v.unloadZones.push_back(glass);
    // The first zone takes one item of this stack and the second takes two, so the second wins
    // although it is farther away.
    EXPECT_EQ(AutopilotBrain::ZoneFor(v), 1);
    v.stackKeys = {"Wood", "Glass"};
    // Each zone takes one item. From the origin the first centre is 12 away and the second about
    // 14.4.
    EXPECT_EQ(AutopilotBrain::ZoneFor(v), 0) << "a tie goes to the nearer zone";
    // Counted per item whatever the order: a stack listed by hand need not keep kinds together.
    v.stackKeys = {"Glass", "Wood", "Glass", "Metal", "Glass"};
    EXPECT_EQ(AutopilotBrain::ZoneFor(v), 1) << "three glass against two of the other zone";
    v.stackKeys = {"Wood", "Glass", "Metal", "Glass", "Plastic"};
    EXPECT_EQ(AutopilotBrain::ZoneFor(v), 0) << "three of the first zone's kinds against two glass";
    // Without room the zone still accepts Glass. That separates the two questions: CanUnloadNow
    // asks about room at this moment, TakesAnyOf about acceptance at all.
    v.unloadZones[1].keysWithRoom.clear();
    EXPECT_FALSE(AutopilotBrain::CanUnloadNow(v.unloadZones[1], v));
    EXPECT_TRUE(AutopilotBrain::TakesAnyOf(v.unloadZones[1], v));
    v.stackKeys = {"Wood", "Wood", "Metal"};
    EXPECT_FALSE(AutopilotBrain::TakesAnyOf(v.unloadZones[1], v));
    EXPECT_TRUE(AutopilotBrain::CanUnloadNow(v.unloadZones[0], v));
    v.stackKeys = {"Plastic"};
    v.unloadZones[0].acceptedKeys = {"Wood"};
    // Plastic is accepted by neither zone now, and -1 stands for no zone.
    EXPECT_EQ(AutopilotBrain::ZoneFor(v), -1);
}

TEST(AutopilotBrainTest, CountsKeptByTheViewsStampsAgreeWithCountingAfresh) {
    // One brain sees the views stamped as the probe stamps them (a new stamp for each new reading of
    // a list), the other the same views unstamped; both must choose the same zone after every change.
    std::uint64_t stamps = 100;
    WorldView v = Carrying(Level(), {"Wood", "Glass", "Glass"});
    v.items.clear(); // a bare floor: what is carried goes to a zone
    // Counting up gives each reading a stamp of its own that is not zero; zero marks a list as
    // unstamped further down.
    v.stackKeysStamp = ++stamps;
    v.unloadZones[0].keysStamp = ++stamps;
    UnloadZoneView glass;
    glass.area = {{8, 12}, {2, 1}};
    glass.acceptedKeys = {"Glass"};
    glass.keysWithRoom = {"Glass"};
    glass.keysStamp = ++stamps;
    v.unloadZones.push_back(glass);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The changes build on one another, so their order matters. Swapping or erasing zones moves
    // the stamps along with the lists, which catches counts kept by index instead of by stamp.
    // Moving the character alone issues no new stamp, so counts may be reused but distances may
    // not.
    const Step steps[] = {
        {"two glass against one wood", [] {}},
        {"the same lists, the character elsewhere",
         [&] {
             v.playerPosition = {6, 10};
         }},
        {"the stack changed",
         [&] {
             v = Carrying(v, {"Wood", "Wood", "Metal", "Glass"});
             v.stackKeysStamp = ++stamps;
         }},
        {"a zone's kinds changed",
         [&] {
             // This zone now takes all four carried items against three for the first, so a count
             // kept from before the change would name the wrong zone.
             v.unloadZones[1].acceptedKeys = {"Glass", "Wood", "Metal"};
             v.unloadZones[1].keysStamp = ++stamps;
         }},
        {"the zones listed the other way round", [&] { std::swap(v.unloadZones[0], v.unloadZones[1]); }},
        {"a third zone",
         [&] {
             UnloadZoneView wood;
             wood.area = {{-4, 3}, {1, 1}};
             // It accepts all four items just as the changed zone does, so the tie is settled by
             // distance from (6, 10), where this one is much farther off.
             wood.acceptedKeys = {"Wood", "Metal", "Plastic", "Glass"};
             wood.keysStamp = ++stamps;
             v.unloadZones.push_back(wood);
         }},
        {"the first zone gone", [&] { v.unloadZones.erase(v.unloadZones.begin()); }},
        {"the stack read again, the same keys", [&] { v.stackKeysStamp = ++stamps; }},
        {"a stack no zone takes",
         [&] {
             v = Carrying(v, {"Sand"});
             v.stackKeysStamp = ++stamps;
         }},
    };
    // Both brains live through all the steps. The kept one can therefore carry an outdated count
    // into the next step, which is the mistake this test is meant to expose.
    AutopilotBrain kept, fresh;
    for (const Step& s : steps) {
        s.change();
        WorldView unstamped = v;
        // Zeroing the stamps on a copy leaves `v` intact for the other brain and for the next
        // step.
        unstamped.stackKeysStamp = 0;
        for (auto& zone : unstamped.unloadZones)
            zone.keysStamp = 0;
        const Intent a = kept.Decide(v), b = fresh.Decide(unstamped);
        EXPECT_EQ(a.task, b.task) << s.what;
        EXPECT_EQ(a.zone.has_value(), b.zone.has_value()) << s.what;
        if (a.zone && b.zone) {
            EXPECT_EQ(a.zone->center, b.zone->center) << s.what;
        }
        EXPECT_EQ(kept.UnloadZone(), fresh.UnloadZone()) << s.what;
        if (a.task == Task::Unload) {
            // The static choice keeps nothing between calls, so it serves as a third opinion. It
            // is compared only while unloading, when the brain has a zone in use.
            EXPECT_EQ(kept.UnloadZone(), AutopilotBrain::ZoneFor(unstamped)) << s.what;
        }
    }
}

TEST(AutopilotBrainTest, TheNearestItemFromKeptRunsIsTheFirstNearestOfAPlainScan) {
    // Piles of items as the probe lists them (each pile's items together), the character walking
    // through and past them, and lists that change: the kept runs must name the very item a plain
    // scan names, the first listed of equally near ones included.
    std::uint32_t seed = 12345;
    const auto next = [&seed] { // a small fixed generator: the same numbers on every library
        // Unsigned arithmetic wraps at 32 bits by definition, so the overflow here is intended and
        // portable.
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result is at
        // least 0 and stays below 1.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    const auto piles = [&](int count, int each) {
        std::vector<ItemView> items;
        for (int p = 0; p < count; ++p) {
            // Values in braces are evaluated from left to right, so the first draw is x and the
            // second y with any compiler. Corners fall between -20 and 20.
            const Vector2 corner{next() * 40.f - 20.f, next() * 40.f - 20.f};
            // Items form rows of four, 0.5 apart, and whole piles alternate between Metal and
            // Wood, so neighbours in the list are neighbours on the floor.
            for (int i = 0; i < each; ++i)
                items.push_back(
                    {corner + Vector2(static_cast<float>(i % 4) * 0.5f, static_cast<float>(i / 4) * 0.5f),
                     p % 2 ? "Wood" : "Metal"});
        }
        return items;
    };
    std::uint64_t stamps = 500;
    WorldView v = Level();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The walk: across the floor, onto items, onto the points between equal neighbours, far off.
    std::vector<Vector2> walk;
    for (int i = 0; i <= 60; ++i)
        walk.push_back({-25.f + static_cast<float>(i), -20.f + 0.7f * static_cast<float>(i)});
    // (30, 30) will be 1 away from three items in a later step. Adding 1e-30 to 7 changes nothing
    // in a float, and the last two points give distances that are not ordinary numbers.
    walk.insert(walk.end(),
                {{30.f, 30.f}, {7.f, 7.f}, {7.f + 1e-30f, 7.f}, {500.f, -300.f}, {nan, 0.f}, {inf, 2.f}});
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // Later steps edit the list left by earlier ones, so the fixed indices depend on the sizes
    // before them. Each change but the unstamped one takes a new stamp, because the kept runs are
    // valid for one reading of the list.
    const Step steps[] = {
        {"six piles of fifteen", [&] { v.items = piles(6, 15), v.itemsStamp = ++stamps; }},
        {"four smaller piles", [&] { v.items = piles(4, 12), v.itemsStamp = ++stamps; }},
        {"as many items, the piles elsewhere", [&] { v.items = piles(4, 12), v.itemsStamp = ++stamps; }},
        {"one item fewer", [&] { v.items.pop_back(), v.itemsStamp = ++stamps; }},
        {"a copy of an early item at the end (the early one wins)",
         [&] { v.items.push_back(v.items[3]), v.itemsStamp = ++stamps; }},
        {"items on both sides of a point, the later runs first",
         [&] {
             // From (30, 30) the three added items are equally near while the piles are far away.
             // The one inserted at index 2 must win over the two at the end.
             v.items = piles(3, 10);
             v.items.insert(v.items.begin() + 2, {{30.f, 31.f}, "Wood"});
             v.items.push_back({{30.f, 29.f}, "Wood"});
             v.items.push_back({{31.f, 30.f}, "Metal"});
             v.itemsStamp = ++stamps;
         }},
        {"an item lost far away",
         [&] {
             // Squaring 3e30 overflows a float to infinity, so this item's squared distance is
             // infinite although its coordinates are finite.
             v.items[11].position = {3e30f, -3e30f}, v.itemsStamp = ++stamps;
         }},
        {"an item with no place",
         [&] {
             // NaN compares false with every number, which can upset bounds or minimums worked out
             // over a run. The item lost in the step before is still in the list.
             v.items[4].position = {nan, 1.f}, v.itemsStamp = ++stamps;
         }},
        {"an item at infinity",
         [&] {
             v.items[20].position = {inf, 0.f}, v.itemsStamp = ++stamps;
         }},
        {"items a hair from each other",
         [&] {
             // Two piles of twelve give 24 items, enough for index 22. The three edited ones all
             // end up at exactly (7, 7), in both piles, and index 1 is the right answer there.
             v.items = piles(2, 12);
             v.items[1].position = {7.f, 7.f};
             v.items[20].position = {7.f + 1e-30f, 7.f};
             v.items[22].position = {7.f, 7.f};
             v.itemsStamp = ++stamps;
         }},
        {"equally near items whose squares differ, the later one found first",
         [&] {
             // Both round to a distance of 4.4985795 from the origin; the first listed wins.
             v.items.assign(8, {{4.24886608f, 1.47795677f}, "Wood"});
             // Sixteen items in two groups of eight. Their rounded distances from the origin are
             // equal but the squares are not, so comparing squares could pick the wrong group.
             v.items.insert(v.items.end(), 8, {{4.4985795f, 0.f}, "Metal"});
             v.itemsStamp = ++stamps;
             // The walk stands on the Metal spot just before the origin, so the later group is the
             // last answer when the origin is asked about. The Wood listed first must still win.
             walk.insert(walk.end(), {{4.4985795f, 0.f}, {0.f, 0.f}});
         }},
        {"a list without a stamp", [&] { v.items = piles(3, 9), v.itemsStamp = 0; }},
        {"a short list", [&] { v.items = piles(1, 5), v.itemsStamp = ++stamps; }},
        {"none left", [&] { v.items.clear(), v.itemsStamp = ++stamps; }},
        {"many again", [&] { v.items = piles(9, 16), v.itemsStamp = ++stamps; }},
    };
    // One brain serves all the steps, so runs kept from an older list would give a wrong item
    // here.
    AutopilotBrain brain;
    for (const Step& s : steps) {
        s.change();
        // Steps of seven spread up to eight points over the list. The size check also keeps an
        // empty list from reaching the modulo. The points stay in the walk for later steps, where
        // most of them no longer lie on an item.
        for (std::size_t k = 0; k < v.items.size() && k < 8; ++k)
            walk.push_back(v.items[k * 7 % v.items.size()].position);
        for (const Vector2 at : walk) {
            v.playerPosition = at;
            const ItemView* plain = AutopilotBrain::NearestItem(v);
            const ItemView* kept = brain.KeptNearestItem(v);
            // Both must be null for an empty list. This is an assertion because a single null
            // would make the index check below meaningless.
            ASSERT_EQ(kept == nullptr, plain == nullptr) << s.what << " at " << at.x << ", " << at.y;
            if (plain) {
                // Indices are compared, not positions, since several items can share a place and
                // the first listed is the one required.
                EXPECT_EQ(kept - v.items.data(), plain - v.items.data())
                    << s.what << " at " << at.x << ", " << at.y;
            }
        }
    }
}

TEST(FloorRectTest, InsideWithAMarginAndNearestPoint) {
    const FloorRect r{{0, 10}, {2, 1}};
    // The half sizes 2 and 1 around (0, 10) reach from -2 to 2 and from 9 to 11.
    EXPECT_TRUE(r.Contains({1.9f, 10.9f}));
    // A margin moves each side inwards: 0.5 leaves -1.5 to 1.5 and 9.5 to 10.5, which puts the
    // point outside in both directions.
    EXPECT_FALSE(r.Contains({1.9f, 10.9f}, 0.5f));
    EXPECT_TRUE(r.Contains({0, 10}, 5.f)) << "a margin wider than the rectangle keeps its centre";
    // Each coordinate is clamped on its own, so 5 becomes 2 and 0 becomes 9. With the margin the
    // limits are 1.5 and 9.5, and a point already inside comes back unchanged.
    EXPECT_EQ(r.Nearest({5, 0}), Vector2(2, 9));
    EXPECT_EQ(r.Nearest({5, 0}, 0.5f), Vector2(1.5f, 9.5f));
    EXPECT_EQ(r.Nearest({0.5f, 10.2f}), Vector2(0.5f, 10.2f));
}

} // namespace
