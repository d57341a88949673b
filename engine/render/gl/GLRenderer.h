#pragma once
// The OpenGL 3.3 / OpenGL ES 3.0 renderer. Needs a current context on the
// calling thread for its whole life (the desktop window makes one).
#include "engine/render/Renderer.h"

#include <memory>

namespace engine {

struct GLRendererOptions {
    /// The context is OpenGL ES 3.0 (shaders get the ES header).
    bool es = false;
};

std::unique_ptr<Renderer> CreateGLRenderer(GLRendererOptions options = {});

} // namespace engine
