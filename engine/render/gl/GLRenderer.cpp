/*
 * Draws frames with OpenGL from a draw list of 3D objects and a 2D batch of screen quads. A frame
 * runs from BeginFrame through DrawScene and DrawScreen to EndFrame. DrawScene finds a mesh face
 * that may stand in for the clear, then draws opaque instanced meshes, blended shadow blobs and
 * sorted world quads. Meshes, images and the font atlas are uploaded when first needed and kept,
 * while instance and quad data are rebuilt for each pass. World and screen quads share three
 * shader programs, chosen per run of quads. Environment variables read at creation can limit the
 * passes or make frames wait for the GPU.
 */
#include "engine/render/gl/GLRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/BuiltinSprites.h"
#include "engine/render/ViewCover.h"
#include "engine/render/gl/GLApi.h"
#include "engine/render/gl/Shaders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

// Image decoding is compiled privately into this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace engine {

namespace {

// One mesh instance as the vertex attributes read it: the model matrix at float 0, the normal
// matrix at float 16 and the colour at float 25. DrawInstances has these offsets written out as
// numbers, so a change here must be made there too.
struct GpuInstance {
    float model[16];
    float normal[9];
    float color[4];
};
// Padding between the fields would shift the offsets DrawInstances counts in floats, so the size
// is pinned: 16 + 9 + 4 = 29.
static_assert(sizeof(GpuInstance) == 29 * sizeof(float));

// Six floats read as two attributes: the first takes center and radiusX as a vector of four, the
// second radiusZ and strength. The field order therefore has to match the pointers set in
// Initialize.
struct GpuBlob {
    float center[3];
    float radiusX;
    float radiusZ;
    float strength;
};

// A corner of a sprite or glyph, already in world space, so quads with different model matrices
// can share one draw call. DrawWorldQuads writes mode 0 for sprites, 1 for plain text and 3 for
// outlined text.
struct WorldVertex {
    Vector3 position;
    Vector2 uv;
    Color color;
    float mode;
};

// GPU objects of one mesh shape. MeshFor makes them and Release deletes them; copies of this
// struct own nothing.
struct MeshGpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

/// Corners of one flat face share a vertex (same position, same normal), so the
/// GPU shades each once. Faces never share: their normals differ.
void IndexMesh(const MeshData& data, std::vector<MeshVertex>& vertices, std::vector<std::uint16_t>& indices) {
    // Two corners are the same vertex only when all six floats match bit for bit. That keeps
    // equality in step with the hash, which also works on bytes: 0.0 and -0.0 count as different
    // and merely cost an extra vertex.
    struct Key {
        float v[6];
        bool operator==(const Key& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::uint64_t h = 1469598103934665603ull; // 64-bit FNV-1a, also where size_t is 32 bits
            const auto* b = reinterpret_cast<const unsigned char*>(k.v);
            for (std::size_t i = 0; i < sizeof k.v; ++i)
                h = (h ^ b[i]) * 1099511628211ull;
            // Folds the upper half into the lower one, so that a 32-bit size_t still depends on
            // all 64 bits.
            return static_cast<std::size_t>(h ^ (h >> 32));
        }
    };
    std::unordered_map<Key, std::uint16_t, KeyHash> seen;
    vertices.clear();
    indices.clear();
    // Each input corner yields exactly one index, so the triangle order of the source is kept. A
    // box of 36 corners with 4 distinct ones per face ends up with 24 vertices and 36 indices.
    for (const MeshVertex& v : data.vertices) {
        const Key k{{v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z}};
        // The size before insertion is the index the vertex will get if it is new; for a corner
        // seen before, emplace changes nothing and returns the earlier index. Indices have 16
        // bits, so a mesh can have at most 65536 distinct corners.
        auto [it, added] = seen.emplace(k, static_cast<std::uint16_t>(vertices.size()));
        if (added) vertices.push_back(v);
        indices.push_back(it->second);
    }
}

// Returns 0 on failure, with nothing left to delete; GL never uses 0 as the name of a shader. The
// log goes to `error` when the caller gave one.
GLuint Compile(GLenum type, const char* body, bool es, std::string* error) {
    const GLuint s = glCreateShader(type);
    // The version line must come before any other GLSL, so the header is passed as the first of
    // two strings, which GL joins.
    const char* parts[2] = {gl::ShaderPrefix(es), body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles both stages and links them, returning 0 on failure with every shader and program made
// on the way deleted. The message grows from the inside out, as in "mesh shader: vertex shader:
// ...".
GLuint Link(const char* vs, const char* fs, bool es, const char* name, std::string* error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, es, error);
    if (!v) {
        if (error) *error = std::string(name) + ": " + *error;
        return 0;
    }
    const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, es, error);
    if (!f) {
        glDeleteShader(v);
        if (error) *error = std::string(name) + ": " + *error;
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The program keeps what it linked, so the shader objects can go whether or not linking
    // worked. While attached they are only marked, and disappear with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string(name) + ": link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// With a buffer bound, GL takes the pointer arguments of attribute and index calls as byte offsets
// into that buffer.
const void* Offset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// Every method that calls GL, the destructor included, needs the context current in which
// Initialize ran. Passes set the blend, depth and cull state they depend on, so state left by one
// is not meant to be relied on by another without checking both.
class GLRenderer final : public Renderer {
public:
    explicit GLRenderer(GLRendererOptions o) : _glOptions(o) {}
    ~GLRenderer() override { Release(); }

    // Returns false as soon as a shader program cannot be built. Whatever was made by then is
    // still released by the destructor, since handles not yet made are 0. A missing font is not a
    // failure.
    bool Initialize(const RendererOptions& options, std::string* error) override {
        _options = options;
        const bool es = _glOptions.es;
        const auto* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // glGetString may return null, which counts as a hardware renderer: the full clear is then
        // kept, the choice that is right on any device.
        _softwareRaster = rendererName && IsSoftwareRasteriser(rendererName);
        _meshProgram = Link(shaders::MeshVertex, shaders::MeshFragment, es, "mesh shader", error);
        _blobProgram = Link(shaders::BlobVertex, shaders::BlobFragment, es, "shadow shader", error);
        if (!_meshProgram || !_blobProgram) return false;
        const struct {
            const char* fragment;
            const char* name;
        } QuadShaders[QuadKinds] = {{shaders::QuadSolidFragment, "solid quad shader"},
                                    {shaders::QuadImageFragment, "image quad shader"},
                                    {shaders::QuadTextFragment, "text quad shader"}};
        for (int k = 0; k < QuadKinds; ++k) {
            _quadPrograms[k] = Link(shaders::QuadVertex, QuadShaders[k].fragment, es, QuadShaders[k].name, error);
            if (!_quadPrograms[k]) return false;
            _uQuadMatrix[k] = glGetUniformLocation(_quadPrograms[k], "u_matrix");
            // glUniform calls act on the program in use, so it has to be bound before its sampler
            // is set.
            glUseProgram(_quadPrograms[k]);
            // The location is -1 in a program without an active u_tex, in which case there is
            // nothing to set. Texture unit 0 is the one both quad passes activate.
            if (const GLint tex = glGetUniformLocation(_quadPrograms[k], "u_tex"); tex >= 0) glUniform1i(tex, 0);
        }
        glUseProgram(0);

        _uMeshViewProj = glGetUniformLocation(_meshProgram, "u_viewProj");
        _uLightDir = glGetUniformLocation(_meshProgram, "u_toLight");
        _uLightColor = glGetUniformLocation(_meshProgram, "u_lightColor");
        _uAmbientSky = glGetUniformLocation(_meshProgram, "u_ambientSky");
        _uAmbientGround = glGetUniformLocation(_meshProgram, "u_ambientGround");
        _uBlobViewProj = glGetUniformLocation(_blobProgram, "u_viewProj");
        _uBlobColor = glGetUniformLocation(_blobProgram, "u_shadowColor");

        // Made before any mesh, because the vertex arrays of all shapes read their per-instance
        // attributes from this one buffer.
        glGenBuffers(1, &_instanceVbo);

        // Shadow blobs: a unit square, one instance per blob.
        const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glGenVertexArrays(1, &_blobVao);
        glGenBuffers(1, &_blobQuadVbo);
        glGenBuffers(1, &_blobVbo);
        glBindVertexArray(_blobVao);
        glBindBuffer(GL_ARRAY_BUFFER, _blobQuadVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), Offset(0));
        glBindBuffer(GL_ARRAY_BUFFER, _blobVbo);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(GpuBlob), Offset(0));
        // A divisor of 1 advances the attribute once per instance rather than per corner, so all
        // four corners see the same blob.
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GpuBlob), Offset(4 * sizeof(float)));
        glVertexAttribDivisor(2, 1);

