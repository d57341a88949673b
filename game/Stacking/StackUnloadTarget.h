#pragma once
// What a stack unloads into (a machine): it reserves a slot for an arriving item and takes the item
// when it has arrived. A target that is also an engine object is checked for life when the item
// arrives, so an item that lands after its machine was destroyed is not handed to it.
class ItemObject;

namespace engine {
class Transform;
}

namespace Kaldor::Stacking {

class StackUnloadTarget {
public:
    virtual ~StackUnloadTarget() = default;
    /// Reserves a slot for `itemObject` and returns where it goes; null when there is no room.
    virtual engine::Transform* GetLoadPoint(ItemObject* itemObject) = 0;
    /// The item has arrived at the point it was given.
    virtual void AddItem(ItemObject* itemObject) = 0;
};

} // namespace Kaldor::Stacking
