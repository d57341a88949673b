#include "engine/tween/TweenSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

CF_REGISTER_SYSTEM(TweenSystem, 400);

using detail::kNoTween;
using detail::TweenData;
using detail::TweenKind;
using detail::TweenProperty;
using detail::TweenState;

namespace {

// Frame times are floats summed in doubles: a tween of 0.3 s reached by three frames of 0.1f would
// otherwise end a frame late. Times this close to an end or a loop boundary count as reaching it.
constexpr double kTimeEpsilon = 1e-6;

// A frame that crosses more loop ends than this (a loop far shorter than a frame) skips the surplus
// loops' callbacks instead of running them all.
constexpr int kMaxLoopsPerUpdate = 1000;

// The system of the current engine. The system clears it when it goes away, so an engine built later at
// the same address never finds a stale one.
Engine* g_cachedEngine = nullptr;
TweenSystem* g_cachedSystem = nullptr;

// Generations are handed out from one counter for every slot and every engine: a (slot, generation)
// pair names one tween only, ever.
std::uint32_t g_nextGeneration = 0;
std::uint32_t NextGeneration() {
    if (++g_nextGeneration == 0) ++g_nextGeneration;
    return g_nextGeneration;
}

int EffectiveLoops(const TweenData& t) {
    // A zero-length tween that loops forever would never end; it plays once.
    if (t.loops < 0 && t.duration <= 0.f) return 1;
    return t.loops;
}

double FullDuration(const TweenData& t) {
    const int loops = EffectiveLoops(t);
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(t.duration) * loops;
}

// The rotation of a rotation tween at eased point e of loop shift: relative and beyond-360 rotations
// go through their Euler angles, the others turn from the start about the one axis; the ends are
// given exactly.
Quaternion RotationAt(const TweenData& t, float e, float shift, bool exactStart, bool exactEnd) {
    if (t.Has(TweenData::Relative) || t.rotateMode == RotateMode::FastBeyond360) {
        const Vector4 v = exactEnd ? t.end : exactStart ? t.start : t.start + t.change * (shift + e);
        return Mathf::Euler(Vector3(v));
    }
    if (exactEnd) return t.qEnd;
    if (exactStart) return t.qStart;
    return t.qStart * Mathf::AngleAxis(t.angle * (shift + e), t.axis);
}

// A value tween's setter: a float tween's takes the first component.
void SetCustom(const detail::TweenExtra& x, const Vector4& v) {
    if (x.floatSetter)
        x.floatSetter(v.x);
    else if (x.setter)
        x.setter(v);
}

} // namespace

void detail::TweenExtra::Clear() {
    onStart = nullptr;
    onUpdate = nullptr;
    onStepComplete = nullptr;
    onComplete = nullptr;
    onKill = nullptr;
    getter = nullptr;
    setter = nullptr;
    floatSetter = nullptr;
    curve.reset();
    entries.clear();
    lastInsert = 0.0;
}

TweenSystem::TweenSystem(Engine& engine) : _engine(engine) {
    g_cachedEngine = &engine;
    g_cachedSystem = this;
}

TweenSystem::~TweenSystem() {
    Clear();
    if (g_cachedSystem == this) {
        g_cachedSystem = nullptr;
        g_cachedEngine = nullptr;
    }
}

TweenSystem* TweenSystem::Instance() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (e != g_cachedEngine) {
        g_cachedEngine = e;
        g_cachedSystem = e->GetSystem<TweenSystem>();
    }
    return g_cachedSystem;
}

void TweenSystem::OnShutdown() {
    Clear();
}

void TweenSystem::Clear() {
    // No callbacks: the engine is going away. The lambdas are destroyed after the storage is taken
    // out of the system, so whatever their captures do on destruction finds an empty system.
    auto chunks = std::move(_chunks);
    _chunks.clear();
    _capacity = 0;
    _free.clear();
    _pendingFree.clear();
    _running.clear();
    _runningHoles = 0;
    _byTarget.clear();
    _emptyKeys = 0;
    chunks.clear();
}

int TweenSystem::ActiveCount() const {
    return static_cast<int>(_running.size() - _runningHoles);
}

TweenSystem::Data* TweenSystem::Resolve(const Tween& h) {
    if (h._index >= _capacity) return nullptr;
    Data& t = Slot(h._index);
    return (t.generation == h._generation && t.state == TweenState::Active) ? &t : nullptr;
}

