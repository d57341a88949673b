#pragma once
// What a machine consumes and what it pays out (a configuration asset under
// Resources/KaldorBase/Recipes/):
//
//   { "type": "Recipe", "preparationTime": 2,
//     "inputs": [{"item": "KaldorBase/Items/Wood", "count": 1}],
//     "outputs": [{"count": 2}] }
//
// Per production `count` items of each input kind are consumed; each output pays `count` money
// objects sharing the consumed items' total price (its item is not used). `preparationTime`
// only scales the progress a working machine reports; the working time itself is the upgrade
// value "Machine_PreparationTime".
#include "engine/content/Registry.h"

#include <memory>
#include <string>
#include <vector>

class Item;

namespace Kaldor::MachineSystem {

class Recipe final : public engine::Asset {
public:
    CF_ASSET_NAME("Recipe")

    struct RecipeData {
        std::shared_ptr<::Item> item;
        int count = 1;
        void Serialize(engine::Fields& f);
    };

    float preparationTime = 1.f;
    std::vector<RecipeData> inputs;
    std::vector<RecipeData> outputs;

    void Serialize(engine::Fields& f) override;
    /// A recipe needs at least one input, every input an item and a count of at least 1, every
    /// output a count of at least 1 and a positive preparation time; anything else would make
    /// a machine produce from nothing or pay out a division by zero.
    void Validate(engine::Fields& f) override;
};

} // namespace Kaldor::MachineSystem
