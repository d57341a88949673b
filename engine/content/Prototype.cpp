/*
 * Builds a template once as an inactive hierarchy, then makes copies by cloning that hierarchy
 * component by component instead of reading the content again. Make builds the original and
 * flattens it into a node list, and Plan works out which reference fields must be redirected in a
 * copy, or records a reason why cloning is impossible. Instantiate then clones, or falls back to a
 * build from the content when there is such a reason. InstantiateCopy adds a per-engine cache of
 * prototypes keyed by template address, and places each copy before it can wake.
 */
#include "engine/content/Prototype.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <unordered_map>
#include <utility>

namespace engine {

namespace {
// Walks up to the root, putting each parent's name in front: a Barrel under Wagon under Train
// gives "Train/Wagon/Barrel".
std::string PathOf(const GameObject* go) {
    std::string path = go->Name();
    for (const GameObject* p = go->Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}
} // namespace

std::unique_ptr<Prototype> Prototype::Build(TemplateRef t, std::string* error) {
    if (!t) {
        const std::string m = "A prototype needs a template";
        if (error)
            *error = m;
        else
            Log::Error(m);
        return nullptr;
    }
    std::unique_ptr<Prototype> p(new Prototype());
    p->_template = std::move(t);
    // If this fails, the half-built prototype is destroyed here; its root handle is still empty,
    // so the destructor has nothing to remove.
    if (!p->Make(error)) return nullptr;
    return p;
}

Prototype::~Prototype() {
    // The original goes with its engine's holding scene; while that engine runs, it goes now.
    if (auto* go = _root.Get(); go && Engine::Current() == _engine) Object::DestroyImmediate(go);
}

bool Prototype::Make(std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error)
            *error = m;
        else
            Log::Error(m);
        return false;
    };
    Engine& engine = Engine::Get();
    _engine = &engine;
    // Make runs again when the original has gone with its engine, and the old nodes hold raw
    // pointers into that lost hierarchy.
    _nodes.clear();
    std::vector<ResolvedReference> references;
    std::size_t opaqueWrites = 0;
    std::string contentError;
    GameObject* root =
        detail::InstantiateNoting(*_template, engine.HoldingScene(), references, opaqueWrites, contentError);
    if (!root) return fail("Cannot instantiate template: " + contentError);
    if (root->ActiveSelf()) {
        Object::DestroyImmediate(root);
        return fail(_template->Path() + ".json: copies are cloned from an original that never wakes, so "
                                        "its root must be inactive");
    }
    _root = Handle<GameObject>(root);

    // Depth first, parents before children: the order a build from the content makes them in.
    std::vector<std::pair<GameObject*, int>> stack{{root, -1}};
    while (!stack.empty()) {
        auto [go, parent] = stack.back();
        stack.pop_back();
        Node node{go, parent, {}};
        const auto& comps = go->Components();
        // Starts at 1 because component 0 is the Transform, which a new GameObject already has;
        // Clone copies its values separately.
        for (std::size_t i = 1; i < comps.size(); ++i) node.components.push_back(comps[i].get());
        const int index = static_cast<int>(_nodes.size());
        _nodes.push_back(std::move(node));
        const auto& children = go->transform()->Children();
        // Pushed in reverse so that the first child is popped first, and its whole subtree is
        // listed before the second child. Each child carries its parent's index, which is
        // therefore smaller than its own.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back((*it)->gameObject(), index);
    }
    Plan(references, opaqueWrites);
    return true;
}