// ---- creation and the running list ------------------------------------------------------------------

std::uint32_t TweenSystem::Create(TweenKind kind, TweenProperty property, float duration) {
    std::uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        if ((_capacity & (kChunkSize - 1)) == 0) _chunks.push_back(std::make_unique<Data[]>(kChunkSize));
        index = _capacity++;
        Slot(index).generation = NextGeneration();
    }
    Data& t = Slot(index);
    // Reset every field but the generation and the reusable extra block.
    auto extra = std::move(t.extra);
    const std::uint32_t generation = t.generation;
    t = Data{};
    t.extra = std::move(extra);
    t.generation = generation;
    t.state = TweenState::Active;
    t.kind = kind;
    t.property = property;
    t.duration = duration;
    t.flags = Data::Playing;
    AddRunning(index);
    return index;
}

void TweenSystem::Bind(std::uint32_t index, const Object* target, Transform* transform) {
    Data& t = Slot(index);
    t.target = target;
    t.life = target ? target->LifeToken() : nullptr;
    t.transform = transform;
    Reindex(index);
}

void TweenSystem::Retarget(std::uint32_t index, const Object* target) {
    Data& t = Slot(index);
    t.target = target ? target : t.transform;
    t.link = target ? target->LifeToken() : nullptr;
    Reindex(index);
}

void TweenSystem::Reindex(std::uint32_t index) {
    Data& t = Slot(index);
    const Object* keys[3] = {t.target, t.transform, t.transform ? t.transform->gameObject() : nullptr};
    auto has = [](const Object* const(&list)[3], const Object* o) {
        return o && (list[0] == o || list[1] == o || list[2] == o);
    };
    for (const Object*& old : t.indexed) {
        if (!old || has(keys, old)) continue;
        DropFromIndex(old, index);
        old = nullptr;
    }
    for (const Object* key : keys) {
        if (!key || has(t.indexed, key)) continue;
        for (const Object*& free : t.indexed)
            if (!free) {
                free = key;
                break;
            }
        auto [it, inserted] = _byTarget.try_emplace(key);
        detail::IndexedSlots& slots = it->second;
        if (slots.first == kNoTween) {
            if (!inserted) --_emptyKeys;
            slots.first = index;
        } else {
            slots.more.push_back(index);
        }
    }
}

void TweenSystem::Unindex(std::uint32_t index) {
    Data& t = Slot(index);
    for (const Object*& key : t.indexed) {
        if (!key) continue;
        DropFromIndex(key, index);
        key = nullptr;
    }
}

void TweenSystem::DropFromIndex(const Object* key, std::uint32_t index) {
    auto it = _byTarget.find(key);
    if (it == _byTarget.end()) return;
    detail::IndexedSlots& slots = it->second;
    if (slots.first == index) {
        slots.first = kNoTween;
        if (!slots.more.empty()) {
            slots.first = slots.more.back();
            slots.more.pop_back();
        }
        // An emptied key stays, so that the next tween of the same object (pooled objects come back
        // often) finds it in place; ForgetEmptyKeys drops them once they are many.
        if (slots.first == kNoTween) ++_emptyKeys;
    } else if (auto s = std::find(slots.more.begin(), slots.more.end(), index); s != slots.more.end()) {
        *s = slots.more.back();
        slots.more.pop_back();
    }
}

void TweenSystem::ForgetEmptyKeys() {
    if (_emptyKeys <= kKeptEmptyKeys || _emptyKeys * 2 <= _byTarget.size()) return;
    for (auto it = _byTarget.begin(); it != _byTarget.end();)
        it = it->second.first == kNoTween ? _byTarget.erase(it) : std::next(it);
    _emptyKeys = 0;
}

void TweenSystem::IndexedUnder(const Object* target, std::vector<std::uint32_t>& out) const {
    out.clear();
    auto it = _byTarget.find(target);
    if (it == _byTarget.end() || it->second.first == kNoTween) return;
    out.push_back(it->second.first);
    out.insert(out.end(), it->second.more.begin(), it->second.more.end());
    std::sort(out.begin(), out.end());
}

void TweenSystem::AddRunning(std::uint32_t index) {
    if (_depth == 0 && _runningHoles > 32 && _runningHoles * 2 > _running.size()) CompactRunning();
    Slot(index).runningPos = static_cast<std::uint32_t>(_running.size());
    _running.push_back(index);
}

