#pragma once
// A snake-like chain: the leader (the character the joystick drives) leaves a trail of points
// while it moves, and followers are laid out along that trail at fixed gaps behind it, each eased
// towards its place on every physics step so that the chain bends through the leader's turns.
// PathCreator (on the leader) records the trail and places the followers; PathFollower is the
// component of each follower; PathPoint is one recorded point. Nothing in the game adds
// followers yet; scene content that wants a chain does:
//
//   leader:   {"type": "PathCreator", "joystickController": {"ref": ""}}
//   follower: {"type": "PathFollower", "length": 1}    then PathCreator::Instance()->AddFollower(f)
//
// Gaps: the first follower sits FirstFollowDistance + half its length behind the leader, each next
// one FollowSpace + a length further (see AddFollower / RemoveFollower for whose length).
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/math/Types.h"
#include "game/Framework/MyEvent.h"
#include "game/Framework/Singleton.h"

#include <memory>
#include <vector>

class JoystickController;

class PathPoint {
public:
    PathPoint(const engine::Vector3& position, const engine::Quaternion& rotation,
              const engine::Vector3& forward, float distance)
        : position(position), rotation(rotation), forward(forward), distance(distance) {}

    engine::Vector3 position;
    engine::Quaternion rotation;
    engine::Vector3 forward;
    /// Unit vector to the next point; set when the next point is recorded.
    engine::Vector3 directionToNext{0.f};
    /// Distance from the previous point when recorded (0 for the first).
    float distance = 0.f;
    /// The point recorded after this one (owned by the trail).
    PathPoint* next = nullptr;
};

class PathFollower final : public engine::Component {
public:
    CF_COMPONENT_NAME("PathFollower")

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void FixedUpdate() override;

    float DistanceInPath() const { return _distanceInPath; }
    float Length() const { return _length; }
    int Index() const { return _index; }
    void SetLength(float length) { _length = length; }
    void SetInPath(float distanceInPath) { _distanceInPath = distanceInPath; }
    void SetIndex(int index);
    /// Velocity reporting on (from the current position) or off.
    void CalculateVelocity(bool value);
    /// Eases towards the point at fraction `t` between two trail points.
    void SetTransform(const PathPoint& from, const PathPoint& to, float t, float lerp);

    MyEventSystem::MyEvent<int>& OnIndexChanged() { return _onIndexChanged; }
    MyEventSystem::MyEvent<engine::Vector3>& Velocity() { return _velocity; }

private:
    float _distanceInPath = 0.f;
    float _length = 1.f;
    int _index = 0;
    engine::Vector3 _lastPos{0.f};
    bool _calculateVelocity = false;
    engine::Handle<engine::Transform> _t;
    MyEventSystem::MyEvent<int> _onIndexChanged;
    MyEventSystem::MyEvent<engine::Vector3> _velocity;
};

class PathCreator final : public Singleton<PathCreator> {
public:
    CF_COMPONENT_NAME("PathCreator")

    static constexpr float FollowSpace = 0.2f;
    static constexpr float FirstFollowDistance = 1.5f;
    static constexpr float DistanceLimit = 50.f;

    engine::Handle<JoystickController> joystickController;
    float pointMinThreshold = 0.25f;
    float pointMaxThreshold = 3.f;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    void AddFollower(PathFollower* follower);
    void RemoveFollower(PathFollower* follower);
    PathPoint* LastPoint() const { return _pathPoints.empty() ? nullptr : _pathPoints.back().get(); }

    const std::vector<std::unique_ptr<PathPoint>>& PathPoints() const { return _pathPoints; }
    float TotalPathDistance() const { return _totalPathDistance; }
    bool IsMoving() const { return _isMoving; }
    std::vector<PathFollower*> Followers() const;
    /// Lays the followers out along the trail, easing each by `lerp` (1 snaps).
    void PlaceFollowers(float lerp);

private:
    void StartMoving() { _isMoving = true; }
    void EndMoving() { _isMoving = false; }
    void Record(const engine::Vector3& position, const engine::Quaternion& rotation,
                const engine::Vector3& forward, float distance);
    void Place(PathFollower& follower, float d, float lerp);

    std::vector<std::unique_ptr<PathPoint>> _pathPoints;
    bool _isMoving = false;
    std::vector<engine::Handle<PathFollower>> _followers;
    float _totalPathDistance = 0.f;
    engine::Handle<engine::Transform> _t;
    engine::Handle<JoystickController> _subscribed;
};
