#pragma once
// A fixed three-dimensional grid of cells laid out in world space. Machines and money areas use it to
// place their slots; each cell's node carries one value (for them a placeholder transform), knows its
// coordinates, its cell centre and its neighbours.
//
// A grid never changes shape after construction: a new layout is a new grid. Nodes live as long as
// their grid and keep their addresses, so node pointers (in neighbour lists, in OnNodeChanged raises,
// in callers' hands) stay valid for the grid's lifetime. Grids and nodes are neither copyable nor
// movable, since nodes point back at their grid; hold a grid by std::unique_ptr to replace it.
#include "engine/math/Mathf.h"
#include "engine/math/Types.h"
#include "game/Framework/MyEvent.h"
#include "game/GridSystem/DirectionFlag.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kaldor::GridSystem {

template <class T> class Grid;
template <class T> class GridNode;

/// A link from a node to one of its neighbours: the neighbouring node and the step that leads to it.
template <class T> struct Neighbor {
    Neighbor() = default;
    Neighbor(Kaldor::GridSystem::GridNode<T>* gridNode, DirectionFlag directionFlag)
        : GridNode(gridNode), Direction(directionFlag) {}

    Kaldor::GridSystem::GridNode<T>* GridNode = nullptr;
    DirectionFlag Direction = DirectionFlag::None;

    friend bool operator==(const Neighbor&, const Neighbor&) = default;
};

/// One cell of a grid. Setting Data notifies: first this node's OnChanged, then the grid's
/// OnNodeChanged with this node. Coordinates, position and neighbours are plain values.
template <class T> class GridNode {
public:
    GridNode(Grid<T>* grid, T data) : _grid(grid), _data(std::move(data)) {}
    GridNode(const GridNode&) = delete;
    GridNode& operator=(const GridNode&) = delete;

    MyEventSystem::MyEvent<>& OnChanged() { return _onChanged; }

    /// Stores the cell's coordinates and centre and a copy of its neighbour list.
    void Init(const engine::Vector3Int& gridCoordinates, const engine::Vector3& worldPosition,
              const std::vector<Neighbor<T>>& neighbors) {
        _gridCoordinates = gridCoordinates;
        _worldPosition = worldPosition;
        _neighbors = neighbors;
    }

    const engine::Vector3Int& GridCoordinates() const { return _gridCoordinates; }
    void SetGridCoordinates(const engine::Vector3Int& gridCoordinates) { _gridCoordinates = gridCoordinates; }
    const engine::Vector3& WorldPosition() const { return _worldPosition; }
    void SetWorldPosition(const engine::Vector3& worldPosition) { _worldPosition = worldPosition; }
    const std::vector<Neighbor<T>>& Neighbors() const { return _neighbors; }
    void SetNeighbors(std::vector<Neighbor<T>> neighbors) { _neighbors = std::move(neighbors); }

    const T& Data() const { return _data; }
    void SetData(T data);

private:
    MyEventSystem::MyEvent<> _onChanged;
    engine::Vector3Int _gridCoordinates{0, 0, 0};
    engine::Vector3 _worldPosition{0.f, 0.f, 0.f};
    std::vector<Neighbor<T>> _neighbors;
    Grid<T>* _grid;
    T _data;
};