void TweenSystem::RemoveRunning(Data& t) {
    if (t.runningPos == kNoTween) return;
    _running[t.runningPos] = kNoTween;
    t.runningPos = kNoTween;
    ++_runningHoles;
}

void TweenSystem::CompactRunning() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < _running.size(); ++i) {
        const std::uint32_t index = _running[i];
        if (index == kNoTween) continue;
        Slot(index).runningPos = static_cast<std::uint32_t>(out);
        _running[out++] = index;
    }
    _running.resize(out);
    _runningHoles = 0;
}

// ---- the frame --------------------------------------------------------------------------------------

void TweenSystem::OnUpdate(float dt) {
    const float unscaled = _engine.TimeData().unscaledDeltaTime;
    {
        Busy busy(*this);
        // Tweens created by the callbacks below are appended past `count` and start next frame.
        const std::size_t count = _running.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t index = _running[i];
            if (index == kNoTween) continue;
            Data& t = Slot(index);
            if (t.TargetGone()) {
                KillInternal(index, false); // paused ones too: a dead target is never written again
                continue;
            }
            if (!t.Has(Data::Playing)) continue;
            const float step = t.Has(Data::Unscaled) ? unscaled : dt;
            if (!(step > 0.f)) continue;
            Advance(index, t, step);
        }
    }
    if (_runningHoles > 0 && _depth == 0) CompactRunning();
}

void TweenSystem::Advance(std::uint32_t index, Data& t, float dt) {
    double step = dt;
    // Most frames of a running tween stay inside one loop: no start-up, no loop or end to cross, so
    // the loop arithmetic and the step and completion callbacks can be skipped.
    constexpr std::uint16_t kRunning = Data::Started | Data::PlayedOnce;
    if ((t.flags & kRunning) == kRunning && t.kind != TweenKind::Sequence &&
        t.position + step + kTimeEpsilon < t.duration) {
        t.elapsed += step;
        t.position += step;
        if (t.kind == TweenKind::Value && t.property != TweenProperty::Custom && t.axisMask == 0xF) {
            ApplyPlain(t);
            if (t.extra && t.extra->onUpdate) Call(index, &detail::TweenExtra::onUpdate);
        } else if (ApplyRunning(index, t) && t.extra && t.extra->onUpdate) {
            Call(index, &detail::TweenExtra::onUpdate);
        }
        return;
    }
    if (t.delayElapsed < t.delay) {
        t.delayElapsed += step;
        if (t.delayElapsed + kTimeEpsilon < t.delay) return;
        step = std::max(0.0, t.delayElapsed - t.delay);
        t.delayElapsed = t.delay;
    }
    Goto(index, t.elapsed + step);
}

bool TweenSystem::Goto(std::uint32_t index, double to) {
    // Most moves stay inside the loop they are in: started, no loop end or the end of the tween to
    // cross, so no start, step or completion callback can be due. MoveWithinLoop is the general path
    // with what cannot happen left out (the same arithmetic, so the same values to the bit). A
    // sequence qualifies once it has run its first sweep, which is the only one that includes its start.
    Data& t = Slot(index);
    constexpr std::uint16_t kRunning = Data::Started | Data::PlayedOnce;
    if ((t.flags & kRunning) == kRunning && (t.kind != TweenKind::Sequence || t.Has(Data::Swept)) &&
        to >= 0.0 && to < FullDuration(t) - kTimeEpsilon) {
        // floor((to + eps) / d) is the loop it is in exactly when k <= (to + eps) / d < k + 1:
        // the same test as the general path's, without the rounding.
        const int loop = t.completedLoops;
        const double loopsDone = loop;
        const double x = (to + kTimeEpsilon) / static_cast<double>(t.duration);
        if (loop == t.loopIndex && x >= loopsDone && x < loopsDone + 1.0)
            return MoveWithinLoop(index, t, to, loopsDone);
    }
    return GotoAcross(index, to);
}

