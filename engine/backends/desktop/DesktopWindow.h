#pragma once
// The desktop host: an SDL2 window with an OpenGL 3.3 core (or ES 3.0) context.
// It turns window events into the engine's input and application notifications:
//   mouse (left button)    -> pointer -1, touches -> pointers 0 and up,
//                             positions in drawable pixels with the origin at the bottom left;
//   minimised / hidden     -> NotifyPause(true), shown again -> NotifyPause(false);
//   focus gained / lost    -> NotifyFocus (held pointers are cancelled when focus goes);
//   close / quit           -> NotifyQuit (once);
//   F11                    -> full screen on and off.
// Resizes update the engine's screen size. The steering keys (arrows, WASD) and Escape are
// read by the host (SteeringKeys, TakeEscapePresses), which decides what they do.
#include "engine/backends/common/PointerMapping.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <string>

struct SDL_Window;

namespace engine {

class Engine;

struct DesktopWindowOptions {
    std::string title = "Carry Factory";
    /// Window size in window units; the 1080 x 1920 reference scaled by half.
    int width = 540;
    int height = 960;
    /// Ask for an OpenGL ES 3.0 context instead of desktop GL 3.3 core.
    bool es = false;
};

enum class WindowOpenResult { Ok, NoDisplay, Failed };

class DesktopWindow {
public:
    DesktopWindow() = default;
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    /// Opens the window and makes its context current. NoDisplay when there is no
    /// display to open it on; Failed (with `error`) for anything else.
    WindowOpenResult Open(const DesktopWindowOptions& options, std::string* error);

    /// Handles the pending events, feeding `engine`. Returns false once the window
    /// was closed (the engine has then been told to quit).
    bool PumpEvents(Engine& engine);
    /// Tells the engine to quit unless it was told already.
    void NotifyQuitOnce(Engine& engine);

    void Swap();
    /// Drawable size in pixels (the engine's screen).
    Vector2Int DrawableSize() const;
    /// Size in window units (what mouse positions are in).
    Vector2Int WindowSize() const;
    /// Minimised or hidden.
    bool Paused() const { return _paused; }
    bool IsES() const { return _es; }
    float Dpi() const;

    /// Sleeps until the next frame is due at `fps` frames per second (no cap when fps <= 0).
    void WaitForNextFrame(int fps);
    /// Seconds since the window opened, high resolution.
    double Now() const;

    /// Queues a left-button mouse event at a window position, as if the user did
    /// it; it goes through the same handling as real events (scripted input).
    enum class MouseAction { Down, Move, Up };
    void InjectMouse(MouseAction action, Vector2 windowPos);

    /// The steering keys held now (arrow keys and W, A, S, D) as a direction on the screen:
    /// x to the right, y up; unit length, or zero when none (or opposite ones) are held.
    Vector2 SteeringKeys() const;
    /// Escape presses since the last call (key repeats not counted).
    int TakeEscapePresses();
    /// Switches between the window and the desktop's full screen (what F11 does).
    void ToggleFullScreen();
    bool IsFullScreen() const { return _fullScreen; }

private:
    void SetPaused(Engine& engine, bool paused);
    void CancelPointers(Engine& engine);
    void UpdateScreen(Engine& engine);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _es = false;
    bool _paused = false;
    bool _quitNotified = false;
    bool _mouseHeld = false;
    bool _fullScreen = false;
    int _escapes = 0;
    pointers::FingerIds _fingers;
    std::uint64_t _start = 0;
    double _nextFrame = 0.0;
};

} // namespace engine
