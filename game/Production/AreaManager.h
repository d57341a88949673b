#pragma once
// The level's spawn layout and goal: up to three areas that get their prices at start, the item keys
// the level uses, and the count of produced items that opens the level's door.
//
// The progress bar and the door follow the count through the class-wide progress channels, which
// they join when they come to life.
#include "engine/content/Registry.h"
#include "engine/content/Template.h"
#include "game/Framework/MyEvent.h"
#include "game/Framework/Singleton.h"

#include <string>
#include <string_view>
#include <vector>

class Area;

class AreaManager final : public Singleton<AreaManager> {
public:
    CF_COMPONENT_NAME("AreaManager")

    /// Prices are handed out for this many areas; a level has at most this many.
    static constexpr int MaxAreaCount = 3;
    static constexpr std::string_view CollectedItemsTag = "collectedItems";

    /// Level start: the items produced so far and the goal (collected, collectable).
    static MyEventSystem::MyEvent<int, int>& OnProgressStarted() { return _onProgressStarted; }
    /// One more item produced, after it is saved (collected, collectable).
    static MyEventSystem::MyEvent<int, int>& OnItemCollected() { return _onItemCollected; }
    /// The goal is reached: the bar hides, the door unlocks.
    static MyEventSystem::MyEvent<>& OnGoalReached() { return _onGoalReached; }
    /// Joins the three channels with these operations, once however often it is called.
    static void ListenToProgress(void (*started)(int, int), void (*collected)(int, int),
                                 void (*goalReached)());

    std::vector<engine::Handle<Area>> areas;
    /// Stored by authoring (already scaled once by percentageOfTotalItem, see CalculateItemCount).
    int totalItemCount = 0;
    /// Fraction of items whose production completes the level.
    float percentageOfTotalItem = 1.f;
    /// Largest goal a level may have.
    static constexpr int MaxGoal = 1'000'000;
    /// Productions that complete the level: truncate(percentageOfTotalItem x totalItemCount).
    int Goal() const;
    /// Gap between areas along z (authoring).
    float space = 0.f;
    /// Template for new areas (authoring only).
    engine::TemplateRef areaTemplate;
    /// The item keys this level uses; a saved stack entry with another key is not restored.
    std::vector<std::string> keys;

    void Serialize(engine::Fields& f) override;
    /// Registers the singleton and checks the level's settings (unknown keys, too many areas).
    void Awake() override;
    /// Reads the produced count, sets up the bar and the door, spawns the areas with the level's
    /// prices, and completes the goal if the stored count already reaches it.
    void Start() override;

    /// A machine produced one item.
    void CollectItem();
    /// Hides the bar and opens the way to the door.
    void CountCompleted();
    const std::vector<std::string>& Keys() const { return keys; }

    int CollectableItemCount() const { return _collectableItemCount; }
    int CollectedItemCount() const { return _collectedItemCount; }
    bool IsCompleted() const { return _isCompleted; }
    const std::string& CollectedItemSaveTag() const { return _collectedItemSaveTag; }

    // Authoring.
    /// Clears the areas, destroys every child object and resets totalItemCount.
    void RemoveAreas();
    void CalculateAndPlace();
    /// totalItemCount = truncate(percentageOfTotalItem x the areas' itemCount sum).
    void CalculateItemCount();
    /// Puts the areas one behind the other along z, `space` apart, the first at the origin.
    void PlaceAreas();

private:
    std::string _where;
    int _collectableItemCount = 0;
    int _collectedItemCount = 0;
    std::string _collectedItemSaveTag;
    bool _isCompleted = false;

    static constinit inline MyEventSystem::MyEvent<int, int> _onProgressStarted;
    static constinit inline MyEventSystem::MyEvent<int, int> _onItemCollected;
    static constinit inline MyEventSystem::MyEvent<> _onGoalReached;
};
