/*
 * Hosts the engine in an SDL window with an OpenGL context and paces its frames. Open has to
 * succeed before the size, swap and event methods are used, since they hand _window to SDL.
 * PumpEvents then drains SDL's queue and turns window, mouse and touch events into pointer input
 * and pause, focus and quit notifications; injected mouse events join that same queue. The pause
 * and quit flags outlive a pump, so a repeated state change is not reported again.
 * WaitForNextFrame keeps its schedule on the clock that Open starts.
 */
#include "engine/backends/desktop/DesktopWindow.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// A variable that is set but empty counts as not set.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

/// On X11/Wayland systems no display variable means no display; other video
/// drivers (chosen with SDL_VIDEODRIVER) decide for themselves.
bool DisplayExpected() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (EnvSet("SDL_VIDEODRIVER")) return true;
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

DesktopWindow::~DesktopWindow() {
    // The context goes before the window it was made for, and the video subsystem last, because
    // both belong to it.
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
    if (_window || _context) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

WindowOpenResult DesktopWindow::Open(const DesktopWindowOptions& o, std::string* error) {
    if (!DisplayExpected()) return WindowOpenResult::NoDisplay;
    // Touches stay touches: no mouse events made up from them, nor the reverse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A full-screen window that loses focus stays up, so switching away does not minimise it and
    // thereby pause the engine.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = SDL_GetError();
        return WindowOpenResult::NoDisplay;
    }
    _es = o.es;
    // The attributes have to be set before SDL_CreateWindow, because the window's pixel format is
    // chosen from them at creation.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        o.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, o.es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // Portrait: keep the requested shape, shrunk to fit the screen if needed.
    int w = std::max(64, o.width), h = std::max(64, o.height);
    SDL_Rect usable{};
    // The scale is capped at 1, so the window is never enlarged, and 5% of the usable height is
    // left over for the title bar. With 1366 x 728 usable, 540 x 960 gives min(1, 2.53, 0.72) =
    // 0.72 and a window of 389 x 691. If the bounds cannot be read, the requested size stands.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const float fit = std::min({1.f, static_cast<float>(usable.w) / static_cast<float>(w),
                                    static_cast<float>(usable.h) * 0.95f / static_cast<float>(h)});
        w = static_cast<int>(static_cast<float>(w) * fit);
        h = static_cast<int>(static_cast<float>(h) * fit);
    }
    _window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   SDL_WINDOW_SHOWN);
    if (!_window) {
        if (error) *error = std::string("cannot create the window: ") + SDL_GetError();
        // With no window and no context the destructor skips its own quit, so the subsystem is
        // given back here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return WindowOpenResult::Failed;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        if (error)
            *error = std::string("cannot create an OpenGL ") + (o.es ? "ES 3.0" : "3.3 core") +
                     " context: " + SDL_GetError();
        // The window stays in _window; the destructor destroys it and quits the video subsystem.
        return WindowOpenResult::Failed;
    }
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    SDL_GL_SetSwapInterval(0); // the frame cap paces frames, not the display
    // Zero point of Now(), taken last so that the time spent opening is not counted.
    _start = SDL_GetPerformanceCounter();
    return WindowOpenResult::Ok;
}

// Can be larger than WindowSize on a high-DPI display, which is why pointer positions are
// converted between the two.
Vector2Int DesktopWindow::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return {w, h};
}

Vector2Int DesktopWindow::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return {w, h};
}

// Diagonal DPI of the display the window is on, or of display 0 when there is no window or its
// display is unknown. Returns 0 when SDL cannot tell, so callers must handle that value.
float DesktopWindow::Dpi() const {
    float ddpi = 0.f;
    const int display = _window ? SDL_GetWindowDisplayIndex(_window) : 0;
    if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &ddpi, nullptr, nullptr) != 0) return 0.f;
    return ddpi;
}

void DesktopWindow::Swap() {
    SDL_GL_SwapWindow(_window);
}

