#pragma once
// The item catalogue: every Item of the game by key, and the prices of the level's spawn areas.
// Kept alive across scene loads.
//
//   { "type": "ItemManager", "items": ["KaldorBase/Items/Box", "KaldorBase/Items/Crate", ...] }
#include "engine/content/Registry.h"
#include "game/Framework/Singleton.h"
#include "game/Production/Item.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ItemManager final : public PersistentSingletonNoParent<ItemManager> {
public:
    CF_COMPONENT_NAME("ItemManager")

    static constexpr std::string_view LevelTag = "Level";

    std::vector<std::shared_ptr<Item>> items;

    void Serialize(engine::Fields& f) override;
    /// Registers the singleton, then indexes the catalogue by key. A second item with a key already
    /// indexed is reported and left out.
    void Awake() override;

    /// The item of that key; null (and an error line) for a key not in the catalogue.
    const Item* GetItem(std::string_view key) const;
    /// Levels completed so far (the stored "Level", 0 on the first level).
    int Level() const;
    /// Prices for the spawn areas of the current level: 10 x 1.5^n for n from Level x (itemPerLevel - 2)
    /// on, one per area, each power built by repeated single-precision multiplication and rounded to
    /// the nearest integer, halves to even.
    std::vector<int> GetLevelValues(int itemPerLevel) const;
    /// `itemPerLevel` items taken cyclically from the catalogue, from index
    /// (itemPerLevel x Level) mod item count on (an authoring helper).
    std::vector<std::shared_ptr<Item>> GetLevelItems(int itemPerLevel) const;

    /// The same price rule for a given number of completed levels.
    static std::vector<int> LevelValues(int level, int itemPerLevel);

private:
    std::unordered_map<std::string, std::shared_ptr<Item>> _itemsMap;
};

/// The shown level number of the running level (levels completed + 1); it prefixes every per-level
/// save key.
int CurrentFakeLevel();
