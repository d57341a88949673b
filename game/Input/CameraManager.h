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

    /// Keeps the position the rig heads for inside [min, max] on the ground (x and z), so the view
    /// stays over the level instead of showing the floor beyond its walls. Bounds whose minimum
    /// passes the maximum are centred on that axis.
    void SetBounds(engine::Vector2 min, engine::Vector2 max);
    void ClearBounds() { _bounded = false; }
    bool HasBounds() const { return _bounded; }
    /// `p` with x and z clamped to the bounds (unchanged without bounds).
    engine::Vector3 Clamp(engine::Vector3 p) const;

    bool IsActive() const { return _isActive; }
    engine::Transform* Target() const { return _target.Get(); }
    const engine::Vector3& TargetPosition() const { return _targetPos; }

private:
    float _smoothFactor = 1.f;
    engine::Handle<engine::Transform> _target;
    bool _isActive = false;
    engine::Vector3 _targetPos{0.f};
    bool _bounded = false;
    engine::Vector2 _min{0.f}, _max{0.f};
};
