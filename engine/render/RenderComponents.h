#pragma once
// What the renderer draws: components that describe a mesh, a sprite or a text in
// the world. They hold data only; the renderer reads them each frame from the
// active objects of the loaded scenes.
//
// Content form (component entries of templates and scenes):
//   {"type": "MeshRenderer", "mesh": "Box", "size": [1, 0.5, 1], "color": "#FFB3BA", "castShadow": true}
//   {"type": "SpriteRenderer", "sprite": "Arrow", "size": [1, 1], "color": [1, 1, 1, 0.8]}
//   {"type": "TextMesh", "text": "MAX", "fontSize": 40, "characterSize": 0.1, "anchor": "MiddleCenter"}
//   {"type": "DirectionalLight", "color": "#FFF8EE", "intensity": 0.5}   (rotation sets the direction)
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/render/Mesh.h"
#include "engine/render/TextLayout.h"

#include <string>

namespace engine {

/// A generated low-poly mesh. `size` is the size of the mesh's bounding box in
/// the object's local space and `center` its middle, so a 1 x 0.5 x 1 box resting
/// on its pivot has size [1, 0.5, 1] and center [0, 0.25, 0]. A capsule's size
/// also sets its proportions (height over the larger of the x and z sizes).
class MeshRenderer : public Component {
public:
    CF_COMPONENT_NAME("MeshRenderer")

    MeshKind mesh = MeshKind::Box;
    Vector3 size{1.f};
    Vector3 center{0.f};
    /// Around the axis for round meshes; 0 picks the default (12).
    int segments = 0;
    Color color = Color::White();
    /// Casts a soft blob on the floor (or on a shadow-receiving plane below it).
    bool castShadow = true;
    /// Planes only: blobs of casters above land on this plane instead of the floor.
    bool receiveShadow = true;

    void Serialize(Fields& f) override;

    MeshShape Shape() const;
    /// Maps the unit mesh into the object's local space.
    Matrix4x4 MeshToLocal() const;
};

/// A flat textured quad in the object's local x-y plane, seen from -z (like a
/// text or a sign). `sprite` names an image under content Sprites/ (without the
/// extension); an empty name draws a plain coloured quad.
class SpriteRenderer : public Component {
public:
    CF_COMPONENT_NAME("SpriteRenderer")

    std::string sprite;
    Color color = Color::White();
    Vector2 size{1.f, 1.f};
    /// 0..1 across the quad: which point sits on the object's position.
    Vector2 pivot{0.5f, 0.5f};
    bool flipX = false;
    bool flipY = false;
    /// Turns the quad towards the camera every frame.
    bool faceCamera = false;
    /// Drawing order among sprites and texts at the same depth (higher is drawn later).
    int sortingOrder = 0;

    void Serialize(Fields& f) override;
};

/// Text in the world, in the object's local x-y plane (read from -z). A line is
/// characterSize * fontSize / 10 world units high.
class TextMesh : public Component {
public:
    CF_COMPONENT_NAME("TextMesh")

    std::string text;
    Color color = Color::White();
    int fontSize = 10;
    float characterSize = 1.f;
    float lineSpacing = 1.f;
    TextAnchorPoint anchor = TextAnchorPoint::MiddleCenter;
    TextAlignment alignment = TextAlignment::Center;
    bool faceCamera = false;
    int sortingOrder = 0;
    /// A dark rim around the letters, so the label reads over light and dark scenery.
    bool outline = true;

    const std::string& Text() const { return text; }
    void SetText(std::string t) { text = std::move(t); }
    float LineHeight() const { return characterSize * static_cast<float>(fontSize) * 0.1f; }

    void Serialize(Fields& f) override;
};

/// The scene's sun: shines along the object's forward (+z) axis. The first one
/// found lights the frame; without one the renderer's default light is used.
class DirectionalLight : public Component {
public:
    CF_COMPONENT_NAME("DirectionalLight")

    Color color{1.f, 0.97f, 0.92f, 1.f};
    float intensity = 0.5f;

    void Serialize(Fields& f) override;
};

} // namespace engine
