#pragma once
// Moves the camera rig smoothly towards its target once per physics step. The
// camera's offset and angle come from where the camera sits under the rig.
#include "engine/content/Fields.h"
#include "engine/core/Transform.h"
#include "game/Framework/Singleton.h"

class CameraManager : public Singleton<CameraManager> {
public:
    CF_COMPONENT_NAME("CameraManager")

    /// Follow rate: the share of the remaining distance covered per second (per step: rate × step).
    float smoothValue = 6.f;

    void Serialize(engine::Fields& f) override { f("smoothValue", smoothValue); }
    void Awake() override;
    void FixedUpdate() override;

    /// Follows `target`; null stops following (the rig still eases to the last target position).
    void SetTarget(engine::Transform* target);
    /// Stops following; the rig keeps easing to the last target position.
    void Stop() { SetTarget(nullptr); }
    /// Stops following and eases to where `point` is now; later movement of anything is ignored.
    void Stop(const engine::Transform& point);

    bool IsActive() const { return _isActive; }
    engine::Transform* Target() const { return _target.Get(); }
    const engine::Vector3& TargetPosition() const { return _targetPos; }

private:
    float _smoothFactor = 1.f;
    engine::Handle<engine::Transform> _target;
    bool _isActive = false;
    engine::Vector3 _targetPos{0.f};
};
