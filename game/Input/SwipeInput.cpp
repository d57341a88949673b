/*
 * Turns pointer movement between frames into four swipe channels. Update picks one source per
 * frame, the first touch or else the mouse button; Begin records where a gesture starts, and
 * Sample measures the speed since the last stored position and raises at most one channel. Awake
 * makes Swiped a listener on every channel, so raising one is also what latches _isSwiped and
 * holds back the next swipe. Start must run before the first Sample, since it derives both
 * thresholds from the screen width.
 */
#include "game/Input/SwipeInput.h"

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"

#include <cmath>

void SwipeInput::Serialize(engine::Fields& f) {
    f("ContinuousControl", ContinuousControl)("Sensitivity", Sensitivity)("IsActive", IsActive);
    // NaN compares false with every bound, so the finite check has to stand beside the range
    // check. Start divides by this value.
    if (!std::isfinite(Sensitivity) || Sensitivity <= 0.f || Sensitivity > 1000.f)
        f.Fail(f.Child("Sensitivity"), "must be above 0 and at most 1000");
}

void SwipeInput::Awake() {
    for (auto* channel : {&_swipeRight, &_swipeLeft, &_swipeUp, &_swipeDown})
        channel->AddListener(this, &SwipeInput::Swiped);
}

void SwipeInput::OnDestroy() {
    for (auto* channel : {&_swipeRight, &_swipeLeft, &_swipeUp, &_swipeDown})
        channel->RemoveListener(this, &SwipeInput::Swiped);
}

void SwipeInput::Start() {
    const int width = engine::Screen::Width();
    // At a width of 1080 and Sensitivity 2 this gives 540 pixels per second; a 10 pixel step in a
    // 1/60 s frame is 600 and counts as a swipe.
    _swipeThreshold = float(width) / Sensitivity;
    _continuousThreshold = float(width / 8);
}

void SwipeInput::Begin(engine::Vector2 position, int pointerId) {
    auto* events = engine::EventSystem::Current();
    if (events && events->IsPointerOverGameObject(pointerId)) return;
    _startTouch = position;
    _isTouch = true;
    _isSwiped = false;
}

void SwipeInput::Sample(engine::Vector2 p) {
    _swipeDelta = p - _startTouch;
    const float dt = engine::Time::DeltaTime();
    const float length = std::sqrt(_swipeDelta.x * _swipeDelta.x + _swipeDelta.y * _swipeDelta.y);
    // A frame without elapsed time counts as speed 0 instead of dividing by zero.
    const float v = dt > 0.f ? length / dt : 0.f;
    if (_isSwiped) {
        // Without ContinuousControl the latch holds until the next Begin, so one gesture gives one
        // swipe.
        if (!ContinuousControl) return;
        if (v < _continuousThreshold) _isSwiped = false;
        _startTouch = p;
        return;
    }
    if (v > _swipeThreshold) {
        if (std::abs(_swipeDelta.x) > std::abs(_swipeDelta.y))
            (_swipeDelta.x > 0.f ? _swipeRight : _swipeLeft).Invoke();
        else
            (_swipeDelta.y > 0.f ? _swipeUp : _swipeDown).Invoke();
    }
    // Moving the start along makes the next delta cover one sample, not the whole gesture.
    _startTouch = p;
}

void SwipeInput::Update() {
    if (!IsActive) return;
    if (engine::Input::TouchCount() > 0) {
        const engine::Touch touch = engine::Input::GetTouch(0);
        switch (touch.phase) {
        case engine::TouchPhase::Began:
            Begin(touch.position, touch.fingerId);
            break;
        case engine::TouchPhase::Moved:
            if (_isTouch) Sample(touch.position);
            break;
        case engine::TouchPhase::Stationary:
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Canceled:
            // The release position is sampled before the gesture closes, so a flick that ends in
            // this frame still counts.
            if (_isTouch) Sample(touch.position);
            _isTouch = false;
            break;
        }
        return;
    }
    if (engine::Input::GetMouseButtonDown(0)) {
        Begin(engine::Input::MousePosition(), engine::MousePointerId);
    } else if (engine::Input::GetMouseButton(0)) {
        if (_isTouch) Sample(engine::Input::MousePosition());
    } else if (engine::Input::GetMouseButtonUp(0)) {
        if (_isTouch) Sample(engine::Input::MousePosition());
        _isTouch = false;
    }
}

CF_REGISTER_COMPONENT(SwipeInput);
