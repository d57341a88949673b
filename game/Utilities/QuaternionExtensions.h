#pragma once
#include "engine/math/Types.h"

#include <cstring>

namespace Kaldor::Extensions {

class QuaternionExtensions {
public:
    /// False when the two lie in opposite hemispheres (dot product below zero).
    static bool IsClose(const engine::Quaternion& q1, const engine::Quaternion& q2);
    /// Limits the rotation about x to [minX, maxX] degrees. The result has w = 1 and is not
    /// normalised. A quaternion with w = 0 (a half turn) has no such form and is returned as given.
    static engine::Quaternion ClampRotationAroundXAxis(engine::Quaternion q, float minX, float maxX);
    /// Limits the rotation about each axis to [-bound, +bound] degrees, bounds = (x, y, z); same
    /// form of result as ClampRotationAroundXAxis.
    static engine::Quaternion ClampRotation(engine::Quaternion q, const engine::Vector3& bounds);
};

/// engine::Mathf::Euler for a caller that asks for the same angles frame after frame (a limb at
/// rest, a steady spin at a fixed step): the last angles and their rotation are kept, and a repeat
/// of the same bits is answered without the trigonometry. The answer is always Mathf::Euler's.
class EulerMemo {
public:
    const engine::Quaternion& Get(const engine::Vector3& degrees);

private:
    engine::Vector3 _degrees{0.f};
    engine::Quaternion _rotation{1.f, 0.f, 0.f, 0.f};
    bool _valid = false;
};

/// engine::Mathf::LookRotation (with world up) for a caller that keeps asking for the same
/// direction, such as a character walking straight: same bits, same answer, no second solve.
class LookRotationMemo {
public:
    const engine::Quaternion& Get(const engine::Vector3& forward);

private:
    engine::Vector3 _forward{0.f};
    engine::Quaternion _rotation{1.f, 0.f, 0.f, 0.f};
    bool _valid = false;
};

} // namespace Kaldor::Extensions
