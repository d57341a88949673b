/*
 * Builds one pile of items and keeps it in step with the stored picked-up flags.
 * CreateBoxFormation must run before Spawn, since it sets the item and loads the slots and flags
 * that Spawn goes through. RemoveItemObject then records each pick-up at once, and when no item is
 * left the spawn point disables itself.
 */
#include "game/Production/SpawnPoint.h"

#include "engine/content/Prototype.h"
#include "engine/content/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Framework/MyPrefs.h"
#include "game/Production/Area.h"
#include "game/Production/ItemManager.h"
#include "game/Production/ItemObject.h"
#include "game/Upgrades/OfferManager.h"

#include <algorithm>

CF_REGISTER_COMPONENT(SpawnPoint);

using Wexa::Utilities::MyPrefs;

void SpawnPoint::Serialize(engine::Fields& f) {
    f("area", area)("offer", offer)("formation", formation);
}

void SpawnPoint::CreateBoxFormation(const engine::Vector3& gridSize, const engine::Vector3& itemObjectSize,
                                    float space, std::shared_ptr<const Item> item) {
    std::string parentName;
    if (auto* parent = transform()->Parent()) parentName = parent->gameObject()->Name();
    // Level 3, parent "AreaA" and object "Pile1" give "3AreaAPile1", to which SlotKey adds the
    // slot's grid text. Renaming or reparenting the object therefore loses its saved flags.
    _saveTag = std::to_string(CurrentFakeLevel()) + parentName + gameObject()->Name();
    _item = std::move(item);
    _pointList.clear();
    _points.clear();
    if (auto* f = formation.Get()) {
        _pointList = f->BoxFormationPoints(gridSize, itemObjectSize, space);
    } else {
        engine::Log::Error("SpawnPoint \"" + gameObject()->Name() + "\" (under \"" + parentName +
                           "\"): no formation is set; it spawns nothing");
    }
    for (const auto& point : _pointList)
        _points.emplace_back(point, MyPrefs::GetBool(SlotKey(point), false));
}

void SpawnPoint::Spawn(int price) {
    if (_disabled) return;
    if (!_item || !_item->TemplateObject()) {
        if (!_points.empty())
            engine::Log::Error("SpawnPoint \"" + gameObject()->Name() + "\": no item to spawn");
    } else {
        for (const auto& [point, pickedUp] : _points) {
            if (pickedUp) continue;
            engine::GameObject* go = engine::InstantiateCopy(_item->TemplateObject());
            if (!go) break; // the instantiation has logged the content problem
            auto* itemObject = go->GetComponent<ItemObject>();
            if (!itemObject) {
                engine::Log::Error(_item->TemplateObject()->Path() + ": the item template has no ItemObject");
                engine::Object::Destroy(go);
                // All slots use the same template, so the rest would fail alike.
                break;
            }
            itemObject->Init(point, transform(), price);
            _itemObjects.emplace_back(itemObject);
        }
    }
    // Covers a pile fully picked up in an earlier session as well as one that could not be
    // spawned.
    if (_itemObjects.empty()) Disable();
}

void SpawnPoint::RemoveItemObject(ItemObject* itemObject) {
    if (!itemObject) return;
    const auto it =
        std::find_if(_itemObjects.begin(), _itemObjects.end(),
                     [itemObject](const engine::Handle<ItemObject>& h) { return h.Get() == itemObject; });
    // A repeated call for the same item ends here and cannot disable twice.
    if (it == _itemObjects.end()) return; // not one of ours, or already removed
    const Point& point = itemObject->Point();
    for (auto& [p, pickedUp] : _points)
        if (p == point) {
            pickedUp = true;
            break;
        }
    MyPrefs::SetBool(SlotKey(point), true);
    _itemObjects.erase(it);
    if (_itemObjects.empty()) Disable();
}

void SpawnPoint::Disable() {
    // Spawn and RemoveItemObject both lead here; the flag lets the area, the offer and the removal
    // be handled once.
    if (_disabled) return;
    _disabled = true;
    if (auto* a = area.Get()) a->RemoveSpawnPoint(this);
    if (auto* offers = OfferManager::Instance()) offers->OfferControl(transform()->Position());
    engine::Object::Destroy(gameObject(), DestroyDelay);
}

bool SpawnPoint::HasNoItems() const {
    return _itemObjects.empty();
}

ItemObject* SpawnPoint::GetObject() const {
    // Removal keeps the order, so this is the remaining item latest in formation order.
    return _itemObjects.empty() ? nullptr : _itemObjects.back().Get();
}

void SpawnPoint::Init(engine::Transform* parent, const std::string& objName, const engine::Vector3& localPos,
                      Area* hisArea) {
    transform()->SetParent(parent, true);
    gameObject()->SetName(objName);
    // Set after parenting, so the position is relative to the new parent.
    transform()->SetLocalPosition(localPos);
    area = engine::Handle<Area>(hisArea);
}
