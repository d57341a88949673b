#include "game/Input/CameraManager.h"

#include "engine/content/Registry.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

#include <algorithm>

void CameraManager::Awake() {
    Singleton<CameraManager>::Awake();
    // Until a target is given the rig holds its place rather than drifting to the origin.
    _targetPos = transform()->Position();
}

void CameraManager::SetTarget(engine::Transform* target) {
    _target = engine::Handle<engine::Transform>(target);
    _isActive = target != nullptr;
}

void CameraManager::Stop(const engine::Transform& point) {
    _isActive = false;
    _targetPos = point.Position();
}

void CameraManager::SetBounds(engine::Vector2 min, engine::Vector2 max) {
    for (int axis = 0; axis < 2; ++axis)
        if (min[axis] > max[axis]) min[axis] = max[axis] = 0.5f * (min[axis] + max[axis]);
    _min = min;
    _max = max;
    _bounded = true;
}

engine::Vector3 CameraManager::Clamp(engine::Vector3 p) const {
    if (!_bounded) return p;
    p.x = std::clamp(p.x, _min.x, _max.x);
    p.z = std::clamp(p.z, _min.y, _max.y);
    return p;
}

void CameraManager::FixedUpdate() {
    if (_isActive) {
        // A target destroyed while followed leaves the rig heading for where it was last seen.
        if (auto* target = _target.Get())
            _targetPos = target->Position();
        else
            _isActive = false;
    }
    const float k = engine::Mathf::Clamp01(smoothValue * _smoothFactor * engine::Time::DeltaTime());
    auto* rig = transform();
    const engine::Vector3 position = rig->Position();
    rig->SetPosition(position + (Clamp(_targetPos) - position) * k);
}

CF_REGISTER_COMPONENT(CameraManager);
