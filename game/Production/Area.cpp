#include "game/Production/Area.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Production/AreaManager.h"

#include <algorithm>

CF_REGISTER_COMPONENT(Area);

void Area::Serialize(engine::Fields& f) {
    f("width", width)("length", length)("space", space)("areaManager", areaManager)("spawnPoints",
                                                                                    spawnPoints);
    f("spawnPointSize", spawnPointSize)("objectSize", objectSize);
    if (f.Has("gridSize")) {
        // Whole counts per axis: [x, y, z].
        std::vector<int> counts;
        f("gridSize", counts);
        if (counts.size() != 3)
            f.Fail(f.Child("gridSize"), "expected three whole numbers [x, y, z], got " +
                                            std::to_string(counts.size()) + " numbers");
        long long boxes = 1;
        for (int c : counts) {
            if (c < 0 || c > MaxGridCount)
                f.Fail(f.Child("gridSize"), "each count must be from 0 to " + std::to_string(MaxGridCount) + ", got " +
                                                std::to_string(c));
            boxes *= c;
        }
        if (boxes > MaxPileBoxes)
            f.Fail(f.Child("gridSize"), std::to_string(boxes) + " boxes per pile; at most " +
                                            std::to_string(MaxPileBoxes));
        gridSize = {counts[0], counts[1], counts[2]};
    }
    f("gridSpace", gridSpace)("spawnPointTemplate", spawnPointTemplate)("item", item)("itemCount", itemCount);
    f("totalLengthZ", totalLengthZ);
    // The piles are built from the item's template only once the level runs; a template that cannot
    // be built would leave the level without items to produce, so it is refused with the level.
    if (item && item->TemplateObject()) {
        if (const std::string error = engine::CheckBuilds(*item->TemplateObject()); !error.empty())
            f.Fail(f.Child("item"), "the item's template cannot be built: " + error);
    }
    _where = f.Context().file + ": " + f.Path();
}

void Area::Awake() {
    if (!item) engine::Log::Error(_where + ".item: the area names no item; its spawn points spawn nothing");
    for (std::size_t i = 0; i < spawnPoints.size(); ++i) {
        auto* spawnPoint = spawnPoints[i].Get();
        if (!spawnPoint) {
            engine::Log::Error(_where + ".spawnPoints[" + std::to_string(i) + "]: names no spawn point");
            continue;
        }
        spawnPoint->CreateBoxFormation(engine::Vector3(gridSize), objectSize, gridSpace, item);
    }
    // Empty entries would only be skipped at every walk.
    std::erase_if(spawnPoints, [](const engine::Handle<SpawnPoint>& h) { return !h; });
}

void Area::SetItem(int price) {
    // An empty spawn point removes itself from the list while it is walked, so walk a copy backwards.
    const auto points = spawnPoints;
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        if (auto* spawnPoint = it->Get()) spawnPoint->Spawn(price);
}

void Area::RemoveSpawnPoint(SpawnPoint* spawnPoint) {
    std::erase_if(spawnPoints,
                  [spawnPoint](const engine::Handle<SpawnPoint>& h) { return h.Get() == spawnPoint; });
}

void Area::Init(const std::string& objName, engine::Transform* parent, AreaManager* manager) {
    gameObject()->SetName(objName);
    transform()->SetParent(parent, true);
    transform()->SetLocalPosition(engine::Vectors::Zero);
    areaManager = engine::Handle<AreaManager>(manager);
}
