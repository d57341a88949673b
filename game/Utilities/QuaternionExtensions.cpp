#include "game/Utilities/QuaternionExtensions.h"

#include "engine/math/Mathf.h"

#include <cmath>

namespace Kaldor::Extensions {

namespace {

float ClampComponent(float component, float minDegrees, float maxDegrees) {
    float angle = 2.f * engine::Mathf::Rad2Deg * std::atan(component);
    angle = engine::Mathf::Clamp(angle, minDegrees, maxDegrees);
    return std::tan(0.5f * engine::Mathf::Deg2Rad * angle);
}

/// x, y and z divided by w, and w = 1.
bool ToUnitW(engine::Quaternion& q) {
    if (q.w == 0.f) return false;
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1.f;
    return true;
}

} // namespace

bool QuaternionExtensions::IsClose(const engine::Quaternion& q1, const engine::Quaternion& q2) {
    return !(glm::dot(q1, q2) < 0.f);
}

engine::Quaternion QuaternionExtensions::ClampRotationAroundXAxis(engine::Quaternion q, float minX,
                                                                  float maxX) {
    if (!ToUnitW(q)) return q;
    q.x = ClampComponent(q.x, minX, maxX);
    return q;
}

engine::Quaternion QuaternionExtensions::ClampRotation(engine::Quaternion q, const engine::Vector3& bounds) {
    if (!ToUnitW(q)) return q;
    q.x = ClampComponent(q.x, -bounds.x, bounds.x);
    q.y = ClampComponent(q.y, -bounds.y, bounds.y);
    q.z = ClampComponent(q.z, -bounds.z, bounds.z);
    return q;
}

const engine::Quaternion& EulerMemo::Get(const engine::Vector3& degrees) {
    // Bits, not values: a repeat is then the same input by definition (a NaN never equals itself,
    // and whether +0 and -0 turn alike is a question the memo need not answer).
    if (!_valid || std::memcmp(&degrees, &_degrees, sizeof(_degrees)) != 0) {
        _degrees = degrees;
        _rotation = engine::Mathf::Euler(degrees);
        _valid = true;
    }
    return _rotation;
}

const engine::Quaternion& LookRotationMemo::Get(const engine::Vector3& forward) {
    if (!_valid || std::memcmp(&forward, &_forward, sizeof(_forward)) != 0) {
        _forward = forward;
        _rotation = engine::Mathf::LookRotation(forward);
        _valid = true;
    }
    return _rotation;
}

} // namespace Kaldor::Extensions
