#pragma once
// A small scene built in code, shown when the content has no scenes yet: a
// floor, some boxes, a capsule that walks where the pointer drags it, coins and
// a world text. With `boxes` > 0 it also lays out a grid of that many boxes and
// coins (the renderer measurement scene).
namespace engine {
class Batch2D;
}

namespace carry {

void BuildDemoScene(int boxes);
/// The demo's screen: a level badge, and the joystick while the pointer is held.
void DrawDemoUI(engine::Batch2D& batch);

} // namespace carry