// Leaves _reason empty only if every component has a clone step and every reference into the
// hierarchy was found at a fixed place inside a component. Clones() reads that as permission to
// use _steps and _links.
void Prototype::Plan(const std::vector<ResolvedReference>& references, std::size_t opaqueWrites) {
    _reason.clear();
    _refersOutside = false;
    _links.clear();
    _steps.clear();
    struct Place {
        int node, component;
    };
    // Maps each object of the original to its node and slot: -1 for the GameObject, 0 for its
    // Transform, k + 1 for entry k of the node's component list.
    std::unordered_map<const Object*, Place> places;
    for (std::size_t n = 0; n < _nodes.size(); ++n) {
        const Node& node = _nodes[n];
        places[node.object] = {static_cast<int>(n), -1};
        places[node.object->transform()] = {static_cast<int>(n), 0};
        for (std::size_t k = 0; k < node.components.size(); ++k) {
            Component* c = node.components[k];
            const auto* step = ComponentRegistry::FindClone(c->DynamicTypeId());
            if (!step) {
                _reason = "the " + std::string(c->TypeName()) + " on \"" + PathOf(node.object) +
                          "\" has no clone step";
                _steps.clear();
                return;
            }
            _steps.push_back(step);
            places[c] = {static_cast<int>(n), static_cast<int>(k) + 1};
        }
    }
    for (const ResolvedReference& r : references) {
        auto target = places.find(r.target);
        if (target == places.end()) { // outside the hierarchy: the copy keeps it
            _refersOutside = true;
            continue;
        }
        const char* field = static_cast<const char*>(r.field);
        bool placed = false;
        // Counts components across all nodes in the order _steps was filled: if node 0 has two
        // components, the first one of node 1 is holder 2.
        std::size_t holder = 0;
        for (const Node& node : _nodes)
            for (Component* c : node.components) {
                // The cast to void gives the start of the complete object, so the range test also
                // covers fields that lie before the Component part. The stored offset is counted
                // from the Component part and can thus be negative.
                const char* whole = static_cast<const char*>(dynamic_cast<const void*>(c));
                if (field >= whole && field < whole + _steps[holder]->size) {
                    _links.push_back({holder, field - reinterpret_cast<const char*>(c), target->second.node,
                                      target->second.component, r.repoint});
                    placed = true;
                }
                ++holder;
            }
        if (!placed) {
            _reason = "a reference to an object inside it is held outside the components themselves (in a list?)";
            _links.clear();
            return;
        }
    }
    if (opaqueWrites > 0) {
        _reason = "it has references that are not plain reference fields";
        _links.clear();
    }
}

GameObject* Prototype::Instantiate() {
    if (!_root.Get() && !Make(nullptr)) return nullptr;
    if (!Clones()) return engine::Instantiate(*_template);
    return Clone();
}

GameObject* Prototype::Clone() {
    // The root is inactive, so nothing of the copy wakes when it is made and there is no wake-up to
    // defer (a clone made during a load still joins that load's list, from the GameObject itself).
    // Scratch kept between clones (nothing a clone runs can start another).
    auto& made = _made;
    auto& first = _first;
    auto& copies = _copies;
    made.resize(_nodes.size());
    first.resize(_nodes.size());
    copies.clear();
    for (std::size_t n = 0; n < _nodes.size(); ++n) {
        const Node& node = _nodes[n];
        const GameObject* from = node.object;
        // The parent's copy already exists in made, because parents come before children in
        // _nodes.
        auto* go = new GameObject(from->Name(), node.components.size(),
                                  node.parent >= 0 ? made[static_cast<std::size_t>(node.parent)]->transform() : nullptr);
        made[n] = go;
        go->SetTag(from->Tag());
        go->SetLayer(from->Layer());
        const Transform* ft = from->transform();
        go->transform()->SetLocalPositionAndRotation(ft->LocalPosition(), ft->LocalRotation());
        go->transform()->SetLocalScale(ft->LocalScale());
        go->SetActive(from->ActiveSelf());
        // Index in copies of this node's first component: nodes with 2, 0 and 3 components give 0,
        // 2 and 2.
        first[n] = copies.size();
        for (Component* c : node.components) {
            const std::size_t index = copies.size();
            copies.push_back(go->AttachDeferred(_steps[index]->clone(*c)));
        }
    }
    // Runs after all nodes are copied, since a reference may name an object that comes later in
    // the list.
    for (const Link& link : _links) {
        GameObject* go = made[static_cast<std::size_t>(link.targetNode)];
        // For example, targetComponent 2 on a node whose first is 5 picks copies[6]; the 1 is
        // subtracted because slot 0 is the Transform.
        Object* target = link.targetComponent < 0    ? static_cast<Object*>(go)
                         : link.targetComponent == 0 ? static_cast<Object*>(go->transform())
                                                     : copies[first[static_cast<std::size_t>(link.targetNode)] +
                                                              static_cast<std::size_t>(link.targetComponent) - 1];
        link.repoint(reinterpret_cast<char*>(copies[link.holder]) + link.offset, target);
    }
    return made.front();
}