bool TweenSystem::MoveWithinLoop(std::uint32_t index, Data& t, double to, double loopsDone) {
    const double d = t.duration;
    const double fromPos = t.position;
    t.position = std::max(0.0, to - loopsDone * d);
    t.elapsed = to;
    t.flags &= ~Data::Completed;
    if (t.kind == TweenKind::Sequence) {
        // Yoyo loops of odd index run the sequence's timeline backwards.
        const bool back = t.loopType == LoopType::Yoyo && (t.loopIndex & 1);
        if (!Sweep(index, back ? d - fromPos : fromPos, back ? d - t.position : t.position, false, true))
            return false;
    } else if (t.TargetGone()) {
        // (what Apply would find first; callbacks of the sweep so far may have destroyed it)
        KillSilentlyFromRoot(index);
        return false;
    } else if (!ApplyRunning(index, t)) {
        return false;
    }
    if (t.extra && t.extra->onUpdate) return Call(index, &detail::TweenExtra::onUpdate);
    return t.state == TweenState::Active; // nothing above that returned true can have ended it
}

bool TweenSystem::GotoAcross(std::uint32_t index, double to) {
    Data* t = &Slot(index);
    const std::uint32_t generation = t->generation;
    auto alive = [&] { return t->generation == generation && t->state == TweenState::Active; };

    if (!t->Has(Data::Started) && !Startup(index)) return false;
    if (!t->Has(Data::PlayedOnce)) {
        t->flags |= Data::PlayedOnce;
        if (!Call(index, &detail::TweenExtra::onStart)) return false;
    }

    const double full = FullDuration(*t);
    if (to < 0.0) to = 0.0;
    if (to >= full - kTimeEpsilon) to = full;
    const double from = t->elapsed;
    const int fromLoop = t->loopIndex;
    const double fromPos = t->position;
    const int fromCompleted = t->completedLoops;

    const int loops = EffectiveLoops(*t);
    bool complete = false;
    if (to >= full) {
        complete = true;
        t->loopIndex = loops - 1;
        t->position = t->duration;
        t->completedLoops = loops;
    } else {
        const double d = t->duration;
        const double loopsDone = std::floor((to + kTimeEpsilon) / d);
        t->completedLoops = static_cast<int>(loopsDone);
        t->loopIndex = t->completedLoops;
        t->position = std::max(0.0, to - loopsDone * d);
    }
    t->elapsed = to;
    const bool forward = to >= from;
    if (!complete) t->flags &= ~Data::Completed;

    if (t->kind == TweenKind::Sequence) {
        if (!SequenceMove(index, fromLoop, fromPos, t->loopIndex, t->position, forward)) return false;
    } else if (!Apply(index)) {
        return false;
    }
    if (!Call(index, &detail::TweenExtra::onUpdate)) return false;
    if (forward && t->extra && t->extra->onStepComplete) {
        const int steps = std::min(t->completedLoops - fromCompleted, kMaxLoopsPerUpdate);
        for (int k = 0; k < steps; ++k)
            if (!Call(index, &detail::TweenExtra::onStepComplete)) return false;
    }
    if (complete && forward && !t->Has(Data::Completed)) {
        t->flags |= Data::Completed;
        if (!Call(index, &detail::TweenExtra::onComplete)) return false;
        if (t->parent == kNoTween) {
            KillInternal(index, true);
            return false;
        }
    }
    return alive();
}

bool TweenSystem::Call(std::uint32_t index, std::function<void()> detail::TweenExtra::*which) {
    Data& t = Slot(index);
    if (!t.extra) return true;
    std::function<void()>& slot = (*t.extra).*which;
    if (!slot) return true;
    const std::uint32_t generation = t.generation;
    // Run it out of its slot, so that the callback may replace itself (or kill its tween) safely.
    // Swapping keeps this to an exchange of two small objects each way, for the callbacks of every
    // running tween every frame.
    std::function<void()> fn;
    fn.swap(slot);
    fn();
    const bool alive = t.generation == generation && t.state == TweenState::Active;
    if (alive && !slot) slot.swap(fn);
    return alive;
}

float TweenSystem::EaseAt(const Data& t, double position) const {
    if (t.extra && t.extra->curve) {
        if (position >= t.duration) return 1.f;
        if (position <= 0.0) return 0.f;
        return t.extra->curve->Evaluate(static_cast<float>(position / t.duration));
    }
    return Easing::Evaluate(t.ease, static_cast<float>(position), t.duration, t.overshoot, t.period);
}

// ---- start values -------------------------------------------------------------------------------------

