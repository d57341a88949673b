#include "game/UI/Helpers/WorldPosition.h"

#include <cmath>

namespace Kaldor::Helpers {

engine::Vector3 PositionFromParent(const engine::Transform& t) {
    const engine::Vector3& l = t.LocalPosition();
    const engine::Quaternion& q = t.LocalRotation();
    // The translation column of the local matrix (translation x rotation x scale) is the local position
    // with zeros made positive (each of x, y, z gains a sum of +0 on the way); the rotation columns only
    // ever meet it multiplied by zero, and the scale never does. A non-finite coordinate, or a rotation
    // far from unit length, could turn those zeros into NaN: the matrix itself is built then.
    const auto finite = [](float v) { return std::isfinite(v); };
    const auto unitish = [](float v) { return std::fabs(v) <= 2.f; };
    if (!finite(l.x) || !finite(l.y) || !finite(l.z) || !unitish(q.x) || !unitish(q.y) || !unitish(q.z) ||
        !unitish(q.w))
        return t.Position();
    const engine::Vector4 column(l.x + 0.f, l.y + 0.f, l.z + 0.f, 1.f);
    const engine::Transform* parent = t.Parent();
    if (!parent) return engine::Vector3(column);
    // The parent's matrix times that column, summed in the order a matrix product sums it.
    const engine::Matrix4x4& m = parent->LocalToWorldMatrix();
    return engine::Vector3(m[0] * column.x + m[1] * column.y + m[2] * column.z + m[3] * column.w);
}

} // namespace Kaldor::Helpers
