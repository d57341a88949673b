/*
 * Runs a level's production goal: it checks the settings, prices and spawns the areas, and counts
 * produced items until the goal is reached. Serialize refuses content without a usable goal, Awake
 * logs mismatches between areas, keys and catalogue, and Start loads the saved count and announces
 * it before spawning. After that CollectItem moves the count, and listeners follow through static
 * events that outlast a single manager. The last four methods are layout helpers that rewrite the
 * area list, positions and total.
 */
#include "game/Production/AreaManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Framework/MyPrefs.h"
#include "game/Production/Area.h"
#include "game/Production/ItemManager.h"

#include <algorithm>

CF_REGISTER_COMPONENT(AreaManager);

using Wexa::Utilities::MyPrefs;

void AreaManager::Serialize(engine::Fields& f) {
    f("areas", areas)("totalItemCount", totalItemCount)("percentageOfTotalItem", percentageOfTotalItem);
    f("space", space)("areaTemplate", areaTemplate)("keys", keys);
    _where = f.Context().file + ": " + f.Path();
    if (totalItemCount < 0 || totalItemCount > MaxGoal)
        f.Fail(f.Child("totalItemCount"), "must be from 0 to " + std::to_string(MaxGoal) + ", got " +
                                              std::to_string(totalItemCount));
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(percentageOfTotalItem > 0.f && percentageOfTotalItem <= 1.f))
        f.Fail(f.Child("percentageOfTotalItem"), "must be more than 0 and at most 1");
    // A goal of nothing would open the door at once: the level could be won without playing.
    if (Goal() < 1)
        f.Fail(f.Child("totalItemCount"), f.Has("totalItemCount")
                                              ? "the level's goal (totalItemCount x percentageOfTotalItem) is 0"
                                              : "missing: the level has no goal");
}

// The product is narrowed to float before truncation, which absorbs the tiny error of a fraction
// such as 0.7. With 10 items the double product is about 6.9999999 and would truncate to 6; as a
// float it rounds to 7.
int AreaManager::Goal() const {
    const double goal = static_cast<double>(percentageOfTotalItem) * static_cast<double>(totalItemCount);
    if (!(goal >= 0.0)) return 0;
    // The limit is tested before the conversion, since converting a value too large for int is
    // undefined.
    return goal > static_cast<double>(MaxGoal) ? MaxGoal : static_cast<int>(static_cast<float>(goal));
}

void AreaManager::Awake() {
    Singleton<AreaManager>::Awake();
    // A manager that is not the registered instance skips the checks, so it logs nothing about its
    // settings.
    if (!IsRegisteredInstance()) return;
    const ItemManager* catalogue = ItemManager::Instance();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (catalogue && !catalogue->GetItem(keys[i]))
            engine::Log::Error(_where + ".keys[" + std::to_string(i) + "]: \"" + keys[i] +
                               "\" is not an item of the catalogue");
    }
    if (static_cast<int>(areas.size()) > MaxAreaCount)
        engine::Log::Error(_where + ".areas: " + std::to_string(areas.size()) +
                           " areas, but a level has at most " + std::to_string(MaxAreaCount) +
                           "; the ones after the third spawn nothing");
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const Area* area = areas[i].Get();
        if (!area) {
            engine::Log::Error(_where + ".areas[" + std::to_string(i) + "]: names no area");
            continue;
        }
        // An area without an item is passed over here; Area::Awake reports that case itself.
        if (area->item && std::find(keys.begin(), keys.end(), area->item->Key()) == keys.end())
            engine::Log::Error(_where + ".keys: the area \"" + area->gameObject()->Name() + "\" spawns \"" +
                               area->item->Key() +
                               "\", which is not in the level's keys (carried items of that " +
                               "kind would not come back after a restart)");
    }
}

void AreaManager::Start() {
    // The level number is part of the key, so each level number has its own count: level 4 is
    // stored under "4collectedItems".
    _collectedItemSaveTag = std::to_string(CurrentFakeLevel()) + std::string(CollectedItemsTag);
    _collectableItemCount = Goal();
    _collectedItemCount = MyPrefs::GetInt(_collectedItemSaveTag, 0);

    // Sent before the areas spawn and before a possible goal event, so listeners have their
    // starting numbers first.
    _onProgressStarted.Invoke(_collectedItemCount, _collectableItemCount);

    const ItemManager* catalogue = ItemManager::Instance();
    const std::vector<int> prices =
        catalogue ? catalogue->GetLevelValues(MaxAreaCount) : ItemManager::LevelValues(0, MaxAreaCount);
    if (!catalogue)
        engine::Log::Error("AreaManager: no item manager; the areas are priced as on the first level");
    // Bounded by both lists: with four areas and three prices, the area at index 3 is never
    // spawned.
    for (std::size_t i = 0; i < areas.size() && i < prices.size(); ++i)
        if (auto* area = areas[i].Get()) area->SetItem(prices[i]);

    // Covers a level resumed after its goal was met: a saved 54 with a goal of 54 completes at
    // once, without another item.
    if (_collectedItemCount >= _collectableItemCount) CountCompleted();
}

void AreaManager::ListenToProgress(void (*started)(int, int), void (*collected)(int, int),
                                   void (*goalReached)()) {
    _onProgressStarted.RemoveListener(started);
    _onProgressStarted.AddListener(started);
    _onItemCollected.RemoveListener(collected);
    _onItemCollected.AddListener(collected);
    _onGoalReached.RemoveListener(goalReached);
    _onGoalReached.AddListener(goalReached);
}

// Counting goes on past the goal. With a goal of 54, the 54th item is saved, announced and
// completes the level; the 55th is saved and announced only, because _isCompleted is then set.
void AreaManager::CollectItem() {
    ++_collectedItemCount;
    MyPrefs::SetInt(_collectedItemSaveTag, _collectedItemCount);
    _onItemCollected.Invoke(_collectedItemCount, _collectableItemCount);
    if (!_isCompleted && _collectedItemCount >= _collectableItemCount) CountCompleted();
}

// Has no guard of its own, so each call fires the event. IsCompleted() still reads false while the
// listeners run.
void AreaManager::CountCompleted() {
    _onGoalReached.Invoke();
    _isCompleted = true;
}

void AreaManager::RemoveAreas() {
    areas.clear();
    // Walks a copy of the child list, so destroying a child cannot disturb the iteration.
    for (auto* child : std::vector<engine::Transform*>(transform()->Children()))
        engine::Object::Destroy(child->gameObject());
    totalItemCount = 0;
}

void AreaManager::CalculateAndPlace() {
    CalculateItemCount();
    PlaceAreas();
}

void AreaManager::CalculateItemCount() {
    int sum = 0;
    for (const auto& a : areas)
        if (const Area* area = a.Get()) sum += area->ItemCount();
    // Goal() applies the fraction again to this stored total: areas summing to 100 at 0.5 store
    // 50, and the goal becomes 25.
    totalItemCount = static_cast<int>(percentageOfTotalItem * static_cast<float>(sum));
}

void AreaManager::PlaceAreas() {
    float z = 0.f;
    const Area* previous = nullptr;
    for (const auto& a : areas) {
        Area* area = a.Get();
        if (!area) continue;
        // Depths 10 and 20 with space 2 put three areas at z 0, 12 and 34. Empty handles leave no
        // gap, since only real areas become previous.
        if (previous) z += previous->TotalLengthZ() + space;
        area->transform()->SetLocalPosition({0.f, 0.f, z});
        previous = area;
    }
}
