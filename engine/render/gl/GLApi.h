#pragma once
// The OpenGL entry points the renderer uses: desktop GL 3.3 core, or OpenGL ES 3.0
// in the web build. Only files under engine/render/gl include this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif

namespace engine::gl {

/// First lines of every shader: the sources are written once in the common
/// subset of GLSL 330 core and GLSL ES 300, and get the right header here.
inline const char* ShaderPrefix(bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

} // namespace engine::gl
