#pragma once
// The renderer: draws a frame's DrawList through a camera, then the screen
// batch on top. Implementations own every graphics-API call; the rest of the
// engine and the game only see this interface.
//
// A frame:
//   renderer.BeginFrame(width, height);            // drawable size in pixels
//   BuildDrawList(drawList);                       // from the loaded scenes
//   renderer.DrawScene(drawList, FindMainCameraView(aspect));
//   renderer.DrawScreen(batch);                    // UI, overlay
//   renderer.EndFrame();                           // then the host swaps buffers
#include "engine/math/Types.h"
#include "engine/render/Batch2D.h"
#include "engine/render/CameraView.h"
#include "engine/render/DrawList.h"
#include "engine/render/TextLayout.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// One directional light and a sky/ground ambient: the whole lighting model. A
/// DirectionalLight in the scene replaces the light's direction, colour and intensity.
struct SceneLighting {
    /// Direction the light travels (from the light into the scene).
    Vector3 direction{-0.4f, -1.f, 0.8f};
    Color lightColor{1.f, 0.97f, 0.92f, 1.f};
    float intensity = 0.5f;
    // Sky plus light is about 1 on a top face, so pastel colours keep their tone.
    Color ambientSky{0.62f, 0.63f, 0.68f, 1.f};
    Color ambientGround{0.46f, 0.44f, 0.52f, 1.f};
    Color shadowColor{0.25f, 0.22f, 0.35f, 1.f};
    float shadowOpacity = 0.45f;
};

struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0;
    int triangles = 0;
    int shadowBlobs = 0;
    int sprites = 0;
    int texts = 0;
    int screenQuads = 0;
};

struct RendererOptions {
    /// Where Fonts/ and Sprites/ are read from.
    std::filesystem::path contentRoot;
    /// The font for world texts and the screen; empty picks the shipped one.
    std::filesystem::path fontFile;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    /// Compiles shaders, makes meshes, loads the font. False (with a reason) on failure.
    virtual bool Initialize(const RendererOptions& options, std::string* error) = 0;
    virtual void BeginFrame(int width, int height) = 0;
    /// Later frames draw into an image of this size instead of the window (and ReadPixels reads
    /// it), so a picture can be larger than the window; 0 x 0 goes back to the window. False
    /// when the graphics API cannot make one that large.
    virtual bool UseOffscreenTarget(int width, int height) = 0;
    virtual void DrawScene(const DrawList& list, const CameraView& camera) = 0;
    virtual void DrawScreen(const Batch2D& batch) = 0;
    virtual void EndFrame() = 0;
    /// The frame drawn so far as RGBA8, top row first.
    virtual std::vector<std::uint8_t> ReadPixels(int& width, int& height) = 0;

    /// Counters of the last frame (reset by BeginFrame).
    virtual const RenderStats& Stats() const = 0;
    virtual SceneLighting& Lighting() = 0;
    /// The font shared by world texts and the screen batch.
    virtual FontAtlas& Font() = 0;
};

} // namespace engine
