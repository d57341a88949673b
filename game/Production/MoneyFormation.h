#pragma once
// The grid of points a money pile sits on. Layers of gridSize.x by gridSize.y points rise from
// the formation's anchor; money takes the lowest free point, and within a layer the one that has
// been free the longest in list order. Collecting frees every point at once, the freed points
// first again, in the order they had been taken.
//
// Settings (content): `gridSize` (columns along x, rows along z; default (1, 1)), `space` (gap
// added to every axis of the object size, 0.35).
//
// All point objects are made once, when the formation is built; placing and collecting money
// only moves points between the free and the used list.
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Types.h"
#include "game/GridSystem/Grid.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class ItemObject;

class MoneyFormation final : public engine::Component {
public:
    CF_COMPONENT_NAME("MoneyFormation")

    using PointGrid = Kaldor::GridSystem::Grid<engine::Transform*>;
    using Node = Kaldor::GridSystem::GridNode<engine::Transform*>;

    engine::Vector2Int gridSize{1, 1};
    float space = 0.35f;

    void Serialize(engine::Fields& f) override;
    void OnDestroy() override;

    /// Cell size = `size` + space on every axis, then SetLimit(limit).
    void Init(const engine::Vector3& size, int limit);
    /// Builds the grid (centred on the anchor, bottom layer at its height) with its point objects;
    /// the first `limit` points of the grid's order are usable.
    void SetLimit(int limit);
    /// A free point for `item` (lowest layer first), or null when none is free.
    engine::Transform* GetPoint(ItemObject* item);
    /// Frees every point.
    void RemoveAll();

    bool HasRoom() const { return !_emptyNodes.empty(); }
    int Limit() const { return _limit; }
    const engine::Vector3& CellSize() const { return _cellSize; }
    const PointGrid* GetGrid() const { return _grid.get(); }
    /// The free points in list order.
    std::vector<Node*> EmptyNodes() const;
    /// The used points in the order they were taken.
    const std::vector<Node*>& UsedNodes() const { return _usedNodes; }
    /// The point `item` occupies, or null.
    Node* NodeOf(ItemObject* item) const;

private:
    // A free point's place in the free list: lower layers come first, then list order.
    struct FreeKey {
        int layer;
        std::int64_t order;
        Node* node;
        friend bool operator<(const FreeKey& a, const FreeKey& b) {
            return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
        }
    };
    void ReleasePoints();
    engine::Transform* NewPoint();

    std::unordered_map<ItemObject*, Node*> _pointMap;
    std::unordered_map<Node*, ItemObject*> _nodeMap;
    std::set<FreeKey> _emptyNodes;
    std::vector<Node*> _usedNodes;
    int _limit = 0;
    engine::Vector3 _cellSize{0.f};
    std::unique_ptr<PointGrid> _grid;
    // The free list's ends: a point appended gets _nextBack++, one put in front --_nextFront.
    std::int64_t _nextFront = 0;
    std::int64_t _nextBack = 0;
    // Every point object hangs under this root, so thousands of points do not crowd the scene.
    engine::Handle<engine::GameObject> _pointHolder;
};
