#pragma once
#include "engine/math/Types.h"

#include <string>

namespace Wexa::Utilities {

/// Small numeric, geometric and application helpers. Random draws come from the engine's
/// process-wide generator (engine::Random); float ranges include both ends.
class MyUtils {
public:
    /// The product name with every space (U+0020) removed; other characters stay.
    static std::string GetProjectNameNoSpace();

    /// |a - b| <= threshold.
    static bool FastApproximately(float a, float b, float threshold);
    /// Maps `value` from [currentFrom, currentTo] onto [newFrom, newTo], unclamped. An empty source
    /// range (currentFrom == currentTo) maps everything to newFrom.
    static float Remap(float value, float currentFrom, float currentTo, float newFrom, float newTo);
    /// A unit vector in a random direction (normalised from three components in [-1, 1]).
    static engine::Vector3 RandomDirection();
    /// A rotation from three random Euler angles, each in [0, 360] degrees.
    static engine::Quaternion RandomQuaternion();
    /// The point at fraction `distance` of the way from start to finish (unclamped).
    static engine::Vector3 GetStep(const engine::Vector3& start, const engine::Vector3& finish,
                                   float distance);
    /// Where `value` lies along a -> b, as a fraction of the way (unclamped); 0 when a == b.
    static float InverseLerpVector(const engine::Vector3& a, const engine::Vector3& b,
                                   const engine::Vector3& value);
    /// Blends hue, saturation and value linearly (unclamped; the hue numerically, not around the
    /// wheel) and returns the colour with alpha 1.
    static engine::Color HSV_Lerp(const engine::Color& a, const engine::Color& b, float t);
    /// Quadratic Bezier through its end points, t clamped to [0, 1].
    static engine::Vector3 QuadraticCurve(const engine::Vector3& a, const engine::Vector3& b,
                                          const engine::Vector3& c, float t);
    /// Cubic Bezier through its end points, t clamped to [0, 1].
    static engine::Vector3 CubicCurve(const engine::Vector3& a, const engine::Vector3& b,
                                      const engine::Vector3& c, const engine::Vector3& d, float t);
    /// pivot + rotation x (point - pivot); `angles` are Euler degrees.
    static engine::Vector3 RotatePointAroundPivot(const engine::Vector3& point, const engine::Vector3& pivot,
                                                  const engine::Vector3& angles);
    static engine::Vector3 RotatePointAroundPivot(const engine::Vector3& point, const engine::Vector3& pivot,
                                                  const engine::Quaternion& rotation);
};

} // namespace Wexa::Utilities
