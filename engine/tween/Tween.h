#pragma once
// Tweens: values driven from a start to an end over time, advanced once per frame by the TweenSystem
// (after the components' Update calls). A tween is plain data owned by the system; game code holds a
// small `Tween` handle that reads as dead once the tween has completed or was killed.
//
//   _tween = Tweens::LocalMoveY(arrow, 2.f, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
//   ...
//   _tween.Kill();                                   // safe on a dead or empty handle
//
//   auto seq = Tweens::Sequence();
//   seq.Append(Tweens::Scale(pivot, 1.f, 0.25f).SetEase(Ease::OutBack))
//      .AppendInterval(1.f)
//      .Append(Tweens::Scale(pivot, 0.f, 0.25f).SetEase(Ease::InBack))
//      .Insert(0.f, Tweens::LocalMove(pivot, {0, 2, 0}, 1.5f).SetEase(Ease::InOutQuint))
//      .OnComplete([this] { Deactivate(); })
//      .SetTarget(this);                             // dies with this component
//
// Timing. A tween is first advanced in the frame it was created in, unless it was created while the
// system is advancing tweens (from a tween callback): then it starts with the next frame. Start values
// are read at a tween's first update after its delay, not when it is built; a tween nested in a
// sequence reads them when the sequence first reaches it.
//
// Targets. A tween built for a Transform (or bound with SetTarget) stops silently, without touching the
// target and without calling any callback, once the target is destroyed. A sequence stops silently when
// the target of any of its tweens is destroyed.
//
// Callbacks. At the frame a tween ends: the end value is set, then OnUpdate, OnStepComplete, OnComplete
// and OnKill run in this order. Killing or creating tweens from inside any callback is safe. A callback
// is never entered again while it runs: a Complete() called from OnUpdate ends the tween without a
// second OnUpdate.
#include "engine/math/Easing.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <functional>

namespace engine {

class AnimationCurve;
class Object;
class Transform;

/// How a tween with several loops continues after each loop.
enum class LoopType : std::uint8_t {
    Restart,     ///< every loop starts again from the start value
    Yoyo,        ///< loops alternate forwards and backwards
    Incremental, ///< every loop continues from where the last ended (start + loop x change)
};

/// How a rotation tween reaches its Euler target.
enum class RotateMode : std::uint8_t {
    Fast,          ///< the shortest way (spherical interpolation between the two rotations)
    FastBeyond360, ///< the Euler angles are interpolated linearly from the current ones, so 360 is a full
                   ///< turn
};

/// Handle of a tween or sequence. Cheap to copy; every operation on a dead or empty handle does nothing.
/// The settings return the handle so that they can be chained.
class Tween {
public:
    Tween() = default;

    /// True while the tween exists: not yet completed and not killed.
    bool IsActive() const;
    /// Active and not paused (a tween nested in a sequence plays when its sequence does).
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    /// Stops the tween. With `complete` it first jumps to its end with every callback (tweens that loop
    /// forever are just killed). OnKill runs either way. Tweens nested in a sequence cannot be killed alone.
    void Kill(bool complete = false) const;
    /// Jumps to the end, running the completion callbacks, and ends the tween. Does nothing for tweens
    /// that loop forever and for tweens nested in a sequence.
    void Complete() const;
    Tween Pause() const;
    Tween Play() const;

    // ---- settings ---------------------------------------------------------------------------------
    /// Ease of the tween (the default is kDefaultEase). See Easing::Evaluate for the two parameters.
    Tween SetEase(Ease ease, float overshootOrAmplitude = kDefaultOvershoot, float period = 0.f) const;
    /// Eases with a curve evaluated over normalised time 0..1 (its value 0 means start, 1 means end).
    Tween SetEase(const AnimationCurve& curve) const;
    /// Number of loops, -1 for endless. Inside a sequence an endless tween plays once.
    Tween SetLoops(int loops, LoopType type = LoopType::Restart) const;
    /// Seconds to wait before the first update. No effect once the tween has started.
    Tween SetDelay(float seconds) const;
    /// The end value is an offset from the start value. Must be set before the tween starts.
    Tween SetRelative(bool relative = true) const;
    /// The duration given when building is a speed (units per second, degrees per second for rotations);
    /// the duration follows from the distance when the tween starts. Ignored inside sequences.
    Tween SetSpeedBased(bool speedBased = true) const;
    /// Advance with unscaled time (ignores Time::TimeScale).
    Tween SetUpdate(bool unscaled) const;
    /// Binds the tween to an object: when it is destroyed the tween stops silently, and Tweens::Kill
    /// finds the tween by it. A tween built for a Transform stays bound to its transform as well.
    Tween SetTarget(const Object* target) const;
    /// Turns the tween around: the value given when building becomes the start (applied at once) and the
    /// current value the end. With `relative` the start is current + given. Only before the tween starts.
    Tween From(bool relative = false) const;

