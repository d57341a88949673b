/*
 * Records where a moving leader has been and lays followers out along that trail by distance. The
 * joystick controller's start and end events switch recording on and off; while it is on, a
 * physics step may Record a point and then PlaceFollowers eases the chain along. Distances count
 * backwards from the leader: first the live stretch to the newest point, then the stored length of
 * each older segment. AddFollower and RemoveFollower assign these distances and snap the chain
 * into place.
 */
#include "game/Input/PathCreator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/Framework/DebugLogExtensions.h"
#include "game/Input/JoystickController.h"

#include <algorithm>
#include <cmath>

using Kaldor::Extensions::DebugLogExtensions;

namespace {
// Normalised linear blend. After the flip the dot product is not negative, so for unit inputs and
// t from 0 to 1 the sum cannot shrink to zero length.
engine::Quaternion Nlerp(engine::Quaternion a, engine::Quaternion b, float t) {
    // The shorter way round: q and -q are the same rotation.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.f) b = engine::Quaternion(-b.w, -b.x, -b.y, -b.z);
    const engine::Quaternion q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                               a.z + (b.z - a.z) * t);
    return engine::Mathf::Normalize(q);
}
} // namespace

// ---- PathFollower --------------------------------------------------------------------------

void PathFollower::Serialize(engine::Fields& f) {
    f("length", _length);
    if (!std::isfinite(_length) || _length < 0.f || _length > 100.f)
        f.Fail(f.Child("length"), "must be between 0 and 100");
}

void PathFollower::Awake() {
    _t = engine::Handle<engine::Transform>(transform());
}

void PathFollower::SetIndex(int index) {
    _index = index;
    _onIndexChanged.Invoke(index);
}

void PathFollower::CalculateVelocity(bool value) {
    _calculateVelocity = value;
    // Starts from the present position, so the first report leaves out movement made while
    // reporting was off.
    if (value) _lastPos = transform()->Position();
}

void PathFollower::FixedUpdate() {
    if (!_calculateVelocity) return;
    const engine::Vector3 now = transform()->Position();
    const float dt = engine::Time::FixedDeltaTime();
    if (dt > 0.f) _velocity.Invoke((now - _lastPos) / dt);
    _lastPos = now;
}

// Two blends in a row: `t` picks the target between the two points, then `lerp` moves the follower
// part of the way there from where it is now. An out-of-range `t` is logged and clamped.
void PathFollower::SetTransform(const PathPoint& from, const PathPoint& to, float t, float lerp) {
    if (t > 1.f || t < 0.f)
        DebugLogExtensions::LogError(this, gameObject()->Name() + ": " + std::to_string(t),
                                     engine::Color::Red());
    const float ct = std::clamp(t, 0.f, 1.f);
    const engine::Vector3 targetPos = engine::Mathf::LerpUnclamped(from.position, to.position, ct);
    const engine::Quaternion targetRot = Nlerp(from.rotation, to.rotation, ct);
    const float cl = std::clamp(lerp, 0.f, 1.f);
    auto* tr = transform();
    tr->SetPosition(engine::Mathf::LerpUnclamped(tr->Position(), targetPos, cl));
    tr->SetRotation(Nlerp(tr->Rotation(), targetRot, cl));
}

// ---- PathCreator ---------------------------------------------------------------------------

void PathCreator::Serialize(engine::Fields& f) {
    f("joystickController", joystickController)("pointMinThreshold", pointMinThreshold)("pointMaxThreshold",
                                                                                        pointMaxThreshold);
    if (!std::isfinite(pointMinThreshold) || pointMinThreshold < 0.f || pointMinThreshold > 100.f)
        f.Fail(f.Child("pointMinThreshold"), "must be between 0 and 100");
    if (!std::isfinite(pointMaxThreshold) || pointMaxThreshold < pointMinThreshold ||
        pointMaxThreshold > 100.f)
        f.Fail(f.Child("pointMaxThreshold"), "must be between pointMinThreshold and 100");
}

