#pragma once
// The grid of points a money pile sits on. Layers of gridSize.x by gridSize.y points rise from
// the formation's anchor; money takes the lowest free point, and within a layer the one that has
// been free the longest in list order. Collecting frees every point at once, the freed points
// first again, in the order they had been taken.
//
// Settings (content): `gridSize` (columns along x, rows along z; default (1, 1)), `space` (gap
// added to every axis of the object size, 0.35).
//
// The points are plain data (a grid position and a world position each), worked out once when
// the formation is built; placing and collecting money only moves points between the free and
// the used list. Money on the pile hangs under one holder object, which goes with the formation.
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <utility>
#include <vector>

class ItemObject;

class MoneyFormation final : public engine::Component {
public:
    CF_COMPONENT_NAME("MoneyFormation")

    /// One place of the pile: its grid coordinates (x column, y layer, z row) and world position.
    struct Point {
        engine::Vector3Int coordinates{0};
        engine::Vector3 position{0.f};
    };

    engine::Vector2Int gridSize{1, 1};
    float space = 0.35f;

    void Serialize(engine::Fields& f) override;
    void OnDestroy() override;

    /// Cell size = `size` + space on every axis, then SetLimit(limit).
    void Init(const engine::Vector3& size, int limit);
    /// Builds the grid (centred on the anchor, bottom layer at its height): whole layers, bottom
    /// first, x-row by x-row with z fastest; the first `limit` points of that order are usable.
    void SetLimit(int limit);
    /// A free point for `item` (lowest layer first), or null when none is free.
    const Point* GetPoint(ItemObject* item);
    /// Frees every point.
    void RemoveAll();

    bool HasRoom() const { return !_free.empty(); }
    int Limit() const { return _limit; }
    const engine::Vector3& CellSize() const { return _cellSize; }
    /// Every point of the grid, in grid order (whole layers, so possibly more than the limit).
    const std::vector<Point>& Points() const { return _points; }
    /// The free points in list order.
    std::vector<const Point*> EmptyNodes() const;
    /// The used points in the order they were taken.
    std::vector<const Point*> UsedNodes() const;
    /// The point `item` occupies, or null.
    const Point* NodeOf(ItemObject* item) const;
    /// The object the pile's money hangs under (made with the grid).
    engine::Transform* PileHolder() const;

private:
    // A free point's place in the free list: lower layers come first, then list order.
    struct FreeKey {
        int layer;
        std::int64_t order;
        int point;
        friend bool operator<(const FreeKey& a, const FreeKey& b) {
            return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
        }
    };
    void ReleasePoints();

    // The free points sorted from last to first, so the next one handed out is at the back: a
    // pile of thousands is placed and laid out again without a heap node per point.
    std::vector<FreeKey> _free;
    // The used points in the order they were taken, with what took them.
    std::vector<std::pair<ItemObject*, int>> _usedNodes;
    std::vector<Point> _points;
    int _limit = 0;
    engine::Vector3 _cellSize{0.f};
    // The free list's ends: a point appended gets _nextBack++, one put in front --_nextFront.
    std::int64_t _nextFront = 0;
    std::int64_t _nextBack = 0;
    // The pile's money hangs under this root, so thousands of coins do not crowd the scene.
    engine::Handle<engine::GameObject> _pointHolder;
};
