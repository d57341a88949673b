/*
 * Implements the tween handles and the builders on top of TweenSystem, which keeps the tween data
 * in slots. A handle is resolved to its slot when it is used, so one whose tween has gone does
 * nothing, and the setters return the handle for chaining. Builders create a slot and store the
 * end value and axis mask; the start value is normally left to Startup. A sequence is itself a
 * tween that adopts others, and from then on pausing, killing and timing belong to the outermost
 * sequence.
 */
#include "engine/tween/Tween.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/AnimationCurve.h"
#include "engine/tween/TweenSystem.h"

#include <algorithm>

namespace engine {

using detail::kNoTween;
using detail::TweenData;
using detail::TweenKind;
using detail::TweenProperty;

namespace {

// Null while no tween system exists. Handle methods then do nothing or return a neutral value, and
// builders log an error and return an empty handle.
TweenSystem* System() {
    return TweenSystem::Instance();
}

Vector4 ToVector4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
Color ToColor(const Vector4& v) {
    return {v.x, v.y, v.z, v.w};
}

// One bit per component of a Vector4, so masks can be combined: X and Z together give 5. The
// builders' default, 0xF, takes all four.
constexpr std::uint8_t kAxisX = 1, kAxisY = 2, kAxisZ = 4, kAxisW = 8;

} // namespace

// ---- handle: state and control ----------------------------------------------------------------------

bool Tween::IsActive() const {
    auto* s = System();
    return s && s->Resolve(*this) != nullptr;
}

bool Tween::IsPlaying() const {
    auto* s = System();
    if (!s) return false;
    auto* t = s->Resolve(*this);
    if (!t) return false;
    // The flag is read from the root, because Pause and Play refuse nested tweens and leave a
    // nested tween's own flag as it was.
    return s->Slot(s->RootOf(_index)).Has(TweenData::Playing);
}

void Tween::Kill(bool complete) const {
    auto* s = System();
    if (!s) return;
    auto* t = s->Resolve(*this);
    if (!t) return;
    if (t->parent != kNoTween) {
        Log::Warning("Tween: a tween inside a sequence cannot be killed on its own; kill the sequence");
        return;
    }
    // The guard lives until the method returns, so it covers the whole kill, including callbacks
    // that come back into the tween functions.
    TweenSystem::Busy busy(*s);
    s->KillRoot(_index, complete);
}

void Tween::Complete() const {
    auto* s = System();
    if (!s) return;
    auto* t = s->Resolve(*this);
    // Unlike Kill, this passes over a nested tween without a warning.
    if (!t || t->parent != kNoTween) return;
    TweenSystem::Busy busy(*s);
    s->CompleteRoot(_index);
}

Tween Tween::Pause() const {
    auto* s = System();
    // Here t is null both without a system and for a dead handle, so one test covers both. The
    // setters below use the same form.
    if (auto* t = s ? s->Resolve(*this) : nullptr) {
        if (t->parent != kNoTween)
            Log::Warning("Tween: a tween inside a sequence plays with its sequence; pause the sequence");
        else
            t->flags &= ~TweenData::Playing;
    }
    return *this;
}

Tween Tween::Play() const {
    auto* s = System();
    if (auto* t = s ? s->Resolve(*this) : nullptr) {
        if (t->parent != kNoTween)
            Log::Warning("Tween: a tween inside a sequence plays with its sequence; play the sequence");
        else
            t->flags |= TweenData::Playing;
    }
    return *this;
}

// Gives 0 for a dead handle and -1 for endless loops when loops are counted. A tween of 2 s with 3
// loops gives 6, or 2 without loops. The delay is not added.
float Tween::Duration(bool includeLoops) const {
    auto* s = System();
    auto* t = s ? s->Resolve(*this) : nullptr;
    if (!t) return 0.f;
    if (!includeLoops) return t->duration;
    if (t->loops < 0) return -1.f;
    return t->duration * static_cast<float>(t->loops);
}

float Tween::Elapsed(bool includeLoops) const {
    auto* s = System();
    auto* t = s ? s->Resolve(*this) : nullptr;
    if (!t) return 0.f;
    return static_cast<float>(includeLoops ? t->elapsed : t->position);
}

int Tween::CompletedLoops() const {
    auto* s = System();
    auto* t = s ? s->Resolve(*this) : nullptr;
    return t ? t->completedLoops : 0;
}

// ---- handle: settings ---------------------------------------------------------------------------------

namespace {

/// Settings that change the length of a tween are fixed once a sequence holds it.
bool CheckNotNested(const TweenData& t, const char* what) {
    if (t.parent == kNoTween) return true;
    Log::Warning(std::string("Tween: ") + what + " cannot change on a tween inside a sequence");
    return false;
}

} // namespace

Tween Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) const {
    auto* s = System();
    if (auto* t = s ? s->Resolve(*this) : nullptr) {
        // Unset is replaced here, so the slot always holds a concrete ease after this call.
        t->ease = ease == Ease::Unset ? kDefaultEase : ease;
        t->overshoot = overshootOrAmplitude;
        t->period = period;
        // The curve overload leaves the ease value alone, so a curve set earlier must be dropped
        // here for the newer ease to take over.
        if (t->extra) t->extra->curve.reset();
    }
    return *this;
}

