/*
 * Reads recipes from content and checks them, reporting each broken rule under the path of its
 * field, such as inputs[0].count, without stopping at the first.
 */
#include "game/Production/Recipe.h"

#include "game/Production/Item.h"

#include <string>

namespace Kaldor::MachineSystem {

void Recipe::RecipeData::Serialize(engine::Fields& f) {
    f("item", item)("count", count);
}

void Recipe::Serialize(engine::Fields& f) {
    f("preparationTime", preparationTime)("inputs", inputs)("outputs", outputs);
}

void Recipe::Validate(engine::Fields& f) {
    // Written as a negated comparison so that NaN is rejected too.
    if (!(preparationTime > 0.f)) f.Fail(f.Child("preparationTime"), "must be above 0 seconds");
    if (inputs.empty()) f.Fail(f.Child("inputs"), "a recipe needs at least one input");
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string at = f.Child("inputs") + "[" + std::to_string(i) + "]";
        if (!inputs[i].item) f.Fail(at + ".item", "an input needs an item");
        if (inputs[i].count < 1) f.Fail(at + ".count", "must be at least 1");
    }
    // An output's item is not checked, and an empty outputs list passes.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].count < 1)
            f.Fail(f.Child("outputs") + "[" + std::to_string(i) + "].count", "must be at least 1");
}

} // namespace Kaldor::MachineSystem

CF_REGISTER_ASSET(Kaldor::MachineSystem::Recipe);
