/*
 * Loads a stackable object's settings and signals the stages of its ride: landing and leaving
 * raise events for listeners, while arrival hangs the object from its target.
 */
#include "game/Stacking/StackObject.h"

#include "engine/core/Transform.h"
#include "game/Audio/AudioManager.h"

CF_REGISTER_CLONEABLE_COMPONENT(Kaldor::Stacking::StackObject);

namespace Kaldor::Stacking {

namespace {
// Gives the bounds named fields for serialization; values are copied in before and back out after.
struct BoundsFields {
    engine::Vector3 center{0.f};
    engine::Vector3 extents{0.f};
    void Serialize(engine::Fields& f) { f("center", center)("extents", extents); }
};

} // namespace

void StackObject::Serialize(engine::Fields& f) {
    f("stackScale", stackScale)("stackKey", stackKey)("defaultScale", defaultScale);
    BoundsFields b{bounds.center, bounds.extents};
    f("bounds", b);
    if (b.extents.x < 0.f || b.extents.y < 0.f || b.extents.z < 0.f)
        f.Fail(f.Child("bounds") + ".extents", "must not be negative");
    bounds.center = b.center;
    bounds.extents = b.extents;
}

void StackObject::Stacked() {
    Kaldor::Audio::AudioManager::PlaySFX(CoinSfxKey);
    _onStacked.Invoke();
}

void StackObject::UnStacked() {
    _onUnStacked.Invoke();
}

void StackObject::Arrived(engine::Transform* target) {
    transform()->SetParent(target, true);
    // Set after the new parent, because a local position counts from whichever parent the object
    // has at that moment.
    transform()->SetLocalPosition(engine::Vectors::Zero);
    Kaldor::Audio::AudioManager::PlaySFX(CoinSfxKey);
}

} // namespace Kaldor::Stacking