// The tween gets its own copy, so the caller's curve need not outlive it.
Tween Tween::SetEase(const AnimationCurve& curve) const {
    auto* s = System();
    if (auto* t = s ? s->Resolve(*this) : nullptr)
        t->Extra().curve = std::make_shared<const AnimationCurve>(curve);
    return *this;
}

Tween Tween::SetLoops(int loops, LoopType type) const {
    auto* s = System();
    if (auto* t = s ? s->Resolve(*this) : nullptr; t && CheckNotNested(*t, "SetLoops")) {
        // Any negative count becomes -1, which stands for endless, and 0 is raised to 1. So -5
        // gives -1, 0 gives 1 and 3 stays 3.
        t->loops = loops < 0 ? -1 : std::max(loops, 1);
        t->loopType = type;
    }
    return *this;
}

Tween Tween::SetDelay(float seconds) const {
    auto* s = System();
    if (auto* t = s ? s->Resolve(*this) : nullptr; t && CheckNotNested(*t, "SetDelay")) {
        // The delay can change only while none of it has run and the tween has not played yet.
        // Later calls are ignored without a warning, and a negative delay counts as 0.
        if (!t->Has(TweenData::PlayedOnce) && t->delayElapsed == 0.0) t->delay = std::max(0.f, seconds);
    }
    return *this;
}

Tween Tween::SetRelative(bool relative) const {
    auto* s = System();
    // Ignored once the tween has started, because the flag has its effect during startup, when the
    // end value is settled.
    if (auto* t = s ? s->Resolve(*this) : nullptr; t && !t->Has(TweenData::Started)) {
        t->SetFlag(TweenData::Relative, relative);
    }
    return *this;
}

Tween Tween::SetSpeedBased(bool speedBased) const {
    auto* s = System();
    // The nesting test comes last, so its warning appears only for a tween that could otherwise
    // take the setting.
    if (auto* t = s ? s->Resolve(*this) : nullptr; t && !t->Has(TweenData::Started) &&
                                                   t->kind != TweenKind::Sequence &&
                                                   CheckNotNested(*t, "SetSpeedBased")) {
        t->SetFlag(TweenData::SpeedBased, speedBased);
    }
    return *this;
}

Tween Tween::SetUpdate(bool unscaled) const {
    auto* s = System();
    if (auto* t = s ? s->Resolve(*this) : nullptr) {
        t->SetFlag(TweenData::Unscaled, unscaled);
    }
    return *this;
}

Tween Tween::SetTarget(const Object* target) const {
    auto* s = System();
    // Goes through Retarget instead of writing the field, because Kill and IsTweening look tweens
    // up in an index by target, which has to follow the change.
    if (s && s->Resolve(*this)) s->Retarget(_index, target);
    return *this;
}

// Makes the tween run from the given value to the present one. For MoveX to 5 with x at 2, Startup
// gives start 2 and end 5; the swap makes that start 5, end 2 and change -3, and x jumps to 5 at
// once.
Tween Tween::From(bool relative) const {
    auto* s = System();
    auto* t = s ? s->Resolve(*this) : nullptr;
    if (!t) return *this;
    if (t->Has(TweenData::Started) || t->kind == TweenKind::Sequence) {
        Log::Warning("Tween: From is only for tweens that have not started (and not for sequences)");
        return *this;
    }
    TweenSystem::Busy busy(*s);
    // Set before Startup, so that the end is taken as an offset from the present value, and
    // cleared afterwards, because both ends are absolute by then.
    if (relative) t->flags |= TweenData::Relative;
    // Startup can fail or end the tween, so the handle is resolved again before the data is used.
    if (!s->Startup(_index) || !s->Resolve(*this)) return *this;
    t->flags &= ~TweenData::Relative;
    std::swap(t->start, t->end);
    t->change = t->end - t->start;
    if (t->kind == TweenKind::Rotation) {
        // The turn found by Startup is saved before the ends are swapped and passed on negated, so
        // that the way back is the same turn reversed and not another route between the two
        // rotations.
        const Vector3 hint = t->angle * t->axis;
        std::swap(t->qStart, t->qEnd);
        s->ComputeTurn(*t, -hint);
    }
    // Writes the new start value now, so the target does not show its old value until the next
    // update.
    s->Apply(_index);
    return *this;
}

