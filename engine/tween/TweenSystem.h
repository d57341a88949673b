#pragma once
// The engine system that owns and advances every tween. Game code uses the Tween handle and the Tweens
// builders (Tween.h); this header is for the engine and for tests that look at the storage.
//
// Storage: tweens live in fixed-size chunks of slots (addresses never move, so callbacks may create
// tweens while others are being advanced), reused through a free list. A slot is recycled only when no
// tween code is running, so a tween killed from a callback stays readable until its caller returns.
// Handles carry a generation that changes whenever the tween in a slot ends; generations are unique in
// the process, so a handle from an earlier engine never matches a tween of a later one.
#include "engine/core/EngineSystem.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Engine;

namespace detail {

inline constexpr std::uint32_t kNoTween = UINT32_MAX;

enum class TweenKind : std::uint8_t { Value, Rotation, Jump, Sequence };
/// Where a value tween reads and writes its value.
enum class TweenProperty : std::uint8_t {
    Custom,
    Position,
    LocalPosition,
    LocalScale,
    Rotation,
    LocalRotation
};
enum class TweenState : std::uint8_t { Free, Active, Killed };

/// The slots the index lists under one object: one in most cases, kept without a vector.
struct IndexedSlots {
    std::uint32_t first = kNoTween; ///< kNoTween: the key lists nothing (kept for its next tween)
    std::vector<std::uint32_t> more;
};

struct SequenceEntry {
    double start = 0.0;
    std::uint32_t tween = kNoTween; ///< kNoTween for a callback entry
    std::function<void()> callback;
};

/// The rarely used parts of a tween, allocated once per slot on first need and kept for reuse.
struct TweenExtra {
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
    std::function<Vector4()> getter;
    std::function<void(const Vector4&)> setter;
    /// A float tween's setter, called with the value itself (in place of `setter`).
    std::function<void(float)> floatSetter;
    std::shared_ptr<const AnimationCurve> curve;
    std::vector<SequenceEntry> entries; ///< sorted by start time, ties in insertion order
    double lastInsert = 0.0;
    void Clear();
};

struct TweenData {
    // Flags
    static constexpr std::uint16_t Started = 1 << 0;    ///< start values read
    static constexpr std::uint16_t PlayedOnce = 1 << 1; ///< OnStart ran
    static constexpr std::uint16_t Playing = 1 << 2;
    static constexpr std::uint16_t Completed = 1 << 3; ///< at its end (nested tweens stay alive there)
    static constexpr std::uint16_t Relative = 1 << 4;
    static constexpr std::uint16_t SpeedBased = 1 << 5;
    static constexpr std::uint16_t Unscaled = 1 << 6;
    static constexpr std::uint16_t FixedStart = 1 << 7; ///< start given when built (virtual floats)
    static constexpr std::uint16_t Swept = 1 << 8;      ///< a sequence that has run its first sweep

    // What every frame reads comes first, so that a running move touches two cache lines of it.
    std::uint32_t generation = 0;
    std::uint16_t flags = 0;
    TweenState state = TweenState::Free;
    TweenKind kind = TweenKind::Value;
    TweenProperty property = TweenProperty::Custom;
    std::uint8_t axisMask = 0xF; ///< components written (x, y, z, w bits)
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Fast;
    Ease ease = kDefaultEase;
    int loops = 1; ///< -1: endless
    int loopIndex = 0;
    float duration = 0.f;
    float overshoot = kDefaultOvershoot;
    float period = 0.f;
    double elapsed = 0.0;  ///< played seconds after the delay, over all loops
    double position = 0.0; ///< played seconds within the current loop
    Transform* transform = nullptr;
    detail::LifeRef life; ///< the transform it writes
    detail::LifeRef link; ///< the object given to SetTarget
    std::unique_ptr<TweenExtra> extra;
    Vector4 start{0.f}, change{0.f};

    Vector4 end{0.f};
    Quaternion qStart{1, 0, 0, 0}, qEnd{1, 0, 0, 0};
    Vector3 axis{0, 1, 0};
    float angle = 0.f; ///< degrees of the shortest turn from qStart to qEnd, about `axis` (start's frame)
    const Object* target = nullptr;      ///< what Tweens::Kill(target) finds it by
    /// The objects the system's index lists this tween under (target, transform, its game object).
    const Object* indexed[3] = {nullptr, nullptr, nullptr};
    std::uint32_t parent = kNoTween;     ///< the sequence holding this tween
    std::uint32_t runningPos = kNoTween; ///< index in the running list
    int completedLoops = 0;
    int jumps = 1;
    float delay = 0.f;
    float jumpPower = 0.f;
    double delayElapsed = 0.0;

    bool Has(std::uint16_t f) const { return (flags & f) != 0; }
    void SetFlag(std::uint16_t f, bool on) {
        flags = on ? static_cast<std::uint16_t>(flags | f) : static_cast<std::uint16_t>(flags & ~f);
    }
    /// Something it is bound to has been destroyed.
    bool TargetGone() const { return (life && !life->alive) || (link && !link->alive); }
    TweenExtra& Extra() {
        if (!extra) extra = std::make_unique<TweenExtra>();
        return *extra;
    }
};

} // namespace detail

class TweenSystem final : public EngineSystem {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    /// The system of the current engine, or null when no engine runs.
    static TweenSystem* Instance();

    void OnUpdate(float dt) override;
    void OnShutdown() override;

    /// Tweens and sequences running on their own.
    int ActiveCount() const;
    /// Slots allocated so far (free or not): storage grows to the peak number of tweens alive at once.
    std::size_t Capacity() const { return _capacity; }
    /// Objects the target index holds an entry for, listing tweens or kept empty for reuse; the
    /// empty ones are dropped once there are more than kKeptEmptyKeys and they are the majority.
    std::size_t IndexedKeys() const { return _byTarget.size(); }
    static constexpr std::size_t kKeptEmptyKeys = 512;

