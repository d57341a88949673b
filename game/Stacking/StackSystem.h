#pragma once
// The model of one carried pile: a pooled slot per loaded item, laid out in columns behind the
// carrier's anchor; which landed items belong to which stack key; a capacity that is reported (never
// enforced); the contents saved after every change and restored at creation.
//
// Counting: a slot exists from the moment an item is loaded, but its container joins the key lists
// only when the item has landed (one second later). GetTotalCount and GetAvailableCount include items
// in flight; GetCount, GetLastKey and GetAllKeys cover landed items only, and only landed items can be
// unloaded.
//
//   _stack = std::make_unique<StackSystem>(stackHolder, stackSettings, capacity, "PlayerStack");
//   if (_stack->GetAvailableCount() > 0) _stack->Load(*item->GetComponent<StackObject>());
//   const std::string key = _stack->GetLastKey(zone->MachineInputKeys());
//   if (!key.empty() && machine->HasRoom()) _stack->Unload(key, *machine);
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "game/Framework/MyEvent.h"
#include "game/Stacking/StackFlex.h"
#include "game/Stacking/StackSave.h"
#include "game/Stacking/StackSettings.h"
#include "game/Stacking/StackUnloadTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class Transform;
}

namespace Kaldor::Stacking {

class StackContainer;
class StackObject;
class StackPoint;

/// An engine object owned by its carrier (never destroyed through the engine), so that the pooled
/// containers in flight hold it by handle and a landing after the pile is gone does nothing.
class StackSystem final : public engine::Object {
public:
    static constexpr std::string_view StackPointTag = "StackPoint";
    static constexpr std::string_view StackContainerTag = "StackContainer";
    static constexpr std::string_view InformationTextTag = "InformationText";
    /// The "MAX" label's colour and place (in the anchor's space: forward x 3 + up x 8).
    static constexpr engine::Color MaxTextColor{1.f, 0.9216f, 0.0157f, 1.f};
    static constexpr engine::Vector3 MaxTextPosition{0.f, 8.f, 3.f};

    /// Restores the saved contents before returning (listeners added afterwards do not see it).
    StackSystem(engine::Transform* stackHolder, std::shared_ptr<const StackSettings> stackSettings,
                int stackLimit, std::string saveKey);
    ~StackSystem();
    StackSystem(const StackSystem&) = delete;
    StackSystem& operator=(const StackSystem&) = delete;

    /// An item of this stack key landed on some stack / left some stack (class-wide channels).
    static MyEventSystem::MyEvent<std::string>& OnStacked() { return _onStacked; }
    static MyEventSystem::MyEvent<std::string>& OnUnStacked() { return _onUnStacked; }

    MyEventSystem::MyEvent<>& OnEmpty() { return _onEmpty; }
    MyEventSystem::MyEvent<bool>& OnAvailabilityChanged() { return _onAvailabilityChanged; }
    MyEventSystem::MyEvent<int>& OnAvailableCountChanged() { return _onAvailableCountChanged; }
    MyEventSystem::MyEvent<int>& OnStackCountChanged() { return _onStackCountChanged; }
    MyEventSystem::MyEvent<int>& OnStackCountDelta() { return _onStackCountDelta; }

    /// One slot per loaded item, in stack order (index = the slot's StackIndex); a slot destroyed by
    /// something else reads as empty.
    const std::vector<engine::Handle<StackPoint>>& StackPoints() const { return _stackPoints; }
    engine::Transform* StackHolder() const { return _stackHolder.Get(); }
    /// The sway filter; null when the settings are not flexible.
    StackFlex* Flex() const { return _flex.get(); }
    const StackSettings& Settings() const { return *_stackSettings; }
    /// The preference key of the saved contents (logical key: save key + level number).
    const std::string& StackSaveKey() const { return _stackSaveKey; }
    /// The saved contents, in step with StackPoints.
    const StackSaveObject& SaveObject() const { return _saveObject; }
    int StackLimit() const { return _stackLimit; }
    bool IsStackLimitAvailable() const { return _stackLimitAvailable; }