// ---- handle: callbacks ----------------------------------------------------------------------------------

// Each setter stores its callback in the tween's extra block (created on first need).
#define CF_TWEEN_CALLBACK(Name, member)                                                                      \
    Tween Tween::Name(std::function<void()> fn) const {                                                      \
        auto* s = System();                                                                                  \
        if (auto* t = s ? s->Resolve(*this) : nullptr) t->Extra().member = std::move(fn);                    \
        return *this;                                                                                        \
    }

// Calling one of these setters again replaces the earlier function; callbacks are not chained.
CF_TWEEN_CALLBACK(OnStart, onStart)
CF_TWEEN_CALLBACK(OnUpdate, onUpdate)
CF_TWEEN_CALLBACK(OnStepComplete, onStepComplete)
CF_TWEEN_CALLBACK(OnComplete, onComplete)
CF_TWEEN_CALLBACK(OnKill, onKill)
#undef CF_TWEEN_CALLBACK

// ---- handle: sequences ----------------------------------------------------------------------------------

Tween Tween::Append(Tween tween) const {
    auto* s = System();
    auto* seq = s ? s->Resolve(*this) : nullptr;
    // Append places the tween at the present end, Join at the start of the last insert: with a
    // duration of 3 and lastInsert at 1, that is 3 and 1. CanEditSequence is given a null seq for
    // a dead handle and must refuse it, since seq is read right after.
    if (s && s->CanEditSequence(seq, "Append")) s->Adopt(_index, tween, seq->duration, false);
    return *this;
}

Tween Tween::Join(Tween tween) const {
    auto* s = System();
    auto* seq = s ? s->Resolve(*this) : nullptr;
    if (s && s->CanEditSequence(seq, "Join")) s->Adopt(_index, tween, seq->Extra().lastInsert, false);
    return *this;
}

Tween Tween::Insert(float time, Tween tween) const {
    auto* s = System();
    auto* seq = s ? s->Resolve(*this) : nullptr;
    // A negative time counts as 0, so no entry starts before the sequence does.
    if (s && s->CanEditSequence(seq, "Insert")) s->Adopt(_index, tween, std::max(0.f, time), false);
    return *this;
}

Tween Tween::Prepend(Tween tween) const {
    auto* s = System();
    auto* seq = s ? s->Resolve(*this) : nullptr;
    if (s && s->CanEditSequence(seq, "Prepend")) s->Adopt(_index, tween, 0.0, true);
    return *this;
}

Tween Tween::AppendInterval(float seconds) const {
    auto* s = System();
    auto* seq = s ? s->Resolve(*this) : nullptr;
    // A gap is only added duration. No entry is made and lastInsert stays, so a Join after the gap
    // still lines up with the tween before it, while an Append starts after the gap.
    if (s && s->CanEditSequence(seq, "AppendInterval")) seq->duration += std::max(0.f, seconds);
    return *this;
}

Tween Tween::PrependInterval(float seconds) const {
    auto* s = System();
    auto* seq = s ? s->Resolve(*this) : nullptr;
    if (s && s->CanEditSequence(seq, "PrependInterval")) {
        const float d = std::max(0.f, seconds);
        // Entries, lastInsert and duration have to move together. With entries at 0 and 1,
        // lastInsert 1 and duration 3, an interval of 0.5 gives 0.5 and 1.5, 1.5 and 3.5. Without
        // the shift of lastInsert the next Join would start too early.
        s->ShiftEntries(*seq, d);
        seq->Extra().lastInsert += d;
        seq->duration += d;
    }
    return *this;
}

Tween Tween::AppendCallback(std::function<void()> fn) const {
    auto* s = System();
    auto* seq = s ? s->Resolve(*this) : nullptr;
    if (s && s->CanEditSequence(seq, "AppendCallback")) {
        detail::SequenceEntry e;
        // The callback takes no time: neither duration nor lastInsert changes, so the next Append
        // starts at this same moment.
        e.start = seq->duration;
        e.callback = std::move(fn);
        seq->Extra().entries.push_back(std::move(e)); // the latest start: entries stay sorted
    }
    return *this;
}

