#pragma once
// The OpenGL 3.3 / OpenGL ES 3.0 renderer. Needs a current context on the
// calling thread for its whole life (the desktop window makes one).
#include "engine/render/Renderer.h"

#include <memory>

namespace engine {

/// The passes of a frame, for measuring what each one costs (scripts/fill.sh).
enum GLPass : unsigned {
    GLPassMeshes = 1u << 0,
    GLPassShadows = 1u << 1,
    GLPassWorldQuads = 1u << 2, ///< sprites and texts in the world
    GLPassScreen = 1u << 3,     ///< the screen UI
    GLPassAll = 0xFu,
};

struct GLRendererOptions {
    /// The context is OpenGL ES 3.0 (shaders get the ES header).
    bool es = false;
    /// Passes drawn; the frame is cleared either way. Measurements only.
    unsigned passes = GLPassAll;
    /// EndFrame waits until the frame is drawn, so the drawing's cost shows where it is spent
    /// (a software rasteriser otherwise does the work inside the buffer swap). Measurements only.
    bool finishFrames = false;
};

/// Measurement runs set these from the environment: CF_GL_PASSES (a comma-separated list of
/// meshes, shadows, world, screen, or none) and CF_GL_FINISH=1. Unset, nothing changes.
void ReadGLMeasurementOptions(GLRendererOptions& options);

/// Makes the renderer, with ReadGLMeasurementOptions applied to `options`.
std::unique_ptr<Renderer> CreateGLRenderer(GLRendererOptions options = {});

} // namespace engine
