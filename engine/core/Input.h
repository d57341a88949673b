#pragma once
// The frame's touches and mouse. Hosts (the window, the headless runner) feed raw
// pointer events; at the start of each frame they become touches with phases.
// Positions are screen pixels with the origin at the bottom left.
#include "engine/math/Types.h"

#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0.f};
    Vector2 deltaPosition{0.f};
    TouchPhase phase = TouchPhase::Began;
};

/// Pointer identifiers: touches are 0 and up, the primary mouse button is -1.
inline constexpr int MousePointerId = -1;

struct RawPointerEvent {
    enum class Kind { Down, Move, Up, Cancel } kind;
    int pointerId;
    Vector2 position;
};

class InputState {
public:
    void Push(const RawPointerEvent& e) { _queue.push_back(e); }
    /// Turns the queued events into this frame's touches and mouse state.
    void BeginFrame();

    const std::vector<Touch>& Touches() const { return _touches; }
    bool MouseHeld() const { return _mouseHeld; }
    bool MouseDownThisFrame() const { return _mouseDown; }
    bool MouseUpThisFrame() const { return _mouseUp; }
    Vector2 MousePosition() const { return _mousePosition; }
    /// Every event of the frame in arrival order (the UI event system replays them).
    const std::vector<RawPointerEvent>& FrameEvents() const { return _frameEvents; }

private:
    std::vector<RawPointerEvent> _queue;
    std::vector<RawPointerEvent> _frameEvents;
    std::vector<Touch> _touches;
    bool _mouseHeld = false, _mouseDown = false, _mouseUp = false;
    Vector2 _mousePosition{0.f};
};

class Input {
public:
    static int TouchCount();
    static Touch GetTouch(int index);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 MousePosition();
};

} // namespace engine