    // Builder plumbing (Tweens uses these).
    Tween MakeTransformTween(Transform* target, detail::TweenKind kind, detail::TweenProperty property,
                             const Vector4& to, float duration, std::uint8_t mask);
    Tween MakeValueTween(std::function<Vector4()> getter, std::function<void(const Vector4&)> setter,
                         const Vector4& to, float duration, std::uint8_t mask);

private:
    friend class Tween;
    friend class Tweens;
    using Data = detail::TweenData;
    static constexpr std::uint32_t kChunkBits = 8;
    static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;

    Data& Slot(std::uint32_t index) { return _chunks[index >> kChunkBits][index & (kChunkSize - 1)]; }
    const Data& Slot(std::uint32_t index) const {
        return _chunks[index >> kChunkBits][index & (kChunkSize - 1)];
    }
    /// The live tween a handle names, or null.
    Data* Resolve(const Tween& handle);
    Tween HandleOf(std::uint32_t index) { return Tween(index, Slot(index).generation); }

    std::uint32_t Create(detail::TweenKind kind, detail::TweenProperty property, float duration);
    void Bind(std::uint32_t index, const Object* target, Transform* transform);
    /// Binds to `target` (SetTarget): null falls back to the transform the tween writes.
    void Retarget(std::uint32_t index, const Object* target);

    // Index by target: Kill(target) and IsTweening look at the slots listed under an object
    // instead of every slot. It may list more than is bound (a tween that has ended keeps its
    // entries until its slot is recycled), so lookups still check each slot.
    void Reindex(std::uint32_t index);
    void Unindex(std::uint32_t index);
    void DropFromIndex(const Object* key, std::uint32_t index);
    void ForgetEmptyKeys();
    /// Slots listed under `target`, ascending (the order a scan of the storage would meet them).
    void IndexedUnder(const Object* target, std::vector<std::uint32_t>& out) const;

    // Running list
    void AddRunning(std::uint32_t index);
    void RemoveRunning(Data& t);
    void CompactRunning();

    // Time
    // Called once, from the frame loop, for every running tween: kept in it.
    [[gnu::always_inline]] inline void Advance(std::uint32_t index, Data& t, float dt);
    /// Moves a tween to `elapsed` seconds of its own time. False when the tween is gone afterwards.
    /// Kept in its callers: most moves stay inside their loop and take the short way.
    [[gnu::always_inline]] inline bool Goto(std::uint32_t index, double elapsed);
    /// Goto for a started tween staying inside loop `loopsDone` (and a sequence past its first sweep).
    bool MoveWithinLoop(std::uint32_t index, Data& t, double elapsed, double loopsDone);
    /// Goto for the rest: start-up, loop ends, the end, moves backwards.
    bool GotoAcross(std::uint32_t index, double elapsed);
    bool Startup(std::uint32_t index);
    bool Apply(std::uint32_t index);
    /// Apply for a running move, scale or float: no user code runs, so nothing can end the tween.
    void ApplyPlain(Data& t);
    /// Apply (the same values) for the other tweens inside their loop, straight after their targets
    /// were found alive. False when a getter or setter ended the tween.
    bool ApplyRunning(std::uint32_t index, Data& t);
    bool SequenceMove(std::uint32_t index, int fromLoop, double fromPos, int toLoop, double toPos,
                      bool forward);
    bool Sweep(std::uint32_t index, double from, double to, bool inclusiveStart, bool callbacks);
    bool Call(std::uint32_t index, std::function<void()> detail::TweenExtra::*which);
    float EaseAt(const Data& t, double position) const;

    // Values
    Vector4 Read(Data& t);
    void Write(Data& t, const Vector4& v);
    Quaternion ReadRotation(const Data& t) const;
    void WriteRotation(Data& t, const Quaternion& q);
    /// Angle and axis of the shortest turn from qStart to qEnd; `eulerHint` picks the way of a half turn.
    void ComputeTurn(Data& t, const Vector3& eulerHint);

    // Ending
    void CompleteRoot(std::uint32_t index);
    void KillRoot(std::uint32_t index, bool complete);
    /// Ends a tween (and the tweens of a sequence); OnKill only when `notify`.
    void KillInternal(std::uint32_t index, bool notify);
    /// The tween's target died: the outermost sequence holding it stops without callbacks.
    void KillSilentlyFromRoot(std::uint32_t index);
    std::uint32_t RootOf(std::uint32_t index) const;
    void Flush();
    void Clear();

    // Sequences
    bool CanEditSequence(Data* seq, const char* what);
    bool Adopt(std::uint32_t seqIndex, const Tween& child, double at, bool prepend);
    void ShiftEntries(Data& seq, double by);

    /// Marks tween code as running; slots freed meanwhile are recycled when the outermost scope ends.
    struct Busy {
        explicit Busy(TweenSystem& s) : sys(s) { ++sys._depth; }
        ~Busy() {
            if (--sys._depth == 0 && !sys._pendingFree.empty()) sys.Flush();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        TweenSystem& sys;
    };

    Engine& _engine;
    std::vector<std::unique_ptr<Data[]>> _chunks;
    std::uint32_t _capacity = 0;
    std::vector<std::uint32_t> _free;
    std::vector<std::uint32_t> _pendingFree;
    std::vector<std::uint32_t> _running; ///< root tweens in creation order; kNoTween where one left
    std::unordered_map<const Object*, detail::IndexedSlots> _byTarget;
    std::size_t _emptyKeys = 0; ///< entries of _byTarget that list no slot
    std::size_t _runningHoles = 0;
    int _depth = 0;
};

} // namespace engine