namespace {
// The prototypes InstantiateCopy clones from, one per template, for the engine's lifetime. Each
// entry keeps its template, so the key's address cannot be reused by another.
class CopyPrototypes final : public EngineSystem {
public:
    explicit CopyPrototypes(Engine&) {}

    struct Entry {
        TemplateRef kept;
        std::unique_ptr<Prototype> prototype; // null: copies are built from the content
        bool active = true;                   // the template root's own activity
    };

    // A template is tried once: when it cannot be cloned, its entry stays with a null prototype
    // and later calls return it at once.
    Entry& For(const TemplateRef& t) {
        auto [it, added] = _entries.try_emplace(t.get());
        Entry& e = it->second;
        if (!added) return e;
        // Set before the early returns, so that even an entry without a prototype holds on to its
        // key.
        e.kept = t;
        const Json& data = t->Data();
        if (!data.is_object()) return e;
        if (auto a = data.find("active"); a != data.end()) {
            if (!a->is_boolean()) return e; // the content build reports it
            e.active = a->get<bool>();
        }
        // Works on a changed copy of the data, because Build refuses an active root; the
        // template's own activity is kept in the entry and applied by Copy.
        Json inactive = data;
        inactive["active"] = false;
        std::string error;
        auto prototype =
            Prototype::Build(std::make_shared<const Template>(t->Path(), std::move(inactive)), &error);
        // A prototype that cannot clone is dropped here, and its original is destroyed with it.
        if (prototype && prototype->Clones()) e.prototype = std::move(prototype);
        return e;
    }

    /// The entry of a template seen before, or null; nothing is built.
    const Entry* Find(const Template* t) const {
        auto it = _entries.find(t);
        return it == _entries.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<const Template*, Entry> _entries;
};
CF_REGISTER_SYSTEM(CopyPrototypes, 900);

// position and rotation must be both null or both set, as the fallback dereferences both after
// testing position alone.
GameObject* Copy(const TemplateRef& t, Transform* parent, bool stays, const Vector3* position,
                 const Quaternion* rotation) {
    if (!t) {
        Log::Error("Cannot instantiate: no template");
        return nullptr;
    }
    auto& engine = Engine::Get();
    auto& entry = engine.GetSystem<CopyPrototypes>()->For(t);
    if (!entry.prototype || !entry.prototype->Original())
        return position ? engine::Instantiate(*t, *position, *rotation, parent)
                        : engine::Instantiate(*t, parent, stays);
    // As a build from the content: placed first, then woken once the whole copy is active.
    engine.BeginDeferredActivation();
    // Held by handle because code that runs on waking may destroy the copy; the caller then gets
    // null, not a dangling pointer.
    Handle<GameObject> root(entry.prototype->Instantiate());
    if (GameObject* go = root.Get()) {
        // The parent comes first: attaching with stays false would otherwise move a copy that had
        // already been put at its world position.
        if (parent) go->transform()->SetParent(parent, stays);
        if (position) go->transform()->SetPosition(*position);
        if (rotation) go->transform()->SetRotation(*rotation);
        go->SetActive(entry.active);
    }
    // Must match the Begin call on every path, so a failed Instantiate also gets here.
    engine.EndDeferredActivation();
    return root.Get();
}
} // namespace

const GameObject* FindCopyOriginal(const Template& t) {
    auto* copies = Engine::Get().GetSystem<CopyPrototypes>();
    // Entries keep their template, so an entry under this address is for this very template.
    const CopyPrototypes::Entry* entry = copies ? copies->Find(&t) : nullptr;
    // A prototype that refers outside is refused because its settings depended on what the scene
    // held when it was built.
    if (!entry || !entry->prototype || entry->prototype->RefersOutside()) return nullptr;
    return entry->prototype->Original();
}

GameObject* InstantiateCopy(const TemplateRef& t, Transform* parent, bool worldPositionStays) {
    return Copy(t, parent, worldPositionStays, nullptr, nullptr);
}

GameObject* InstantiateCopy(const TemplateRef& t, const Vector3& position, const Quaternion& rotation,
                            Transform* parent) {
    return Copy(t, parent, false, &position, &rotation);
}

} // namespace engine