double DesktopWindow::Now() const {
    // The ticks are subtracted as integers before the conversion, so a large counter value costs
    // no precision.
    return static_cast<double>(SDL_GetPerformanceCounter() - _start) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void DesktopWindow::WaitForNextFrame(int fps) {
    const double now = Now();
    if (fps <= 0) {
        // Keeps the schedule at the present, so a cap switched on later starts from here.
        _nextFrame = now;
        return;
    }
    const double period = 1.0 / fps;
    // A frame late by less than one period keeps the old schedule: at 50 fps (20 ms), being 5 ms
    // late leaves a wait of 15 ms, and the average rate holds. Being 30 ms late restarts the
    // schedule from now.
    if (_nextFrame <= 0.0 || now - _nextFrame > period) _nextFrame = now; // fell behind: no catch-up burst
    _nextFrame += period;
    // Sleep most of the wait, then yield the last millisecond or so for accuracy.
    for (double left = _nextFrame - Now(); left > 0.0; left = _nextFrame - Now()) {
        // SDL_Delay takes whole milliseconds and may oversleep, so 1 ms is held back: 10 ms left
        // sleeps about 9. At 2 ms or less the loop only yields until the time is up.
        if (left > 0.002)
            SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
        else
            SDL_Delay(0);
    }
}

void DesktopWindow::UpdateScreen(Engine& engine) {
    const Vector2Int d = DrawableSize();
    auto& app = engine.App();
    app.screenWidth = d.x;
    app.screenHeight = d.y;
    // The whole drawable counts as safe area, as a desktop window has no notch or rounded corners
    // to avoid.
    app.safeArea = Rect{0, 0, static_cast<float>(d.x), static_cast<float>(d.y)};
}

void DesktopWindow::SetPaused(Engine& engine, bool paused) {
    // Several window events can report the same change, such as hidden after minimised; the engine
    // hears of it once.
    if (_paused == paused) return;
    _paused = paused;
    // Pointers are given up before the pause notice, so their cancels are already pushed when the
    // engine reacts to it.
    if (paused) CancelPointers(engine);
    engine.NotifyPause(paused);
}

void DesktopWindow::CancelPointers(Engine& engine) {
    // Releases that happen while the window cannot see them would leave a
    // joystick held forever: give up every held pointer instead.
    const Vector2 last = engine.InputData().MousePosition();
    // The cancels all carry the last mouse position, fingers included, since no position comes
    // with the loss of focus or a pause.
    if (_mouseHeld) engine.InputData().Push({RawPointerEvent::Kind::Cancel, MousePointerId, last});
    _mouseHeld = false;
    for (int id : _fingers.Active())
        engine.InputData().Push({RawPointerEvent::Kind::Cancel, id, last});
    // Cleared only after the loop, which still reads the active ids.
    _fingers.Clear();
}

void DesktopWindow::NotifyQuitOnce(Engine& engine) {
    if (_quitNotified) return;
    // Set before the call, so a quit requested from inside NotifyQuit does not notify again.
    _quitNotified = true;
    engine.NotifyQuit();
}

void DesktopWindow::InjectMouse(MouseAction action, Vector2 p) {
    SDL_Event e{};
    // Adding a half before truncating rounds to the nearest unit for positions of zero and up:
    // 10.6 becomes 11.
    const int x = static_cast<int>(p.x + 0.5f), y = static_cast<int>(p.y + 0.5f);
    if (action == MouseAction::Move) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(_window);
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.type = action == MouseAction::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(_window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = action == MouseAction::Down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    // Nothing reaches the engine until the next PumpEvents. The zeroed `which` field differs from
    // SDL_TOUCH_MOUSEID, so the event passes the touch filter there.
    SDL_PushEvent(&e);
}

Vector2 DesktopWindow::SteeringKeys() const {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    if (!keys) return Vector2(0.f);
    // Scancodes name key positions, not letters, so the W, A, S, D cluster keeps its shape on
    // other keyboard layouts.
    auto held = [keys](SDL_Scancode a, SDL_Scancode b) { return keys[a] || keys[b]; };
    Vector2 d(0.f);
    if (held(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D)) d.x += 1.f;
    if (held(SDL_SCANCODE_LEFT, SDL_SCANCODE_A)) d.x -= 1.f;
    if (held(SDL_SCANCODE_UP, SDL_SCANCODE_W)) d.y += 1.f;
    if (held(SDL_SCANCODE_DOWN, SDL_SCANCODE_S)) d.y -= 1.f;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Diagonals are scaled to the speed of a single key: right and up give (1, 1) / 1.41, about
    // (0.71, 0.71). Opposite keys sum to zero, which is returned undivided.
    return len > 0.f ? d / len : d;
}

int DesktopWindow::TakeEscapePresses() {
    const int n = _escapes;
    // Reading empties the count, so a press is handed out to one caller only.
    _escapes = 0;
    return n;
}

void DesktopWindow::ToggleFullScreen() {
    if (!_window) return;
    const bool want = !_fullScreen;
    // The flag follows only a change SDL accepted, so after a failure the next toggle tries the
    // same switch again.
    if (SDL_SetWindowFullscreen(_window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) _fullScreen = want;
}

bool DesktopWindow::PumpEvents(Engine& engine) {
    // Refreshed on each pump even without a resize event, so the engine has a screen size from the
    // first one.
    UpdateScreen(engine);
    const Vector2Int ws = WindowSize();
    const Vector2Int ds = DrawableSize();
    const Vector2 windowSize(static_cast<float>(ws.x), static_cast<float>(ws.y));
    const Vector2 screenSize(static_cast<float>(ds.x), static_cast<float>(ds.y));
    auto mouseAt = [&](int x, int y) {
        return pointers::WindowToScreen({static_cast<float>(x), static_cast<float>(y)}, windowSize,
                                        screenSize);
    };
    InputState& input = engine.InputData();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            NotifyQuitOnce(engine);
            // Returns at once; events queued behind the quit are not handled in this call.
            return false;
        case SDL_APP_DIDENTERBACKGROUND:
            SetPaused(engine, true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(engine, false);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                SetPaused(engine, true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_MAXIMIZED:
                SetPaused(engine, false);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                engine.NotifyFocus(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Cancelled first, so the engine learns of the lost focus with no pointer still
                // held.
                CancelPointers(engine);
                engine.NotifyFocus(false);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                UpdateScreen(engine);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                NotifyQuitOnce(engine);
                return false;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
            // Key repeats are skipped, so holding F11 toggles once and holding Escape counts once.
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11) ToggleFullScreen();
            if (e.key.keysym.sym == SDLK_ESCAPE) ++_escapes;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events that SDL derives from touches are ignored; the finger events below
            // already cover those touches.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                _mouseHeld = true;
                input.Push({RawPointerEvent::Kind::Down, MousePointerId, mouseAt(e.button.x, e.button.y)});
            } else if (_mouseHeld) {
                // A release counts only after a press seen here. One that follows a cancel is
                // dropped, so the engine gets no Up for a pointer it already gave up.
                _mouseHeld = false;
                input.Push({RawPointerEvent::Kind::Up, MousePointerId, mouseAt(e.button.x, e.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Moves are passed on with or without the button held, which also keeps the mouse
            // position current while hovering.
            input.Push({RawPointerEvent::Kind::Move, MousePointerId, mouseAt(e.motion.x, e.motion.y)});
            break;
        case SDL_FINGERDOWN: {
            // SDL's finger ids can be any 64-bit number; _fingers maps each to the small pointer
            // id the engine sees.
            const int id = _fingers.Acquire(static_cast<std::int64_t>(e.tfinger.fingerId));
            input.Push({RawPointerEvent::Kind::Down, id,
                        pointers::NormalizedToScreen({e.tfinger.x, e.tfinger.y}, screenSize)});
            break;
        }
        case SDL_FINGERMOTION: {
            const int id = _fingers.Find(static_cast<std::int64_t>(e.tfinger.fingerId));
            // A negative id means the finger is not being tracked, so its motion is dropped.
            if (id >= 0)
                input.Push({RawPointerEvent::Kind::Move, id,
                            pointers::NormalizedToScreen({e.tfinger.x, e.tfinger.y}, screenSize)});
            break;
        }
        case SDL_FINGERUP: {
            // The id is given up even as it is read, and the Up event still carries it.
            const int id = _fingers.Release(static_cast<std::int64_t>(e.tfinger.fingerId));
            if (id >= 0)
                input.Push({RawPointerEvent::Kind::Up, id,
                            pointers::NormalizedToScreen({e.tfinger.x, e.tfinger.y}, screenSize)});
            break;
        }
        default:
            break;
        }
    }
    return true;
}

} // namespace engine
