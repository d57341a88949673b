#pragma once
// One kind of goods (a configuration asset under Resources/KaldorBase/Items):
//
//   { "type": "Item", "key": "Box", "templateObject": "Templates/Items/Box", "title": "Box" }
//
// The key names the kind everywhere: stacks save it, machines and recipes look it up. The template
// carries an ItemObject, a StackObject whose stackKey equals the key, and the pick-up collider.
#include "engine/content/Registry.h"
#include "engine/content/Template.h"

#include <string>

class Item final : public engine::Asset {
public:
    CF_ASSET_NAME("Item")

    std::string key;
    engine::TemplateRef templateObject;
    std::string title;

    const std::string& Key() const { return key; }
    const engine::TemplateRef& TemplateObject() const { return templateObject; }
    const std::string& Title() const { return title; }

    void Serialize(engine::Fields& f) override;
    /// Checks that the key is set and that the template's root carries an ItemObject and a
    /// StackObject with this key as its stack key (when the root is written out in the file).
    void Validate(engine::Fields& f) override;
};
