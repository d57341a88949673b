#pragma once
// A transform's world position without building its own world matrix.
#include "engine/core/Transform.h"
#include "engine/math/Types.h"

namespace Kaldor::Helpers {

/// `t.Position()` to the bit, worked out from the parent's world matrix and the local position alone,
/// so that the transform's own world matrix is not built. For what only reads where a transform is
/// while something keeps changing it (or its siblings) every frame: a label turned to the camera right
/// after its tweens moved it, a flight homing in on a slot of a swaying stack.
engine::Vector3 PositionFromParent(const engine::Transform& t);

} // namespace Kaldor::Helpers
