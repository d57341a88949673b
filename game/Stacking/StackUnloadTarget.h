#pragma once
// What a stack unloads into (a machine): a component that reserves a slot for an arriving item and
// takes the item when it has arrived. The pile holds it by handle meanwhile, so an item that lands
// after its machine was destroyed is not handed to it.
#include "engine/core/Component.h"

class ItemObject;

namespace engine {
class Transform;
}

namespace Kaldor::Stacking {

class StackUnloadTarget : public engine::Component {
public:
    /// Reserves a slot for `itemObject` and returns where it goes; null when there is no room.
    virtual engine::Transform* GetLoadPoint(ItemObject* itemObject) = 0;
    /// The item has arrived at the point it was given.
    virtual void AddItem(ItemObject* itemObject) = 0;
};

} // namespace Kaldor::Stacking
