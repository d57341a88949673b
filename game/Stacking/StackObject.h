#pragma once
// Makes an object stackable: its kind on stacks, its extent, and the sizes it takes on a stack and in
// a machine's slot grid.
//
//   {"type": "StackObject", "stackScale": 1, "stackKey": "Wood", "defaultScale": 1,
//    "bounds": {"center": [0, 0, 0], "extents": [0.3, 0.15, 0.3]}}
#include "engine/content/Registry.h"
#include "engine/math/Types.h"
#include "engine/physics/Bounds.h"
#include "game/Framework/MyEvent.h"

#include <string>
#include <string_view>

namespace Kaldor::Stacking {

class StackObject final : public engine::Component {
public:
    CF_COMPONENT_NAME("StackObject")

    StackObject() = default;
    /// A copy has the settings, not the listeners (a clone of a built item, see Prototype.h).
    StackObject(const StackObject& o)
        : Component(o), stackScale(o.stackScale), stackKey(o.stackKey), defaultScale(o.defaultScale),
          bounds(o.bounds) {}

    /// The sound played when an object lands on a stack or arrives at its target.
    static constexpr std::string_view CoinSfxKey = "Coin";

    /// Factor applied to `bounds` for sizes on a stack.
    float stackScale = 1.f;
    /// The object's kind on stacks; for items it equals the item's key.
    std::string stackKey;
    /// Factor applied to `bounds` for the object's size in a machine's slot layout.
    float defaultScale = 1.f;
    /// The object's extent; only its size is used.
    engine::Bounds bounds;

    void Serialize(engine::Fields& f) override;

    MyEventSystem::MyEvent<>& OnStacked() { return _onStacked; }
    MyEventSystem::MyEvent<>& OnUnStacked() { return _onUnStacked; }

    const std::string& StackKey() const { return stackKey; }
    engine::Vector3 StackSize() const { return bounds.Size() * stackScale; }
    engine::Vector3 ObjectSize() const { return bounds.Size() * defaultScale; }

    /// Landed on a stack: plays "Coin", then raises OnStacked.
    void Stacked();
    /// Started leaving a stack.
    void UnStacked();
    /// Reached `target`: hangs from it at its origin (rotation and scale kept), plays "Coin".
    void Arrived(engine::Transform* target);

private:
    MyEventSystem::MyEvent<> _onStacked;
    MyEventSystem::MyEvent<> _onUnStacked;
};

} // namespace Kaldor::Stacking
