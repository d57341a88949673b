/*
 * Parses the size and frame lists of the screenshot options and draws one moment of the game at
 * each size. Both parsers clear their output first and stop at the first bad item, so the list is
 * only usable when they return true. The drawing pretends to the engine that the screen has the
 * picture's size, draws scene and UI off screen, and hands the result to the caller's writer
 * before putting the window's values back.
 */
#include "apps/carry-factory/Screenshots.h"

#include "engine/core/Engine.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"

#include <sstream>

namespace carry {

bool ParseSizes(const std::string& text, std::vector<engine::Vector2Int>& sizes, std::string* error) {
    sizes.clear();
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        std::istringstream in(item);
        // For "1080x1920" this reads 1080, 'x' and 1920, and the read into `extra` must then fail;
        // "1080x1920p" is refused because the 'p' is still there.
        if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || (in >> extra) || w < 64 || h < 64 || w > 8192 ||
            h > 8192) {
            if (error)
                *error =
                    "--sizes: expected WxH[,WxH...] with sides of 64 to 8192 pixels, got \"" + item + "\"";
            return false;
        }
        sizes.push_back({w, h});
    }
    // Empty text yields no items at all, so it gets past the loop and is caught here.
    if (sizes.empty() || sizes.size() > 16) {
        if (error) *error = "--sizes: give 1 to 16 sizes, for example 1080x1920,2048x2732";
        return false;
    }
    return true;
}

bool ParseFrames(const std::string& text, std::vector<long long>& frames, std::string* error) {
    frames.clear();
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        long long f = 0;
        char extra = 0;
        std::istringstream in(item);
        // An empty item, as in "30,,360", fails the first read; the upper limit is 100 million.
        if (!(in >> f) || (in >> extra) || f <= 0 || f > 100000000) {
            if (error) *error = "--moments: expected frame numbers above 0, got \"" + item + "\"";
            return false;
        }
        frames.push_back(f);
    }
    if (frames.empty() || frames.size() > 64) {
        if (error) *error = "--moments: give 1 to 64 frame numbers, for example 30,360,900";
        return false;
    }
    return true;
}

std::string ScreenshotFile(const ScreenshotSet& set, engine::Vector2Int size) {
    std::string name = set.prefix;
    name += std::to_string(size.x);
    name += 'x';
    name += std::to_string(size.y);
    if (!set.withUi) name += "-noui";
    name += ".png";
    return set.folder.empty() ? name : set.folder + "/" + name;
}

bool WriteScreenshotSet(engine::Engine& engine, engine::Renderer& renderer, engine::Batch2D& batch,
                        const ScreenshotSet& set, const std::function<bool(engine::Batch2D&)>& drawUi,
                        const std::function<bool(engine::Renderer&, const std::string&)>& write,
                        std::string* error) {
    auto& app = engine.App();
    // Saved before the loop, because each size overwrites these fields in the live application
    // state.
    const int windowW = app.screenWidth, windowH = app.screenHeight;
    const engine::Rect windowSafe = app.safeArea;
    bool ok = true;
    engine::DrawList list;
    for (const engine::Vector2Int size : set.sizes) {
        if (!renderer.UseOffscreenTarget(size.x, size.y)) {
            if (error)
                *error =
                    "cannot draw a " + std::to_string(size.x) + "x" + std::to_string(size.y) + " picture";
            ok = false;
            // One impossible size does not stop the others; the result stays false and `error`
            // names the last size that failed.
            continue;
        }
        // The UI lays itself out for the screen it is drawn on.
        app.screenWidth = size.x;
        app.screenHeight = size.y;
        app.safeArea = engine::Rect{0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
        renderer.BeginFrame(size.x, size.y);
        engine::BuildDrawList(list);
        renderer.DrawScene(
            list, engine::FindMainCameraView(static_cast<float>(size.x) / static_cast<float>(size.y)));
        batch.Begin(size.x, size.y);
        if (set.withUi) drawUi(batch);
        renderer.DrawScreen(batch);
        renderer.EndFrame();
        // A failed write sets only the result, not `error`, so the caller needs its own wording
        // for that case.
        if (!write(renderer, ScreenshotFile(set, size))) ok = false;
    }
    renderer.UseOffscreenTarget(0, 0);
    app.screenWidth = windowW;
    app.screenHeight = windowH;
    app.safeArea = windowSafe;
    return ok;
}

} // namespace carry