Tween Tween::InsertCallback(float time, std::function<void()> fn) const {
    auto* s = System();
    auto* seq = s ? s->Resolve(*this) : nullptr;
    if (s && s->CanEditSequence(seq, "InsertCallback")) {
        detail::SequenceEntry e;
        e.start = std::max(0.f, time);
        e.callback = std::move(fn);
        auto& entries = seq->Extra().entries;
        // Finds the first entry that starts later, which keeps the list sorted and puts the
        // callback behind entries with the same start. With starts 0, 1, 1 and 2, a callback at 1
        // becomes the fourth entry.
        auto pos = std::upper_bound(entries.begin(), entries.end(), e.start,
                                    [](double t, const detail::SequenceEntry& x) { return t < x.start; });
        entries.insert(pos, std::move(e));
        // A callback beyond the end lengthens the sequence: duration 2 and time 3 give 3. A
        // negative time changes nothing here.
        seq->duration = std::max(seq->duration, static_cast<float>(time));
    }
    return *this;
}

// ---- builders -----------------------------------------------------------------------------------------

namespace {

TweenSystem* SystemFor(const char* builder) {
    auto* s = System();
    if (!s) Log::Error(std::string("Tweens::") + builder + ": no engine is running");
    return s;
}

Tween TransformTween(const char* name, Transform* target, TweenKind kind, TweenProperty property,
                     const Vector4& to, float duration, std::uint8_t mask = 0xF) {
    // Checks the system and the transform for all transform builders, so MakeTransformTween can
    // rely on both. The name serves only the error messages.
    auto* s = SystemFor(name);
    if (!s) return {};
    if (!target) {
        Log::Error(std::string("Tweens::") + name + ": the target transform is null");
        return {};
    }
    return s->MakeTransformTween(target, kind, property, to, duration, mask);
}

} // namespace

Tween TweenSystem::MakeTransformTween(Transform* target, TweenKind kind, TweenProperty property,
                                      const Vector4& to, float duration, std::uint8_t mask) {
    const std::uint32_t index = Create(kind, property, duration);
    // The transform is passed both as the target, by which Kill and IsTweening find the tween, and
    // as the transform that is written.
    Bind(index, target, target);
    Data& t = Slot(index);
    t.end = to;
    t.axisMask = mask;
    return HandleOf(index);
}

Tween Tweens::Move(Transform* target, const Vector3& to, float duration) {
    return TransformTween("Move", target, TweenKind::Value, TweenProperty::Position, Vector4(to, 0.f),
                          duration);
}
// The mask limits the tween to X, so the zeros in the other components are fillers and not
// positions to move to. The other single-axis builders work the same way.
Tween Tweens::MoveX(Transform* target, float to, float duration) {
    return TransformTween("MoveX", target, TweenKind::Value, TweenProperty::Position, {to, 0, 0, 0}, duration,
                          kAxisX);
}
Tween Tweens::MoveY(Transform* target, float to, float duration) {
    return TransformTween("MoveY", target, TweenKind::Value, TweenProperty::Position, {0, to, 0, 0}, duration,
                          kAxisY);
}
Tween Tweens::MoveZ(Transform* target, float to, float duration) {
    return TransformTween("MoveZ", target, TweenKind::Value, TweenProperty::Position, {0, 0, to, 0}, duration,
                          kAxisZ);
}
Tween Tweens::LocalMove(Transform* target, const Vector3& to, float duration) {
    return TransformTween("LocalMove", target, TweenKind::Value, TweenProperty::LocalPosition,
                          Vector4(to, 0.f), duration);
}
Tween Tweens::LocalMoveX(Transform* target, float to, float duration) {
    return TransformTween("LocalMoveX", target, TweenKind::Value, TweenProperty::LocalPosition, {to, 0, 0, 0},
                          duration, kAxisX);
}
Tween Tweens::LocalMoveY(Transform* target, float to, float duration) {
    return TransformTween("LocalMoveY", target, TweenKind::Value, TweenProperty::LocalPosition, {0, to, 0, 0},
                          duration, kAxisY);
}
Tween Tweens::LocalMoveZ(Transform* target, float to, float duration) {
    return TransformTween("LocalMoveZ", target, TweenKind::Value, TweenProperty::LocalPosition, {0, 0, to, 0},
                          duration, kAxisZ);
}

