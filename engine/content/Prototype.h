#pragma once
// A template built once, kept out of every scene and never woken, that copies are cloned from.
// A pool makes its copies this way: reading a template's content (paths, registry lookups, field
// checks) costs far more than copying the settings of an already built hierarchy.
//
//   auto proto = Prototype::Build(inactiveTemplate);   // the template's root must be inactive
//   GameObject* copy = proto->Instantiate();           // like engine::Instantiate(inactiveTemplate)
//
// A clone makes the same objects in the same order with the same names, tags, layers, activity and
// local placement, and copies each component with the clone step registered for its type
// (CF_REGISTER_CLONEABLE_COMPONENT). References the content made ({"ref": ...}) that name objects
// inside the hierarchy are pointed at the clone's own objects; references to objects outside it
// are kept. A template is built from its content for every copy instead when any of its
// components has no clone step, or holds a reference into the hierarchy somewhere a clone cannot
// find it (an element of a list, a write that is not a plain reference field); WhyNotCloned says
// which.
#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/content/Template.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
class Engine;
class GameObject;
class Transform;

class Prototype {
public:
    /// Builds `t` into the engine's holding scene. Null (with `error` set, or the log told) when
    /// the content is wrong or the template's root is active.
    static std::unique_ptr<Prototype> Build(TemplateRef t, std::string* error = nullptr);
    ~Prototype();
    Prototype(const Prototype&) = delete;
    Prototype& operator=(const Prototype&) = delete;

    /// A new copy at the root of the current scene, inactive like the original. Null when the copy
    /// cannot be made (the original has gone with its engine and the content now fails).
    GameObject* Instantiate();

    /// Whether copies are cloned (true) or built from the content.
    bool Clones() const { return _reason.empty(); }
    /// Why copies are built from the content; empty when they are cloned.
    const std::string& WhyNotCloned() const { return _reason; }
    const TemplateRef& Template() const { return _template; }
    /// Whether the original's content names objects outside its own hierarchy (a copy keeps such
    /// references as they are): what the original was built with then depended on the scene.
    bool RefersOutside() const { return _refersOutside; }
    /// The original (for tests); null once its engine is gone.
    GameObject* Original() const { return _root.Get(); }

private:
    Prototype() = default;
    bool Make(std::string* error);
    void Plan(const std::vector<ResolvedReference>& references, std::size_t opaqueWrites);
    GameObject* Clone();

    struct Node {
        GameObject* object;
        int parent; ///< index of the parent node, -1 for the root
        std::vector<Component*> components; ///< after the Transform, in order
    };
    struct Link {
        std::size_t holder;     ///< the component holding the field (index over every node's list)
        std::ptrdiff_t offset;  ///< of the field from that component's Component part
        int targetNode;         ///< the node the reference names
        int targetComponent;    ///< -1: the object itself, 0: its Transform, k: its k-th other component
        void (*repoint)(void* field, Object* target);
    };

    TemplateRef _template;
    Engine* _engine = nullptr;
    Handle<GameObject> _root;
    std::vector<Node> _nodes; ///< depth first, parents before children
    std::vector<Link> _links;
    std::vector<const ComponentRegistry::CloneStep*> _steps; ///< per component of every node, in order
    std::string _reason;
    bool _refersOutside = false;
    std::vector<GameObject*> _made;
    std::vector<std::size_t> _first;
    std::vector<Component*> _copies;
};

/// engine::Instantiate for templates that are copied again and again (the items a level lays out at
/// every load): cloned from a prototype of `t` the engine keeps, then placed and woken as a build
/// from the content is (every object of the copy active before the first Awake). Built from the
/// content instead when the template cannot be cloned (see Prototype::WhyNotCloned).
GameObject* InstantiateCopy(const TemplateRef& t, Transform* parent = nullptr,
                            bool worldPositionStays = false);
GameObject* InstantiateCopy(const TemplateRef& t, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);

/// The original that InstantiateCopy clones copies of `t` from, when one has been made already (by an
/// earlier InstantiateCopy of this very template) and every reference in its content points inside
/// it; null otherwise, and nothing is built. It is `t` built from its content with the root inactive
/// and never woken, so its settings are what a fresh build of `t` has before anything wakes: it
/// answers questions about them (a size in its settings, whether the content builds) without a
/// build of its own. Do not change or keep it.
const GameObject* FindCopyOriginal(const Template& t);

} // namespace engine