bool TweenSystem::Startup(std::uint32_t index) {
    Data* t = &Slot(index);
    if (t->TargetGone()) {
        KillSilentlyFromRoot(index);
        return false;
    }
    const std::uint32_t generation = t->generation;
    t->flags |= Data::Started;
    const bool relative = t->Has(Data::Relative);
    double distance = 0.0;
    switch (t->kind) {
    case TweenKind::Sequence:
        return true;
    case TweenKind::Value:
    case TweenKind::Jump: {
        if (t->Has(Data::FixedStart)) {
            if (relative) t->end = t->start + t->end;
        } else {
            const Vector4 current = Read(*t);
            if (t->generation != generation) return false; // a getter killed it
            const Vector4 target = relative ? current + t->end : t->end;
            t->start = current;
            t->end = current;
            for (int i = 0; i < 4; ++i)
                if (t->axisMask & (1u << i)) t->end[i] = target[i];
        }
        t->change = t->end - t->start;
        distance = glm::length(t->change);
        break;
    }
    case TweenKind::Rotation: {
        const Quaternion current = ReadRotation(*t);
        if (relative || t->rotateMode == RotateMode::FastBeyond360) {
            // Angles, not rotations: a relative 360 or a target of 360 is a full turn.
            const Vector3 euler = Mathf::EulerAngles(current);
            const Vector3 given(t->end);
            t->start = Vector4(euler, 0.f);
            t->end = Vector4(relative ? euler + given : given, 0.f);
            t->change = t->end - t->start;
            distance = glm::length(t->change);
        } else {
            t->qStart = current;
            t->qEnd = Mathf::Euler(Vector3(t->end));
            const Vector3 from = Mathf::EulerAngles(current), to(t->end);
            ComputeTurn(*t, {Mathf::DeltaAngle(from.x, to.x), Mathf::DeltaAngle(from.y, to.y),
                             Mathf::DeltaAngle(from.z, to.z)});
            distance = t->angle;
        }
        break;
    }
    }
    if (t->Has(Data::SpeedBased)) {
        const float speed = t->duration;
        t->duration = speed > 0.f ? static_cast<float>(distance / speed) : 0.f;
        if (!(speed > 0.f))
            Log::Warning("Tween: a speed-based tween needs a speed above zero; it ends at once");
    }
    return true;
}

void TweenSystem::ComputeTurn(Data& t, const Vector3& eulerHint) {
    // Shortest turn taking qStart to qEnd, as an angle about an axis of the start's own frame.
    Quaternion d = Mathf::Normalize(Mathf::Inverse(t.qStart) * t.qEnd);
    const Vector3 v(d.x, d.y, d.z);
    if (std::fabs(d.w) < 1e-4f) {
        // A half turn is as short one way as the other: turn the way the Euler angles go, so that
        // (0, 0, 0) to (0, 0, 180) turns forwards about z whatever the rounding of the target.
        if (glm::dot(v, eulerHint) < 0.f) d = -d;
    } else if (d.w < 0.f) {
        d = -d;
    }
    const float w = Mathf::Clamp(d.w, -1.f, 1.f);
    const float half = std::acos(w);
    const float s = std::sin(half);
    if (s < 1e-6f) {
        t.angle = 0.f;
        t.axis = Vectors::Up;
    } else {
        t.angle = 2.f * half * Mathf::Rad2Deg;
        t.axis = Vector3(d.x, d.y, d.z) / s;
    }
}

// ---- values -------------------------------------------------------------------------------------------

Vector4 TweenSystem::Read(Data& t) {
    switch (t.property) {
    case TweenProperty::Position:
        return Vector4(t.transform->Position(), 0.f);
    case TweenProperty::LocalPosition:
        return Vector4(t.transform->LocalPosition(), 0.f);
    case TweenProperty::LocalScale:
        return Vector4(t.transform->LocalScale(), 0.f);
    case TweenProperty::Custom:
        if (t.extra && t.extra->getter) return t.extra->getter();
        return t.start;
    case TweenProperty::Rotation:
    case TweenProperty::LocalRotation:
        break;
    }
    return t.start;
}

void TweenSystem::Write(Data& t, const Vector4& value) {
    Vector4 v = value;
    if (t.axisMask != 0xF) {
        const Vector4 current = Read(t);
        for (int i = 0; i < 4; ++i)
            if (!(t.axisMask & (1u << i))) v[i] = current[i];
    }
    switch (t.property) {
    case TweenProperty::Position:
        t.transform->SetPosition(Vector3(v));
        break;
    case TweenProperty::LocalPosition:
        t.transform->SetLocalPosition(Vector3(v));
        break;
    case TweenProperty::LocalScale:
        t.transform->SetLocalScale(Vector3(v));
        break;
    case TweenProperty::Custom:
        if (t.extra) SetCustom(*t.extra, v);
        break;
    case TweenProperty::Rotation:
    case TweenProperty::LocalRotation:
        break;
    }
}

