#pragma once
// Scripted pointer input for demos and smoke tests: mouse presses, moves and
// releases at given frames, in fractions of the window (0..1, origin bottom-left).
//
// Script files hold one event per line, '#' starts a comment:
//   # frame action x y
//   20 down 0.5 0.2
//   21 move 0.5 0.25
//   80 up 0.5 0.4
#include "engine/math/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace carry {

struct ScriptedEvent {
    enum class Action { Down, Move, Up } action;
    long long frame;
    engine::Vector2 at; // 0..1 of the window, origin bottom-left
};

/// Parses a script; on a bad line returns false with "<name>:<line>: <reason>" in `error`.
bool ParseInputScript(std::string_view text, std::string_view name, std::vector<ScriptedEvent>& out,
                      std::string* error);

/// A press at `from` on `startFrame`, a straight move to `to` over `frames` frames, then held.
/// `spec` is "x1,y1,x2,y2" in fractions of the window.
bool MakeDrag(std::string_view spec, long long startFrame, int frames, std::vector<ScriptedEvent>& out,
              std::string* error);

} // namespace carry
