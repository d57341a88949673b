// A run stopped in the middle of a level: the autopilot plays until the stack is loaded, a machine
// is working and money waits in the pile, the game gets the quit notification and the process
// ends; a new process on the same saved game finds the level as it was left.
#include "tests/game/EndToEnd/EndToEndSupport.h"
#include "tests/game/EndToEnd/ItemLedger.h"

#include "game/Production/AreaManager.h"
#include "game/Production/MoneyArea.h"
#include "game/Production/MoneyObject.h"
#include "tests/support/WebSkip.h"

#include <algorithm>
#include <functional>

namespace end_to_end {
namespace {

using Autoplay::AutoplaySession;
using Kaldor::MachineSystem::Machine;

/// What a restart must bring back, read from the running level.
struct LevelState {
    int level = 0;
    std::vector<Kaldor::Stacking::StackSaveData> stack;
    /// machineID -> item key -> items in the input slots.
    std::map<std::string, std::map<std::string, int>> inputs;
    std::map<std::string, bool> working;
    std::vector<int> pile;
    BigInteger pileTotal = 0;
    /// Spawn point save tag -> picked-up flag of each slot, in formation order.
    std::map<std::string, std::vector<bool>> slots;
    int produced = 0;

    static LevelState Read() {
        LevelState s;
        s.level = Autoplay::SceneProbe::CurrentLevelNumber();
        auto* level = Autoplay::SceneProbe::CurrentLevel();
        if (auto* player = Player::Instance())
            if (auto* stack = player->Stack()) s.stack = stack->SaveObject().data;
        for (auto* m : level->GetComponentsInChildren<Machine>()) {
            for (const auto& key : m->GetInputKeys())
                s.inputs[m->machineID][key] = m->inputFormation->Count(key);
            s.working[m->machineID] = m->State() != Machine::MachineState::Waiting;
        }
        if (auto* area = MoneyArea::Instance()) {
            for (auto* o : area->Objects())
                s.pile.push_back(o->Price());
            s.pileTotal = area->TotalMoneyPrice();
        }
        for (auto* p : level->GetComponentsInChildren<SpawnPoint>(true)) {
            auto& flags = s.slots[p->SaveTag()];
            for (const auto& [point, picked] : p->Points())
                flags.push_back(picked);
        }
        if (auto* areas = AreaManager::Instance()) s.produced = areas->CollectedItemCount();
        return s;
    }
    int Carried() const { return static_cast<int>(stack.size()); }
    int Picked() const {
        int n = 0;
        for (const auto& [tag, flags] : slots)
            for (bool f : flags)
                n += f ? 1 : 0;
        return n;
    }
    bool AnyWorking() const {
        for (const auto& [id, w] : working)
            if (w) return true;
        return false;
    }
};

BigInteger Sum(const std::vector<int>& values) {
    BigInteger s = 0;
    for (int v : values)
        s += v;
    return s;
}

TEST_F(EndToEndTest, ARunStoppedMidLevelComesBackAsItWasLeft) {
    CF_SKIP_ON_WEB("the restart reopens the SQLite file in the data folder");
    AutoplaySession& s = Launch();
    // Play until everything a restart restores is there at once: a loaded stack, a machine at
    // work with more inputs waiting, money of different values in the pile (none of it flying)
    // and produced items.
    auto interesting = [] {
        if (Autoplay::SceneProbe::CurrentLevelNumber() != 1 || !AreaManager::Instance()) return false;
        const LevelState now = LevelState::Read();
        bool waitingInputs = false;
        for (const auto& [id, keys] : now.inputs)
            for (const auto& [key, n] : keys)
                waitingInputs |= now.working.at(id) && n > 0;
        // Objects of different values, so the restored share is not simply their value again.
        const bool mixed = !now.pile.empty() && std::adjacent_find(now.pile.begin(), now.pile.end(),
                                                                   std::not_equal_to<>()) != now.pile.end();
        return now.Carried() >= 4 && waitingInputs && mixed && Sum(now.pile) == now.pileTotal &&
               now.produced >= 2;
    };
    ASSERT_TRUE(s.PlayUntil(interesting, 60 * 120)) << "the level never showed a loaded stack, a working "
                                                       "machine and money in the pile at once";
    const LevelState before = LevelState::Read();
    ASSERT_GT(before.Picked(), before.Carried());

    Launch(); // the quit notification, the process ends, a new one starts on the same saved game
    ASSERT_EQ(Autoplay::SceneProbe::CurrentLevelNumber(), 1);

    // The level is created but has not started: the machines hold what they restored.
    const LevelState created = LevelState::Read();
    for (const auto& [id, keys] : before.inputs)
        for (const auto& [key, n] : keys) {
            const int extra = before.working.at(id) ? 1 : 0; // the input of the interrupted production
            EXPECT_EQ(created.inputs.at(id).at(key), n + extra) << id << " " << key;
        }
    EXPECT_EQ(created.slots, before.slots) << "the emptied spawn slots";

    session->Step(); // the level starts: piles spawn, the pile is rebuilt, machines start again
    const LevelState after = LevelState::Read();
    EXPECT_EQ(after.stack, before.stack) << "the stack, item by item, with prices";
    EXPECT_EQ(after.produced, before.produced);
    EXPECT_EQ(after.slots, before.slots);
    for (const auto& [id, w] : before.working)
        EXPECT_EQ(after.working.at(id), w) << id << " works again";

    // The pile: as many objects, the stored total shared out with nothing lost (the remainder
    // rides one by one on the first objects).
    ASSERT_EQ(after.pile.size(), before.pile.size());
    const int each = static_cast<int>(before.pileTotal / static_cast<int>(before.pile.size()));
    for (int v : after.pile)
        EXPECT_TRUE(v == each || v == each + 1) << v;
    EXPECT_EQ(after.pileTotal, before.pileTotal);

    // Lying items: every slot not picked up, and nothing else.
    ItemLedger ledger;
    ledger.Open();
    int lying = 0;
    for (const auto& [kind, n] : ledger.Lying())
        lying += n;
    int slots = 0;
    for (const auto& [tag, flags] : before.slots)
        slots += static_cast<int>(flags.size());
    EXPECT_EQ(lying, slots - before.Picked());

    // And the level plays on to the door from there.
    const auto outcome = session->PlayLevel();
    ASSERT_TRUE(outcome.completed) << outcome.failure;
    EXPECT_EQ(Autoplay::SceneProbe::CurrentLevelNumber(), 2);
}

} // namespace
} // namespace end_to_end
