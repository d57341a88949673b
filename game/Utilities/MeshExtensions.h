#pragma once
// Meshes and bounds of a whole hierarchy. A MeshRenderer is both what holds a mesh and what draws
// it, so these helpers read the renderers under a transform: their generated mesh (its shape) and
// the matrix that places it.
//
//   engine::MeshData body = MeshExtensions::CombineAllChildMeshes(machine->transform(), false);
//   engine::Bounds box = MeshExtensions::CalculateBoundsWithMeshRenderers(machine->transform());
//
// Both work with the transform's own local values reset (position zero, rotation identity, scale
// one) and put them back before returning, so the result does not depend on where the hierarchy
// stands. A renderer counts when its object is active in the hierarchy and the renderer enabled,
// or always when `includeInactive`.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/physics/Bounds.h"
#include "engine/render/Mesh.h"

namespace Kaldor::Extensions {

class MeshExtensions {
public:
    /// One mesh of every renderer on `transform` and its children, in hierarchy order (depth first,
    /// the transform first), in the transform's own space. Each vertex keeps its renderer's colour
    /// (MeshData::colors) and each triangle its outward winding, mirrored renderers included. With
    /// `closeChild` every object that gave a mesh is deactivated (the transform's own object too,
    /// when it has a renderer), so the combined mesh can stand in for them. Empty for no transform.
    static engine::MeshData CombineAllChildMeshes(engine::Transform* transform, bool includeInactive,
                                                  bool closeChild = true);
    /// The world box around every renderer on `transform` and its children, grown from an empty box
    /// at the world origin (so the origin is always inside it). For a transform without a parent
    /// the world is the transform's own space. A zero box for no transform.
    static engine::Bounds CalculateBoundsWithMeshRenderers(engine::Transform* transform,
                                                           bool includeInactive = false);
};

} // namespace Kaldor::Extensions

/// Marks an object whose meshes a level meant to combine. It has no behaviour: it is kept so that
/// templates naming it still load; static geometry is already drawn in one call per shape.
class MeshCombiner : public engine::Component {
public:
    CF_COMPONENT_NAME("MeshCombiner")
};