        // World quads (sprites, texts).
        glGenVertexArrays(1, &_worldVao);
        glGenBuffers(1, &_worldVbo);
        glBindVertexArray(_worldVao);
        glBindBuffer(GL_ARRAY_BUFFER, _worldVbo);
        SetQuadAttributes(3, sizeof(WorldVertex), offsetof(WorldVertex, uv), offsetof(WorldVertex, color),
                          offsetof(WorldVertex, mode));

        // Screen quads.
        glGenVertexArrays(1, &_screenVao);
        glGenBuffers(1, &_screenVbo);
        glGenBuffers(1, &_screenIbo);
        glBindVertexArray(_screenVao);
        glBindBuffer(GL_ARRAY_BUFFER, _screenVbo);
        // The index buffer binding is part of the vertex array's state, so it has to be made while
        // _screenVao is bound. DrawScreen then gets it back by binding the array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _screenIbo);
        SetQuadAttributes(2, sizeof(Vertex2D), offsetof(Vertex2D, uv), offsetof(Vertex2D, color),
                          offsetof(Vertex2D, mode));
        glBindVertexArray(0);

        const std::uint8_t white[4] = {255, 255, 255, 255};
        // One white pixel leaves a colour multiplied by it unchanged. It stands in wherever a quad
        // has no image or its image could not be read.
        _whiteTexture = MakeTexture(1, 1, GL_RGBA8, GL_RGBA, white, false);

