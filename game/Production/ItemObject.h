#pragma once
// An item in the world: its kind, its pick-up collider, the formation slot it was spawned in and
// its price (fixed at spawn or restore; machines add up the prices of their inputs).
#include "engine/content/Registry.h"
#include "engine/physics/Collider.h"
#include "game/Production/BoxFormation.h"
#include "game/Production/Item.h"

#include <memory>

class ItemObject final : public engine::Component {
public:
    CF_COMPONENT_NAME("ItemObject")

    std::shared_ptr<::Item> item;
    /// The pick-up collider; when the content names none, the first collider on the object.
    engine::Handle<engine::Collider> col;

    void Serialize(engine::Fields& f) override;

    const ::Item* Item() const { return item.get(); }
    const ::Point& Point() const { return _point; }
    int Price() const { return _price; }

    /// Sets the price and the slot, parents the object to `parent` keeping its world position, then
    /// puts it at the slot's local position (its rotation is left as instantiated).
    void Init(const ::Point& point, engine::Transform* parent, int price);
    /// Sets the price, then Load().
    void SetPrice(int price);
    /// Disables the collider: the item can no longer be picked up (it arrives carried or loaded).
    void Load();
    /// The player picked it up: disables the collider and tells the spawn point it lay in.
    void StackItem();

private:
    engine::Collider* Collider() const;

    ::Point _point;
    int _price = 0;
};
