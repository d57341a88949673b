/*
 * Gives each stack test a fresh headless game and the helpers to drive it. SetUp boots a temporary
 * project made from the scene text below, and the helpers then find or create objects in that
 * running level, so they rely on SetUp having finished. Items are cloned from the catalogue and
 * loaded onto a stack anchored at the carrier's holder, while a fake machine can take them off
 * again. Tests then step the runner to let moves play out, and read results from recorded events,
 * saved preferences, pool counts and the machine's arrivals.
 */
#pragma once
// A running level for stack tests: an area manager that uses Wood, Metal and Plastic (not Glass), a
// carrier with its stack anchor, a camera, the item catalogue, the pools; items made from the game's
// own templates; a machine stand-in that reserves slots and records arrivals.
#include "engine/content/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "game/Framework/MyPrefs.h"
#include "game/Pooling/PoolStack.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/Production/ItemManager.h"
#include "game/Production/ItemObject.h"
#include "game/Stacking/StackObject.h"
#include "game/Stacking/StackSystem.h"
#include "game/Stacking/StackUnloadTarget.h"
#include "game/Stacking/StackingTestSupport.h"
#include "game/UI/Helpers/InformationText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace stacking_testing {

// holder() looks up the path "Carrier/Holder", so these two names must change together with it.
inline constexpr const char* StackScene = R"([
  {"name": "Level", "children": [
    {"name": "AreaManager", "components": [{"type": "AreaManager", "keys": ["Wood", "Metal", "Plastic"]}]}]},
  {"name": "Carrier", "children": [{"name": "Holder", "position": [0, 1, 0]}]},
  {"name": "Camera", "tag": "MainCamera", "position": [0, 12, -12], "rotation": [45, 0, 0],
   "components": [{"type": "Camera"}]}
])";

/// Reserves up to `room` slots (all at one placeholder of its own) and records what arrives.
struct FakeMachine : engine::Component, Kaldor::Stacking::StackUnloadTarget {
    int room = 0;
    // Counts granted slots, not arrivals; AddItem leaves it alone.
    int reserved = 0;
    // Arrival order, with repeats kept; the pointers are not owned.
    std::vector<ItemObject*> arrived;
    /// Also records arrivals here when set (outlives the machine).
    std::vector<ItemObject*>* sink = nullptr;
    engine::Transform* slot = nullptr;

    engine::Transform* GetLoadPoint(ItemObject*) override {
        // Null is the refusal. With room 2, two calls return the slot and leave room 0 and
        // reserved 2; a third returns null and changes neither count.
        if (room <= 0) return nullptr;
        --room;
        ++reserved;
        return slot;
    }
    void AddItem(ItemObject* itemObject) override {
        arrived.push_back(itemObject);
        if (sink) sink->push_back(itemObject);
    }
};

// A small handle that can be copied freely and owns nothing; target() needs `fake` to be set, as
// MakeMachine does.
struct Machine {
    FakeMachine* fake = nullptr;
    FakeMachine& target() const { return *fake; }
};

struct StackTest : ::testing::Test {
    // Declared before the runner, so it is built first and destroyed last: the runner's content
    // root belongs to it.
    StackProject project{StackScene, ItemManagerChild};
    std::unique_ptr<engine::Headless> h;

    void SetUp() override {
        // With no store passed, MakeRunner creates a new in-memory one, so saved stacks do not
        // carry over between tests.
        h = MakeRunner(project.Root());
        h->Boot();
        h->Step();
    }

    engine::Transform* holder() const { return h->Find("Carrier/Holder")->transform(); }

    std::shared_ptr<const Kaldor::Stacking::StackSettings> PlayerSettings() const {
        return engine::Resources::Load<Kaldor::Stacking::StackSettings>(
            "KaldorBase/Stack/PlayerStackSettings");
    }

