#pragma once
// The frame-time and draw-call overlay (the window's --stats flag).
#include "engine/render/Batch2D.h"
#include "engine/render/Renderer.h"

#include <array>

namespace engine {

/// Rolling frame times over the last 120 frames.
class FrameTimer {
public:
    void Add(float seconds);
    float AverageMs() const;
    float WorstMs() const;
    float Fps() const;
    int Count() const { return _count; }

private:
    std::array<float, 120> _samples{};
    int _next = 0;
    int _count = 0;
};

/// Draws a small panel in the top-left corner.
void DrawStatsOverlay(Batch2D& batch, const FrameTimer& timer, const RenderStats& stats);

} // namespace engine
