/*
 * Converts, projects and rotates vectors. The two- and three-dimensional angle and rotation
 * methods share AngleOf and Rotate, so they agree in the x-y plane; z is ignored for an angle and
 * kept through a rotation. The nearest-point methods project onto a unit direction, which they
 * make themselves unless told it already is one.
 */
#include "game/Utilities/VectorExtensions.h"

#include <cmath>
#include <limits>

namespace Kaldor::Extensions {

namespace {

int Truncate(float v) {
    // Casting NaN or an out-of-range float to int is undefined in C++, so these cases are settled
    // before the cast.
    if (std::isnan(v)) return 0;
    constexpr float lo = static_cast<float>(std::numeric_limits<int>::min());
    constexpr float hi = static_cast<float>(std::numeric_limits<int>::max()); // rounds up to 2^31
    if (v <= lo) return std::numeric_limits<int>::min();
    // The test needs >= because `hi` is 2^31, one more than the largest int.
    if (v >= hi) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

float AngleOf(float x, float y) {
    const engine::Vector2 n = engine::Mathf::Normalized(engine::Vector2(x, y));
    float angle = std::atan2(n.y, n.x) * engine::Mathf::Rad2Deg;
    // std::atan2 covers -180 to 180 degrees, so (0, -1) gives -90 and becomes 270 here.
    if (angle < 0.f) angle += 360.f;
    // A tiny negative angle can round up to exactly 360 after the shift.
    if (angle >= 360.f) angle -= 360.f;
    return angle;
}

engine::Vector2 Rotate(float x, float y, float angle) {
    const float r = angle * engine::Mathf::Deg2Rad;
    const float c = std::cos(r), s = std::sin(r);
    return {x * c - y * s, x * s + y * c};
}

} // namespace

float Vector2Extensions::ToAngle(const engine::Vector2& dir) {
    return AngleOf(dir.x, dir.y);
}

engine::Vector2 Vector2Extensions::ApplyRotation(const engine::Vector2& vector, float angle) {
    return Rotate(vector.x, vector.y, angle);
}

engine::Vector3Int Vector3Extensions::ToVector3Int(const engine::Vector3& input) {
    return {Truncate(input.x), Truncate(input.y), Truncate(input.z)};
}

engine::Vector3 Vector3Extensions::NearestPointOnAxis(engine::Vector3 axisDirection,
                                                      const engine::Vector3& point, bool isNormalized) {
    // A wrong `isNormalized` scales the result: axis (2, 0, 0) with point (3, 0, 0) would give 12
    // along x instead of 3.
    if (!isNormalized) axisDirection = engine::Mathf::Normalized(axisDirection);
    return axisDirection * glm::dot(point, axisDirection);
}

engine::Vector3 Vector3Extensions::NearestPointOnLine(engine::Vector3 lineDirection,
                                                      const engine::Vector3& point,
                                                      const engine::Vector3& pointOnLine, bool isNormalized) {
    if (!isNormalized) lineDirection = engine::Mathf::Normalized(lineDirection);
    // For direction (1, 0, 0), line point (0, 2, 0) and point (5, 7, 0), the dot product is 5 and
    // the result (5, 2, 0).
    return pointOnLine + lineDirection * glm::dot(point - pointOnLine, lineDirection);
}

float Vector3Extensions::ToAngle(const engine::Vector3& dir) {
    return AngleOf(dir.x, dir.y);
}

engine::Vector3 Vector3Extensions::ApplyRotation(const engine::Vector3& vector, float angle) {
    const engine::Vector2 xy = Rotate(vector.x, vector.y, angle);
    return {xy.x, xy.y, vector.z};
}

} // namespace Kaldor::Extensions
