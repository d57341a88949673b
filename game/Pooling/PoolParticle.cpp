/*
 * Ties an effect to the PoolObject beside it: Awake subscribes Play to that object's OnActivate,
 * and Play restarts the effect and schedules the copy's return.
 */
#include "game/Pooling/PoolParticle.h"

#include "engine/content/Registry.h"
#include "engine/core/Log.h"
#include "game/Pooling/PoolObject.h"

namespace Kaldor::Pooling {

void PoolParticle::Serialize(engine::Fields& f) {
    f("particle", particle);
}

void PoolParticle::Awake() {
    _poolObject = engine::Handle<PoolObject>(GetComponent<PoolObject>());
    if (!_poolObject) {
        engine::Log::Error("PoolParticle on \"" + Name() +
                           "\" has no PoolObject beside it; it will never play");
        return;
    }
    _poolObject->OnActivate().AddListener(this, &PoolParticle::Play);
}

void PoolParticle::OnDestroy() {
    // The PoolObject may be destroyed first; the handle then gives null and there is nothing to
    // unsubscribe from.
    if (auto* p = _poolObject.Get()) p->OnActivate().RemoveListener(this, &PoolParticle::Play);
}

void PoolParticle::Play() {
    ++_playCount;
    if (engine::GameObject* effect = particle.Get(); effect && effect != gameObject()) {
        effect->SetActive(false);
        effect->SetActive(true);
    }
    // Play runs inside OnActivate, after the lending count has advanced, so this return belongs to
    // the current lending.
    if (auto* p = _poolObject.Get()) p->Deactivate(LifeTime);
}

} // namespace Kaldor::Pooling

CF_REGISTER_CLONEABLE_COMPONENT(Kaldor::Pooling::PoolParticle);
