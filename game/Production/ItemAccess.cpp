#include "game/Production/ItemAccess.h"

#include "engine/content/Prototype.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/Production/Item.h"
#include "game/Production/ItemObject.h"
#include "game/Stacking/StackObject.h"

namespace ProductionItems {

const std::string& KeyOf(const ItemObject& itemObject) {
    static const std::string none;
    const ::Item* item = itemObject.Item();
    return item ? item->Key() : none;
}

int PriceOf(const ItemObject& itemObject) {
    return itemObject.Price();
}

void MarkLoaded(ItemObject& itemObject) {
    itemObject.Load();
}

const std::string& KeyOf(const Item& item) {
    return item.Key();
}

engine::TemplateRef TemplateOf(const Item& item) {
    return item.TemplateObject();
}

engine::Vector3 SlotSizeOf(const Item& item) {
    const engine::TemplateRef t = item.TemplateObject();
    if (!t) {
        engine::Log::Error("Item \"" + item.Key() +
                           "\" has no template object, so machines cannot size its slots");
        return engine::Vector3(0.f);
    }
    // The original the item's copies are cloned from has the settings a fresh build has; machines
    // size their slots at every level, and the items are copied from that level on.
    if (const engine::GameObject* original = engine::FindCopyOriginal(*t))
        if (const auto* stackObject = original->GetComponent<Kaldor::Stacking::StackObject>())
            return stackObject->ObjectSize();
    // An inactive copy has its settings read but wakes nothing.
    engine::Json data = t->Data();
    data["active"] = false;
    const engine::Template inactive(t->Path(), std::move(data));
    engine::GameObject* probe = engine::Instantiate(inactive);
    if (!probe) return engine::Vector3(0.f);
    engine::Vector3 size(0.f);
    if (auto* stackObject = probe->GetComponent<Kaldor::Stacking::StackObject>())
        size = stackObject->ObjectSize();
    else
        engine::Log::Error(t->Path() +
                           ": the item template has no StackObject, so machines cannot size its slots");
    engine::Object::DestroyImmediate(probe);
    return size;
}

} // namespace ProductionItems
