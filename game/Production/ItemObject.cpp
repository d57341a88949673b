/*
 * Handles an item's pick-up state: Init places the item and leaves its collider as it is, while
 * SetPrice and StackItem both go through Load to switch it off.
 */
#include "game/Production/ItemObject.h"

#include "engine/core/GameObject.h"
#include "game/Production/SpawnPoint.h"

CF_REGISTER_CLONEABLE_COMPONENT(ItemObject);

void ItemObject::Serialize(engine::Fields& f) {
    f("item", item)("col", col);
}

engine::Collider* ItemObject::Collider() const {
    if (auto* c = col.Get()) return c;
    return GetComponent<engine::Collider>();
}

void ItemObject::Init(const ::Point& point, engine::Transform* parent, int price) {
    _price = price;
    _point = point;
    transform()->SetParent(parent, true);
    transform()->SetLocalPosition(point.position);
}

void ItemObject::SetPrice(int price) {
    _price = price;
    Load();
}

void ItemObject::Load() {
    if (auto* c = Collider()) c->SetEnabled(false);
}

// Must run before the item gets a new parent, because the spawn point is looked up on its direct
// parent.
void ItemObject::StackItem() {
    Load();
    if (auto* parent = transform()->Parent())
        if (auto* spawnPoint = parent->gameObject()->GetComponent<SpawnPoint>())
            spawnPoint->RemoveItemObject(this);
}
