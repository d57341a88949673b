#pragma once
// One money pickup of a pile: a pooled object (pool tag "MoneyObject") with its value and its
// flight to the player. Its ItemObject is its identity inside the pile's formation.
//
// Settings (content): `itemObject` (the ItemObject on the same object; found there when not set).
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"

#include <functional>
#include <string_view>

class ItemObject;
namespace Kaldor::Pooling {
class PoolObject;
}

class MoneyObject final : public engine::Component {
public:
    CF_COMPONENT_NAME("MoneyObject")

    static constexpr std::string_view PoolTag = "MoneyObject";

    engine::Handle<ItemObject> itemObject;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void OnDisable() override;

    ItemObject* ItemObj() const;
    int Price() const { return _price; }
    void SetPrice(int price) { _price = price; }

    /// Hangs the object from `parent` at its origin with value `price`.
    void Init(engine::Transform* parent, int price);
    /// Hangs the object from `holder` at world position `position` with value `price`.
    void Init(engine::Transform* holder, const engine::Vector3& position, int price);
    /// Flies to `target`; at the end it tells the area that sent it that it has landed and goes
    /// back to its pool.
    void SendMoney(engine::Transform* target);
    /// Rises to a random point above, then homes in on the moving target. `onStart` gets the
    /// rise's duration, `onSpread` the homing's.
    void SpreadMove(engine::Transform* target, std::function<void(float)> onStart,
                    std::function<void(float)> onSpread, std::function<void()> onComplete);
    /// Back to the pool now.
    void Deactivate();
    bool IsFlying() const { return _flying; }

private:
    Kaldor::Pooling::PoolObject* Pooled();

    int _price = 0;
    bool _flying = false;
    engine::Handle<Kaldor::Pooling::PoolObject> _poolObject;
};