    // The caller owns the stack. Every stack made here shares the same holder and the same name.
    std::unique_ptr<Kaldor::Stacking::StackSystem>
    MakeStack(std::shared_ptr<const Kaldor::Stacking::StackSettings> settings, int limit) const {
        return std::make_unique<Kaldor::Stacking::StackSystem>(holder(), std::move(settings), limit,
                                                               "PlayerStack");
    }

    /// A new item of `key` lying at `at`, priced as on the floor.
    ItemObject* NewItem(const std::string& key, int price, engine::Vector3 at = {3, 0.15f, 3}) const {
        const Item* item = ItemManager::Instance()->GetItem(key);
        auto* go = engine::Instantiate(*item->TemplateObject(), at, engine::IdentityRotation());
        auto* io = go->GetComponent<ItemObject>();
        io->SetPrice(price);
        return io;
    }
    // Returns without stepping the runner; call Land() before checking where the item came to
    // rest.
    ItemObject* LoadNew(Kaldor::Stacking::StackSystem& stack, const std::string& key, int price,
                        engine::Vector3 at = {3, 0.15f, 3}) const {
        ItemObject* io = NewItem(key, price, at);
        stack.Load(*io->GetComponent<Kaldor::Stacking::StackObject>());
        return io;
    }
    /// Long enough for every move started so far to end.
    void Land() const { h->Step(62); }

    Machine MakeMachine(int room, engine::Vector3 at = {6, 0, 0}) const {
        auto* go = new engine::GameObject("Machine");
        go->transform()->SetPosition(at);
        auto* slotObject = new engine::GameObject("Slot");
        slotObject->transform()->SetParent(go->transform(), false);
        // With the default position the slot sits at (6, 0.5, 0), and every item sent to this
        // machine gets that same point.
        slotObject->transform()->SetLocalPosition({0, 0.5f, 0});
        auto* fake = go->AddComponent<FakeMachine>();
        fake->room = room;
        fake->slot = slotObject->transform();
        return {fake};
    }

    static std::string SavedText(const Kaldor::Stacking::StackSystem& stack) {
        // The fallback text tells a key that was never saved from one saved as empty.
        return Wexa::Utilities::MyPrefs::GetString(stack.StackSaveKey(), "<none>");
    }

    /// Records the stack's own channels as text.
    void Record(Kaldor::Stacking::StackSystem& stack, std::vector<std::string>& events) const {
        // All channels append to one vector, so a test can check the order between them. The
        // lambdas hold it by reference and its address identifies the listener, so it must outlive
        // the subscriptions.
        stack.OnEmpty().AddListener(&events, [&events] { events.push_back("Empty"); });
        stack.OnAvailabilityChanged().AddListener(&events, [&events](bool v) {
            events.push_back(std::string("Availability ") + (v ? "true" : "false"));
        });
        stack.OnAvailableCountChanged().AddListener(
            &events, [&events](int v) { events.push_back("AvailableCount " + std::to_string(v)); });
        stack.OnStackCountChanged().AddListener(
            &events, [&events](int v) { events.push_back("Count " + std::to_string(v)); });
        stack.OnStackCountDelta().AddListener(
            &events, [&events](int v) { events.push_back("CountDelta " + std::to_string(v)); });
    }

    static int PoolActive(std::string_view tag) {
        auto* pool = Kaldor::Pooling::PoolingSystem::FindPool(tag);
        // -1 means no pool has this tag, while 0 means the pool exists with nothing active. Only
        // the pool's first stack is counted.
        return pool ? pool->PoolStacks().at(0)->Active() : -1;
    }
    static int ActiveLabels() { return PoolActive("InformationText"); }
    // Looks only at the holder's direct children and returns the first label found, or null.
    Kaldor::Helpers::InformationText* ActiveLabel() const {
        for (auto* child : holder()->Children())
            if (auto* label = child->gameObject()->GetComponent<Kaldor::Helpers::InformationText>())
                return label;
        return nullptr;
    }
};

} // namespace stacking_testing