Quaternion TweenSystem::ReadRotation(const Data& t) const {
    return t.property == TweenProperty::Rotation ? t.transform->Rotation() : t.transform->LocalRotation();
}

void TweenSystem::WriteRotation(Data& t, const Quaternion& q) {
    if (t.property == TweenProperty::Rotation)
        t.transform->SetRotation(q);
    else
        t.transform->SetLocalRotation(q);
}

void TweenSystem::ApplyPlain(Data& t) {
    // Inside a loop, never at its ends: the ease value is neither exactly 0 nor 1 of a first loop.
    const bool backwards = t.loopType == LoopType::Yoyo && (t.loopIndex & 1);
    const float e = EaseAt(t, backwards ? t.duration - t.position : t.position);
    const float shift = t.loopType == LoopType::Incremental ? static_cast<float>(t.loopIndex) : 0.f;
    const Vector3 v(t.start + t.change * (shift + e));
    switch (t.property) {
    case TweenProperty::Position:
        t.transform->SetPosition(v);
        break;
    case TweenProperty::LocalPosition:
        t.transform->SetLocalPosition(v);
        break;
    case TweenProperty::LocalScale:
        t.transform->SetLocalScale(v);
        break;
    default:
        break;
    }
}

bool TweenSystem::ApplyRunning(std::uint32_t index, Data& t) {
    // Apply without what cannot happen here: the targets were found alive a moment ago and nothing has
    // run since, and the duration is above zero (a position inside it was reached).
    if (t.kind == TweenKind::Jump) return Apply(index);
    const bool backwards = t.loopType == LoopType::Yoyo && (t.loopIndex & 1);
    const float e = EaseAt(t, backwards ? t.duration - t.position : t.position);
    const float shift = t.loopType == LoopType::Incremental ? static_cast<float>(t.loopIndex) : 0.f;
    const bool exactStart = shift == 0.f && e == 0.f;
    const bool exactEnd = shift == 0.f && e == 1.f;
    if (t.kind == TweenKind::Rotation) {
        WriteRotation(t, RotationAt(t, e, shift, exactStart, exactEnd)); // a transform: no user code
        return true;
    }
    const Vector4 v = exactEnd ? t.end : exactStart ? t.start : t.start + t.change * (shift + e);
    if (t.property != TweenProperty::Custom) {
        Write(t, v); // a transform: no user code
        return true;
    }
    // A getter or a setter may end the tween.
    const std::uint32_t generation = t.generation;
    if (t.axisMask != 0xF)
        Write(t, v);
    else if (t.extra)
        SetCustom(*t.extra, v);
    return t.generation == generation && t.state == TweenState::Active;
}

bool TweenSystem::Apply(std::uint32_t index) {
    Data& t = Slot(index);
    if (t.TargetGone()) {
        KillSilentlyFromRoot(index);
        return false;
    }
    const bool backwards = t.loopType == LoopType::Yoyo && (t.loopIndex & 1);
    float e;
    if (t.duration <= 0.f)
        e = backwards ? 0.f : 1.f;
    else
        e = EaseAt(t, backwards ? t.duration - t.position : t.position);
    // Incremental loops shift the whole range by one change per loop played.
    const float shift = t.loopType == LoopType::Incremental ? static_cast<float>(t.loopIndex) : 0.f;
    const bool exactStart = shift == 0.f && e == 0.f;
    const bool exactEnd = shift == 0.f && e == 1.f;

    const std::uint32_t generation = t.generation;
    switch (t.kind) {
    case TweenKind::Value: {
        const Vector4 v = exactEnd ? t.end : exactStart ? t.start : t.start + t.change * (shift + e);
        Write(t, v);
        break;
    }
    case TweenKind::Jump: {
        Vector4 v = exactEnd ? t.end : exactStart ? t.start : t.start + t.change * (shift + e);
        const float arcs = Mathf::Clamp01(e) * static_cast<float>(t.jumps);
        const float f = arcs - std::floor(arcs);
        v.y += 4.f * t.jumpPower * f * (1.f - f);
        Write(t, v);
        break;
    }
    case TweenKind::Rotation:
        WriteRotation(t, RotationAt(t, e, shift, exactStart, exactEnd));
        break;
    case TweenKind::Sequence:
        break;
    }
    return t.generation == generation && t.state == TweenState::Active;
}

