#include "game/Stacking/StackMoves.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "game/UI/Helpers/WorldPosition.h"

#include <memory>

namespace Kaldor::Stacking {

using engine::Handle;
using engine::Transform;
using engine::Tween;
using engine::Tweens;
using engine::Vector3;

namespace {

/// A float from 0 to 1 that moves `mover` from where it is at the call to where `target` is at each
/// step. A target destroyed on the way is flown to where it was last seen.
Tween FollowMove(Transform* mover, Transform* target, float duration) {
    struct State {
        Handle<Transform> mover, target;
        Vector3 from{0.f}, lastTarget{0.f};
    };
    auto state = std::make_shared<State>();
    state->mover = Handle<Transform>(mover);
    state->target = Handle<Transform>(target);
    state->from = mover->Position();
    state->lastTarget = target ? target->Position() : state->from;
    return Tweens::Virtual(0.f, 1.f, duration,
                           [state](float v) {
                               Transform* m = state->mover.Get();
                               if (!m) return;
                               // The slot moves with the stack every frame; only its position is read here.
                               if (Transform* t = state->target.Get())
                                   state->lastTarget = Helpers::PositionFromParent(*t);
                               m->SetPosition(state->from +
                                              engine::Mathf::Clamp01(v) * (state->lastTarget - state->from));
                           })
        .SetEase(engine::Ease::InOutFlash)
        .SetTarget(mover);
}

} // namespace

Tween StackMoves::JumpMove(Transform* holder, Transform* inside, Transform* target,
                           std::function<void()> onStart, std::function<void()> onComplete) {
    if (!holder) return {};
    const Handle<Transform> in(inside);
    // The spin is a separate tween; it is stopped at the landing so that it cannot turn the object
    // again after the landing has set it upright (and possibly hung it from another parent).
    auto spin = std::make_shared<Tween>();
    return FollowMove(holder, target, JumpDuration)
        .OnStart([in, spin, onStart = std::move(onStart)] {
            if (Transform* i = in.Get())
                *spin =
                    Tweens::LocalRotate(i, {360.f, 0.f, 0.f}, JumpDuration, engine::RotateMode::FastBeyond360)
                        .SetEase(engine::Ease::InOutCubic);
            if (onStart) onStart();
        })
        .OnComplete([in, spin, onComplete = std::move(onComplete)] {
            spin->Kill();
            if (Transform* i = in.Get()) i->SetLocalRotation(engine::IdentityRotation());
            if (onComplete) onComplete();
        });
}

Tween StackMoves::SpreadMove(Transform* transform, Transform* target, std::function<void(float)> onStart,
                             std::function<void(float)> onSpread, std::function<void()> onComplete,
                             engine::Rng* rng) {
    if (!transform) return {};
    engine::Rng& random = rng ? *rng : engine::Random::Global();
    const float d1 = random.Range(0.3f, 0.5f);
    const float x = random.Range(-1.f, 1.f) * 1.5f;
    const float y = random.Range(2.f, 4.f);
    const float z = random.Range(-1.f, 1.f) * 1.5f;
    if (onStart) onStart(d1);
    const Handle<Transform> self(transform), goal(target);
    engine::Rng* rngForSecond = rng;
    return Tweens::Move(transform, transform->Position() + Vector3(x, y, z), d1)
        .SetEase(engine::Ease::OutBack)
        .OnComplete(
            [self, goal, rngForSecond, onSpread = std::move(onSpread), onComplete = std::move(onComplete)] {
                Transform* t = self.Get();
                if (!t) return;
                engine::Rng& r = rngForSecond ? *rngForSecond : engine::Random::Global();
                const float d2 = r.Range(0.2f, 0.25f);
                auto second = FollowMove(t, goal.Get(), d2);
                second.OnStart([onSpread, d2] {
                    if (onSpread) onSpread(d2);
                });
                second.OnComplete([onComplete] {
                    if (onComplete) onComplete();
                });
            });
}

} // namespace Kaldor::Stacking