        std::string fontError;
        const auto fontFile =
            _options.fontFile.empty() ? DefaultFontPath(_options.contentRoot) : _options.fontFile;
        // Without a font the renderer still works: DrawWorldQuads skips texts and SyncFontTexture
        // uploads nothing.
        if (!_font.LoadFile(fontFile, &fontError)) Log::Warning("Texts are not drawn: " + fontError);
        // Only the name is reserved here; SyncFontTexture gives it size and pixels. Having its own
        // name even without a font matters, because world runs are told apart as text or image by
        // comparing with it.
        glGenTextures(1, &_fontTexture);
        return true;
    }

    // Call it before BeginFrame, which takes its size from the target chosen here. A width or
    // height of zero or less goes back to framebuffer 0, keeping the offscreen buffers for later
    // use.
    bool UseOffscreenTarget(int width, int height) override {
        if (width <= 0 || height <= 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            _offscreen = false;
            return true;
        }
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
        // Too large a request is refused before anything is bound, so the target in use stays as
        // it was.
        if (width > maxSize || height > maxSize) return false;
        if (!_fbo) {
            glGenFramebuffers(1, &_fbo);
            glGenRenderbuffers(1, &_fboColor);
            glGenRenderbuffers(1, &_fboDepth);
        }
        // Storage is allocated again only when the size changes. Going to the window and back at
        // the same size reuses it.
        if (width != _fboWidth || height != _fboHeight) {
            glBindRenderbuffer(GL_RENDERBUFFER, _fboColor);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glBindRenderbuffer(GL_RENDERBUFFER, _fboDepth);
            // Depth and stencil share one buffer, attached below at the combined point.
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            _fboWidth = width;
            _fboHeight = height;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _fboColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _fboDepth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // An unusable target must not stay bound: drawing falls back to framebuffer 0, and the
        // false result tells the caller so.
        if (!complete) glBindFramebuffer(GL_FRAMEBUFFER, 0);
        _offscreen = complete;
        return complete;
    }

    void BeginFrame(int width, int height) override {
        // The offscreen target's own size wins over the arguments, so the viewport, the screen
        // matrix and ReadPixels all agree with the buffer being drawn into.
        if (_offscreen) {
            width = _fboWidth;
            height = _fboHeight;
        }
        _stats = {};
        // At least one pixel each way, so that dividing by the size and building the screen matrix
        // stay valid for a minimised window.
        _width = std::max(1, width);
        _height = std::max(1, height);
        glViewport(0, 0, _width, _height);
        // glClear obeys both the scissor rectangle and the depth mask. If either were left over
        // from an earlier frame, the clear in DrawScene would miss pixels or leave old depth
        // behind.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
    }

    void DrawScene(const DrawList& list, const CameraView& camera) override {
        const Matrix4x4 viewProj = camera.ViewProjection();
        // A covering face is looked for only when meshes are drawn; with that pass switched off
        // nothing would paint the face, and a clear left out would show the previous frame.
        const bool meshes = (_glOptions.passes & GLPassMeshes) != 0;
        // Under a software rasteriser, a face filling the whole view (the floor under a camera
        // looking down) is drawn first with the depth test passing everywhere: it sets every
        // pixel's colour and depth, which is all the clear would have done, so the clear is left
        // out, or cut to the rows the face leaves. Nothing reads the stencil. A graphics
        // processor keeps its (nearly free) clear.
        _cover = meshes && _softwareRaster ? FindViewCover(list, viewProj, _width, _height, _cover)
                                           : std::nullopt;
        if (!_cover || !_cover->Whole()) {
            glClearColor(camera.clear.r, camera.clear.g, camera.clear.b, 1.f);
            // Stencil is cleared with depth although nothing uses it: they share one buffer, and a
            // clear of both is a plain fill where a clear of depth alone must keep every stencil byte.
            glClearStencil(0);
            if (!_cover) {
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            } else {
                // The face covers a band of whole rows: clear the rows above and below it, with
                // two rows to spare (clearing more than needed is always safe).
                const auto row = [&](float y) { return (y + 1.f) * 0.5f * static_cast<float>(_height); };
                // With 800 rows and a band from -0.5 to 0.5, the edges fall on rows 200 and 600.
                // Bottom becomes 202 and top 598, so rows 0 to 201 and 598 to 799 are cleared,
                // each overlapping the band by two rows.
                const int bottom =
                    std::clamp(static_cast<int>(std::ceil(row(_cover->bottom))) + 2, 0, _height);
                const int top = std::clamp(static_cast<int>(std::floor(row(_cover->top))) - 2, 0, _height);
                glEnable(GL_SCISSOR_TEST);
                // A band that reaches the lower edge has bottom exactly -1, for which the spare
                // rows alone would give 2. The first test keeps that from causing a pointless
                // clear.
                if (_cover->bottom > -1.f && bottom > 0) {
                    glScissor(0, 0, _width, bottom);
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                }
                if (_cover->top < 1.f && top < _height) {
                    glScissor(0, top, _width, _height - top);
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                }
                // The scissor has to be off again before the meshes, or they would be cut to the
                // strip cleared last.
                glDisable(GL_SCISSOR_TEST);
            }
        }
        // Opaque meshes come first because they write the depth that the next two passes test
        // against but leave unchanged. World quads follow the shadows so that they blend over
        // them.
        if (meshes) DrawMeshes(list, viewProj);
        if (_glOptions.passes & GLPassShadows) DrawBlobs(list, viewProj);
        if (_glOptions.passes & GLPassWorldQuads) DrawWorldQuads(list, camera, viewProj);
    }

    // Draws the batch in pixel coordinates over whatever the frame holds, ignoring depth: later
    // quads lie on top. Commands are drawn in order, and each is split further into runs that suit
    // one shader.
    void DrawScreen(const Batch2D& batch) override {
        if (batch.Empty() || !(_glOptions.passes & GLPassScreen)) return;
        // Glyphs added to the atlas since the last upload must reach the texture before quads that
        // refer to them are drawn.
        SyncFontTexture();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha is added up as coverage instead of being weighted by itself. Half-transparent
        // paint over an opaque pixel gives 0.5 + 1 * 0.5 = 1; with the colour factors it would be
        // 0.25 + 0.5 = 0.75, a hole in the target's alpha.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Maps x from 0 to the width and y from 0 to the height, with the origin at the bottom
        // left and y upwards.
        SetQuadMatrix(glm::ortho(0.f, static_cast<float>(_width), 0.f, static_cast<float>(_height)));
        glBindVertexArray(_screenVao);
        glBindBuffer(GL_ARRAY_BUFFER, _screenVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.Vertices().size() * sizeof(Vertex2D)),
                     batch.Vertices().data(), GL_STREAM_DRAW);
        // This writes to _screenIbo only because _screenVao is bound above; the element buffer
        // binding belongs to the vertex array.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(batch.Indices().size() * sizeof(std::uint32_t)),
                     batch.Indices().data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        for (const Batch2DCommand& c : batch.Commands()) {
            if (c.indexCount == 0) continue;
            // Clip rectangles are in the same bottom-left pixel coordinates as the vertices, which
            // is also what glScissor expects, so y is not turned over.
            if (c.clipped) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<GLint>(std::floor(c.clip.x)), static_cast<GLint>(std::floor(c.clip.y)),
                          static_cast<GLsizei>(std::ceil(c.clip.width)),
                          static_cast<GLsizei>(std::ceil(c.clip.height)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            GLuint tex = _whiteTexture;
            QuadKind kind = QuadImage;
            if (c.texture == Batch2D::NoTexture) {
                kind = QuadSolid;
            } else if (c.texture == Batch2D::FontTexture) {
                tex = _fontTexture;
                kind = QuadText;
            } else if (c.texture >= 2) {
                // The first use of a name may load the image and bind its new texture, so this has
                // to come before the bind below.
                tex = SpriteTexture(batch.TextureName(c.texture));
            }
            glBindTexture(GL_TEXTURE_2D, tex);
            // Solid quads batched with textured ones (a panel behind its text, a bar beside its
            // icon) go to the solid shader: it writes the same colour without reading a texture.
            // Runs of quads keep their order, so what overlaps still blends the same way.
            const std::uint32_t end = c.firstIndex + c.indexCount;
            std::uint32_t runStart = c.firstIndex;
            QuadKind runKind = QuadKinds;
            // Steps through quads of six indices and goes one step past the last, where k stays
            // QuadKinds, matches no run and so flushes the final one. For a solid quad and two
            // text quads from index 0: at 6 the solid run (0, 6 indices) is drawn, and at 18 the
            // text run (6, 12 indices).
            for (std::uint32_t q = c.firstIndex; q <= end; q += 6) {
                QuadKind k = QuadKinds;
                if (q < end) k = IsSolidQuad(batch, q) ? QuadSolid : kind;
                // On the first quad runKind is still QuadKinds, so a run starts there; q equals
                // runStart, and nothing is drawn yet.
                if (k == runKind) continue;
                if (q > runStart) DrawQuadRun(runKind, runStart, q - runStart);
                runStart = q;
                runKind = k;
            }
        }
        _stats.screenQuads += static_cast<int>(batch.Indices().size() / 6);
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }

    void EndFrame() override {
        glBindVertexArray(0);
        // Waits until the GPU has finished, so that time measured around a frame includes the
        // drawing itself and not just the queuing of commands.
        if (_glOptions.finishFrames) glFinish();
    }

    // Reads the framebuffer bound at the moment, at the size given to the last BeginFrame, and
    // returns tightly packed RGBA rows. Call it before the target is switched or the window's
    // buffers are swapped.
    std::vector<std::uint8_t> ReadPixels(int& width, int& height) override {
        width = _width;
        height = _height;
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) *
                                       4);
        // No padding at row ends, matching the stride of width * 4 used below.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // GL's rows run bottom to top; images run top to bottom.
        std::vector<std::uint8_t> out(rows.size());
        const std::size_t stride = static_cast<std::size_t>(_width) * 4;
        // With three rows, output row 0 comes from GL row 2, row 1 from row 1 and row 2 from row
        // 0.
        for (int y = 0; y < _height; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * stride,
                        rows.data() + static_cast<std::size_t>(_height - 1 - y) * stride, stride);
        // Every fourth byte from index 3 is an alpha. The picture is returned opaque, whatever
        // alpha the passes left in the target.
        for (std::size_t i = 3; i < out.size(); i += 4)
            out[i] = 255;
        return out;
    }

    const RenderStats& Stats() const override { return _stats; }
    SceneLighting& Lighting() override { return _lighting; }
    FontAtlas& Font() override { return _font; }

