#include "game/Production/MoneyFormation.h"

#include "engine/core/Object.h"
#include "game/Production/FieldHelpers.h"

#include <algorithm>
#include <cmath>

void MoneyFormation::Serialize(engine::Fields& f) {
    ProductionFields::ReadInt2(f, "gridSize", gridSize);
    f("space", space);
}

void MoneyFormation::Init(const engine::Vector3& size, int limit) {
    _cellSize = size + engine::Vector3(space);
    SetLimit(limit);
}

engine::Transform* MoneyFormation::NewPoint() {
    auto* point = new engine::GameObject("Point");
    point->transform()->SetParent(_pointHolder->transform(), false);
    return point->transform();
}

void MoneyFormation::SetLimit(int limit) {
    _limit = limit;
    const int perLayer = gridSize.x * gridSize.y;
    const int layers =
        perLayer > 0 && limit > 0
            ? static_cast<int>(std::ceil(static_cast<double>(limit) / static_cast<double>(perLayer)))
            : 0;

    // A new grid means new points; the old ones (and whatever hangs on them) go.
    ReleasePoints();
    _pointMap.clear();
    _nodeMap.clear();
    _emptyNodes.clear();
    _usedNodes.clear();
    _nextFront = 0;
    _nextBack = 0;

    auto* holder = new engine::GameObject(Name() + " Points");
    _pointHolder = engine::Handle<engine::GameObject>(holder);
    _grid = std::make_unique<PointGrid>(
        engine::Vector3Int(gridSize.x, layers, gridSize.y), _cellSize, transform()->Position(),
        engine::Vector3(0.5f, 0.f, 0.5f), [this] { return NewPoint(); }, false);
    int index = 0;
    for (Node* node : _grid->GetAllNodes()) {
        node->Data()->SetPosition(node->WorldPosition());
        if (index++ < limit) _emptyNodes.insert({node->GridCoordinates().y, _nextBack++, node});
    }
}

engine::Transform* MoneyFormation::GetPoint(ItemObject* item) {
    if (_emptyNodes.empty()) return nullptr;
    const auto first = _emptyNodes.begin();
    Node* node = first->node;
    _emptyNodes.erase(first);
    _usedNodes.push_back(node);
    _pointMap[item] = node;
    _nodeMap[node] = item;
    return node->Data();
}

void MoneyFormation::RemoveAll() {
    // Walking the used list backwards and putting each point in front leaves them first, in the
    // order they were taken.
    for (auto it = _usedNodes.rbegin(); it != _usedNodes.rend(); ++it)
        _emptyNodes.insert({(*it)->GridCoordinates().y, --_nextFront, *it});
    _usedNodes.clear();
    _pointMap.clear();
    _nodeMap.clear();
}

std::vector<MoneyFormation::Node*> MoneyFormation::EmptyNodes() const {
    std::vector<FreeKey> keys(_emptyNodes.begin(), _emptyNodes.end());
    std::sort(keys.begin(), keys.end(), [](const FreeKey& a, const FreeKey& b) { return a.order < b.order; });
    std::vector<Node*> nodes;
    nodes.reserve(keys.size());
    for (auto& k : keys)
        nodes.push_back(k.node);
    return nodes;
}

MoneyFormation::Node* MoneyFormation::NodeOf(ItemObject* item) const {
    auto it = _pointMap.find(item);
    return it == _pointMap.end() ? nullptr : it->second;
}

void MoneyFormation::ReleasePoints() {
    if (auto* holder = _pointHolder.Get()) engine::Object::Destroy(holder);
    _pointHolder.Reset();
}

void MoneyFormation::OnDestroy() {
    ReleasePoints();
    _grid.reset();
}

CF_REGISTER_COMPONENT(MoneyFormation);
