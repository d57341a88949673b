#pragma once
// A pooled one-shot effect: each time its copy is handed out it plays the effect and returns the
// copy to its pool a second later.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace Kaldor::Pooling {

class PoolObject;

class PoolParticle : public engine::Component {
public:
    CF_COMPONENT_NAME("PoolParticle")
    static constexpr float LifeTime = 1.f;

    /// The object that carries the effect. Playing restarts it (deactivate, activate) so the effect
    /// components on it start over; when it is this object itself, the hand-out has just activated it.
    engine::Handle<engine::GameObject> particle;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void OnDestroy() override;

    /// Times played (for tools and tests).
    int PlayCount() const { return _playCount; }

private:
    void Play();
    engine::Handle<PoolObject> _poolObject;
    int _playCount = 0;
};

} // namespace Kaldor::Pooling
