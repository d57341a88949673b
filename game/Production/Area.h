#pragma once
// A spawn area of a level: spawn points that all spawn one item kind, in piles of gridSize items.
// Its formations are built at creation; the area manager spawns them at start with the area's price.
#include "engine/content/Registry.h"
#include "engine/content/Template.h"
#include "engine/math/Types.h"
#include "game/Production/Item.h"
#include "game/Production/SpawnPoint.h"

#include <memory>
#include <string>
#include <vector>

class AreaManager;

class Area final : public engine::Component {
public:
    CF_COMPONENT_NAME("Area")

    // Authoring layout.
    float width = 0.f;
    float length = 0.f;
    float space = 0.f;
    engine::Handle<AreaManager> areaManager;
    std::vector<engine::Handle<SpawnPoint>> spawnPoints;
    /// Editor display size of a spawn point.
    engine::Vector3 spawnPointSize{1.f, 1.f, 1.f};
    /// The size of one item slot.
    engine::Vector3 objectSize{1.f, 1.f, 1.f};
    /// Items per spawn point along x, y and z.
    engine::Vector3Int gridSize{2, 2, 2};
    /// Limits of gridSize: per axis, and boxes in one pile (each box is an object in the scene).
    static constexpr int MaxGridCount = 100;
    static constexpr long long MaxPileBoxes = 10'000;
    /// Gap between items.
    float gridSpace = 1.f;
    /// Template for new spawn points (authoring only).
    engine::TemplateRef spawnPointTemplate;
    /// The kind all its spawn points spawn.
    std::shared_ptr<Item> item;
    /// Authoring total of items in the area.
    int itemCount = 0;
    /// Authoring depth of the area.
    float totalLengthZ = 0.f;

    void Serialize(engine::Fields& f) override;
    /// Builds every spawn point's formation, in list order.
    void Awake() override;

    /// Spawns every spawn point with `price`, from the last in the list to the first.
    void SetItem(int price);
    void RemoveSpawnPoint(SpawnPoint* spawnPoint);
    int ItemCount() const { return itemCount; }
    float TotalLengthZ() const { return totalLengthZ; }

    /// Authoring: names the object, parents it keeping its world position, puts it at the parent's
    /// origin and sets its manager.
    void Init(const std::string& objName, engine::Transform* parent, AreaManager* manager);

    /// Where the area's settings were read (file and field), for messages.
    const std::string& ContentPlace() const { return _where; }

private:
    std::string _where;
};
