/*
 * Keeps recent frame times in a ring and prints them, with the renderer's counters, on a dark
 * panel. Once the ring is full a new time overwrites the oldest, and the average, worst and rate
 * are worked out from the stored samples on request. The panel is sized from the measured text and
 * filled before the text, so the letters land on top.
 */
#include "engine/render/StatsOverlay.h"

#include <algorithm>
#include <cstdio>

namespace engine {

void FrameTimer::Add(float seconds) {
    _samples[static_cast<std::size_t>(_next)] = seconds;
    _next = (_next + 1) % static_cast<int>(_samples.size());
    // Stops at the ring's size. Until then the filled slots are exactly the first _count, so the
    // loops below can start at index 0.
    _count = std::min(_count + 1, static_cast<int>(_samples.size()));
}

float FrameTimer::AverageMs() const {
    if (_count == 0) return 0.f;
    float sum = 0.f;
    for (int i = 0; i < _count; ++i)
        sum += _samples[static_cast<std::size_t>(i)];
    return sum / static_cast<float>(_count) * 1000.f;
}

float FrameTimer::WorstMs() const {
    float worst = 0.f;
    for (int i = 0; i < _count; ++i)
        worst = std::max(worst, _samples[static_cast<std::size_t>(i)]);
    return worst * 1000.f;
}

float FrameTimer::Fps() const {
    const float ms = AverageMs();
    // The rate of the mean time, not the mean of the rates: frames of 10 and 30 ms give 20 ms and
    // 50 fps.
    return ms > 0.f ? 1000.f / ms : 0.f;
}

void DrawStatsOverlay(Batch2D& batch, const FrameTimer& timer, const RenderStats& s) {
    char lines[3][96];
    std::snprintf(lines[0], sizeof lines[0], "%.1f fps  %.2f ms (worst %.1f)", timer.Fps(), timer.AverageMs(),
                  timer.WorstMs());
    std::snprintf(lines[1], sizeof lines[1], "draw calls %d  instances %d", s.drawCalls, s.meshInstances);
    std::snprintf(lines[2], sizeof lines[2], "triangles %d  blobs %d  texts %d", s.triangles, s.shadowBlobs,
                  s.texts);
    // Sized for the screen: readable on a phone-sized window and on 1080 x 1920.
    const float size = std::max(12.f, static_cast<float>(batch.Height()) / 60.f);
    const float pad = size * 0.4f;
    const float lineStep = size * 1.25f;
    const float top = static_cast<float>(batch.Height()) - pad;
    float width = 0.f;
    for (auto& l : lines) {
        if (!batch.Font()) break;
        width = std::max(width, MeasureText(*batch.Font(), l, {.size = size}).x);
    }
    // At a height of 1920, size is 32 and pad 12.8, so the panel spans y 1780.8 to 1913.6.
    batch.FillRect({pad * 0.5f, top - lineStep * 3.f - pad * 0.5f, width + pad * 2.f, lineStep * 3.f + pad},
                   {0.f, 0.f, 0.f, 0.55f});
    for (int i = 0; i < 3; ++i)
        batch.Text(lines[i], {pad * 1.5f, top - lineStep * static_cast<float>(i)}, size, {1.f, 1.f, 1.f, 1.f},
                   TextAnchorPoint::UpperLeft);
}

} // namespace engine
