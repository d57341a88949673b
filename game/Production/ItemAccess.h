#pragma once
// What the machines, the money pile and the player read from items, in one place.
#include "engine/content/Template.h"
#include "engine/math/Types.h"

#include <string>

class Item;
class ItemObject;

namespace ProductionItems {

/// The item's kind ("" for an item object without a kind).
const std::string& KeyOf(const ItemObject& itemObject);
int PriceOf(const ItemObject& itemObject);
/// The item can no longer be picked up (it sits in a machine or on a stack).
void MarkLoaded(ItemObject& itemObject);

const std::string& KeyOf(const Item& item);
engine::TemplateRef TemplateOf(const Item& item);
/// Size of one item of this kind in a machine's slot grid: the stackable component's object
/// size on the item's template, read without waking an instance. Zero (and a log line naming the
/// template) when the template has none.
engine::Vector3 SlotSizeOf(const Item& item);

} // namespace ProductionItems
