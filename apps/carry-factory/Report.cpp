/*
 * Sums frame times, draw calls and stage times over a run and prints their averages, and prints
 * where the tagged player stands. Add is called once per drawn frame and Print after the last one;
 * Print only divides the sums, while the mesh, triangle and quad counts come from the stats it is
 * handed. The closing player report goes through the same function as the start report.
 */
#include "apps/carry-factory/Report.h"

#include "engine/core/GameObject.h"

#include <cstdio>

namespace carry {

namespace {
// Frames count from 1, so a run of 600 leaves 590 measured and a run of 10 or fewer prints no
// figures.
constexpr long long SetUpFrames = 10;
}

void FrameFigures::Add(long long frame, double spent, int drawCalls, const FrameStages& stages) {
    if (frame <= SetUpFrames) return;
    _seconds += spent;
    ++_frames;
    _drawCalls += drawCalls;
    _sum.engine += stages.engine;
    _sum.drawList += stages.drawList;
    _sum.drawing += stages.drawing;
    _sum.swap += stages.swap;
    _sum.uiBatch += stages.uiBatch;
}

void FrameFigures::Print(engine::Vector2Int size, const engine::RenderStats& stats) const {
    if (_frames <= 0) return;
    const double ms = _seconds / static_cast<double>(_frames) * 1000.0;
    std::printf("carry-factory: %dx%d, %lld frames measured: %.2f ms per frame (%.1f fps), "
                "%.1f draw calls, %d mesh instances, %d triangles\n",
                size.x, size.y, _frames, ms, 1000.0 / ms,
                static_cast<double>(_drawCalls) / static_cast<double>(_frames), stats.meshInstances,
                stats.triangles);
    // Dividing seconds by thousands of frames gives milliseconds per frame: 2.36 s over 590 frames
    // is 2.36 / 0.59 = 4 ms.
    const double n = static_cast<double>(_frames) / 1000.0;
    std::printf("carry-factory: per frame: engine %.2f ms, draw list %.2f ms, drawing %.2f ms (screen UI "
                "batch %.3f ms, %d screen quads), swap %.2f ms\n",
                _sum.engine / n, _sum.drawList / n, _sum.drawing / n, _sum.uiBatch / n, stats.screenQuads,
                _sum.swap / n);
}

bool ReportPlayer(long long frame, const char* when, bool quietWhenMissing) {
    const engine::GameObject* player = engine::GameObject::FindWithTag("Player");
    if (player) {
        const engine::Vector3 p = player->transform()->Position();
        std::printf("carry-factory: player %s at frame %lld: %.4f %.4f %.4f\n", when, frame, p.x, p.y, p.z);
    } else if (!quietWhenMissing) {
        std::printf("carry-factory: player %s at frame %lld: none\n", when, frame);
    }
    std::fflush(stdout);
    return player != nullptr;
}

void ReportPlayerAtEnd(long long frame, bool startReported) {
    if (!startReported) ReportPlayer(frame, "start");
    ReportPlayer(frame, "end");
}

} // namespace carry