template <class T> class Grid {
public:
    /// Builds every node. `defaultData` is called once per node, in node order (see GetAllNodes).
    /// `pivot` says which point of the grid's box sits at `centerPosition`, as fractions of its size:
    /// (0.5, 0.5, 0.5) centres the box, (0, 0, 0) puts its minimum corner there, (0.5, 0, 0.5) rests
    /// its bottom face there. A dimension of 0 makes a grid without nodes; a negative dimension or an
    /// empty factory is a programming error and throws std::invalid_argument.
    Grid(const engine::Vector3Int& gridDimensions, const engine::Vector3& cellSize,
         const engine::Vector3& centerPosition, const engine::Vector3& pivot,
         const std::function<T()>& defaultData, bool canCrossMove)
        : _gridDimensions(gridDimensions), _canCrossMove(canCrossMove), _cellSize(cellSize) {
        if (gridDimensions.x < 0 || gridDimensions.y < 0 || gridDimensions.z < 0)
            throw std::invalid_argument(
                "Grid dimensions must not be negative: (" + std::to_string(gridDimensions.x) + ", " +
                std::to_string(gridDimensions.y) + ", " + std::to_string(gridDimensions.z) + ")");
        if (!defaultData) throw std::invalid_argument("Grid needs a factory for its node values");

        const engine::Vector3 size = cellSize * engine::Vector3(gridDimensions);
        _startPosition = centerPosition - pivot * size + cellSize * 0.5f;
        _min = _startPosition - cellSize * 0.5f;
        _max = _min + size;

        const std::size_t count = static_cast<std::size_t>(gridDimensions.x) *
                                  static_cast<std::size_t>(gridDimensions.y) *
                                  static_cast<std::size_t>(gridDimensions.z);
        _gridMap.resize(count);
        _allNodes.reserve(count);
        // Bottom layer first, x-row by x-row, z fastest: the order in which slots are filled.
        for (int y = 0; y < gridDimensions.y; ++y)
            for (int x = 0; x < gridDimensions.x; ++x)
                for (int z = 0; z < gridDimensions.z; ++z) {
                    auto node = std::make_unique<GridNode<T>>(this, defaultData());
                    _allNodes.push_back(node.get());
                    _gridMap[Index(x, y, z)] = std::move(node);
                }
        // Every node exists now, so every in-grid neighbour is found.
        for (int x = 0; x < gridDimensions.x; ++x)
            for (int y = 0; y < gridDimensions.y; ++y)
                for (int z = 0; z < gridDimensions.z; ++z) {
                    const engine::Vector3Int coordinates(x, y, z);
                    _gridMap[Index(x, y, z)]->Init(coordinates,
                                                   _startPosition + cellSize * engine::Vector3(coordinates),
                                                   GetNeighbors(coordinates));
                }
    }

    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    /// Raised with the node whenever any node's Data is set (after the node's own OnChanged).
    MyEventSystem::MyEvent<GridNode<T>*>& OnNodeChanged() { return _onNodeChanged; }

    /// World-space centre of the cell (0, 0, 0).
    const engine::Vector3& StartPosition() const { return _startPosition; }
    /// World-space corners of the grid's box.
    const engine::Vector3& Min() const { return _min; }
    const engine::Vector3& Max() const { return _max; }

    bool IsCoordinateInGrid(int x, int y, int z) const {
        return x >= 0 && x < _gridDimensions.x && y >= 0 && y < _gridDimensions.y && z >= 0 &&
               z < _gridDimensions.z;
    }
    bool IsCoordinateInGrid(const engine::Vector3Int& gridCoordinates) const {
        return IsCoordinateInGrid(gridCoordinates.x, gridCoordinates.y, gridCoordinates.z);
    }

    /// The node at the coordinates, or null outside the grid.
    GridNode<T>* GetNode(int x, int y, int z) const {
        return IsCoordinateInGrid(x, y, z) ? _gridMap[Index(x, y, z)].get() : nullptr;
    }
    GridNode<T>* GetNode(const engine::Vector3Int& gridCoordinates) const {
        return GetNode(gridCoordinates.x, gridCoordinates.y, gridCoordinates.z);
    }
    /// The node whose cell centre is nearest to the point, or null outside the grid.
    GridNode<T>* GetNode(const engine::Vector3& worldPosition) const {
        return GetNode(GetGridCoordinate(worldPosition));
    }

    /// Coordinates of the cell nearest to the point, rounded per axis with halves to even; may lie
    /// outside the grid.
    engine::Vector3Int GetGridCoordinate(const engine::Vector3& worldPosition) const {
        const engine::Vector3 cells = (worldPosition - _startPosition) / _cellSize;
        return {ToCoordinate(cells.x), ToCoordinate(cells.y), ToCoordinate(cells.z)};
    }

    /// The in-grid neighbours of the cell: the six straight steps (Left, Right, Forward, Back, Up, Down),
    /// then, when diagonal moves are allowed, the sixteen diagonals that change x.
    std::vector<Neighbor<T>> GetNeighbors(const engine::Vector3Int& nodeCoordinates) const {
        using D = DirectionFlag;
        static constexpr DirectionFlag straight[] = {D::Left, D::Right, D::Forward, D::Back, D::Up, D::Down};
        static constexpr DirectionFlag diagonal[] = {D::Left | D::Forward,
                                                     D::Left | D::Back,
                                                     D::Left | D::Up,
                                                     D::Left | D::Down,
                                                     D::Left | D::Up | D::Forward,
                                                     D::Left | D::Down | D::Forward,
                                                     D::Left | D::Up | D::Back,
                                                     D::Left | D::Down | D::Back,
                                                     D::Right | D::Forward,
                                                     D::Right | D::Back,
                                                     D::Right | D::Up,
                                                     D::Right | D::Down,
                                                     D::Right | D::Up | D::Forward,
                                                     D::Right | D::Down | D::Forward,
                                                     D::Right | D::Up | D::Back,
                                                     D::Right | D::Down | D::Back};

        std::vector<Neighbor<T>> neighbors;
        auto tryAdd = [&](DirectionFlag direction) {
            if (GridNode<T>* node = GetNodeFromNeighborDirection(nodeCoordinates, direction))
                neighbors.emplace_back(node, direction);
        };
        for (DirectionFlag direction : straight)
            tryAdd(direction);
        if (_canCrossMove)
            for (DirectionFlag direction : diagonal)
                tryAdd(direction);
        return neighbors;
    }

    /// The node one combined step away, or null outside the grid.
    GridNode<T>* GetNodeFromNeighborDirection(const engine::Vector3Int& nodeCoordinates,
                                              DirectionFlag directionFlag) const {
        return GetNode(nodeCoordinates + StepOf(directionFlag));
    }

    /// A new list of all nodes: bottom layer (y = 0) first, x-row by x-row, z fastest.
    std::vector<GridNode<T>*> GetAllNodes() const { return _allNodes; }

    /// Every node reachable from `gridNode` through neighbour links, breadth first, without `gridNode`
    /// itself; empty for a null node.
    std::vector<GridNode<T>*> GetAllNeighbors(GridNode<T>* gridNode) const {
        std::vector<GridNode<T>*> visited;
        if (gridNode == nullptr) return visited;
        std::unordered_set<const GridNode<T>*> seen{gridNode};
        std::vector<GridNode<T>*> frontier{gridNode};
        while (!frontier.empty()) {
            std::vector<GridNode<T>*> next;
            for (GridNode<T>* node : frontier)
                for (const Neighbor<T>& neighbor : node->Neighbors())
                    if (seen.insert(neighbor.GridNode).second) {
                        next.push_back(neighbor.GridNode);
                        visited.push_back(neighbor.GridNode);
                    }
            frontier = std::move(next);
        }
        return visited;
    }

    /// The node at uniformly drawn coordinates (x, then y, then z); null for a grid without nodes.
    template <class Rng> GridNode<T>* GetRandomNode(Rng& rng) const {
        if (_allNodes.empty()) return nullptr;
        const int x = std::uniform_int_distribution<int>(0, _gridDimensions.x - 1)(rng);
        const int y = std::uniform_int_distribution<int>(0, _gridDimensions.y - 1)(rng);
        const int z = std::uniform_int_distribution<int>(0, _gridDimensions.z - 1)(rng);
        return GetNode(x, y, z);
    }
    GridNode<T>* GetRandomNode() const { return GetRandomNode(DefaultRandom()); }

    /// A uniformly drawn point of the grid's box, bounds included (x, then y, then z).
    template <class Rng> engine::Vector3 GetRandomPosition(Rng& rng) const {
        const float x = DrawInclusive(_min.x, _max.x, rng);
        const float y = DrawInclusive(_min.y, _max.y, rng);
        const float z = DrawInclusive(_min.z, _max.z, rng);
        return {x, y, z};
    }
    engine::Vector3 GetRandomPosition() const { return GetRandomPosition(DefaultRandom()); }

private:
    std::size_t Index(int x, int y, int z) const {
        return (static_cast<std::size_t>(x) * static_cast<std::size_t>(_gridDimensions.y) +
                static_cast<std::size_t>(y)) *
                   static_cast<std::size_t>(_gridDimensions.z) +
               static_cast<std::size_t>(z);
    }

    // Far-away or non-finite points map to coordinates outside every grid instead of overflowing.
    static int ToCoordinate(float cells) {
        const double rounded = engine::Mathf::RoundHalfToEven(static_cast<double>(cells));
        if (!(rounded >= static_cast<double>(INT_MIN))) return INT_MIN;
        if (rounded > static_cast<double>(INT_MAX)) return INT_MAX;
        return static_cast<int>(rounded);
    }

    template <class Rng> static float DrawInclusive(float lo, float hi, Rng& rng) {
        if (!(lo < hi)) return lo;
        const float value = std::uniform_real_distribution<float>(
            lo, std::nextafter(hi, std::numeric_limits<float>::infinity()))(rng);
        return value > hi ? hi : value;
    }

    static std::mt19937& DefaultRandom() {
        thread_local std::mt19937 random{std::random_device{}()};
        return random;
    }

    MyEventSystem::MyEvent<GridNode<T>*> _onNodeChanged;
    engine::Vector3Int _gridDimensions;
    engine::Vector3 _startPosition{0.f, 0.f, 0.f};
    std::vector<std::unique_ptr<GridNode<T>>> _gridMap; // indexed [x][y][z]
    bool _canCrossMove;
    engine::Vector3 _cellSize;
    std::vector<GridNode<T>*> _allNodes;
    engine::Vector3 _min{0.f, 0.f, 0.f};
    engine::Vector3 _max{0.f, 0.f, 0.f};
};

template <class T> void GridNode<T>::SetData(T data) {
    _data = std::move(data);
    _onChanged.Invoke();
    if (_grid != nullptr) _grid->OnNodeChanged().Invoke(this);
}

} // namespace Kaldor::GridSystem
