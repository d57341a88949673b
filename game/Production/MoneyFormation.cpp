#include "game/Production/MoneyFormation.h"

#include "engine/core/Object.h"
#include "game/Production/FieldHelpers.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void MoneyFormation::Serialize(engine::Fields& f) {
    ProductionFields::ReadInt2(f, "gridSize", gridSize);
    f("space", space);
}

void MoneyFormation::Init(const engine::Vector3& size, int limit) {
    _cellSize = size + engine::Vector3(space);
    SetLimit(limit);
}

void MoneyFormation::SetLimit(int limit) {
    _limit = limit;
    const int columns = std::max(0, gridSize.x), rows = std::max(0, gridSize.y);
    const int perLayer = columns * rows;
    const int layers =
        perLayer > 0 && limit > 0
            ? static_cast<int>(std::ceil(static_cast<double>(limit) / static_cast<double>(perLayer)))
            : 0;

    // A new grid: the old holder (and whatever hangs on it) goes.
    ReleasePoints();
    _free.clear();
    _usedNodes.clear();
    _points.clear();
    _nextFront = 0;
    _nextBack = 0;

    auto* holder = new engine::GameObject(Name() + " Points");
    _pointHolder = engine::Handle<engine::GameObject>(holder);

    // Centred on the anchor along x and z, bottom layer resting on it: cell (0, 0, 0)'s centre is
    // half a cell in from the footprint's corner.
    const engine::Vector3 dims(static_cast<float>(columns), static_cast<float>(layers),
                               static_cast<float>(rows));
    const engine::Vector3 start =
        transform()->Position() - engine::Vector3(0.5f, 0.f, 0.5f) * (_cellSize * dims) + _cellSize * 0.5f;
    _points.reserve(static_cast<std::size_t>(perLayer) * static_cast<std::size_t>(layers));
    for (int y = 0; y < layers; ++y)
        for (int x = 0; x < columns; ++x)
            for (int z = 0; z < rows; ++z) {
                const engine::Vector3Int c(x, y, z);
                _points.push_back({c, start + _cellSize * engine::Vector3(c)});
            }
    const int usable = std::min(limit, static_cast<int>(_points.size()));
    _free.resize(static_cast<std::size_t>(std::max(0, usable)));
    // Grid order is layer order, so the list in order is the grid's first `usable` points.
    for (int i = 0; i < usable; ++i)
        _free[static_cast<std::size_t>(usable - 1 - i)] = {_points[static_cast<std::size_t>(i)].coordinates.y,
                                                           _nextBack++, i};
}

const MoneyFormation::Point* MoneyFormation::GetPoint(ItemObject* item) {
    if (_free.empty()) return nullptr;
    const int index = _free.back().point;
    _free.pop_back();
    _usedNodes.emplace_back(item, index);
    return &_points[static_cast<std::size_t>(index)];
}

void MoneyFormation::RemoveAll() {
    // Walking the used list backwards and putting each point in front leaves them first, in the
    // order they were taken; within the free list's layers they come before the points still free.
    if (_usedNodes.empty()) return;
    std::vector<FreeKey> freed;
    freed.reserve(_usedNodes.size());
    for (auto it = _usedNodes.rbegin(); it != _usedNodes.rend(); ++it)
        freed.push_back(
            {_points[static_cast<std::size_t>(it->second)].coordinates.y, --_nextFront, it->second});
    // Last to first, like the free list, for one merge of the two.
    std::sort(freed.begin(), freed.end(), [](const FreeKey& a, const FreeKey& b) { return b < a; });
    // The first free point is handed out first and a collection numbers the points it takes back
    // lower still, so they normally all belong behind the free ones: then the merge is an append,
    // without copying a free list of thousands at every collection.
    if (_free.empty() || freed.front() < _free.back()) {
        _free.insert(_free.end(), freed.begin(), freed.end());
        _usedNodes.clear();
        return;
    }
    std::vector<FreeKey> merged;
    merged.reserve(freed.size() + _free.size());
    std::merge(_free.begin(), _free.end(), freed.begin(), freed.end(), std::back_inserter(merged),
               [](const FreeKey& a, const FreeKey& b) { return b < a; });
    _free = std::move(merged);
    _usedNodes.clear();
}

std::vector<const MoneyFormation::Point*> MoneyFormation::EmptyNodes() const {
    std::vector<FreeKey> keys(_free.begin(), _free.end());
    std::sort(keys.begin(), keys.end(), [](const FreeKey& a, const FreeKey& b) { return a.order < b.order; });
    std::vector<const Point*> out;
    out.reserve(keys.size());
    for (auto& k : keys)
        out.push_back(&_points[static_cast<std::size_t>(k.point)]);
    return out;
}

std::vector<const MoneyFormation::Point*> MoneyFormation::UsedNodes() const {
    std::vector<const Point*> out;
    out.reserve(_usedNodes.size());
    for (const auto& used : _usedNodes)
        out.push_back(&_points[static_cast<std::size_t>(used.second)]);
    return out;
}

const MoneyFormation::Point* MoneyFormation::NodeOf(ItemObject* item) const {
    // The newest first: an item given a second point is on that one. (A lookup for tests and tools;
    // the pile itself never asks.)
    for (auto it = _usedNodes.rbegin(); it != _usedNodes.rend(); ++it)
        if (it->first == item) return &_points[static_cast<std::size_t>(it->second)];
    return nullptr;
}

engine::Transform* MoneyFormation::PileHolder() const {
    auto* holder = _pointHolder.Get();
    return holder ? holder->transform() : nullptr;
}

void MoneyFormation::ReleasePoints() {
    if (auto* holder = _pointHolder.Get()) engine::Object::Destroy(holder);
    _pointHolder.Reset();
}

void MoneyFormation::OnDestroy() {
    ReleasePoints();
    _points.clear();
}

CF_REGISTER_COMPONENT(MoneyFormation);
