#pragma once
// The books of a level's items, kind by kind: every item is lying in a spawn pile, on the stack
// (landed or flying there), in a machine's input slots (landed or flying there), or consumed by a
// production. Nothing else may happen to it, so the four add up to what the level held when the
// books were opened, after every frame. Besides the counts the level keeps, the item objects in
// the scene are counted: there must be one for every item not consumed, and the only extra ones
// are items consumed a moment ago, which go a tenth of a second later.
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneManager.h"
#include "game/Autopilot/SceneProbe.h"
#include "game/Production/ItemObject.h"
#include "game/Production/Machine.h"
#include "game/Production/Player.h"
#include "game/Production/SpawnPoint.h"
#include "game/Stacking/StackSystem.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace end_to_end {

class ItemLedger {
public:
    using Counts = std::map<std::string, int>;

    ItemLedger() = default;
    ItemLedger(const ItemLedger&) = delete;
    ItemLedger& operator=(const ItemLedger&) = delete;
    ~ItemLedger() { Unsubscribe(); }

    /// Opens the books on the running level (after its first frame, once the piles are spawned).
    void Open() {
        Unsubscribe();
        _level = engine::Handle<engine::GameObject>(Autoplay::SceneProbe::CurrentLevel());
        _consumed.clear();
        _recent.clear();
        for (auto* m : _level->GetComponentsInChildren<Kaldor::MachineSystem::Machine>()) {
            _machines.emplace_back(m);
            // A production under way consumed its inputs before the books opened.
            if (m->State() != Kaldor::MachineSystem::Machine::MachineState::Waiting) Consume(*m);
            m->OnProductionStart().AddListener(this, [this, m](float) { Consume(*m); });
        }
        _opening = Total(Now());
        _frames = 0;
    }

    /// Closes the books: listeners off. Safe to call twice.
    void Unsubscribe() {
        for (auto& h : _machines)
            if (auto* m = h.Get()) m->OnProductionStart().RemoveListener(this);
        _machines.clear();
    }

    /// Checks the books after a frame. Empty when they balance, else what is wrong.
    std::string Check() {
        ++_frames;
        if (!_level || _level.Get() != Autoplay::SceneProbe::CurrentLevel()) return {}; // the level is over
        const Counts now = Total(Now());
        std::ostringstream out;
        for (const auto& [kind, n] : Union(now, _opening)) {
            const int had = Get(_opening, kind), has = Get(now, kind);
            if (had != has)
                out << kind << ": " << had << " at the opening, " << has << " now " << Detail(kind) << "; ";
        }
        // The objects in the scene: one per item not consumed, and consumed ones until they go. (The
        // scene holds ten thousand money points at its root: counted a few times a second only.)
        if (_frames % ObjectCountEvery != 0) return out.str();
        const int objects = LiveItemObjects();
        const int expected = Sum(Where());
        const int lingering = RecentlyConsumed();
        if (objects < expected || objects > expected + lingering)
            out << objects << " item objects in the scene for " << expected
                << " items lying, carried or in machines (" << lingering << " consumed a moment ago); ";
        return out.str();
    }

    /// Items lying, carried and in machines, by kind.
    Counts Where() const {
        Counts c;
        for (const auto& [kind, n] : Lying())
            c[kind] += n;
        for (const auto& [kind, n] : Carried())
            c[kind] += n;
        for (const auto& [kind, n] : InMachines())
            c[kind] += n;
        return c;
    }
    Counts Lying() const {
        Counts c;
        for (auto* s : _level->GetComponentsInChildren<SpawnPoint>())
            for (auto* child : s->transform()->Children())
                if (auto* item = child->gameObject()->GetComponent<ItemObject>(); item && item->Item()) {
                    const auto* col = item->col.Get();
                    if (col && col->IsActiveAndEnabled()) ++c[item->Item()->Key()];
                }
        return c;
    }
    static Counts Carried() {
        Counts c;
        if (auto* player = Player::Instance())
            if (auto* stack = player->Stack())
                for (const auto& d : stack->SaveObject().data)
                    ++c[d.key];
        return c;
    }
    Counts InMachines() const {
        Counts c;
        for (const auto& h : _machines)
            if (auto* m = h.Get())
                if (auto* f = m->inputFormation.Get())
                    for (const auto& key : m->GetInputKeys())
                        c[key] += f->Count(key);
        return c;
    }
    const Counts& Consumed() const { return _consumed; }
    const Counts& Opening() const { return _opening; }
    long long Frames() const { return _frames; }

private:
    static constexpr long long ObjectCountEvery = 20;

    static double Now() { return engine::Time::TimeSinceStartAsDouble(); }
    static int Get(const Counts& c, const std::string& k) {
        auto it = c.find(k);
        return it == c.end() ? 0 : it->second;
    }
    static int Sum(const Counts& c) {
        int n = 0;
        for (const auto& [k, v] : c)
            n += v;
        return n;
    }
    static Counts Union(const Counts& a, const Counts& b) {
        Counts u = a;
        for (const auto& [k, v] : b)
            u[k] += 0;
        return u;
    }

    void Consume(const Kaldor::MachineSystem::Machine& m) {
        for (const auto& input : m.recipe->inputs) {
            _consumed[input.item->Key()] += input.count;
            for (int i = 0; i < input.count; ++i)
                _recent.push_back(Now());
        }
    }
    int RecentlyConsumed() {
        // Consumed items are destroyed 0.1 s later; allow a frame more.
        const double cutoff = Now() - 0.15;
        std::erase_if(_recent, [cutoff](double t) { return t < cutoff; });
        return static_cast<int>(_recent.size());
    }
    Counts Total(double) const {
        Counts c = Where();
        for (const auto& [k, v] : _consumed)
            c[k] += v;
        return c;
    }
    std::string Detail(const std::string& kind) const {
        std::ostringstream out;
        out << "(lying " << Get(Lying(), kind) << ", carried " << Get(Carried(), kind) << ", in machines "
            << Get(InMachines(), kind) << ", consumed " << Get(_consumed, kind) << ")";
        return out.str();
    }
    static int LiveItemObjects() {
        int n = 0;
        auto* scene = engine::SceneManager::GetActiveScene();
        if (!scene) return 0;
        for (auto* root : scene->RootObjects())
            for (auto* item : root->GetComponentsInChildren<ItemObject>(true))
                if (item->Item() && !item->gameObject()->IsDestroyRequested()) ++n;
        return n;
    }

    engine::Handle<engine::GameObject> _level;
    std::vector<engine::Handle<Kaldor::MachineSystem::Machine>> _machines;
    Counts _opening;
    Counts _consumed;
    std::vector<double> _recent;
    long long _frames = 0;
};

} // namespace end_to_end