Tween Tweens::Jump(Transform* target, const Vector3& to, float jumpPower, int jumps, float duration) {
    Tween h =
        TransformTween("Jump", target, TweenKind::Jump, TweenProperty::Position, Vector4(to, 0.f), duration);
    auto* s = System();
    // Jump settings are filled in on the new slot. If the builder failed, h is empty and this is
    // skipped. A count below 1 is raised to 1.
    if (auto* t = s ? s->Resolve(h) : nullptr) {
        t->jumpPower = jumpPower;
        t->jumps = std::max(jumps, 1);
    }
    return h;
}

Tween Tweens::Scale(Transform* target, const Vector3& to, float duration) {
    return TransformTween("Scale", target, TweenKind::Value, TweenProperty::LocalScale, Vector4(to, 0.f),
                          duration);
}
Tween Tweens::Scale(Transform* target, float uniform, float duration) {
    return Scale(target, Vector3(uniform), duration);
}

Tween Tweens::Rotate(Transform* target, const Vector3& euler, float duration, RotateMode mode) {
    Tween h = TransformTween("Rotate", target, TweenKind::Rotation, TweenProperty::Rotation,
                             Vector4(euler, 0.f), duration);
    auto* s = System();
    // The mode is set after creation, which is early enough because the tween has not started yet.
    if (auto* t = s ? s->Resolve(h) : nullptr) t->rotateMode = mode;
    return h;
}

Tween Tweens::LocalRotate(Transform* target, const Vector3& euler, float duration, RotateMode mode) {
    Tween h = TransformTween("LocalRotate", target, TweenKind::Rotation, TweenProperty::LocalRotation,
                             Vector4(euler, 0.f), duration);
    auto* s = System();
    if (auto* t = s ? s->Resolve(h) : nullptr) t->rotateMode = mode;
    return h;
}

// Works on Vector4 whatever type the caller uses; the To overloads convert on the way in and out.
// Nothing is bound here, so Kill and IsTweening find such a tween by object only after SetTarget.
Tween TweenSystem::MakeValueTween(std::function<Vector4()> getter, std::function<void(const Vector4&)> setter,
                                  const Vector4& to, float duration, std::uint8_t mask) {
    const std::uint32_t index = Create(TweenKind::Value, TweenProperty::Custom, duration);
    Data& t = Slot(index);
    t.end = to;
    t.axisMask = mask;
    auto& extra = t.Extra();
    extra.getter = std::move(getter);
    extra.setter = std::move(setter);
    return HandleOf(index);
}

Tween Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
    auto* s = SystemFor("To");
    if (!s) return {};
    // The value travels in x, and a missing getter counts as 0. The setter is not wrapped but
    // stored as floatSetter below.
    Tween h = s->MakeValueTween([g = std::move(getter)] { return Vector4(g ? g() : 0.f, 0, 0, 0); }, nullptr,
                                {to, 0, 0, 0}, duration, 0xF);
    if (auto* t = s->Resolve(h)) t->Extra().floatSetter = std::move(setter);
    return h;
}

Tween Tweens::To(std::function<Vector2()> getter, std::function<void(const Vector2&)> setter,
                 const Vector2& to, float duration) {
    auto* s = SystemFor("To");
    if (!s) return {};
    // The wrappers accept empty functions: without a getter the start is zero, and without a
    // setter the value is dropped. The unused components are 0 at both ends, so they never change.
    return s->MakeValueTween([g = std::move(getter)] { return g ? Vector4(g(), 0, 0) : Vector4(0.f); },
                             [f = std::move(setter)](const Vector4& v) {
                                 if (f) f(Vector2(v));
                             },
                             Vector4(to, 0, 0), duration, 0xF);
}

Tween Tweens::To(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                 const Vector3& to, float duration) {
    auto* s = SystemFor("To");
    if (!s) return {};
    return s->MakeValueTween([g = std::move(getter)] { return g ? Vector4(g(), 0) : Vector4(0.f); },
                             [f = std::move(setter)](const Vector4& v) {
                                 if (f) f(Vector3(v));
                             },
                             Vector4(to, 0), duration, 0xF);
}

Tween Tweens::To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& to,
                 float duration) {
    auto* s = SystemFor("To");
    if (!s) return {};
    return s->MakeValueTween([g = std::move(getter)] { return g ? ToVector4(g()) : Vector4(0.f); },
                             [f = std::move(setter)](const Vector4& v) {
                                 if (f) f(ToColor(v));
                             },
                             ToVector4(to), duration, 0xF);
}

