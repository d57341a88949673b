#pragma once
// Fast flicks of the first touch (or the primary mouse button) in four directions, by the speed
// of the pointer between frames. A movement faster than SwipeThreshold (screen width ÷
// Sensitivity, pixels per second) is a swipe in the direction of its larger component (equal:
// vertical). With ContinuousControl one long gesture can swipe again once it slows below
// ContinuousThreshold (an eighth of the screen width per second). Touches that start over the
// screen UI are ignored. Nothing in the game uses it yet:
//
//   {"type": "SwipeInput", "ContinuousControl": true, "Sensitivity": 1}
//   swipe->SwipeLeft().AddListener(this, &Lane::MoveLeft);
#include "engine/content/Registry.h"
#include "engine/math/Types.h"
#include "game/Framework/MyEvent.h"

class SwipeInput final : public engine::Component {
public:
    CF_COMPONENT_NAME("SwipeInput")

    bool ContinuousControl = true;
    float Sensitivity = 1.f;
    bool IsActive = true;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    MyEventSystem::MyEvent<>& SwipeRight() { return _swipeRight; }
    MyEventSystem::MyEvent<>& SwipeLeft() { return _swipeLeft; }
    MyEventSystem::MyEvent<>& SwipeUp() { return _swipeUp; }
    MyEventSystem::MyEvent<>& SwipeDown() { return _swipeDown; }

    float SwipeThreshold() const { return _swipeThreshold; }
    float ContinuousThreshold() const { return _continuousThreshold; }
    bool IsTouch() const { return _isTouch; }
    bool IsSwiped() const { return _isSwiped; }

private:
    void Swiped() { _isSwiped = true; }
    void Begin(engine::Vector2 position, int pointerId);
    void Sample(engine::Vector2 position);

    float _swipeThreshold = 0.f;
    float _continuousThreshold = 0.f;
    engine::Vector2 _startTouch{0.f};
    engine::Vector2 _swipeDelta{0.f};
    bool _isTouch = false;
    bool _isSwiped = false;
    MyEventSystem::MyEvent<> _swipeRight, _swipeLeft, _swipeUp, _swipeDown;
};
