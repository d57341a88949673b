#pragma once
// The tween-driven moves of stacking.
//
// JumpMove: one second, eased in-out flash, from where the holder is to where the target is at each
// step (so it follows a target that moves), while the inside object turns once about its local x
// axis and lands upright.
//
// SpreadMove: an object thrown up and out (0.3 to 0.5 s, out-back), then pulled to a target
// (0.2 to 0.25 s, in-out flash).
#include "engine/math/Random.h"
#include "engine/tween/Tween.h"

#include <functional>

namespace engine {
class Transform;
}

namespace Kaldor::Stacking {

class StackMoves {
public:
    StackMoves() = delete;

    static constexpr float JumpDuration = 1.f;

    /// Moves `holder` to `target` in JumpDuration seconds while `inside` spins once. `onStart` runs at
    /// the first step, `onComplete` at the end (after `inside` is set upright). Stops silently if the
    /// holder is destroyed; a target destroyed on the way is flown to where it was last.
    static engine::Tween JumpMove(engine::Transform* holder, engine::Transform* inside,
                                  engine::Transform* target, std::function<void()> onStart,
                                  std::function<void()> onComplete);

    /// Scatters `transform` upwards by a random offset, then flies it to `target`. `onStart` gets the
    /// first stage's duration at once, `onSpread` the second's when it begins. Random draws come from
    /// `rng` (the engine's shared generator when null).
    static engine::Tween SpreadMove(engine::Transform* transform, engine::Transform* target,
                                    std::function<void(float)> onStart, std::function<void(float)> onSpread,
                                    std::function<void()> onComplete, engine::Rng* rng = nullptr);
};

} // namespace Kaldor::Stacking
