// Static facades over the current Engine's state.
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {

namespace {
// These look the engine up on each call instead of caching a reference, so the facades follow
// whichever engine is current.
TimeState& T() { return Engine::Get().TimeData(); }
ApplicationState& A() { return Engine::Get().App(); }
InputState& I() { return Engine::Get().InputData(); }
} // namespace

// While a fixed step runs this yields the step length, so code shared between fixed and per-frame
// updates can scale by one function.
float Time::DeltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().deltaTime; }
float Time::UnscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::FixedDeltaTime() { return T().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float s) {
    // Zero, negative and NaN values fail the comparison and leave the previous step in place.
    if (s > 0.f) T().fixedDeltaTime = s;
}
float Time::MaximumDeltaTime() { return T().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float s) {
    if (s > 0.f) T().maximumDeltaTime = s;
}
float Time::TimeScale() { return T().timeScale; }
// Unlike the setters above, zero is accepted. Negative input becomes 0, and so does NaN, because
// std::max returns its first argument when the comparison is false.
void Time::SetTimeScale(float s) { T().timeScale = std::max(0.f, s); }
// The float loses resolution as time grows: past 131072 seconds (about 36 hours) neighbouring
// values are 1/64 s apart, roughly a 60 fps frame. The double variant below avoids that.
float Time::TimeSinceStart() { return static_cast<float>(T().inFixedStep ? T().fixedTime : T().time); }
double Time::TimeSinceStartAsDouble() { return T().inFixedStep ? T().fixedTime : T().time; }
float Time::UnscaledTime() { return static_cast<float>(T().unscaledTime); }
float Time::FixedTime() { return static_cast<float>(T().fixedTime); }
float Time::RealtimeSinceStartup() { return static_cast<float>(T().realtimeSinceStartup); }
long long Time::FrameCount() { return T().frameCount; }
bool Time::InFixedStep() { return T().inFixedStep; }

const std::string& Application::ProductName() { return A().productName; }
const std::string& Application::Version() { return A().version; }
const std::string& Application::PersistentDataPath() { return A().persistentDataPath; }
RuntimePlatform Application::Platform() { return A().platform; }
NetworkReachability Application::InternetReachability() { return A().reachability; }
int Application::TargetFrameRate() { return A().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { A().targetFrameRate = fps; }
bool Application::IsFocused() { return A().isFocused; }
bool Application::IsPaused() { return A().isPaused; }
// Only raises the flag that Engine::QuitRequested() reports; the current frame carries on.
void Application::Quit() { A().quitRequested = true; }

int Screen::Width() { return A().screenWidth; }
int Screen::Height() { return A().screenHeight; }
float Screen::Dpi() { return A().dpi; }
Rect Screen::SafeArea() { return A().safeArea; }

// Turns the raw events queued since the last call into this frame's mouse and touch state,
// applying them in arrival order.
void InputState::BeginFrame() {
    // Swapped, not moved: both lists keep their storage, so queuing input allocates nothing.
    _frameEvents.swap(_queue);
    // After the swap the queue holds the previous frame's events, which would be replayed next
    // frame if they stayed.
    _queue.clear();
    // The down and up flags last one frame, while _mouseHeld carries over until an up or cancel
    // arrives.
    _mouseDown = _mouseUp = false;
    // Touches that ended last frame are gone; the rest start the frame stationary.
    std::erase_if(_touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : _touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0.f);
    }
    for (const auto& e : _frameEvents) {
        if (e.pointerId == MousePointerId) {
            switch (e.kind) {
            case RawPointerEvent::Kind::Down:
                _mouseHeld = true;
                _mouseDown = true;
                break;
            case RawPointerEvent::Kind::Up:
            case RawPointerEvent::Kind::Cancel:
                // An up without a preceding down reports nothing. A press and release in the same
                // frame leaves both the down and up flags set, with held false.
                if (_mouseHeld) _mouseUp = true;
                _mouseHeld = false;
                break;
            case RawPointerEvent::Kind::Move: break;
            }
            // Every kind of mouse event moves the pointer, and the continue keeps the mouse out of
            // the touch list.
            _mousePosition = e.position;
            continue;
        }
        auto it = std::find_if(_touches.begin(), _touches.end(),
                               [&](const Touch& t) { return t.fingerId == e.pointerId; });
        switch (e.kind) {
        case RawPointerEvent::Kind::Down:
            if (it == _touches.end()) {
                _touches.push_back({e.pointerId, e.position, Vector2(0.f), TouchPhase::Began});
            } else {
                // A finger already listed, for example one lifted and pressed again within the
                // frame, reuses its entry, so a fingerId appears at most once.
                it->position = e.position;
                it->phase = TouchPhase::Began;
            }
            break;
        case RawPointerEvent::Kind::Move:
            if (it != _touches.end()) {
                // Several moves in one frame add up: from x = 10 to 14 and then 19 gives 4 + 5 =
                // 9.
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                // A touch that starts and moves in the same frame stays Began, so the start is not
                // hidden from readers.
                if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
            }
            break;
        case RawPointerEvent::Kind::Up:
        case RawPointerEvent::Kind::Cancel:
            // Moves and releases for a finger with no entry are dropped.
            if (it != _touches.end()) {
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                it->phase = e.kind == RawPointerEvent::Kind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
            }
            break;
        }
    }
}

int Input::TouchCount() { return static_cast<int>(I().Touches().size()); }
Touch Input::GetTouch(int i) {
    const auto& t = I().Touches();
    // An index outside the list, negative ones included, yields a default Touch instead of reading
    // out of bounds.
    if (i < 0 || i >= static_cast<int>(t.size())) return {};
    return t[static_cast<std::size_t>(i)];
}
// Only button 0 is tracked; other numbers read as not pressed.
bool Input::GetMouseButton(int b) { return b == 0 && I().MouseHeld(); }
bool Input::GetMouseButtonDown(int b) { return b == 0 && I().MouseDownThisFrame(); }
bool Input::GetMouseButtonUp(int b) { return b == 0 && I().MouseUpThisFrame(); }
Vector2 Input::MousePosition() { return I().MousePosition(); }

} // namespace engine
