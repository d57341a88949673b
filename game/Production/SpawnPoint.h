#pragma once
// One pile of items of an area, laid out by its box formation. Which slots were already picked up is
// saved per level and slot, so a half-emptied pile stays half empty after a restart; an emptied
// spawn point removes itself and gives the level's offer manager a chance to put an in-game offer there.
#include "engine/content/Registry.h"
#include "engine/math/Types.h"
#include "game/Production/BoxFormation.h"
#include "game/Production/Item.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Area;
class ItemObject;

class SpawnPoint final : public engine::Component {
public:
    CF_COMPONENT_NAME("SpawnPoint")

    /// Seconds between emptying and the removal of the spawn point's object.
    static constexpr float DestroyDelay = 0.25f;

    engine::Handle<Area> area;
    /// Scene reference only; game logic does not read it.
    engine::Handle<engine::GameObject> offer;
    engine::Handle<BoxFormation> formation;

    void Serialize(engine::Fields& f) override;

    /// Builds the save tag (level number, parent's name, own name), the formation's slots and their
    /// picked-up flags from the store.
    void CreateBoxFormation(const engine::Vector3& gridSize, const engine::Vector3& itemObjectSize,
                            float space, std::shared_ptr<const Item> item);
    /// Creates the items of the slots not yet picked up; an empty pile disables the spawn point.
    void Spawn(int price);
    /// The item was picked up: its slot is marked (in memory and in the store), and the last one
    /// disables the spawn point.
    void RemoveItemObject(ItemObject* itemObject);
    /// Leaves the area, offers its place to the offer manager and removes its object a moment later.
    void Disable();

    bool HasNoItems() const;
    /// The last item lying here, or null.
    ItemObject* GetObject() const;

    /// Authoring: parents it keeping its world position, names it, places it, sets its area.
    void Init(engine::Transform* parent, const std::string& objName, const engine::Vector3& localPos,
              Area* hisArea);

    const std::string& SaveTag() const { return _saveTag; }
    const std::vector<Point>& PointList() const { return _pointList; }
    /// Each slot and whether its item was picked up, in formation order.
    const std::vector<std::pair<Point, bool>>& Points() const { return _points; }
    bool IsDisabled() const { return _disabled; }
    /// The stored key of a slot's picked-up flag (logical key; the store's prefix is added on write).
    std::string SlotKey(const Point& point) const { return _saveTag + point.GridPointText(); }

private:
    std::string _saveTag;
    std::vector<Point> _pointList;
    std::vector<std::pair<Point, bool>> _points;
    std::vector<engine::Handle<ItemObject>> _itemObjects;
    std::shared_ptr<const Item> _item;
    bool _disabled = false;
};