// ---- sequences ---------------------------------------------------------------------------------------

bool TweenSystem::SequenceMove(std::uint32_t index, int fromLoop, double fromPos, int toLoop, double toPos,
                               bool forward) {
    Data& s = Slot(index);
    const double d = s.duration;
    const bool yoyo = s.loopType == LoopType::Yoyo;
    // Position on the sequence's own timeline: yoyo loops of odd index run it backwards.
    auto timeline = [&](int loop, double pos) { return (yoyo && (loop & 1)) ? d - pos : pos; };
    bool inclusive = !s.Has(Data::Swept);
    s.flags |= Data::Swept;

    int loop = fromLoop;
    double pos = fromPos;
    if (forward) {
        while (loop < toLoop) {
            // At the start of a loop, skipping an even number of loops leaves everything as it is.
            if (loop != fromLoop && toLoop - loop > kMaxLoopsPerUpdate) loop += (toLoop - loop - 1) / 2 * 2;
            if (!Sweep(index, timeline(loop, pos), timeline(loop, d), inclusive, true)) return false;
            ++loop;
            pos = 0.0;
            if (!yoyo) {
                // Restart: everything goes back to its start, without the callbacks on the way.
                if (!Sweep(index, d, 0.0, false, false)) return false;
                inclusive = true;
            } else {
                inclusive = false;
            }
        }
        return Sweep(index, timeline(loop, pos), timeline(toLoop, toPos), inclusive, true);
    }
    while (loop > toLoop) {
        if (loop != fromLoop && loop - toLoop > kMaxLoopsPerUpdate) loop -= (loop - toLoop - 1) / 2 * 2;
        if (!Sweep(index, timeline(loop, pos), timeline(loop, 0.0), false, true)) return false;
        --loop;
        pos = d;
        if (!yoyo && !Sweep(index, 0.0, d, false, false)) return false;
    }
    return Sweep(index, timeline(loop, pos), timeline(toLoop, toPos), false, true);
}

bool TweenSystem::Sweep(std::uint32_t index, double from, double to, bool inclusiveStart, bool callbacks) {
    Data& s = Slot(index);
    if (!s.extra) return true;
    const std::uint32_t generation = s.generation;
    auto alive = [&] { return s.generation == generation && s.state == TweenState::Active; };
    // A started sequence cannot be edited, so the entries stay put while callbacks run.
    const auto& entries = s.extra->entries;
    if (to >= from) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const detail::SequenceEntry& e = entries[i];
            if (e.start > to + kTimeEpsilon) break;
            if (e.tween == kNoTween) {
                const bool crossed =
                    e.start > from + kTimeEpsilon || (inclusiveStart && e.start >= from - kTimeEpsilon);
                if (callbacks && crossed && e.callback) {
                    e.callback();
                    if (!alive()) return false;
                }
                continue;
            }
            Data& c = Slot(e.tween);
            const double local = std::max(0.0, std::min(to - e.start, FullDuration(c)));
            if (c.Has(Data::PlayedOnce) && c.elapsed == local) continue;
            if (!Goto(e.tween, local) || !alive()) return alive();
        }
        return alive();
    }
    for (std::size_t i = entries.size(); i-- > 0;) {
        const detail::SequenceEntry& e = entries[i];
        if (e.tween == kNoTween) {
            const bool crossed = e.start < from - kTimeEpsilon && e.start >= to - kTimeEpsilon;
            if (callbacks && crossed && e.callback) {
                e.callback();
                if (!alive()) return false;
            }
            continue;
        }
        Data& c = Slot(e.tween);
        if (!c.Has(Data::PlayedOnce)) continue; // never reached: still as it was built
        const double local = std::max(0.0, std::min(to - e.start, FullDuration(c)));
        if (c.elapsed == local) continue;
        if (!Goto(e.tween, local) || !alive()) return alive();
    }
    return alive();
}

bool TweenSystem::CanEditSequence(Data* seq, const char* what) {
    if (!seq) return false;
    if (seq->kind != TweenKind::Sequence) {
        Log::Warning(std::string("Tween: ") + what + " is only for sequences");
        return false;
    }
    if (seq->Has(Data::PlayedOnce) || seq->parent != kNoTween) {
        Log::Warning(std::string("Tween: ") + what +
                     " on a sequence that has started or is nested is ignored");
        return false;
    }
    return true;
}

