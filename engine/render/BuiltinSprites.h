#pragma once
// Images the renderer makes itself, so the UI has round shapes before any image
// files exist: name them like files under Sprites/.
//   "builtin/Circle"       a filled disc (joystick handle, dots)
//   "builtin/Ring"         a circle outline (joystick background)
//   "builtin/RoundedRect"  a rectangle with round corners, for 9-slicing (buttons, panels)
//   "builtin/Arrow"        a triangle pointing up (the joystick's direction arrow)
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

struct SpriteImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // rows bottom to top
    /// For 9-slicing: the corner size as a fraction of the image (0 when not sliced).
    float border = 0.f;
};

/// The built-in image of a name, or an empty image when the name is not built in.
SpriteImage MakeBuiltinSprite(std::string_view name);
bool IsBuiltinSprite(std::string_view name);

} // namespace engine
