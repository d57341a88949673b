/*
 * Holds the field lists of the drawing components, their registration, and the two steps that turn
 * a MeshRenderer's settings into a shared unit mesh and the matrix that sizes it.
 */
#include "engine/render/RenderComponents.h"

#include "engine/content/Registry.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

void MeshRenderer::Serialize(Fields& f) {
    f("mesh", mesh)("size", size)("center", center)("segments", segments)("color", color)(
        "castShadow", castShadow)("receiveShadow", receiveShadow);
}

// The aspect comes from the size, so a capsule of size (1, 2, 1) gets a mesh squeezed by 2 that
// the scale stretches back to round caps. Without any width it falls back to 2.
MeshShape MeshRenderer::Shape() const {
    const float across = std::max(std::abs(size.x), std::abs(size.z));
    const float aspect = across > 1e-6f ? std::abs(size.y) / across : 2.f;
    return MakeMeshShape(mesh, segments, aspect);
}

// Scales first, then moves, so `center` is not multiplied by `size`. DrawListGather::Mesh writes
// this product out by hand and must change along with it.
Matrix4x4 MeshRenderer::MeshToLocal() const {
    Matrix4x4 m = glm::translate(Matrix4x4(1.f), center);
    return glm::scale(m, size);
}

void SpriteRenderer::Serialize(Fields& f) {
    f("sprite", sprite)("color", color)("size", size)("pivot", pivot)("flipX", flipX)("flipY", flipY)(
        "faceCamera", faceCamera)("sortingOrder", sortingOrder);
}

void TextMesh::Serialize(Fields& f) {
    f("text", text)("color", color)("fontSize", fontSize)("characterSize", characterSize)(
        "lineSpacing", lineSpacing)("anchor", anchor)("alignment", alignment)("faceCamera", faceCamera)(
        "sortingOrder", sortingOrder)("outline", outline);
}

void DirectionalLight::Serialize(Fields& f) {
    f("color", color)("intensity", intensity);
}

CF_REGISTER_CLONEABLE_COMPONENT(engine::MeshRenderer);
CF_REGISTER_COMPONENT(engine::DirectionalLight);
CF_REGISTER_COMPONENT(engine::SpriteRenderer);
CF_REGISTER_CLONEABLE_COMPONENT(engine::TextMesh);

} // namespace engine
