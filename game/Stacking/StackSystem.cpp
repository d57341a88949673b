/*
 * Keeps one carried pile's slots, saved text and landed-item lists in step and tells listeners
 * about each change. Load appends a save entry and a slot, then hands the item to a pooled
 * container, which joins the key lists through Stacked. Unload goes the other way: it picks the
 * newest landed container of a key, gets a place from the machine, then removes container, save
 * entry and slot and lays out the slots above the gap again. Save entries and slots share one
 * index, so both must be added and removed together.
 */
#include "game/Stacking/StackSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/Stacking/StackContainer.h"
#include "game/Stacking/StackItems.h"
#include "game/Stacking/StackObject.h"
#include "game/Stacking/StackPoint.h"
#include "game/UI/Helpers/InformationText.h"

#include <algorithm>
#include <cmath>

namespace Kaldor::Stacking {

using Pooling::PoolingSystem;

// The order matters: LoadAll runs last because restoring goes through Load, which needs the
// settings, the curve, the save key and the flex to be in place.
StackSystem::StackSystem(engine::Transform* stackHolder, std::shared_ptr<const StackSettings> stackSettings,
                         int stackLimit, std::string saveKey)
    : _stackHolder(stackHolder), _stackSettings(std::move(stackSettings)), _stackLimit(stackLimit) {
    if (!_stackSettings) {
        // Settings are content; a carrier without them still gets a working (rigid) pile.
        engine::Log::Error("StackSystem \"" + saveKey +
                           "\": no stack settings; using the defaults, without sway");
        auto fallback = std::make_shared<StackSettings>();
        fallback->flexible = false;
        _stackSettings = std::move(fallback);
    }
    // Points at the curve inside the settings but shares ownership of the whole settings object,
    // so a copy of this pointer keeps both alive.
    _curve = std::shared_ptr<const engine::AnimationCurve>(_stackSettings, &_stackSettings->flexibilityCurve);
    // A save key "PlayerStack" with a FakeLevel of 3 becomes "PlayerStack3", so piles of different
    // level numbers are stored apart.
    _stackSaveKey = std::move(saveKey) + std::to_string(StackItems::Current().FakeLevel());
    if (_stackSettings->flexible) _flex = std::make_unique<StackFlex>(*this, _stackSettings);
    LoadAll();
}

StackSystem::~StackSystem() = default;

// ---- saving and restoring ------------------------------------------------------------------------

void StackSystem::WriteSave() {
    StackSave::SaveText(_saveText.Text(), _stackSaveKey);
}

void StackSystem::LoadAll() {
    _saveObject = StackSaveObject{};
    _saveText.Clear();
    // Read in full before the loop, because each Load below overwrites this same preference with
    // the entries restored so far.
    const auto saved = StackSave::Load(_stackSaveKey);
    if (!saved || saved->data.empty()) return;
    const StackItems& items = StackItems::Current();
    if (const std::string reason = items.CannotRestore(); !reason.empty()) {
        engine::Log::Error("StackSystem: \"" + _stackSaveKey + "\" holds " +
                           std::to_string(saved->data.size()) + " items, but " + reason +
                           " to restore them with; nothing restored");
        return;
    }
    const engine::Transform* holder = StackHolder();
    const engine::Vector3 at = holder ? holder->Position() : engine::Vectors::Zero;
    // Entries go back in stack order, since a slot's position is taken from the slot laid out just
    // before it.
    for (std::size_t i = 0; i < saved->data.size(); ++i) {
        const StackSaveData& entry = saved->data[i];
        if (!items.LevelUses(entry.key)) {
            engine::Log::Warning(
                "StackSystem: \"" + _stackSaveKey + "\" entry " + std::to_string(i) + " is \"" + entry.key +
                "\", which this level does not use; it and the entries after it are " + "not restored");
            return;
        }
        StackObject* stackObject = items.Restore(entry, at);
        if (!stackObject) return; // reported by the items
        Load(*stackObject);
    }
}

// ---- loading and unloading -----------------------------------------------------------------------

void StackSystem::Load(StackObject& stackObject) {
    // Checked before anything is taken from the pools, so a refused item leaves nothing to give
    // back.
    const std::optional<StackSaveData> entry = StackItems::Current().EntryOf(stackObject);
    if (!entry) {
        engine::Log::Error("StackSystem \"" + _stackSaveKey + "\": \"" + stackObject.Name() +
                           "\" is not an item (no ItemObject with an item); it is not loaded");
        return;
    }
    auto* containerObject = PoolingSystem::GetPoolObject(StackContainerTag);
    auto* container = containerObject ? containerObject->GetComponent<StackContainer>() : nullptr;
    // The slot is requested only once there is a container, and GetNewStackPoint returns its own
    // unusable object, so the failure branch has just the container object to deactivate.
    StackPoint* slot = container ? GetNewStackPoint(stackObject) : nullptr;
    if (!slot) {
        // Without a carrier or a slot the item cannot join the pile; it stays where it is.
        engine::Log::Error("StackSystem \"" + _stackSaveKey + "\": the \"" + std::string(StackContainerTag) +
                           "\" and \"" + std::string(StackPointTag) + "\" pools must give objects with a " +
                           "StackContainer and a StackPoint; \"" + stackObject.Name() + "\" is not loaded");
        if (containerObject) containerObject->Deactivate();
        return;
    }

    // Entry and text are written before the item sets off, so an item still in flight is already
    // saved.
    _saveObject.data.push_back(*entry);
    _saveText.Append(*entry);
    WriteSave();
    // Pushed only now because GetNewStackPoint used the old size as the index: with 5 slots the
    // new one was laid out as index 5, which is where it lands here.
    _stackPoints.emplace_back(slot);
    container->LoadTo(*this, stackObject, *slot);
    StackAvailabilityControl();
    _onStackCountDelta.Invoke(1);
    _onStackCountChanged.Invoke(GetTotalCount());
}

StackPoint* StackSystem::GetNewStackPoint(StackObject& stackObject) {
    auto* pooled = PoolingSystem::GetPoolObject(StackPointTag);
    if (!pooled) return nullptr;
    auto* slot = pooled->GetComponent<StackPoint>();
    if (!slot) {
        pooled->Deactivate();
        return nullptr;
    }
    LayOut(static_cast<int>(_stackPoints.size()), *slot, &stackObject);
    return slot;
}

// Column and row come from the index: with height 20, index 43 is column 2, row 3, its line is
// twice space.z and its height ratio 0.15. A slot stands on the end point of the one below plus
// the gap, and row 0 starts again at zero. Slots must therefore be laid out from the lowest index
// up, or one would rest on an outdated end point.
void StackSystem::LayOut(int index, StackPoint& slot, const StackObject* newObject) {
    const StackSettings& s = *_stackSettings;
    const int h = s.height;
    const int column = static_cast<int>(std::floor(static_cast<float>(index) / static_cast<float>(h)));
    const int row = index % h;
    const StackPoint* below = row == 0 ? nullptr : _stackPoints[static_cast<std::size_t>(index - 1)].Get();
    const engine::Vector3 p = below ? below->EndPoint() + s.space : engine::Vectors::Zero;
    const float line = column > 0 ? s.space.z * static_cast<float>(column) : 0.f;
    const float ratio = GetStackHeightRatio(row);
    if (newObject)
        slot.Init(StackHolder(), *newObject, index, p, line, _curve, ratio);
    else
        slot.SetStackPosition(index, p, line, ratio);
    // A pile that does not sway has no flex to place its slots: they stand where the layout puts them.
    if (!_flex) slot.SetDelta(engine::Vectors::Zero, 0.f);
}

// Apart from dropping dead handles, the pile is left alone until the machine has given a load
// point. GetLoadPoint reserves room, so it is the last check: a later refusal would leave a
// reservation with no item coming.
StackObject* StackSystem::Unload(std::string_view key, StackUnloadTarget& machine) {
    auto* list = FindList(key);
    // A container destroyed by something else (a scene unload) carries nothing any more.
    while (list && !list->empty() && !list->back())
        GetLastContainer(key);
    if (!list || list->empty()) return nullptr;
    StackContainer* container = list->back().Get();
    StackObject* object = container ? container->StackObject() : nullptr;
    StackPoint* slot = container ? container->StackPoint() : nullptr;
    ItemObject* itemObject = object ? StackItems::Current().ItemOf(*object) : nullptr;
    if (!object || !slot || !itemObject) return nullptr;
    engine::Transform* target = machine.GetLoadPoint(itemObject);
    if (!target) {
        engine::Log::Warning("StackSystem \"" + _stackSaveKey + "\": the machine has no room for \"" +
                             std::string(key) + "\"; nothing is unloaded");
        return nullptr;
    }
    // Off the lists before the flight starts, so another Unload of this key picks the next
    // container and not this one.
    GetLastContainer(key);

    // The machine takes the item on arrival only if it still exists then.
    const engine::Handle<StackUnloadTarget> machineHandle(&machine);
    container->UnloadTo(target, [machineHandle](StackObject* arrived) {
        if (auto* m = machineHandle.Get())
            m->AddItem(arrived ? StackItems::Current().ItemOf(*arrived) : nullptr);
    });

    // Finds the slot's position while it is still in the list, because the save entry to drop sits
    // at the same position. If the slot were not found, the position would equal the slot count,
    // which is past the last entry while the lists match, and nothing would be erased.
    const auto at = std::find_if(_stackPoints.begin(), _stackPoints.end(),
                                 [slot](const engine::Handle<StackPoint>& h) { return h.Get() == slot; });
    const std::size_t position = static_cast<std::size_t>(at - _stackPoints.begin());
    if (position < _saveObject.data.size()) {
        _saveObject.data.erase(_saveObject.data.begin() + static_cast<std::ptrdiff_t>(position));
        _saveText.Erase(position);
    }
    WriteSave();
    const int removedIndex = slot->StackIndex();
    if (at != _stackPoints.end()) _stackPoints.erase(at);

    if (!_stackPoints.empty()) {
        // Each slot above the gap moves down by one: taking index 4 out of 10 lays out 4 to 8
        // again, lowest first.
        for (int i = std::max(0, removedIndex); i < static_cast<int>(_stackPoints.size()); ++i)
            if (auto* s = _stackPoints[static_cast<std::size_t>(i)].Get()) LayOut(i, *s, nullptr);
    } else {
        // Raised when no slot is left at all; an item still in flight has a slot and holds this
        // back.
        _onEmpty.Invoke();
    }
    StackAvailabilityControl();
    _onUnStacked.Invoke(object->StackKey());
    _onStackCountDelta.Invoke(-1);
    _onStackCountChanged.Invoke(GetTotalCount());
    return object;
}

// ---- counts and keys -----------------------------------------------------------------------------

void StackSystem::SetLimit(int limit) {
    // The check runs at once, so listeners learn the new room without waiting for an item:
    // lowering the limit to 5 with 7 slots reports -2.
    _stackLimit = limit;
    StackAvailabilityControl();
}

int StackSystem::GetAvailableCount() const {
    return _stackLimit - GetTotalCount();
}

int StackSystem::GetTotalCount() const {
    return static_cast<int>(_stackPoints.size());
}

// Null means the key has never landed here. A key whose items have all left keeps an empty list,
// so callers have to test for both.
StackSystem::Containers* StackSystem::FindList(std::string_view key) {
    auto it = _stackMap.find(std::string(key));
    return it == _stackMap.end() ? nullptr : &it->second;
}

const StackSystem::Containers* StackSystem::FindList(std::string_view key) const {
    auto it = _stackMap.find(std::string(key));
    return it == _stackMap.end() ? nullptr : &it->second;
}

int StackSystem::GetCount(std::string_view key) const {
    const auto* list = FindList(key);
    return list ? static_cast<int>(list->size()) : 0;
}

// Walks the landed containers from newest to oldest and skips those that are gone or hold no
// object. With Box, Crate, Box landed, asking for Crate alone gives Crate, while asking for both
// gives Box.
std::string StackSystem::GetLastKey(const std::vector<std::string>& keys) const {
    for (auto it = _stackContainers.rbegin(); it != _stackContainers.rend(); ++it) {
        const StackContainer* container = it->Get();
        const StackObject* object = container ? container->StackObject() : nullptr;
        if (!object) continue;
        if (std::find(keys.begin(), keys.end(), object->StackKey()) != keys.end()) return object->StackKey();
    }
    return {};
}

// Box, Crate, Box landed in that order gives Box, Box, Crate. A key with an empty list adds
// nothing but keeps its place in the order.
std::vector<std::string> StackSystem::GetAllKeys() const {
    std::vector<std::string> out;
    for (const auto& key : _keyOrder) {
        const auto* list = FindList(key);
        if (list) out.insert(out.end(), list->size(), key);
    }
    return out;
}

// The remainder lets a row or a whole slot index be passed: with height 20, both 3 and 23 give
// 0.15.
float StackSystem::GetStackHeightRatio(int verticalIndex) const {
    const int h = _stackSettings->height;
    return static_cast<float>(verticalIndex % h) / static_cast<float>(h);
}

void StackSystem::Stacked(StackContainer& stackContainer) {
    const StackObject* object = stackContainer.StackObject();
    if (!object) return;
    const std::string& key = object->StackKey();
    // Lists stay in the map when they run empty, so a key counts as added only once and _keyOrder
    // holds no duplicates.
    auto [it, added] = _stackMap.try_emplace(key);
    if (added) _keyOrder.push_back(key);
    it->second.emplace_back(&stackContainer);
    ++_landedVersion;
    // The same container goes into the per-key list and the overall one; GetLastContainer has to
    // take it out of both.
    _stackContainers.emplace_back(&stackContainer);
    _onStacked.Invoke(key);
}

StackContainer* StackSystem::GetLastContainer(std::string_view key) {
    auto* list = FindList(key);
    if (!list || list->empty()) return nullptr;
    // A copy, since pop_back ends the life of the list's own element. The handle may be dead, in
    // which case it is still removed but the result is null.
    const engine::Handle<StackContainer> last = list->back();
    list->pop_back();
    ++_landedVersion;
    if (auto it = std::find(_stackContainers.rbegin(), _stackContainers.rend(), last);
        it != _stackContainers.rend())
        _stackContainers.erase(std::next(it).base());
    return last.Get();
}

// ---- availability --------------------------------------------------------------------------------

void StackSystem::StackAvailabilityControl() {
    // The free count is raised on each call, the availability only when it flips. With a limit of
    // 5, the fifth item leaves 0 and shows "MAX", a sixth stays silent, and availability returns
    // once the count is down to 4.
    const int free = GetAvailableCount();
    _onAvailableCountChanged.Invoke(free);
    if (free <= 0 && _stackLimitAvailable)
        StackUnAvailable();
    else if (free > 0 && !_stackLimitAvailable)
        StackAvailable();
    _stackLimitAvailable = free > 0;
}

void StackSystem::StackUnAvailable() {
    // The label is optional: without a pooled object or an InformationText the event below is
    // still raised.
    auto* pooled = PoolingSystem::GetPoolObject(InformationTextTag);
    if (auto* text = pooled ? pooled->GetComponent<Helpers::InformationText>() : nullptr) {
        text->SetParent(StackHolder());
        text->SetColor(MaxTextColor);
        text->Execute("MAX", MaxTextPosition, true);
    } else if (pooled) {
        engine::Log::Error("StackSystem: the \"" + std::string(InformationTextTag) +
                           "\" pool gives objects without an InformationText; no \"MAX\" label");
        pooled->Deactivate();
    }
    _onAvailabilityChanged.Invoke(false);
}

void StackSystem::StackAvailable() {
    _onAvailabilityChanged.Invoke(true);
}

} // namespace Kaldor::Stacking