Tween Tweens::ToAlpha(std::function<Color()> getter, std::function<void(const Color&)> setter, float alpha,
                      float duration) {
    auto* s = SystemFor("ToAlpha");
    if (!s) return {};
    // Alpha sits in w, so the mask confines the tween to it and the zeros for red, green and blue
    // are not targets. The setter still receives a whole color.
    return s->MakeValueTween([g = std::move(getter)] { return g ? ToVector4(g()) : Vector4(0.f); },
                             [f = std::move(setter)](const Vector4& v) {
                                 if (f) f(ToColor(v));
                             },
                             {0, 0, 0, alpha}, duration, kAxisW);
}

Tween Tweens::Virtual(float from, float to, float duration, std::function<void(float)> onUpdate) {
    auto* s = SystemFor("Virtual");
    if (!s) return {};
    Tween h = s->MakeValueTween(nullptr, nullptr, {to, 0, 0, 0}, duration, 0xF);
    if (auto* t = s->Resolve(h)) {
        t->start = {from, 0, 0, 0};
        // Marks the start as given, because this tween has no getter to read one from. Virtual(10,
        // 0, ...) thus counts down from 10.
        t->flags |= TweenData::FixedStart;
        t->Extra().floatSetter = std::move(onUpdate);
    }
    return h;
}

Tween Tweens::Sequence() {
    auto* s = SystemFor("Sequence");
    if (!s) return {};
    // Starts with length 0 and grows as tweens, intervals and late callbacks are added.
    const std::uint32_t index = s->Create(TweenKind::Sequence, TweenProperty::Custom, 0.f);
    return s->HandleOf(index);
}

// ---- queries --------------------------------------------------------------------------------------------

namespace {

/// Bound to `target`: by SetTarget, by the transform it writes, or by that transform's game object.
bool BoundTo(const TweenData& t, const Object* target) {
    // Tested first, because the last line reads through the transform, which must still exist.
    if (t.state != detail::TweenState::Active || t.TargetGone()) return false;
    if (t.target == target || t.transform == target) return true;
    return t.transform && t.transform->gameObject() == target;
}

} // namespace

// Kills whole roots, so a match inside a sequence ends the entire sequence. The result counts
// roots: three matches, two of them in one sequence, give 2.
int Tweens::Kill(const Object* target, bool complete) {
    auto* s = System();
    if (!s || !target) return 0;
    TweenSystem::Busy busy(*s);
    // Collect first: killing (and completion callbacks) changes the storage.
    std::vector<Tween> roots;
    std::vector<std::uint32_t> slots;
    s->IndexedUnder(target, slots);
    for (std::uint32_t i : slots) {
        const TweenData& t = s->Slot(i);
        if (!BoundTo(t, target)) continue;
        const Tween root = s->HandleOf(s->RootOf(i));
        // Several matches can share a root, which must be listed only once.
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    int killed = 0;
    // Killing one root may run callbacks that end another, so each handle is resolved again just
    // before its turn and counted only if it is still alive.
    for (const Tween& r : roots)
        if (s->Resolve(r)) {
            s->KillRoot(r._index, complete);
            ++killed;
        }
    return killed;
}

int Tweens::KillAll(bool complete) {
    auto* s = System();
    if (!s) return 0;
    TweenSystem::Busy busy(*s);
    std::vector<Tween> roots;
    // Handles are copied first because killing changes the running list, whose empty places hold
    // kNoTween. Tweens started by callbacks during the kills are not in the copy and live on.
    for (std::uint32_t index : s->_running)
        if (index != kNoTween) roots.push_back(s->HandleOf(index));
    int killed = 0;
    for (const Tween& r : roots)
        if (s->Resolve(r)) {
            s->KillRoot(r._index, complete);
            ++killed;
        }
    return killed;
}

// Paused tweens count too, since Pause clears only the playing flag and BoundTo does not look at
// it.
bool Tweens::IsTweening(const Object* target) {
    auto* s = System();
    if (!s || !target) return false;
    std::vector<std::uint32_t> slots;
    s->IndexedUnder(target, slots);
    for (std::uint32_t i : slots)
        if (BoundTo(s->Slot(i), target)) return true;
    return false;
}

int Tweens::ActiveCount() {
    auto* s = System();
    return s ? s->ActiveCount() : 0;
}

} // namespace engine
