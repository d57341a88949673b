#pragma once
// A scene object: name, tag, layer, active flag, a transform and components.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene;
class Engine;

class GameObject final : public Object {
public:
    /// Creates an empty active object at the root of the active scene.
    explicit GameObject(std::string name = "GameObject");
    /// With room for `componentCapacity` components besides the Transform.
    GameObject(std::string name, std::size_t componentCapacity);
    /// The same, made as a child of `parent` (null: at the root): what making it at the root and
    /// then SetParent(parent, false) gives, without joining and leaving the scene's root list.
    /// For builds that make a hierarchy from the top down (content, clones).
    GameObject(std::string name, std::size_t componentCapacity, Transform* parent);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    /// Layer 0..31, used by physics masks.
    int Layer() const { return _layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    Transform* transform() const { return _transform; }
    Scene* GetScene() const;

    /// Adds a component. On an object active in the hierarchy its Awake and
    /// OnEnable run before this returns; Start runs before its first update.
    template <class T, class... Args> T* AddComponent(Args&&... args) {
        auto c = Component::Create<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c), true);
        return raw;
    }

    template <class T> T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = ComponentAs<T>(c.get()); t && !c->IsDestroyRequested()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (auto* t = ComponentAs<T>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
        return out;
    }
    /// Depth first, this object first. Inactive objects are skipped unless asked for.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : _transform->Children())
            if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T> T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->Parent())
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }

    /// The Transform first, then the others in the order they were added.
    using ComponentList = std::vector<std::unique_ptr<Component>, detail::ObjectAllocator<std::unique_ptr<Component>>>;
    const ComponentList& Components() const { return _components; }
    GameObject* Parent() const;

    /// First active object with this name (or path "A/B/C" from a root).
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    /// Component added without Awake/OnEnable: content loading sets fields first.
    Component* AttachDeferred(std::unique_ptr<Component> c);

    /// Grows whenever the shape of the subtree under (and including) this object changes: an
    /// object joins, leaves or moves within it, is activated or deactivated, or a component in
    /// it is added, removed, enabled or disabled. Placement changes do not count. Caches of what
    /// a subtree holds (a canvas's raycast targets, a pile's items) compare it to tell when to
    /// rebuild. Activation from above does not count either: such caches keep inactive objects
    /// and check activity when they are used.
    std::uint64_t TreeVersion() const { return _treeVersion; }
    /// Counts a change of shape here and in every subtree that holds this object; the engine
    /// does it itself.
    void NoteTreeChanged() {
        for (GameObject* g = this; g;) {
            ++g->_treeVersion;
            const Transform* up = g->_transform->Parent();
            g = up ? up->gameObject() : nullptr;
        }
    }

    /// What the draw list last found in this subtree: how many drawing components (renderers,
    /// lights) it holds, active or not, and how many of them sit on this object. Valid while
    /// `version` equals TreeVersion(), since every component or object joining or leaving the
    /// subtree changes that; so the draw list passes over a subtree with nothing to draw (a
    /// canvas, a pool of parked objects) without looking inside.
    struct DrawScan {
        std::uint64_t version = ~std::uint64_t{0};
        std::uint32_t inSubtree = 0;
        std::uint32_t here = 0;
    };
    DrawScan& DrawScanCache() { return _drawScan; }

private:
    friend class Engine;
    friend class Transform;
    friend class Component;

    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (auto& c : _components)
            if (auto* t = ComponentAs<T>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
        for (auto* child : _transform->Children())
            child->gameObject()->CollectInChildren(out, includeInactive);
    }

    void Attach(std::unique_ptr<Component> c, bool activate);
    void UpdateActiveInHierarchy(bool parentActive);

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    Transform* _transform;
    ComponentList _components;
    Scene* _scene = nullptr;
    std::uint64_t _treeVersion = 0;
    DrawScan _drawScan;
};

template <class T> T* Component::GetComponent() const {
    return _gameObject ? _gameObject->GetComponent<T>() : nullptr;
}

} // namespace engine
