#pragma once
// The spin and scale of a money mesh, for animations and scene events (no game system calls it).
//
// Settings (content): `meshTransform` (the mesh's transform; the object's own when not set).
#include "engine/content/Registry.h"
#include "engine/math/Easing.h"
#include "engine/tween/Tween.h"

class Money final : public engine::Component {
public:
    CF_COMPONENT_NAME("Money")

    engine::Handle<engine::Transform> meshTransform;

    void Serialize(engine::Fields& f) override { f("meshTransform", meshTransform); }
    void OnDisable() override;

    /// Spins endlessly about a random axis at `speed` degrees per second.
    void SetRotation(float speed, engine::Ease ease);
    /// Stops spinning and settles upright at a random heading in `duration` seconds.
    void StopRotation(float duration);
    /// Scales uniformly to `scale` in `duration` seconds.
    void Scale(float duration, float scale, engine::Ease ease);

private:
    engine::Transform* Mesh() const;
    engine::Tween _rotationTween;
};
