#pragma once
// The browser host: the page's canvas with a WebGL2 context, and the page's
// events turned into the engine's input and application notifications:
//   mouse (left button)      -> pointer -1, touches -> pointers 0 and up (the same
//                               mapping as the desktop window, engine/backends/common);
//   CSS size x pixel ratio   -> the drawing buffer and the engine's screen size,
//                               checked every frame (rotation, zoom, resize);
//   safe-area insets         -> Screen::SafeArea;
//   page hidden / shown      -> NotifyPause(true / false) (held pointers are cancelled);
//   pagehide                 -> NotifyQuit (once).
// The frame loop is the browser's requestAnimationFrame.
#include "engine/backends/common/PointerMapping.h"
#include "engine/math/Types.h"

#include <functional>
#include <string>

namespace engine {

class Engine;

class WebHost {
public:
    WebHost() = default;
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    /// Creates the WebGL2 context on the canvas (a CSS selector) and makes it
    /// current. False with the reason when the browser has no WebGL2.
    bool Open(const std::string& canvasSelector, std::string* error);

    /// Starts delivering the page's events to `engine` (which must outlive the host).
    void Attach(Engine& engine);

    /// Reads the canvas's CSS size and the pixel ratio, resizes the drawing buffer
    /// when they changed and updates the engine's screen. Call once per frame.
    void UpdateScreen();
    Vector2Int DrawableSize() const { return _drawable; }
    float PixelRatio() const { return _ratio; }
    bool Hidden() const { return _hidden; }
    bool QuitNotified() const { return _quitNotified; }

    /// Calls `frame(seconds since the last frame)` at every animation frame until it returns false.
    void RunFrames(std::function<bool(double)> frame);

    /// Called from the page's own listeners.
    void OnVisibility(bool hidden);
    void OnPageHide();
    void NotifyQuitOnce();

    /// One animation frame at the browser's time stamp; false ends the loop.
    bool AnimationFrame(double timeMs);

    /// What the page's events do to the hold state (public for the event callbacks).
    void Pointer(int kind, long long finger, Vector2 cssPos);
    void CancelPointers();

    /// Listeners on visibility and pagehide (e.g. flushing the save).
    std::function<void(bool hidden)> onVisibility;
    std::function<void()> onQuit;

private:
    std::string _canvas;
    int _context = 0;
    Engine* _engine = nullptr;
    Vector2 _css{0, 0};
    Vector2Int _drawable{0, 0};
    float _ratio = 1.f;
    bool _screenApplied = false;
    bool _hidden = false;
    bool _quitNotified = false;
    bool _mouseHeld = false;
    pointers::FingerIds _fingers;
    std::function<bool(double)> _frame;
    double _lastTime = -1.0;
};

} // namespace engine
