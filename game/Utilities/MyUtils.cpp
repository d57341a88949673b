/*
 * Static helpers for remapping numbers, random orientation, interpolation, rotation about a point
 * and finding the world point under a screen position. Several build on one another: the cubic
 * curve blends two quadratic ones, the Euler rotation converts its angles and hands over to the
 * quaternion form, and the corner lookup computes a pixel and passes it to the ray cast. Screen
 * lookups report failure as the zero vector, so a caller cannot tell a miss from a hit at the
 * origin.
 */
#include "game/Utilities/MyUtils.h"

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/math/ColorUtil.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

namespace Wexa::Utilities {

std::string MyUtils::GetProjectNameNoSpace() {
    std::string name = engine::Application::ProductName();
    // `remove` only shifts the kept characters forward and returns their new end; `erase` then
    // cuts off the leftover tail.
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

bool MyUtils::FastApproximately(float a, float b, float threshold) {
    // The threshold itself counts as close. A NaN operand or a negative threshold gives false.
    return std::fabs(a - b) <= threshold;
}

float MyUtils::Remap(float value, float currentFrom, float currentTo, float newFrom, float newTo) {
    const float span = currentTo - currentFrom;
    if (span == 0.f) return newFrom;
    // Remap(15, 0, 10, 100, 200) is 15 / 10 * 100 + 100 = 250, past the target range. Reversed
    // ranges work too, as the signs carry through.
    return (value - currentFrom) / span * (newTo - newFrom) + newFrom;
}

engine::Vector3 MyUtils::RandomDirection() {
    // Separate locals fix the order of the draws as x, y, z. Written as call arguments, their
    // order would be up to the compiler, and a seeded sequence could differ between builds.
    const float x = engine::Random::Range(-1.f, 1.f);
    const float y = engine::Random::Range(-1.f, 1.f);
    const float z = engine::Random::Range(-1.f, 1.f);
    return engine::Mathf::Normalized(engine::Vector3(x, y, z));
}

engine::Quaternion MyUtils::RandomQuaternion() {
    const float x = engine::Random::Range(0.f, 360.f);
    const float y = engine::Random::Range(0.f, 360.f);
    const float z = engine::Random::Range(0.f, 360.f);
    return engine::Mathf::Euler(x, y, z);
}

engine::Vector3 MyUtils::GetStep(const engine::Vector3& start, const engine::Vector3& finish,
                                 float distance) {
    const engine::Vector3 delta = finish - start;
    // Direction times length restores the full delta, so `distance` is a fraction and not a length
    // in units: from (0, 0, 0) to (10, 0, 0), 0.25 gives (2.5, 0, 0).
    return start + engine::Mathf::Normalized(delta) * engine::Mathf::Magnitude(delta) * distance;
}

float MyUtils::InverseLerpVector(const engine::Vector3& a, const engine::Vector3& b,
                                 const engine::Vector3& value) {
    const engine::Vector3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    if (lengthSquared == 0.f) return 0.f;
    // Projects `value` onto the line, so a sideways offset has no effect: with a = (0, 0, 0), b =
    // (10, 0, 0) and value = (5, 3, 0) the result is 50 / 100 = 0.5.
    return glm::dot(value - a, ab) / lengthSquared;
}

engine::Color MyUtils::HSV_Lerp(const engine::Color& a, const engine::Color& b, float t) {
    const auto ha = engine::ColorUtil::RGBToHSV(a);
    const auto hb = engine::ColorUtil::RGBToHSV(b);
    const float h = engine::Mathf::LerpUnclamped(ha.h, hb.h, t);
    const float s = engine::Mathf::LerpUnclamped(ha.s, hb.s, t);
    const float v = engine::Mathf::LerpUnclamped(ha.v, hb.v, t);
    // With t outside [0, 1], saturation and value may leave the range of the two inputs before
    // this conversion.
    engine::Color c = engine::ColorUtil::HSVToRGB(h, s, v);
    c.a = 1.f;
    return c;
}

engine::Vector3 MyUtils::QuadraticCurve(const engine::Vector3& a, const engine::Vector3& b,
                                        const engine::Vector3& c, float t) {
    // Blends along a-b and b-c, then between those two points. The curve is pulled towards b
    // without generally touching it: x values 0, 10, 0 at t = 0.5 give 5.
    return engine::Mathf::Lerp(engine::Mathf::Lerp(a, b, t), engine::Mathf::Lerp(b, c, t), t);
}

engine::Vector3 MyUtils::CubicCurve(const engine::Vector3& a, const engine::Vector3& b,
                                    const engine::Vector3& c, const engine::Vector3& d, float t) {
    return engine::Mathf::Lerp(QuadraticCurve(a, b, c, t), QuadraticCurve(b, c, d, t), t);
}

engine::Vector3 MyUtils::RotatePointAroundPivot(const engine::Vector3& point, const engine::Vector3& pivot,
                                                const engine::Vector3& angles) {
    return RotatePointAroundPivot(point, pivot, engine::Mathf::Euler(angles));
}

engine::Vector3 MyUtils::RotatePointAroundPivot(const engine::Vector3& point, const engine::Vector3& pivot,
                                                const engine::Quaternion& rotation) {
    // Shifts the pivot to the origin, rotates, then shifts back. A quarter turn that takes x to y
    // moves (2, 0, 0) around (1, 0, 0) to (1, 1, 0).
    return pivot + rotation * (point - pivot);
}

engine::Vector3 MyUtils::GetScreenPoint(const engine::Camera* camera, int ground, ScreenPoint screenPoint,
                                        const engine::Vector2& offset) {
    if (!camera) {
        engine::Log::Error("MyUtils.GetScreenPoint: no camera to look through");
        return engine::Vector3(0.f);
    }
    const auto width = static_cast<float>(camera->PixelWidth());
    const auto height = static_cast<float>(camera->PixelHeight());
    engine::Vector2 at;
    // Pixels count from the bottom left, so right and upper corners subtract the offset to move
    // inwards: RightUp with offset (40, 40) on 1080 x 1920 gives (1040, 1880).
    switch (screenPoint) {
    case ScreenPoint::LeftDown:
        at = {offset.x, offset.y};
        break;
    case ScreenPoint::RightDown:
        at = {width - offset.x, offset.y};
        break;
    case ScreenPoint::LeftUp:
        at = {offset.x, height - offset.y};
        break;
    case ScreenPoint::RightUp:
        at = {width - offset.x, height - offset.y};
        break;
    case ScreenPoint::Center:
        at = {width * 0.5f, height * 0.5f};
        break;
    // Reached by an integer cast to an undeclared enumerator; returning here keeps `at` from being
    // used without a chosen position.
    default:
        return engine::Vector3(0.f);
    }
    return ScreenPointToRay(camera, ground, at);
}

engine::Vector3 MyUtils::ScreenPointToRay(const engine::Camera* camera, int layer,
                                          const engine::Vector2& point) {
    if (!camera) {
        engine::Log::Error("MyUtils.ScreenPointToRay: no camera to look through");
        return engine::Vector3(0.f);
    }
    engine::RaycastHit hit;
    // `hit` is read only after a successful cast. A collider beyond ScreenRayDistance counts as a
    // miss.
    if (engine::Physics::Raycast(camera->ScreenPointToRay(point), hit, ScreenRayDistance, layer))
        return hit.point;
    return engine::Vector3(0.f);
}

} // namespace Wexa::Utilities
