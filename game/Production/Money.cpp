/*
 * Turns and scales a mesh through tweens; the rotations share one handle, so starting or stopping
 * a spin first kills the one before it.
 */
#include "game/Production/Money.h"

#include "engine/math/Random.h"

engine::Transform* Money::Mesh() const {
    auto* mesh = meshTransform.Get();
    return mesh ? mesh : transform();
}

void Money::SetRotation(float speed, engine::Ease ease) {
    _rotationTween.Kill();
    const engine::Vector3 axis = engine::Random::OnUnitSphere();
    // Incremental loops carry each turn on from the last one's end; at speed 90 a full turn takes
    // 4 seconds.
    _rotationTween =
        engine::Tweens::LocalRotate(Mesh(), axis * 360.f, speed, engine::RotateMode::FastBeyond360)
            .SetSpeedBased()
            .SetEase(ease)
            .SetLoops(-1, engine::LoopType::Incremental);
}

void Money::StopRotation(float duration) {
    _rotationTween.Kill();
    const float heading = static_cast<float>(engine::Random::Range(0, 360));
    _rotationTween =
        engine::Tweens::LocalRotate(Mesh(), {0.f, heading, 0.f}, duration).SetEase(engine::Ease::InOutBack);
}

void Money::Scale(float duration, float scale, engine::Ease ease) {
    engine::Tweens::Scale(Mesh(), scale, duration).SetEase(ease);
}

// The spin loops forever, so it has to be ended here.
void Money::OnDisable() {
    _rotationTween.Kill();
}

CF_REGISTER_CLONEABLE_COMPONENT(Money);