private:
    // Describes the quad vertex layout to the vertex array and array buffer bound at the time, so
    // both must be bound first. The position sits at offset 0. Where it has two components, as on
    // screen, GL supplies z = 0 and w = 1, which lets one vertex shader serve both layouts.
    static void SetQuadAttributes(int positionSize, std::size_t stride, std::size_t uv, std::size_t color,
                                  std::size_t mode) {
        const auto s = static_cast<GLsizei>(stride);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, positionSize, GL_FLOAT, GL_FALSE, s, Offset(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s, Offset(uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, s, Offset(color));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, s, Offset(mode));
    }

    // Uploads 8-bit pixels and returns a texture the caller owns. It stays bound to the active
    // unit.
    static GLuint MakeTexture(int w, int h, GLint internalFormat, GLenum format, const void* pixels,
                              bool linear) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // GL assumes rows padded to four bytes by default; these are packed without gaps.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
        // The default minifying filter wants mipmaps, and without them the texture would count as
        // incomplete. None are made here, so a plain filter must be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        // Clamping stops linear filtering at an image's edge from mixing in the opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    }

    void SyncFontTexture() {
        // The atlas is uploaded whole, but only when its revision differs from the one uploaded
        // last, so calling this several times a frame costs almost nothing.
        if (!_font.Loaded() || _font.Revision() == _fontRevision) return;
        _fontRevision = _font.Revision();
        glBindTexture(GL_TEXTURE_2D, _fontTexture);
        // One byte per pixel makes this essential: with the default of 4, an atlas whose width is
        // not a multiple of four would come out skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, _font.Width(), _font.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     _font.Pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    /// Images are read from content Sprites/<name>.png when first drawn.
    GLuint SpriteTexture(const std::string& name) {
        if (name.empty()) return _whiteTexture;
        auto it = _sprites.find(name);
        // Names whose file could not be read are found here too, mapped to the white texture, so
        // the disk is tried and the warning logged only once per name.
        if (it != _sprites.end()) return it->second;
        GLuint tex = _whiteTexture;
        if (IsBuiltinSprite(name)) {
            const SpriteImage img = MakeBuiltinSprite(name);
            tex = MakeTexture(img.width, img.height, GL_RGBA8, GL_RGBA, img.rgba.data(), true);
            _sprites.emplace(name, tex);
            return tex;
        }
        std::filesystem::path file = _options.contentRoot / "Sprites" / name;
        // "button" is read from Sprites/button.png, while a name that already has an extension is
        // used as it is.
        if (!file.has_extension()) file += ".png";
        int w = 0, h = 0, n = 0;
        stbi_set_flip_vertically_on_load(1); // v grows upwards, like screen y
        // The final 4 asks for RGBA whatever the file holds, which is what the upload expects; n
        // receives the file's own channel count and is not needed.
        if (unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 4)) {
            tex = MakeTexture(w, h, GL_RGBA8, GL_RGBA, px, true);
            stbi_image_free(px);
        } else {
            Log::Warning("Sprite \"" + name + "\": cannot read " + file.string() + "; drawn as a plain quad");
        }
        _sprites.emplace(name, tex);
        return tex;
    }

    // Builds the buffers of a shape on first use and returns the cached entry after that.
    // References into an unordered_map stay valid when others are added, so the caller may hold on
    // to the result.
    MeshGpu& MeshFor(const MeshShape& shape) {
        auto it = _meshes.find(shape);
        if (it != _meshes.end()) return it->second;
        std::vector<MeshVertex> vertices;
        std::vector<std::uint16_t> indices;
        IndexMesh(GenerateMesh(shape), vertices, indices);
        MeshGpu g;
        g.indexCount = static_cast<GLsizei>(indices.size());
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        // Bound while the vertex array is, so the array remembers it and DrawInstances need not
        // bind it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              Offset(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              Offset(offsetof(MeshVertex, normal)));
        glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
        // Locations 2 to 5 are the columns of the model matrix, 6 to 8 those of the normal matrix
        // and 9 the colour. They are only enabled here; their pointers depend on where a batch
        // starts in the instance buffer and are set for each draw.
        for (GLuint a = 2; a <= 9; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        return _meshes.emplace(shape, g).first->second;
    }

    // Packs all instances into one buffer, uploads it once, then draws one range of it per batch.
    // Packing and drawing must go through the batches in the same order, as only the running count
    // `first` links them.
    void DrawMeshes(const DrawList& list, const Matrix4x4& viewProj) {
        const std::size_t total = list.InstanceCount();
        if (total == 0) return;
        _instances.resize(total);
        auto pack = [](GpuInstance& g, const MeshInstance& i) {
            std::memcpy(g.model, glm::value_ptr(i.model), sizeof g.model);
            std::memcpy(g.normal, glm::value_ptr(i.normal), sizeof g.normal);
            g.color[0] = i.color.r;
            g.color[1] = i.color.g;
            g.color[2] = i.color.b;
            g.color[3] = i.color.a;
        };
        // The covering face's instance goes first in the buffer, its batch's others after it.
        std::size_t n = 0;
        // The indices are valid because DrawScene has just looked the cover up in this same list;
        // a cover kept from another list must not get here.
        if (_cover) pack(_instances[n++], list.batches[_cover->batch].instances[_cover->instance]);
        for (std::size_t bi = 0; bi < list.batches.size(); ++bi) {
            const auto& instances = list.batches[bi].instances;
            for (std::size_t ii = 0; ii < instances.size(); ++ii)
                if (!_cover || bi != _cover->batch || ii != _cover->instance)
                    pack(_instances[n++], instances[ii]);
        }
        glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
        // Passing the whole size each time gives the buffer fresh storage, so the driver need not
        // wait for draws still reading the old contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(GpuInstance)), _instances.data(),
                     GL_STREAM_DRAW);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // The shadow and world passes turn depth writing off, and meshes depend on it.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Meshes wind with outward cross products in a left-handed world, which the
        // view's z flip mirrors: front faces arrive clockwise.
        glFrontFace(GL_CW);
        glUseProgram(_meshProgram);
        glUniformMatrix4fv(_uMeshViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        // The lighting holds the direction in which the light travels, while the shader wants the
        // one towards it. A direction of zero length cannot be normalised and must not be set.
        const Vector3 toLight = -glm::normalize(_lighting.direction);
        glUniform3f(_uLightDir, toLight.x, toLight.y, toLight.z);
        const float k = _lighting.intensity;
        glUniform3f(_uLightColor, _lighting.lightColor.r * k, _lighting.lightColor.g * k,
                    _lighting.lightColor.b * k);
        glUniform3f(_uAmbientSky, _lighting.ambientSky.r, _lighting.ambientSky.g, _lighting.ambientSky.b);
        glUniform3f(_uAmbientGround, _lighting.ambientGround.r, _lighting.ambientGround.g,
                    _lighting.ambientGround.b);

        std::size_t first = 0;
        if (_cover) {
            // Depth is still written with GL_ALWAYS, while stale values from the last frame are
            // ignored. Within the instance no order is needed: on a box or a plane, the faces left
            // after culling never overlap on screen.
            glDepthFunc(GL_ALWAYS);
            DrawInstances(list.batches[_cover->batch].shape, 0, 1);
            glDepthFunc(GL_LEQUAL);
            first = 1;
        }
        for (std::size_t bi = 0; bi < list.batches.size(); ++bi) {
            const MeshBatch& b = list.batches[bi];
            // The covering instance is already drawn, so its batch has one fewer. With batches of
            // 3 and 2 and the cover in the second, the ranges are 0 (one instance), 1 (three) and
            // 4 (one), together the five packed.
            const std::size_t count = b.instances.size() - (_cover && _cover->batch == bi ? 1 : 0);
            if (count == 0) continue;
            DrawInstances(b.shape, first, count);
            first += count;
        }
        glBindVertexArray(0);
        // The blob pass does not set culling itself, so it relies on this to show its quads
        // whichever way they wind.
        glDisable(GL_CULL_FACE);
    }

    /// Draws `count` instances of a shape from the instance buffer, starting at `first`.
    void DrawInstances(const MeshShape& shape, std::size_t first, std::size_t count) {
        MeshGpu& m = MeshFor(shape);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
        // Neither GL 3.3 core nor ES 3.0 can start an instanced draw at a later instance, so the
        // attribute pointers are moved instead. An instance is 29 * 4 = 116 bytes, so a batch
        // starting at instance 4 begins at byte 464.
        const std::size_t base = first * sizeof(GpuInstance);
        const auto stride = static_cast<GLsizei>(sizeof(GpuInstance));
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + c * 4 * sizeof(float)));
        // The normal matrix is three columns of three floats, following the 16 of the model
        // matrix: floats 16, 19 and 22.
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, stride,
                                  Offset(base + (16 + c * 3) * sizeof(float)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + 25 * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, Offset(0),
                                static_cast<GLsizei>(count));
        ++_stats.drawCalls;
        _stats.meshInstances += static_cast<int>(count);
        _stats.triangles += m.indexCount / 3 * static_cast<int>(count);
    }

    // Draws all shadows with one instanced call, as blended quads over the meshes' depth.
    void DrawBlobs(const DrawList& list, const Matrix4x4& viewProj) {
        if (list.shadows.empty()) return;
        _blobs.resize(list.shadows.size());
        for (std::size_t i = 0; i < list.shadows.size(); ++i) {
            const ShadowBlob& s = list.shadows[i];
            _blobs[i] = {{s.center.x, s.center.y, s.center.z}, s.radiusX, s.radiusZ, s.strength};
        }
        glBindBuffer(GL_ARRAY_BUFFER, _blobVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_blobs.size() * sizeof(GpuBlob)), _blobs.data(),
                     GL_STREAM_DRAW);
        glEnable(GL_DEPTH_TEST);
        // Shadows are tested against the scene but write no depth, so overlapping ones all darken
        // the ground and none hides a later quad.
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative offsets pull the blobs slightly towards the camera in depth, so that one lying
        // on the floor does not flicker against it.
        glPolygonOffset(-1.f, -4.f);
        glEnable(GL_BLEND);
        // Colour is blended, but the target's alpha is left exactly as it was.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glUseProgram(_blobProgram);
        glUniformMatrix4fv(_uBlobViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        const Color& c = _lighting.shadowColor;
        glUniform4f(_uBlobColor, c.r, c.g, c.b, _lighting.shadowOpacity);
        glBindVertexArray(_blobVao);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(_blobs.size()));
        ++_stats.drawCalls;
        _stats.shadowBlobs = static_cast<int>(_blobs.size());
        glBindVertexArray(0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
    }

    // Sort entry for a sprite or a text, so both kinds can be ordered together. `index` points
    // into list.texts when `text` is set and into list.sprites otherwise.
    struct WorldItem {
        float depth;
        int order;
        bool text;
        std::size_t index;
    };

    // Sorts sprites and texts together, turns them into world-space triangles on the processor,
    // and draws each stretch of equal texture with one call. The order of the quads is the order
    // of blending, so it is never changed to save calls.
    void DrawWorldQuads(const DrawList& list, const CameraView& camera, const Matrix4x4& viewProj) {
        if (list.sprites.empty() && list.texts.empty()) return;
        SyncFontTexture();
        const Vector3 camPos = camera.Position(), camFwd = camera.Forward();
        const Vector3 camRight = camera.Right(), camUp = camera.Up();
        _items.clear();
        // Depth is the distance along the camera's forward direction, not the straight line to the
        // object, so objects side by side in one plane facing the camera get equal depths.
        for (std::size_t i = 0; i < list.sprites.size(); ++i)
            _items.push_back({glm::dot(Vector3(list.sprites[i].model[3]) - camPos, camFwd),
                              list.sprites[i].sortingOrder, false, i});
        for (std::size_t i = 0; i < list.texts.size(); ++i)
            _items.push_back({glm::dot(Vector3(list.texts[i].model[3]) - camPos, camFwd),
                              list.texts[i].sortingOrder, true, i});
        // Sorting order first, then back to front.
        std::stable_sort(_items.begin(), _items.end(), [](const WorldItem& a, const WorldItem& b) {
            // Of items with order and depth (0, 5), (0, 9) and (1, 20), the one at 9 is drawn
            // first, then the one at 5, and the one at 20 last, although it is farthest. Full ties
            // keep their list order, sprites before texts.
            if (a.order != b.order) return a.order < b.order;
            return a.depth > b.depth;
        });

        _worldVertices.clear();
        _runs.clear();
        auto corner = [&](const Matrix4x4& model, bool face, Vector2 local) {
            if (!face) return Vector3(model * Vector4(local.x, local.y, 0.f, 1.f));
            // Facing the camera drops the model's rotation and keeps only its position and scale,
            // read from the lengths of the matrix columns. With a scale of 2, a corner at local x
            // = 0.5 lies one unit along the camera's right.
            const Vector3 scale(glm::length(Vector3(model[0])), glm::length(Vector3(model[1])), 1.f);
            return Vector3(model[3]) + camRight * (local.x * scale.x) + camUp * (local.y * scale.y);
        };
        auto quad = [&](GLuint tex, const Vector3(&p)[4], const Vector2(&uv)[4], Color c, float mode) {
            // A quad joins the current run only if it uses the same texture as the one before it.
            // Sprites A, A, B, A therefore take three runs.
            if (_runs.empty() || _runs.back().texture != tex)
                _runs.push_back({tex, static_cast<GLint>(_worldVertices.size()), 0});
            // Two triangles over corners listed around the quad, sharing the diagonal from 0 to 2.
            // This pass draws without an index buffer, so two corners are repeated.
            static constexpr int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k : order)
                _worldVertices.push_back({p[k], uv[k], c, mode});
            _runs.back().count += 6;
        };
        for (const WorldItem& item : _items) {
            if (!item.text) {
                const SpriteDraw& s = list.sprites[item.index];
                // The pivot is a fraction of the size and lands on the object's origin: a width of
                // 2 gives -1 to 1 for pivot 0.5, and 0 to 2 for pivot 0.
                const float x0 = -s.pivot.x * s.size.x, x1 = x0 + s.size.x;
                const float y0 = -s.pivot.y * s.size.y, y1 = y0 + s.size.y;
                const Vector3 p[4] = {
                    corner(s.model, s.faceCamera, {x0, y0}), corner(s.model, s.faceCamera, {x1, y0}),
                    corner(s.model, s.faceCamera, {x1, y1}), corner(s.model, s.faceCamera, {x0, y1})};
                // Flipping swaps the texture edges and leaves the corners alone, so a flipped
                // sprite stays in the same place even with an off-centre pivot.
                const float u0 = s.flipX ? 1.f : 0.f, u1 = 1.f - u0, v0 = s.flipY ? 1.f : 0.f, v1 = 1.f - v0;
                const Vector2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
                const GLuint tex = s.sprite.empty() ? _whiteTexture : SpriteTexture(s.sprite);
                quad(tex, p, uv, s.color, 0.f);
                ++_stats.sprites;
            } else {
                const TextDraw& t = list.texts[item.index];
                if (!_font.Loaded()) continue;
                TextLayoutOptions o;
                o.size = t.lineHeight;
                o.anchor = t.anchor;
                o.alignment = t.alignment;
                o.lineSpacing = t.lineSpacing;
                LayoutText(_font, t.text, o, _layout);
                for (const GlyphQuad& g : _layout.quads) {
                    const Vector3 p[4] = {corner(t.model, t.faceCamera, g.min),
                                          corner(t.model, t.faceCamera, {g.max.x, g.min.y}),
                                          corner(t.model, t.faceCamera, g.max),
                                          corner(t.model, t.faceCamera, {g.min.x, g.max.y})};
                    const Vector2 uv[4] = {g.uv0, {g.uv1.x, g.uv0.y}, g.uv1, {g.uv0.x, g.uv1.y}};
                    quad(_fontTexture, p, uv, t.color, t.outline ? 3.f : 1.f);
                }
                ++_stats.texts;
            }
        }
        SyncFontTexture(); // layouts may have baked new glyphs
        // Texts without visible glyphs, or without a font, can leave nothing to draw. Returning
        // here leaves the GL state untouched.
        if (_worldVertices.empty()) return;
        glEnable(GL_DEPTH_TEST);
        // Meshes in front still hide the quads, but the quads write no depth: the transparent
        // parts of one would otherwise cut holes into those drawn after it.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        SetQuadMatrix(viewProj);
        glBindVertexArray(_worldVao);
        glBindBuffer(GL_ARRAY_BUFFER, _worldVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_worldVertices.size() * sizeof(WorldVertex)),
                     _worldVertices.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        for (const Run& r : _runs) {
            // Sprites multiply their image (mode 0); texts read the font.
            UseQuadProgram(r.texture == _fontTexture ? QuadText : QuadImage);
            glBindTexture(GL_TEXTURE_2D, r.texture);
            glDrawArrays(GL_TRIANGLES, r.first, r.count);
            ++_stats.drawCalls;
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }

    void Release() {
        // Deleting needs the GL context that made these objects, so the renderer has to be
        // destroyed before its context.
        for (auto& [shape, m] : _meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        _meshes.clear();
        // Unreadable sprites share the white texture, which is deleted once further down.
        for (auto& [name, tex] : _sprites)
            if (tex != _whiteTexture) glDeleteTextures(1, &tex);
        _sprites.clear();
        const GLuint buffers[] = {_instanceVbo, _blobQuadVbo, _blobVbo, _worldVbo, _screenVbo, _screenIbo};
        for (GLuint b : buffers)
            if (b) glDeleteBuffers(1, &b);
        const GLuint arrays[] = {_blobVao, _worldVao, _screenVao};
        for (GLuint a : arrays)
            if (a) glDeleteVertexArrays(1, &a);
        if (_fbo) {
            glDeleteFramebuffers(1, &_fbo);
            glDeleteRenderbuffers(1, &_fboColor);
            glDeleteRenderbuffers(1, &_fboDepth);
        }
        if (_whiteTexture) glDeleteTextures(1, &_whiteTexture);
        if (_fontTexture) glDeleteTextures(1, &_fontTexture);
        for (GLuint p : {_meshProgram, _blobProgram, _quadPrograms[0], _quadPrograms[1], _quadPrograms[2]})
            if (p) glDeleteProgram(p);
    }

    // Consecutive vertices of _worldVertices drawn with one texture; `first` and `count` are in
    // vertices, six to a quad.
    struct Run {
        GLuint texture;
        GLint first;
        GLsizei count;
    };

    GLRendererOptions _glOptions;
    RendererOptions _options;
    SceneLighting _lighting;
    RenderStats _stats;
    FontAtlas _font;
    // Revision of the atlas now held by _fontTexture, compared in SyncFontTexture.
    std::uint64_t _fontRevision = 0;
    int _width = 1, _height = 1;

    // QuadKinds is the number of kinds, used for array sizes, and doubles as "no kind" in
    // DrawScreen's run loop. The order of the others must match the QuadShaders table in
    // Initialize.
    enum QuadKind { QuadSolid, QuadImage, QuadText, QuadKinds };
    /// Sets the quad programs' matrix; the next quad draw picks its program.
    void SetQuadMatrix(const Matrix4x4& m) {
        // Uniforms belong to a program, so each of the three needs its own copy of the matrix.
        for (int k = 0; k < QuadKinds; ++k) {
            glUseProgram(_quadPrograms[k]);
            glUniformMatrix4fv(_uQuadMatrix[k], 1, GL_FALSE, glm::value_ptr(m));
        }
        // Other passes change the program in use without noting it here, so what was remembered is
        // dropped. Every quad pass has to call SetQuadMatrix first for this reason.
        _quadInUse = -1;
    }
    static bool IsSolidQuad(const Batch2D& batch, std::uint32_t firstIndex) {
        // Only the quad's first vertex is looked at, which relies on all its corners having the
        // same mode.
        const float mode = batch.Vertices()[batch.Indices()[firstIndex]].mode;
        return mode == static_cast<float>(FillMode::Solid);
    }
    void DrawQuadRun(QuadKind kind, std::uint32_t firstIndex, std::uint32_t count) {
        UseQuadProgram(kind);
        // The index offset is in bytes: a run starting at index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       Offset(firstIndex * sizeof(std::uint32_t)));
        ++_stats.drawCalls;
    }
    void UseQuadProgram(QuadKind kind) {
        // Skips needless program switches between runs. It holds only while nothing else calls
        // glUseProgram after SetQuadMatrix; loading a sprite in between does not.
        if (_quadInUse == kind) return;
        glUseProgram(_quadPrograms[kind]);
        _quadInUse = kind;
    }

    GLuint _meshProgram = 0, _blobProgram = 0;
    GLuint _quadPrograms[QuadKinds] = {0, 0, 0};
    // GL silently ignores a uniform set at location -1, so one that a shader does not use needs no
    // special case.
    GLint _uQuadMatrix[QuadKinds] = {-1, -1, -1};
    int _quadInUse = -1;
    GLint _uMeshViewProj = -1, _uLightDir = -1, _uLightColor = -1, _uAmbientSky = -1, _uAmbientGround = -1;
    GLint _uBlobViewProj = -1, _uBlobColor = -1;
    GLuint _instanceVbo = 0;
    GLuint _blobVao = 0, _blobQuadVbo = 0, _blobVbo = 0;
    GLuint _worldVao = 0, _worldVbo = 0;
    GLuint _screenVao = 0, _screenVbo = 0, _screenIbo = 0;
    GLuint _whiteTexture = 0, _fontTexture = 0;
    GLuint _fbo = 0, _fboColor = 0, _fboDepth = 0;
    // Size of the storage allocated for the offscreen buffers, kept while the window is the
    // target.
    int _fboWidth = 0, _fboHeight = 0;
    bool _offscreen = false;
    /// The instance whose face fills the view this frame (and the first guess for the next).
    std::optional<ViewCover> _cover;
    /// The pixels are drawn by the processor: a clear costs as much as drawing.
    bool _softwareRaster = false;

    std::unordered_map<MeshShape, MeshGpu, MeshShapeHash> _meshes;
    std::unordered_map<std::string, GLuint> _sprites;
    // These vectors are refilled on each use and kept between frames only for their capacity,
    // which saves allocating every frame.
    std::vector<GpuInstance> _instances;
    std::vector<GpuBlob> _blobs;
    std::vector<WorldItem> _items;
    std::vector<WorldVertex> _worldVertices;
    std::vector<Run> _runs;
    TextLayoutResult _layout;
};

} // namespace

