#pragma once
// The developer screenshot tool: one moment of the game written at several screen sizes (the
// phones and tablets a store page wants), with or without the screen UI, into a folder:
//
//   carry-factory --screenshots shots --sizes 1080x1920,1242x2688,2048x2732 --frames 600 [--no-ui]
//
// writes shots/1080x1920.png, shots/1242x2688.png, ... (…-noui.png without the UI) after frame 600.
// With --moments 30,360 it writes at each of those frames instead, as shots/f30-1080x1920.png, ...
// Each picture is drawn off screen at its own size, with the UI laid out for that screen.
#include "engine/math/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Batch2D;
class Engine;
class Renderer;
} // namespace engine

namespace carry {

struct ScreenshotSet {
    std::string folder;
    std::vector<engine::Vector2Int> sizes;
    bool withUi = true;
    /// Put before each file name ("f360-"), for sets written at several frames.
    std::string prefix;
};

/// "30,360,900": 1 to 64 frame numbers, each above 0.
bool ParseFrames(const std::string& text, std::vector<long long>& frames, std::string* error);

/// "1080x1920,1242x2688": every size 64 to 8192 pixels a side, at most 16 sizes.
bool ParseSizes(const std::string& text, std::vector<engine::Vector2Int>& sizes, std::string* error);

/// The file a size is written to.
std::string ScreenshotFile(const ScreenshotSet& set, engine::Vector2Int size);

/// Draws the current moment once per size and hands each picture to `write` (the renderer holds
/// it until the next frame). The window's own size is restored afterwards. False when a size
/// could not be drawn or written.
bool WriteScreenshotSet(engine::Engine& engine, engine::Renderer& renderer, engine::Batch2D& batch,
                        const ScreenshotSet& set, const std::function<bool(engine::Batch2D&)>& drawUi,
                        const std::function<bool(engine::Renderer&, const std::string&)>& write,
                        std::string* error);

} // namespace carry
