#pragma once
// The pooled carrier (pool "StackContainer") that moves one object onto a stack slot, holds it there,
// and moves it off into a machine; then it goes back to its pool.
#include "engine/content/Registry.h"
#include "engine/tween/Tween.h"

#include <functional>
#include <memory>

namespace Kaldor::Pooling {
class PoolObject;
}

namespace Kaldor::Stacking {

class StackObject;
class StackPoint;
class StackSystem;

class StackContainer final : public engine::Component {
public:
    CF_COMPONENT_NAME("StackContainer")

    /// The object it carries (null once that object was destroyed).
    Kaldor::Stacking::StackObject* StackObject() const { return _stackObject.Get(); }
    /// The slot it was loaded to.
    Kaldor::Stacking::StackPoint* StackPoint() const { return _stackPoint.Get(); }
    /// True from the load until the object has landed on its slot.
    bool IsLoading() const { return _loading; }
    /// True from the start of an unload until the object has arrived.
    bool IsUnloading() const { return _unloading; }

    /// Moves the object onto the slot; when it lands the stack is told (StackSystem::Stacked).
    void LoadTo(StackSystem& stackSystem, Kaldor::Stacking::StackObject& stackObject,
                Kaldor::Stacking::StackPoint& stackPoint);
    /// Moves the object from its slot to `target`; on arrival `callback` gets the object.
    void UnloadTo(engine::Transform* target, std::function<void(Kaldor::Stacking::StackObject*)> callback);
    /// Back to the pool.
    void Deactivate();

private:
    void Landed();

    engine::Handle<Kaldor::Stacking::StackObject> _stackObject;
    engine::Handle<Kaldor::Stacking::StackPoint> _stackPoint;
    StackSystem* _stackSystem = nullptr;
    std::weak_ptr<const void> _stackSystemLife;
    Pooling::PoolObject* _poolObject = nullptr;
    engine::Tween _move;
    bool _loading = false;
    bool _unloading = false;
};

} // namespace Kaldor::Stacking
