#pragma once
// The window's run: open the window and the engine, load the first scene (or the demo), then one
// loop of input, frame, drawing and presenting until the player closes the window, the game quits
// or the fixed frame count is reached.
#include "apps/carry-factory/Options.h"

namespace carry {

/// The exit code: 0, 1 when something could not be done (reported on stderr), 2 without a display.
int RunGame(const Options& options);

} // namespace carry
