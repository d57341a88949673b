#include "game/Production/ItemManager.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/LevelManager.h"

#include <limits>

CF_REGISTER_COMPONENT(ItemManager);

using Wexa::Utilities::MyPrefs;

void ItemManager::Serialize(engine::Fields& f) {
    f("items", items);
}

void ItemManager::Awake() {
    PersistentSingletonNoParent<ItemManager>::Awake();
    _itemsMap.clear();
    for (const auto& item : items) {
        if (!item) continue;
        if (!_itemsMap.emplace(item->Key(), item).second)
            engine::Log::Error("ItemManager: the item key \"" + item->Key() + "\" of " + item->Path() +
                               " is already used by " + _itemsMap[item->Key()]->Path() +
                               "; the second is ignored");
    }
}

const Item* ItemManager::GetItem(std::string_view key) const {
    if (auto it = _itemsMap.find(std::string(key)); it != _itemsMap.end()) return it->second.get();
    engine::Log::Error("ItemManager: no item with the key \"" + std::string(key) + "\" in the catalogue");
    return nullptr;
}

int ItemManager::Level() const {
    return LevelManager::StoredLevel();
}

std::vector<int> ItemManager::LevelValues(int level, int itemPerLevel) {
    std::vector<int> values;
    const long long n = static_cast<long long>(level) * (itemPerLevel - 2);
    float x = 10.f;
    // Past the largest price every further step changes nothing, so stop there: a high level
    // must not cost set-up time in proportion to its number.
    for (long long i = 0; i < n && x < static_cast<float>(std::numeric_limits<int>::max()); ++i)
        x *= 1.5f;
    for (int i = 0; i < itemPerLevel; ++i) {
        // Prices are 32-bit: from about level 48 on the power outgrows them, so they stop at the
        // largest price instead of wrapping.
        const double rounded = engine::Mathf::RoundHalfToEven(x);
        values.push_back(rounded >= static_cast<double>(std::numeric_limits<int>::max())
                             ? std::numeric_limits<int>::max()
                             : static_cast<int>(rounded));
        x *= 1.5f;
    }
    return values;
}

std::vector<int> ItemManager::GetLevelValues(int itemPerLevel) const {
    return LevelValues(Level(), itemPerLevel);
}

std::vector<std::shared_ptr<Item>> ItemManager::GetLevelItems(int itemPerLevel) const {
    std::vector<std::shared_ptr<Item>> out;
    const int count = static_cast<int>(items.size());
    if (count == 0 || itemPerLevel <= 0) return out;
    const long long product = static_cast<long long>(itemPerLevel) * Level();
    int index = product == 0 ? 0 : static_cast<int>(((product % count) + count) % count);
    for (int i = 0; i < itemPerLevel; ++i) {
        out.push_back(items[static_cast<std::size_t>(index)]);
        index = (index + 1) % count;
    }
    return out;
}

int CurrentFakeLevel() {
    if (auto* levels = LevelManager::Instance(); levels && levels->FakeLevel() > 0)
        return levels->FakeLevel();
    // Outside the game scene (tools, tests of one part) the number follows the stored progress the
    // same way the level manager computes it.
    return LevelManager::StoredLevel() + 1;
}