    /// Restores the saved pile: every entry in order, until one whose key the level does not use.
    void LoadAll();
    /// Puts an item (a StackObject that also carries an ItemObject) onto the pile. The limit is not
    /// checked here; callers look at the availability first.
    void Load(StackObject& stackObject);
    /// Sends the most recently landed item of `key` into `machine`; null when no landed item has the
    /// key or the machine has no room (nothing changes then).
    StackObject* Unload(std::string_view key, StackUnloadTarget& machine);
    /// A new capacity; lowering it below the slot count removes nothing.
    void SetLimit(int limit);
    /// Capacity minus slots (may be zero or negative).
    int GetAvailableCount() const;
    /// Slots, items in flight included.
    int GetTotalCount() const;
    /// Landed items of `key`.
    int GetCount(std::string_view key) const;
    /// The stack key of the most recently landed item whose key is in `keys`; empty when none.
    std::string GetLastKey(const std::vector<std::string>& keys) const;
    /// False when no item has landed (or every landed one is gone): GetLastKey is empty whatever the keys.
    bool AnyLanded() const { return !_stackContainers.empty(); }
    /// Each stack key once per landed item, grouped by key, keys in the order they first landed.
    std::vector<std::string> GetAllKeys() const;
    /// Grows whenever an item lands or a landed one is taken off, so a reader of GetAllKeys can
    /// tell its copy is still current without asking again.
    std::uint64_t LandedVersion() const { return _landedVersion; }
    /// (verticalIndex mod height) / height, in [0, 1).
    float GetStackHeightRatio(int verticalIndex) const;
    /// A container's item has landed.
    void Stacked(StackContainer& stackContainer);
    /// Takes the most recently landed container of `key` out of the lists; null when there is none.
    StackContainer* GetLastContainer(std::string_view key);

    /// Raises the availability channels and shows "MAX" when the room has just run out.
    void StackAvailabilityControl();
    void StackUnAvailable();
    void StackAvailable();

private:
    StackPoint* GetNewStackPoint(StackObject& stackObject);
    /// Lays out slot `index` (a new one with Init, an existing one with SetStackPosition).
    void LayOut(int index, StackPoint& slot, const StackObject* newObject);
    using Containers = std::vector<engine::Handle<StackContainer>>;
    Containers* FindList(std::string_view key);
    const Containers* FindList(std::string_view key) const;
    void WriteSave();

    // Landed containers per key; keys in the order they first landed, never removed.
    std::vector<std::string> _keyOrder;
    std::unordered_map<std::string, Containers> _stackMap;
    std::uint64_t _landedVersion = 0;
    Containers _stackContainers;
    std::vector<engine::Handle<StackPoint>> _stackPoints;
    engine::Handle<engine::Transform> _stackHolder;
    std::shared_ptr<const StackSettings> _stackSettings;
    std::shared_ptr<const engine::AnimationCurve> _curve;
    std::string _stackSaveKey;
    int _stackLimit;
    bool _stackLimitAvailable = true;
    StackSaveObject _saveObject;
    StackSaveText _saveText; // the stored text of _saveObject
    std::unique_ptr<StackFlex> _flex;

    MyEventSystem::MyEvent<> _onEmpty;
    MyEventSystem::MyEvent<bool> _onAvailabilityChanged;
    MyEventSystem::MyEvent<int> _onAvailableCountChanged;
    MyEventSystem::MyEvent<int> _onStackCountChanged;
    MyEventSystem::MyEvent<int> _onStackCountDelta;

    static constinit inline MyEventSystem::MyEvent<std::string> _onStacked;
    static constinit inline MyEventSystem::MyEvent<std::string> _onUnStacked;
};

} // namespace Kaldor::Stacking
