#pragma once
// Shader sources in the common subset of GLSL 330 core and GLSL ES 300; the
// version line comes from gl::ShaderPrefix.
namespace engine::shaders {

// Flat-shaded, instanced meshes: one directional light and a sky/ground ambient.
// Every face has vertices of its own carrying the face normal, so the light is the same
// all over a face: it is worked out once per vertex and handed on unblended (`flat`), and
// a pixel only writes it. At phone resolutions that leaves the pixels almost no work.
inline const char* MeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_model0;
layout(location = 3) in vec4 i_model1;
layout(location = 4) in vec4 i_model2;
layout(location = 5) in vec4 i_model3;
layout(location = 6) in vec3 i_normal0;
layout(location = 7) in vec3 i_normal1;
layout(location = 8) in vec3 i_normal2;
layout(location = 9) in vec4 i_color;
uniform mat4 u_viewProj;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
flat out vec4 v_color;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec3 n = normalize(mat3(i_normal0, i_normal1, i_normal2) * a_normal);
    float diffuse = max(dot(n, u_toLight), 0.0);
    vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
    vec3 lit = i_color.rgb * (ambient + u_lightColor * diffuse);
    v_color = vec4(min(lit, vec3(1.0)), 1.0);
    gl_Position = u_viewProj * (model * vec4(a_position, 1.0));
}
)";

inline const char* MeshFragment = R"(
flat in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() {
    o_color = v_color;
}
)";

// Blob shadows: a soft disc per instance on a horizontal surface.
inline const char* BlobVertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_blob;  // centre, radius along x
layout(location = 2) in vec2 i_blob2; // radius along z, strength
uniform mat4 u_viewProj;
out vec2 v_local;
out float v_strength;
void main() {
    v_local = a_corner;
    v_strength = i_blob2.y;
    vec3 p = i_blob.xyz + vec3(a_corner.x * i_blob.w, 0.01, a_corner.y * i_blob2.x);
    gl_Position = u_viewProj * vec4(p, 1.0);
}
)";

inline const char* BlobFragment = R"(
in vec2 v_local;
in float v_strength;
uniform vec4 u_shadowColor; // rgb, opacity
layout(location = 0) out vec4 o_color;
void main() {
    float d = length(v_local);
    float a = (1.0 - smoothstep(0.3, 1.0, d)) * v_strength * u_shadowColor.a;
    if (a <= 0.002) discard;
    o_color = vec4(u_shadowColor.rgb, a);
}
)";

// Textured, text and solid quads, in the world or on the screen, with one vertex shader and a
// fragment shader per kind of texture: a pixel only runs the part its quad needs (a software
// rasteriser runs both sides of a branch that differs within a block of pixels).
// Modes: 0 multiplies by the texture, 1 reads the font's distance field, 2 is solid, 3 is
// distance-field text with a dark rim, so a label reads over light and dark scenery alike.
// A draw without a texture has only solid quads; one with an image has modes 0 and 2; one with
// the font has modes 1, 2 and 3.
inline const char* QuadVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_mode;
uniform mat4 u_matrix;
out vec2 v_uv;
out vec4 v_color;
out float v_mode;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_mode = a_mode;
    gl_Position = u_matrix * vec4(a_position, 1.0);
}
)";

inline const char* QuadSolidFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_mode;
layout(location = 0) out vec4 o_color;
void main() {
    if (v_color.a <= 0.003) discard;
    o_color = v_color;
}
)";

inline const char* QuadImageFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_mode;
uniform sampler2D u_tex;
layout(location = 0) out vec4 o_color;
void main() {
    vec4 t = texture(u_tex, v_uv);
    vec4 c = v_mode < 0.5 ? v_color * t : v_color;
    if (c.a <= 0.003) discard;
    o_color = c;
}
)";

inline const char* QuadTextFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_mode;
uniform sampler2D u_tex;
layout(location = 0) out vec4 o_color;
void main() {
    vec4 c = v_color;
    float d = texture(u_tex, v_uv).r;
    float w = max(fwidth(d) * 0.75, 0.01);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    if (v_mode > 2.5) {
        // The rim spans about a quarter of the field's reach outside the glyph's edge.
        float rim = smoothstep(0.26 - w, 0.26 + w, d);
        c.rgb = mix(vec3(0.07, 0.07, 0.12), c.rgb, fill);
        c.a *= max(fill, rim * 0.85);
    } else if (v_mode < 1.5) {
        c.a *= fill;
    }
    if (c.a <= 0.003) discard;
    o_color = c;
}
)";

} // namespace engine::shaders