void PathCreator::Awake() {
    Singleton<PathCreator>::Awake();
    if (!IsRegisteredInstance()) return;
    _t = engine::Handle<engine::Transform>(transform());
    const engine::Vector3 forward = transform()->Forward();
    Record(forward * -DistanceLimit, transform()->Rotation(), forward, 0.f);
}

void PathCreator::OnEnable() {
    if (auto* joy = joystickController.Get()) {
        joy->OnStartMoving().AddListener(this, &PathCreator::StartMoving);
        joy->OnEndMoving().AddListener(this, &PathCreator::EndMoving);
        // Remembered separately, so OnDisable detaches from this controller even if
        // joystickController has changed since.
        _subscribed = joystickController;
    }
}

void PathCreator::OnDisable() {
    if (auto* joy = _subscribed.Get()) {
        joy->OnStartMoving().RemoveListener(this, &PathCreator::StartMoving);
        joy->OnEndMoving().RemoveListener(this, &PathCreator::EndMoving);
    }
    _subscribed = {};
}

// `distance` is the length of the segment leading to the new point. Points are held by unique_ptr,
// so their addresses, and with them `next`, survive the vector's growth.
void PathCreator::Record(const engine::Vector3& position, const engine::Quaternion& rotation,
                         const engine::Vector3& forward, float distance) {
    auto point = std::make_unique<PathPoint>(position, rotation, forward, distance);
    if (!_pathPoints.empty()) {
        PathPoint& last = *_pathPoints.back();
        const engine::Vector3 d = point->position - last.position;
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        last.directionToNext = len > 0.f ? d / len : engine::Vector3(0.f);
        last.next = point.get();
    }
    _pathPoints.push_back(std::move(point));
    _totalPathDistance += distance;
    // Keep about DistanceLimit of trail: the oldest points go once the rest is long enough.
    while (_pathPoints.size() >= 2 && _totalPathDistance - _pathPoints[1]->distance > DistanceLimit) {
        // The total leaves out the oldest point's own distance, as its segment is gone. With a
        // total of 60 and a second point at 8, 52 is still over 50, so the oldest point goes and
        // the total becomes 52.
        _totalPathDistance -= _pathPoints[1]->distance;
        _pathPoints.erase(_pathPoints.begin());
    }
}

void PathCreator::FixedUpdate() {
    if (!_isMoving) return;
    auto* t = _t.Get();
    PathPoint* last = LastPoint();
    if (!t || !last) return;
    const engine::Vector3 position = t->Position();
    const float d = engine::Mathf::Distance(position, last->position);
    // Curves get dense points and straights sparse ones: by default nothing is recorded within
    // 0.25, a turn of about 6 degrees adds a point beyond that, and a straight run adds one past
    // 3.
    if (d > pointMinThreshold) {
        const engine::Vector3 forward = t->Forward();
        const engine::Vector3 turn = forward - last->forward;
        const bool turned = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z) > 0.1f;
        if (d > pointMaxThreshold || turned) Record(position, t->Rotation(), forward, d);
    }
    // A step of 0.02 s closes 0.4 of the remaining gap; from 0.05 s on, followers snap.
    PlaceFollowers(engine::Time::FixedDeltaTime() * 20.f);
}

std::vector<PathFollower*> PathCreator::Followers() const {
    std::vector<PathFollower*> out;
    for (auto& h : _followers)
        if (auto* f = h.Get()) out.push_back(f);
    return out;
}

void PathCreator::PlaceFollowers(float lerp) {
    std::erase_if(_followers, [](const engine::Handle<PathFollower>& h) { return !h; });
    auto* t = _t.Get();
    PathPoint* last = LastPoint();
    if (_followers.empty() || !t || !last) return;
    // Measured afresh, because FixedUpdate may just have recorded a point here, which makes it 0.
    const float d = engine::Mathf::Distance(t->Position(), last->position);
    for (auto& h : _followers)
        if (auto* f = h.Get()) Place(*f, d, lerp);
}

