#pragma once
#include "engine/math/Types.h"

#include <string>

namespace engine {
class Camera;
}

namespace Wexa::Utilities {

/// A corner or the middle of the screen, for placing things at the edge of what the camera sees.
enum class ScreenPoint { LeftDown = 0, RightDown = 1, LeftUp = 2, RightUp = 3, Center = 4 };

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

    /// How far ScreenPointToRay looks along the camera ray.
    static constexpr float ScreenRayDistance = 100.f;
    /// The ground point seen at a corner of the screen, `offset` pixels in from both of its edges
    /// (x from the left or right edge, y from the bottom or top), or at the middle (`Center`, which
    /// ignores the offset). The zero vector when nothing on the `ground` layers is there, and for
    /// a value outside the enumeration.
    ///
    ///   const Vector3 corner = MyUtils::GetScreenPoint(cam, Temp::Create({"Default"}),
    ///                                                  ScreenPoint::RightUp, {40, 40});
    static engine::Vector3 GetScreenPoint(const engine::Camera* camera, int ground, ScreenPoint screenPoint,
                                          const engine::Vector2& offset);
    /// Where the camera ray through `point` (pixels from the bottom left) first meets a collider of
    /// the `layer` mask within ScreenRayDistance units; the zero vector when it meets none (or
    /// there is no camera, which is logged).
    static engine::Vector3 ScreenPointToRay(const engine::Camera* camera, int layer,
                                            const engine::Vector2& point);
};

} // namespace Wexa::Utilities
