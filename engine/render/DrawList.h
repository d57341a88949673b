#pragma once
// The frame's drawing, gathered from the scene without touching any graphics API:
// mesh instances grouped by shape (one instanced draw each), shadow blobs, and
// world sprites and texts. Renderers consume it; tests inspect it.
#include "engine/math/Types.h"
#include "engine/render/Mesh.h"
#include "engine/render/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;
struct DrawListGather;

struct MeshInstance {
    Matrix4x4 model;  // unit mesh -> world
    glm::mat3 normal; // inverse transpose of the model's upper 3x3
    Color color;
};

struct MeshBatch {
    MeshShape shape;
    std::vector<MeshInstance> instances;
};

/// A soft dark disc lying on a horizontal surface.
struct ShadowBlob {
    Vector3 center; // on the receiving surface
    float radiusX;  // world units
    float radiusZ;
    float strength; // 0..1, fades as the caster rises
};

struct SpriteDraw {
    Matrix4x4 model; // object -> world
    std::string sprite;
    Color color;
    Vector2 size, pivot;
    bool flipX, flipY, faceCamera;
    int sortingOrder;
};

struct TextDraw {
    Matrix4x4 model;
    std::string text;
    Color color;
    float lineHeight;
    float lineSpacing;
    TextAnchorPoint anchor;
    TextAlignment alignment;
    bool faceCamera;
    int sortingOrder;
    bool outline;
};

/// The scene's directional light, when it has one.
struct LightDraw {
    Vector3 direction; // where the light travels, unit length
    Color color;
    float intensity;
};

struct DrawListOptions {
    /// Height of the floor that catches blobs when no shadow-receiving plane is below a caster.
    float floorHeight = 0.f;
    /// Casters this far above their surface have faded to the weakest blob.
    float shadowFadeHeight = 4.f;
    float minShadowStrength = 0.35f;
    /// Blob radius relative to the caster's half footprint.
    float shadowScale = 1.15f;
};

class DrawList {
public:
    /// Batches in first-seen order; a batch stays (possibly empty) across frames so
    /// renderers can keep per-shape buffers.
    std::vector<MeshBatch> batches;
    std::vector<ShadowBlob> shadows;
    std::vector<SpriteDraw> sprites;
    std::vector<TextDraw> texts;
    std::optional<LightDraw> light;

    /// Empties every list, keeping capacity.
    void Clear();
    MeshBatch& BatchFor(const MeshShape& shape);
    std::size_t InstanceCount() const;
    /// Batches with at least one instance.
    std::size_t ActiveBatchCount() const;

private:
    friend struct DrawListGather;
    friend void BuildDrawList(const std::vector<GameObject*>& roots, DrawList& out,
                              const DrawListOptions& options);

    std::unordered_map<MeshShape, std::size_t, MeshShapeHash> _index;

    // Scratch of the shadow pass, kept from one build to the next so that a settled scene
    // builds its list without allocating.
    struct ShadowCaster {
        Vector3 center, half;
    };
    struct ShadowReceiver {
        float minX, maxX, minZ, maxZ, y;
    };
    /// A spot of the blob merge (open addressing, linear probing). A slot is taken only when
    /// its `build` is the current build's number, so no clearing is needed between builds.
    struct BlobSpot {
        std::int64_t key;
        std::uint32_t blob;
        std::uint32_t build;
    };
    std::vector<ShadowCaster> _casters;
    std::vector<ShadowReceiver> _receivers;
    std::vector<BlobSpot> _spots;
    std::uint32_t _build = 0;
};

/// Walks the roots and their children (active objects only) and gathers the
/// enabled renderers. `out` is cleared first.
void BuildDrawList(const std::vector<GameObject*>& roots, DrawList& out, const DrawListOptions& options = {});
/// The loaded scenes of the current engine.
void BuildDrawList(DrawList& out, const DrawListOptions& options = {});

} // namespace engine
