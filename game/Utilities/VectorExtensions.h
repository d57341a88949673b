#pragma once
// Small vector helpers. Angles are in degrees; "the x-y plane" is the screen-like plane whose
// rotation axis is z.
#include "engine/math/Mathf.h"
#include "engine/math/Types.h"

#include <iterator>

namespace Kaldor::Extensions {

class Vector2Extensions {
public:
    static engine::Vector3 ToVector3(const engine::Vector2& v) { return {v.x, v.y, 0.f}; }
    static engine::Vector3 ToVector3(const engine::Vector2& v, float z) { return {v.x, v.y, z}; }
    static engine::Vector2 SetX(engine::Vector2 v, float x) { return {x, v.y}; }
    static engine::Vector2 SetY(engine::Vector2 v, float y) { return {v.x, y}; }
    static engine::Vector2 AddX(engine::Vector2 v, float x) { return {v.x + x, v.y}; }
    static engine::Vector2 AddY(engine::Vector2 v, float y) { return {v.x, v.y + y}; }
    static engine::Vector2 DirectionTo(const engine::Vector2& source, const engine::Vector2& destination) {
        return engine::Mathf::Normalized(destination - source);
    }
    /// atan2(y, x) of the normalised vector, in [0, 360).
    static float ToAngle(const engine::Vector2& dir);
    /// The vector rotated by `angle` degrees about the z axis (counter-clockwise for positive angles).
    static engine::Vector2 ApplyRotation(const engine::Vector2& vector, float angle);
};

class Vector3Extensions {
public:
    static engine::Vector3 SetX(engine::Vector3 v, float x) { return {x, v.y, v.z}; }
    static engine::Vector3 SetY(engine::Vector3 v, float y) { return {v.x, y, v.z}; }
    static engine::Vector3 SetZ(engine::Vector3 v, float z) { return {v.x, v.y, z}; }
    static engine::Vector3 AddX(engine::Vector3 v, float x) { return {v.x + x, v.y, v.z}; }
    static engine::Vector3 AddY(engine::Vector3 v, float y) { return {v.x, v.y + y, v.z}; }
    static engine::Vector3 AddZ(engine::Vector3 v, float z) { return {v.x, v.y, v.z + z}; }
    /// (x, 0, z).
    static engine::Vector3 Flat(const engine::Vector3& input) { return {input.x, 0.f, input.z}; }
    static engine::Vector2 ToVector2(const engine::Vector3& v) { return {v.x, v.y}; }
    /// Each component truncated toward zero (NaN gives 0, values beyond the int range saturate).
    static engine::Vector3Int ToVector3Int(const engine::Vector3& input);
    /// The point of the axis through the origin nearest to `point`.
    static engine::Vector3 NearestPointOnAxis(engine::Vector3 axisDirection, const engine::Vector3& point,
                                              bool isNormalized = false);
    /// The point of the line through `pointOnLine` nearest to `point`.
    static engine::Vector3 NearestPointOnLine(engine::Vector3 lineDirection, const engine::Vector3& point,
                                              const engine::Vector3& pointOnLine, bool isNormalized = false);
    /// The element nearest to `position` (smallest squared distance, the first one on a tie); the
    /// zero vector for an empty sequence.
    template <class Range>
    static engine::Vector3 GetClosest(const engine::Vector3& position, const Range& otherPositions) {
        engine::Vector3 best{0.f};
        float bestDistance = 0.f;
        bool any = false;
        for (const engine::Vector3& p : otherPositions) {
            const float d = engine::Mathf::SqrMagnitude(p - position);
            if (!any || d < bestDistance) {
                best = p;
                bestDistance = d;
                any = true;
            }
        }
        return best;
    }
    static engine::Vector3 DirectionTo(const engine::Vector3& source, const engine::Vector3& destination) {
        return engine::Mathf::Normalized(destination - source);
    }
    /// Angle of (x, y) in the x-y plane, in [0, 360).
    static float ToAngle(const engine::Vector3& dir);
    /// The vector rotated by `angle` degrees about the z axis.
    static engine::Vector3 ApplyRotation(const engine::Vector3& vector, float angle);
};

} // namespace Kaldor::Extensions
