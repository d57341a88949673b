/*
 * Ties one page canvas to the engine. Browser events reach the free callbacks below, which get the
 * host back from their user pointer and call its methods; these push pointer events into the
 * engine's input or send it pause and quit notices. Open must come before Attach, because Attach
 * registers its listeners on the canvas selector that Open stores. UpdateScreen keeps the CSS size
 * and the drawing buffer size, and Pointer uses both to turn page positions into screen pixels.
 * RunFrames hands the loop to the browser, which then calls AnimationFrame until the frame
 * function returns false.
 */
#include "engine/backends/web/WebHost.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The pagehide listener calls a plain exported function without a user pointer, so it finds the
// host here. Set only once Open has succeeded.
WebHost* g_host = nullptr; // the page has one canvas and one host

// Passed to WebHost::Pointer as a plain int, since the header does not know this enum.
enum PointerKind { Down = 0, Move = 1, Up = 2, Cancel = 3 };

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* host = static_cast<WebHost*>(user);
    const int kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? Down
                     : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? Move
                     : type == EMSCRIPTEN_EVENT_TOUCHEND  ? Up
                                                          : Cancel;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers that did nothing in this event. Without this test, lifting
        // one of two fingers would release both.
        if (!t.isChanged) continue;
        host->Pointer(kind, t.identifier, {static_cast<float>(t.targetX), static_cast<float>(t.targetY)});
    }
    return EM_TRUE; // no scrolling, zooming or mouse events made up from the touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    // Presses and releases of the other buttons are left to the browser. Moves pass whatever the
    // button field says, as it has no meaning for them.
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    auto* host = static_cast<WebHost*>(user);
    const int kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN   ? Down
                     : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? Move
                     : type == EMSCRIPTEN_EVENT_MOUSEUP   ? Up
                                                          : Cancel;
    // Finger -1 tells Pointer that this is the mouse. Leaving the canvas arrives as Cancel.
    host->Pointer(kind, -1, {static_cast<float>(e->targetX), static_cast<float>(e->targetY)});
    return EM_TRUE;
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<WebHost*>(user)->OnVisibility(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
    // Releases the page cannot see would leave the joystick held.
    static_cast<WebHost*>(user)->CancelPointers();
    return EM_FALSE;
}

// The return value decides whether the browser schedules another frame.
EM_BOOL OnAnimationFrame(double timeMs, void* user) {
    return static_cast<WebHost*>(user)->AnimationFrame(timeMs) ? EM_TRUE : EM_FALSE;
}

// Safe-area insets in CSS pixels (top, right, bottom, left) from a probe element
// whose padding is env(safe-area-inset-*); zeros where the browser has none.
// clang-format off
EM_JS(void, cf_web_safe_area, (double* out), {
    var probe = document.getElementById('cf-safe-area');
    if (!probe) {
        // Made once and found again by its id. It is fixed and hidden, so it neither shifts the
        // page's layout nor takes touches.
        probe = document.createElement('div');
        probe.id = 'cf-safe-area';
        probe.style.cssText =
            'position:fixed;visibility:hidden;pointer-events:none;' +
            'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
        document.body.appendChild(probe);
    }
    var s = getComputedStyle(probe);
    var v = [ s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft ];
    for (var i = 0; i < 4; i++)
        HEAPF64[(out >> 3) + i] = parseFloat(v[i]) || 0;
});
// clang-format on

// clang-format off
EM_JS(void, cf_web_listen_pagehide, (), {
    window.addEventListener(
        'pagehide', function() { Module._cf_web_pagehide(); });
    // clang-format on
});

} // namespace

WebHost::~WebHost() {
    if (g_host == this) g_host = nullptr;
    // Zero means that no context was ever created.
    if (_context > 0) emscripten_webgl_destroy_context(_context);
}

bool WebHost::Open(const std::string& canvasSelector, std::string* error) {
    _canvas = canvasSelector;
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    // An opaque canvas, so alpha values left in the frame do not let the page show through.
    a.alpha = EM_FALSE;
    a.depth = EM_TRUE;
    a.stencil = EM_TRUE;
    a.antialias = EM_TRUE;
    // The buffer's contents are not kept once the page has shown them, so each frame has to be
    // drawn in full.
    a.preserveDrawingBuffer = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(_canvas.c_str(), &a);
    // Failure is reported as zero or a negative handle.
    if (ctx <= 0) {
        if (error) *error = "this browser cannot draw WebGL2 on the page";
        return false;
    }
    _context = static_cast<int>(ctx);
    emscripten_webgl_make_context_current(ctx);
    g_host = this;
    return true;
}

