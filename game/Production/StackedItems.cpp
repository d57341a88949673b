// What the piles of Stacking know of items: the level's item kinds, the catalogue's templates and
// each item object's key and price. Installed at start-up.
#include "engine/content/Prototype.h"
#include "engine/content/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Production/AreaManager.h"
#include "game/Production/ItemManager.h"
#include "game/Production/ItemObject.h"
#include "game/Stacking/StackItems.h"
#include "game/Stacking/StackObject.h"

#include <algorithm>

namespace {

using Kaldor::Stacking::StackObject;
using Kaldor::Stacking::StackSaveData;

// Connects the stacking code to the game's items through the StackItems interface, so that piles
// can be described, saved and rebuilt without knowing ItemObject or the managers. EntryOf turns a
// stacked object into a key and a price, and Restore goes the other way, from that entry to a
// fresh copy of the item's template. The class holds no state of its own: it asks the area and
// item managers anew on each call.
class StackedItems final : public Kaldor::Stacking::StackItems {
public:
    int FakeLevel() const override { return CurrentFakeLevel(); }

    ItemObject* ItemOf(const StackObject& object) const override { return object.GetComponent<ItemObject>(); }

    // The key comes from the shared item and the price from this one object. An object without an
    // ItemObject, or whose ItemObject has no item yet, gives no entry.
    std::optional<StackSaveData> EntryOf(const StackObject& object) const override {
        const ItemObject* itemObject = ItemOf(object);
        if (!itemObject || !itemObject->Item()) return std::nullopt;
        return StackSaveData{itemObject->Item()->Key(), itemObject->Price()};
    }

    // Returns the reason as text for the caller to show; an empty string means both managers
    // exist.
    std::string CannotRestore() const override {
        if (!AreaManager::Instance()) return "there is no area manager";
        if (!ItemManager::Instance()) return "there is no item manager";
        return {};
    }

    bool LevelUses(std::string_view key) const override {
        const AreaManager* areas = AreaManager::Instance();
        if (!areas) return false;
        const auto& keys = areas->Keys();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    // The entry carries only key and price, so the copy takes everything else from the template
    // and stands unrotated at the given point. Null means nothing was left in the scene.
    StackObject* Restore(const StackSaveData& entry, const engine::Vector3& at) const override {
        const ItemManager* items = ItemManager::Instance();
        const Item* item = items ? items->GetItem(entry.key) : nullptr;
        if (!item || !item->TemplateObject()) return nullptr; // reported by the catalogue
        engine::GameObject* go =
            engine::InstantiateCopy(item->TemplateObject(), at, engine::IdentityRotation());
        if (!go) return nullptr; // reported by the instantiation
        auto* itemObject = go->GetComponent<ItemObject>();
        auto* stackObject = go->GetComponent<StackObject>();
        if (!itemObject || !stackObject) {
            engine::Log::Error(item->TemplateObject()->Path() +
                               ": an item template needs an ItemObject and a " +
                               "StackObject; the stack is not restored further");
            // The copy already exists at this point, so it is destroyed before giving up;
            // otherwise an object no pile owns would stay in the level.
            engine::Object::Destroy(go);
            return nullptr;
        }
        // Replaces the template's price with the saved one.
        itemObject->SetPrice(entry.price);
        return stackObject;
    }
};

// Defined before the flag below because objects in one source file are initialised in order, and
// Install receives this one's address.
const StackedItems stackedItems;
[[maybe_unused]] const bool stackedItemsInstalled =
    (Kaldor::Stacking::StackItems::Install(&stackedItems), true);

} // namespace
