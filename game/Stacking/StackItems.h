#pragma once
// The items a pile carries are defined above this folder (Production); this is what a pile asks of
// them. Production installs the real one at start-up. Without it no object counts as an item:
// nothing loads and a saved pile is not restored.
#include "engine/math/Types.h"
#include "game/Stacking/StackSave.h"

#include <optional>
#include <string>
#include <string_view>

class ItemObject;

namespace Kaldor::Stacking {

class StackObject;

class StackItems {
public:
    virtual ~StackItems() = default;

    /// The level number the player sees, which keys a saved pile per level.
    virtual int FakeLevel() const;
    /// The item on this object; null when it carries none.
    virtual ItemObject* ItemOf(const StackObject& object) const;
    /// What the save keeps of the object: its item's key and price; nothing when it is not an item.
    virtual std::optional<StackSaveData> EntryOf(const StackObject& object) const;
    /// Why a saved pile cannot be restored now ("there is no area manager"); empty when it can.
    virtual std::string CannotRestore() const;
    /// Whether the level being played uses items of `key`.
    virtual bool LevelUses(std::string_view key) const;
    /// A new object for a saved entry, placed at `at`, its price set; null when it cannot be made
    /// (the reason is logged).
    virtual StackObject* Restore(const StackSaveData& entry, const engine::Vector3& at) const;

    /// The installed items, or the one without items.
    static const StackItems& Current();
    /// Null puts back the one without items.
    static void Install(const StackItems* items) { _installed = items; }

private:
    static constinit inline const StackItems* _installed = nullptr;
};

} // namespace Kaldor::Stacking