void TweenSystem::ShiftEntries(Data& seq, double by) {
    for (auto& e : seq.Extra().entries)
        e.start += by;
}

bool TweenSystem::Adopt(std::uint32_t seqIndex, const Tween& childHandle, double at, bool prepend) {
    Data* child = Resolve(childHandle);
    if (!child) {
        Log::Warning("Tween: a dead or empty tween cannot be added to a sequence");
        return false;
    }
    if (childHandle._index == seqIndex || child->parent != kNoTween || child->Has(Data::PlayedOnce)) {
        Log::Warning("Tween: only a tween that has not started and is in no sequence can be added to one");
        return false;
    }
    if (child->loops < 0) {
        Log::Warning("Tween: an endless tween plays once inside a sequence");
        child->loops = 1;
    }
    if (child->Has(Data::SpeedBased)) {
        Log::Warning(
            "Tween: speed-based tweens are not supported inside sequences; the speed is used as seconds");
        child->flags &= ~Data::SpeedBased;
    }
    const double length = child->delay + FullDuration(*child);
    Data& seq = Slot(seqIndex);
    auto& entries = seq.Extra().entries;
    if (prepend) {
        ShiftEntries(seq, length);
        seq.duration += static_cast<float>(length);
        at = 0.0;
    }
    detail::SequenceEntry entry;
    entry.start = at + child->delay;
    entry.tween = childHandle._index;
    auto pos = prepend
                   ? entries.begin()
                   : std::upper_bound(entries.begin(), entries.end(), entry.start,
                                      [](double t, const detail::SequenceEntry& e) { return t < e.start; });
    entries.insert(pos, std::move(entry));
    seq.duration = std::max(seq.duration, static_cast<float>(at + length));
    seq.Extra().lastInsert = at;

    child->delay = 0.f;
    child->delayElapsed = 0.0;
    child->parent = seqIndex;
    RemoveRunning(*child);
    return true;
}

// ---- ending -------------------------------------------------------------------------------------------

std::uint32_t TweenSystem::RootOf(std::uint32_t index) const {
    while (Slot(index).parent != kNoTween)
        index = Slot(index).parent;
    return index;
}

void TweenSystem::KillSilentlyFromRoot(std::uint32_t index) {
    KillInternal(RootOf(index), false);
}

void TweenSystem::KillInternal(std::uint32_t index, bool notify) {
    Data& t = Slot(index);
    if (t.state != TweenState::Active) return;
    t.state = TweenState::Killed;
    t.generation = NextGeneration();
    RemoveRunning(t);
    if (t.kind == TweenKind::Sequence && t.extra)
        for (auto& e : t.extra->entries)
            if (e.tween != kNoTween) KillInternal(e.tween, false);
    _pendingFree.push_back(index);
    if (notify && t.extra && t.extra->onKill) {
        // The handle already reads as dead inside OnKill. The slot is not recycled before this returns.
        std::function<void()> fn = std::move(t.extra->onKill);
        t.extra->onKill = nullptr;
        fn();
    }
}

void TweenSystem::CompleteRoot(std::uint32_t index) {
    Data& t = Slot(index);
    if (EffectiveLoops(t) < 0) return;
    t.delayElapsed = t.delay;
    if (!t.Has(Data::Started) && !Startup(index)) return;
    Goto(index, FullDuration(Slot(index)));
}

void TweenSystem::KillRoot(std::uint32_t index, bool complete) {
    const std::uint32_t generation = Slot(index).generation;
    if (complete) CompleteRoot(index);
    Data& t = Slot(index);
    if (t.generation == generation && t.state == TweenState::Active) KillInternal(index, true);
}

void TweenSystem::Flush() {
    // Destroying the callbacks may run user destructors that use tweens again: keep the system busy
    // meanwhile and take the list as it grows.
    ++_depth;
    while (!_pendingFree.empty()) {
        const std::uint32_t index = _pendingFree.back();
        _pendingFree.pop_back();
        Unindex(index);
        Data& t = Slot(index);
        t.state = TweenState::Free;
        t.life.reset();
        t.link.reset();
        t.target = nullptr;
        t.transform = nullptr;
        t.parent = kNoTween;
        if (t.extra) t.extra->Clear();
        _free.push_back(index);
    }
    ForgetEmptyKeys();
    --_depth;
}

} // namespace engine