// Needs a live transform and a non-empty trail, which PlaceFollowers checks.
void PathCreator::Place(PathFollower& follower, float d, float lerp) {
    auto* t = _t.Get();
    PathPoint& last = *_pathPoints.back();
    const float inPath = follower.DistanceInPath();
    if (inPath <= d) {
        // On the live stretch between the newest point and the leader.
        const PathPoint leader(t->Position(), t->Rotation(), t->Forward(), d);
        // Fraction 0 is the newest point and 1 the leader: with d = 2, a follower 0.5 behind gets
        // 0.75.
        follower.SetTransform(last, leader, d > 0.f ? 1.f - inPath / d : 1.f, lerp);
        return;
    }
    float nearDist = d;
    // Walks back segment by segment and stops at 1, since point 0 has no earlier neighbour. With d
    // = 1, a segment of 2 and a follower at 2.5, farDist is 3 and t01 is 1 - 1.5 / 2 = 0.25,
    // counted from the older point.
    for (std::size_t i = _pathPoints.size() - 1; i >= 1; --i) {
        const PathPoint& p = *_pathPoints[i];
        const float farDist = nearDist + p.distance;
        if (inPath <= farDist) {
            const float t01 = p.distance > 0.f ? 1.f - (inPath - nearDist) / p.distance : 1.f;
            follower.SetTransform(*_pathPoints[i - 1], p, t01, lerp);
            return;
        }
        nearDist = farDist;
    }
    // Beyond the oldest point: the follower stays where it is.
}

void PathCreator::AddFollower(PathFollower* follower) {
    if (!follower) return;
    for (auto& h : _followers)
        if (h.Get() == follower) {
            DebugLogExtensions::LogError(this,
                                         "PathCreator has already contains " + follower->gameObject()->Name(),
                                         engine::Color::Red());
            return;
        }
    // Dead handles go first, because the size becomes the index and back() is dereferenced below.
    std::erase_if(_followers, [](const engine::Handle<PathFollower>& h) { return !h; });
    follower->SetIndex(int(_followers.size()));
    // Lengths of 1 and then 2 give 0.5 + 1.5 = 2 and 2 + 0.2 + 2 = 4.2.
    if (_followers.empty())
        follower->SetInPath(follower->Length() * 0.5f + FirstFollowDistance);
    else
        follower->SetInPath(_followers.back()->DistanceInPath() + FollowSpace + follower->Length());
    _followers.emplace_back(follower);
    PlaceFollowers(1.f);
}

void PathCreator::RemoveFollower(PathFollower* follower) {
    auto it =
        std::find_if(_followers.begin(), _followers.end(),
                     [follower](const engine::Handle<PathFollower>& h) { return h && h.Get() == follower; });
    if (!follower || it == _followers.end()) {
        DebugLogExtensions::LogError(
            this, "PathCreator not contains " + (follower ? follower->gameObject()->Name() : std::string()),
            engine::Color::Red());
        return;
    }
    _followers.erase(it);
    // The loop below uses each handle unchecked, so only live ones may remain.
    std::erase_if(_followers, [](const engine::Handle<PathFollower>& h) { return !h; });
    PathFollower* previous = nullptr;
    int index = 0;
    // Lays the chain out again from the front, spaced by the length of the follower ahead: lengths
    // of 1 and 2 give 2 and 2 + 1 + 0.2 = 3.2. SetIndex raises its event inside the loop, so
    // listeners must not add or remove followers.
    for (auto& h : _followers) {
        PathFollower* f = h.Get();
        f->SetInPath(previous ? previous->DistanceInPath() + previous->Length() + FollowSpace
                              : f->Length() * 0.5f + FirstFollowDistance);
        f->SetIndex(index++);
        previous = f;
    }
    PlaceFollowers(1.f);
}

CF_REGISTER_COMPONENT(PathFollower);
CF_REGISTER_COMPONENT(PathCreator);
