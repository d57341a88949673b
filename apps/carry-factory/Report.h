#pragma once
// What a run of carry-factory prints for measurements and the smoke test: the frame figures at exit
// (--report) and where the player stands (--report-player).
#include "engine/math/Types.h"
#include "engine/render/Renderer.h"

namespace carry {

/// The stages of one frame, in seconds.
struct FrameStages {
    double engine = 0;   ///< the engine's frame
    double drawList = 0; ///< building the draw list
    double drawing = 0;  ///< scene, screen UI and submission
    double swap = 0;     ///< presenting
    double uiBatch = 0;  ///< the screen UI batch alone (part of drawing)
};

/// Frame time, draw calls and stages, over every frame after the first few (shader and mesh set-up).
class FrameFigures {
public:
    void Add(long long frame, double spent, int drawCalls, const FrameStages& stages);
    /// Two lines on stdout; nothing when no frame was measured.
    void Print(engine::Vector2Int size, const engine::RenderStats& stats) const;

private:
    double _seconds = 0.0;
    long long _frames = 0;
    long long _drawCalls = 0;
    FrameStages _sum;
};

/// One line a smoke test can read: where the object tagged "Player" stands, in world units.
/// Returns whether there was one.
bool ReportPlayer(long long frame, const char* when, bool quietWhenMissing = false);
/// The closing report; a start that never came (no player all along) is reported as missing.
void ReportPlayerAtEnd(long long frame, bool startReported);

} // namespace carry