    // ---- callbacks (each replaces the previous one of its kind) -----------------------------------
    /// At the first update after the delay (before the value is first set).
    Tween OnStart(std::function<void()> fn) const;
    /// After every update that set a value.
    Tween OnUpdate(std::function<void()> fn) const;
    /// At the end of every loop, the last one included.
    Tween OnStepComplete(std::function<void()> fn) const;
    /// When the last loop ends (also through Complete and Kill(true)).
    Tween OnComplete(std::function<void()> fn) const;
    /// When the tween is killed or has completed (not when its target was destroyed).
    Tween OnKill(std::function<void()> fn) const;

    // ---- sequences (only on handles from Tweens::Sequence, before the sequence starts) ------------
    /// Adds `tween` after everything added so far. The sequence takes the tween over: it no longer runs
    /// on its own, and its delay becomes a gap before it.
    Tween Append(Tween tween) const;
    /// Adds `tween` at the same time as the last tween appended, joined, inserted or prepended.
    Tween Join(Tween tween) const;
    /// Adds `tween` at `time` seconds from the start of the sequence.
    Tween Insert(float time, Tween tween) const;
    /// Moves everything later by the length of `tween` and adds it at the start.
    Tween Prepend(Tween tween) const;
    Tween AppendInterval(float seconds) const;
    Tween PrependInterval(float seconds) const;
    Tween AppendCallback(std::function<void()> fn) const;
    Tween InsertCallback(float time, std::function<void()> fn) const;

    // ---- state ------------------------------------------------------------------------------------
    /// Seconds of one loop, or of all loops (-1 when endless). Speed-based tweens know theirs once started.
    float Duration(bool includeLoops = true) const;
    /// Seconds played (after the delay) in total, or within the current loop.
    float Elapsed(bool includeLoops = true) const;
    int CompletedLoops() const;

    friend bool operator==(const Tween&, const Tween&) = default;

private:
    friend class TweenSystem;
    friend class Tweens;
    Tween(std::uint32_t index, std::uint32_t generation) : _index(index), _generation(generation) {}

    std::uint32_t _index = UINT32_MAX;
    std::uint32_t _generation = 0;
};

/// Builders and queries. Every builder needs a running Engine; a null target yields an empty handle and
/// a log line.
class Tweens {
public:
    // Transforms (bound to the transform).
    static Tween Move(Transform* target, const Vector3& to, float duration);
    static Tween MoveX(Transform* target, float to, float duration);
    static Tween MoveY(Transform* target, float to, float duration);
    static Tween MoveZ(Transform* target, float to, float duration);
    static Tween LocalMove(Transform* target, const Vector3& to, float duration);
    static Tween LocalMoveX(Transform* target, float to, float duration);
    static Tween LocalMoveY(Transform* target, float to, float duration);
    static Tween LocalMoveZ(Transform* target, float to, float duration);
    /// World position to `to` along `jumps` arcs: horizontally (and in height) from the start to the end,
    /// plus a height offset of 4 x power x f x (1 - f) for the fraction f of the current jump.
    static Tween Jump(Transform* target, const Vector3& to, float jumpPower, int jumps, float duration);
    static Tween Scale(Transform* target, const Vector3& to, float duration);
    static Tween Scale(Transform* target, float uniform, float duration);
    /// World rotation to Euler angles (degrees).
    static Tween Rotate(Transform* target, const Vector3& euler, float duration,
                        RotateMode mode = RotateMode::Fast);
    /// Local rotation to Euler angles (degrees).
    static Tween LocalRotate(Transform* target, const Vector3& euler, float duration,
                             RotateMode mode = RotateMode::Fast);

    // Any value through a getter and a setter (not bound; use SetTarget to bind).
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to,
                    float duration);
    static Tween To(std::function<Vector2()> getter, std::function<void(const Vector2&)> setter,
                    const Vector2& to, float duration);
    static Tween To(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                    const Vector3& to, float duration);
    static Tween To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& to,
                    float duration);
    /// Only the alpha of a colour; the other channels are left as the setter finds them.
    static Tween ToAlpha(std::function<Color()> getter, std::function<void(const Color&)> setter, float alpha,
                         float duration);
    /// A float from `from` to `to` that only feeds `onUpdate` with the eased value.
    static Tween Virtual(float from, float to, float duration, std::function<void(float)> onUpdate);

    /// An empty sequence to fill with Append, Join, Insert... before it first updates.
    static Tween Sequence();

    /// Kills every tween bound to `target` (by SetTarget, or writing it, or writing the transform of that
    /// game object) and every sequence holding one; returns how many were killed.
    static int Kill(const Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    static bool IsTweening(const Object* target);
    /// Tweens and sequences running on their own (nested ones not counted).
    static int ActiveCount();
};

} // namespace engine
