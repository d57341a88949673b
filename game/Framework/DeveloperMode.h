#pragma once
// Whether this run is a developer's (`carry-factory --dev`): only then do the developer overlay
// and its buttons (next level, reset the game, money) stay on screen. Set once by the program
// before the engine boots; a normal run never shows them.
//
// Process-wide state: one flag, false at start.
class DeveloperMode {
public:
    DeveloperMode() = delete;
    static bool IsOn() { return _on; }
    static void Set(bool on) { _on = on; }

private:
    static inline bool _on = false;
};