void WebHost::Attach(Engine& engine) {
    _engine = &engine;
    // Makes the next UpdateScreen pass the size on even if it has not changed, since this engine
    // has not been told it yet.
    _screenApplied = false;
    const char* c = _canvas.c_str();
    emscripten_set_touchstart_callback(c, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(c, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(c, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(c, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(c, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(c, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(c, this, EM_TRUE, OnMouse);
    emscripten_set_mouseleave_callback(c, this, EM_TRUE, OnMouse);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibilityChange);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnBlur);
    cf_web_listen_pagehide();
    // Gives the engine a valid screen before the first frame or touch.
    UpdateScreen();
}

// For example, a canvas of 390 x 844 CSS pixels at ratio 3 gets a buffer of 1170 x 2532 and a dpi
// of 480.
void WebHost::UpdateScreen() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(_canvas.c_str(), &w, &h);
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 0.5, 4.0);
    // At least one pixel, so a canvas that is laid out with no size still has a usable buffer.
    const int pw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
    const bool changed = pw != _drawable.x || ph != _drawable.y || static_cast<float>(ratio) != _ratio;
    // Setting a canvas's size clears it even when the numbers are the same, so this is done only
    // on a real change.
    if (pw != _drawable.x || ph != _drawable.y) emscripten_set_canvas_element_size(_canvas.c_str(), pw, ph);
    _css = {static_cast<float>(w), static_cast<float>(h)};
    _drawable = {pw, ph};
    _ratio = static_cast<float>(ratio);
    // The insets are read from the page's style, so only when the screen changed
    // (a rotation, a resize, a new pixel ratio) or the engine is new.
    if (!_engine || (!changed && _screenApplied)) return;
    _screenApplied = true;
    double inset[4] = {0, 0, 0, 0};
    cf_web_safe_area(inset);
    auto& app = _engine->App();
    app.screenWidth = pw;
    app.screenHeight = ph;
    app.dpi = static_cast<float>(160.0 * ratio);
    // Screen rectangles are from the bottom left; the insets are top, right, bottom, left.
    const float top = static_cast<float>(inset[0] * ratio), right = static_cast<float>(inset[1] * ratio);
    const float bottom = static_cast<float>(inset[2] * ratio), left = static_cast<float>(inset[3] * ratio);
    // With the 1170 x 2532 buffer, a top inset of 141 and a bottom inset of 102 pixels give the
    // rectangle (0, 102, 1170, 2289). Insets larger than the screen give a size of zero, not a
    // negative one.
    app.safeArea = Rect{left, bottom, std::max(0.f, static_cast<float>(pw) - left - right),
                        std::max(0.f, static_cast<float>(ph) - top - bottom)};
}

void WebHost::Pointer(int kind, long long finger, Vector2 cssPos) {
    if (!_engine || _hidden) return;
    const Vector2 screen = pointers::WindowToScreen(
        cssPos, _css, {static_cast<float>(_drawable.x), static_cast<float>(_drawable.y)});
    InputState& input = _engine->InputData();
    if (finger < 0) { // the mouse
        if (kind == Down) {
            _mouseHeld = true;
            input.Push({RawPointerEvent::Kind::Down, MousePointerId, screen});
        } else if (kind == Move) {
            // Mouse moves are sent with the button up as well; touches have no such hover.
            input.Push({RawPointerEvent::Kind::Move, MousePointerId, screen});
        } else if (_mouseHeld) {
            // Only a held button can be released, so leaving the canvas after a normal release
            // sends no second event.
            _mouseHeld = false;
            input.Push({kind == Up ? RawPointerEvent::Kind::Up : RawPointerEvent::Kind::Cancel,
                        MousePointerId, screen});
        }
        return;
    }
    if (kind == Down) {
        input.Push({RawPointerEvent::Kind::Down, _fingers.Acquire(finger), screen});
    } else if (kind == Move) {
        // A finger without an id is ignored. This happens after CancelPointers: the finger may
        // still be on the glass, but its later moves and its lift no longer reach the engine.
        if (const int id = _fingers.Find(finger); id >= 0)
            input.Push({RawPointerEvent::Kind::Move, id, screen});
    } else {
        if (const int id = _fingers.Release(finger); id >= 0)
            input.Push({kind == Up ? RawPointerEvent::Kind::Up : RawPointerEvent::Kind::Cancel, id, screen});
    }
}

// Ends each held pointer with a Cancel at the last known mouse position, as no event supplies a
// better one. The ids are forgotten afterwards, so a finger must touch down again to count.
void WebHost::CancelPointers() {
    if (!_engine) return;
    const Vector2 last = _engine->InputData().MousePosition();
    if (_mouseHeld) _engine->InputData().Push({RawPointerEvent::Kind::Cancel, MousePointerId, last});
    _mouseHeld = false;
    for (int id : _fingers.Active())
        _engine->InputData().Push({RawPointerEvent::Kind::Cancel, id, last});
    _fingers.Clear();
}

void WebHost::OnVisibility(bool hidden) {
    if (hidden == _hidden || !_engine) return;
    _hidden = hidden;
    // Cancelled before the pause notice, so the releases are already in the input when the engine
    // pauses.
    if (hidden) CancelPointers();
    _engine->NotifyPause(hidden); // a pause also makes the save durable
    if (onVisibility) onVisibility(hidden);
}

void WebHost::OnPageHide() {
    NotifyQuitOnce();
}

void WebHost::NotifyQuitOnce() {
    if (_quitNotified || !_engine) return;
    // Set before the calls below, so a quit notice raised from inside them does nothing.
    _quitNotified = true;
    _engine->NotifyQuit();
    if (onQuit) onQuit();
}

void WebHost::RunFrames(std::function<bool(double)> frame) {
    _frame = std::move(frame);
    // A negative time marks that there is no previous frame to measure from.
    _lastTime = -1.0;
    emscripten_request_animation_frame_loop(OnAnimationFrame, this);
}

bool WebHost::AnimationFrame(double timeMs) {
    if (!_frame) return false;
    // The first frame counts as 1/60 s; after that, stamps of 1000 and 1016 ms give 0.016 s. There
    // is no upper limit, so a long gap between frames arrives as one long step.
    const double dt = _lastTime < 0 ? 1.0 / 60.0 : (timeMs - _lastTime) / 1000.0;
    _lastTime = timeMs;
    const bool more = _frame(std::max(0.0, dt));
    // Drops whatever the function captured, and makes a further call return false at once.
    if (!more) _frame = nullptr;
    return more;
}

} // namespace engine

// Called by the page's pagehide listener.
extern "C" EMSCRIPTEN_KEEPALIVE void cf_web_pagehide() {
    if (engine::g_host) engine::g_host->OnPageHide();
}