// Lets environment variables override the options for measuring. CF_GL_FINISH counts as on for any
// value except an empty one and "0"; CF_GL_PASSES is a comma-separated list of passes to draw.
void ReadGLMeasurementOptions(GLRendererOptions& options) {
    if (const char* finish = std::getenv("CF_GL_FINISH"); finish && *finish && std::strcmp(finish, "0") != 0)
        options.finishFrames = true;
    const char* passes = std::getenv("CF_GL_PASSES");
    if (!passes || !*passes) return;
    static constexpr struct {
        std::string_view name;
        unsigned bit;
    } Names[] = {{"meshes", GLPassMeshes},
                 {"shadows", GLPassShadows},
                 {"world", GLPassWorldQuads},
                 {"screen", GLPassScreen},
                 {"none", 0u}};
    unsigned mask = 0;
    std::string_view rest(passes);
    // "meshes,world" is read as "meshes" and then "world". Names must match exactly, so a space
    // after the comma makes a name unknown; a comma at the very end is harmless, because nothing
    // is left to read.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        bool known = false;
        for (const auto& n : Names)
            if (n.name == name) {
                // "none" adds no bit: alone it switches every pass off, and beside other names it
                // has no effect.
                mask |= n.bit;
                known = true;
            }
        if (!known) {
            // One unknown name discards the whole list and leaves options.passes as the caller set
            // it, so a typing error cannot silently drop a pass. The name is cut to 40 characters
            // for the log.
            Log::Warning("CF_GL_PASSES: unknown pass \"" + std::string(name).substr(0, 40) +
                         "\" (known: meshes, shadows, world, screen, none); every pass is drawn");
            return;
        }
    }
    options.passes = mask;
    Log::Warning("CF_GL_PASSES: drawing only some passes (a measurement run)");
}

std::unique_ptr<Renderer> CreateGLRenderer(GLRendererOptions options) {
    // The options are a copy, so the overrides affect this renderer only. The result still needs
    // Initialize before it can draw.
    ReadGLMeasurementOptions(options);
    return std::make_unique<GLRenderer>(options);
}

} // namespace engine
