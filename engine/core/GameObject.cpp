/*
 * Builds and frees objects with their components and children, spreads activity changes down the
 * tree, and searches the loaded scenes by name, path or tag. An object's effective activity is its
 * own flag combined with its parent's, cached in _activeInHierarchy. Attaching a component,
 * switching an object on and enabling a component all lead to the same end: Awake runs at most
 * once, then the engine is told that the component is live. Callbacks can change the tree at any
 * of these points, so state is tested again after each one.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

GameObject::GameObject(std::string name) : GameObject(std::move(name), 0) {}

GameObject::GameObject(std::string name, std::size_t componentCapacity)
    : GameObject(std::move(name), componentCapacity, nullptr) {}

GameObject::GameObject(std::string name, std::size_t componentCapacity, Transform* parent) : _name(std::move(name)) {
    // The extra slot is for the Transform, which is always the first component.
    _components.reserve(componentCapacity + 1);
    auto t = Component::Create<Transform>();
    _transform = t.get();
    _transform->_gameObject = this;
    // Marked as awoken by hand, so activation never calls Awake on the Transform.
    _transform->_awoken = true;
    _components.push_back(std::move(t));
    auto& e = Engine::Get();
    e.ObjectCreated();
    if (!parent) {
        e.RegisterRoot(this, e.CreationScene());
    } else {
        // SetParent(parent, false) on the object just made at the root, counted the same: its own
        // tree changes as it leaves the root, then every tree it joins; the object holds nothing
        // that an activity change would reach.
        ++_treeVersion;
        _scene = parent->gameObject()->_scene;
        _transform->JoinAsNew(parent);
        NoteTreeChanged();
        // Assigned directly instead of through UpdateActiveInHierarchy, since there are no
        // children or other components to notify yet.
        _activeInHierarchy = parent->gameObject()->_activeInHierarchy && _activeSelf;
    }
    if (e.ActivationDeferred()) e.ObjectCreatedDeferred(this);
}

// The body runs before the members are destroyed, so _transform, owned by _components, is still
// usable here. Each delete repeats this for the child's own children.
GameObject::~GameObject() {
    // Children belong to their parent; callbacks have already run (or never will).
    for (auto* child : _transform->_children) {
        child->_parent = nullptr;
        delete child->gameObject();
    }
    _transform->_children.clear();
    // Uses Current() with a null test, so an object freed when no engine is current just skips the
    // count.
    if (auto* e = Engine::Current()) e->ObjectFreed();
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("Layer must be 0..31, got " + std::to_string(layer) + " for '" + _name + "'");
        return;
    }
    _layer = layer;
}

Scene* GameObject::GetScene() const { return _scene; }


GameObject* GameObject::Parent() const {
    auto* p = _transform->Parent();
    return p ? p->gameObject() : nullptr;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    NoteTreeChanged();
    auto* p = _transform->Parent();
    // A root counts as having an active parent. Under an inactive parent, SetActive(true) gives
    // false && true = false, so nothing wakes until the parent is switched on.
    UpdateActiveInHierarchy(p ? p->gameObject()->_activeInHierarchy : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && _activeSelf;
    // If this object's effective state is unchanged, its descendants' states are too, so the whole
    // subtree is skipped.
    if (now == _activeInHierarchy) return;
    // Stored before any callback runs, so a nested SetActive compares against the new state.
    _activeInHierarchy = now;
    auto& e = Engine::Get();
    // Components may add or remove others from their callbacks: index, re-check.
    for (std::size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (now) {
            // A callback switched the object off again; the nested call has already handled the
            // live components, so the rest must not wake.
            if (!_activeInHierarchy) break;
            if (!c->_awoken) {
                if (e.ActivationDeferred()) continue; // woken when the load ends
                // Set before the call, so re-entering from inside Awake cannot run it twice.
                c->_awoken = true;
                c->Awake();
                // Awake may have removed this component, so the pointer is compared with its slot
                // before it is dereferenced again.
                if (i >= _components.size() || _components[i].get() != c) continue;
            }
            // Awake may also have disabled the component, or a nested call may have made it live
            // already.
            if (c->_enabled && !c->_live && _activeInHierarchy) e.ComponentBecameLive(c);
        } else if (c->_live) {
            e.ComponentLeftLive(c);
        }
    }
    // Callbacks below may reparent or destroy children: walk a copy of the list, kept on the stack
    // for the usual few children (a heap copy per activation showed up when pools hand out copies).
    const auto& list = _transform->_children;
    if (list.empty()) return;
    constexpr std::size_t kLocal = 8;
    Transform* local[kLocal];
    // Declared outside the branch because children points into it until the loop ends. Eight
    // children still fit in the local array; nine use the heap.
    std::vector<Transform*> heap;
    Transform** children = local;
    if (list.size() > kLocal) {
        heap.assign(list.begin(), list.end());
        children = heap.data();
    } else {
        std::copy(list.begin(), list.end(), local);
    }
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        Transform* child = children[i];
        if (!engine::IsAlive(child)) continue;
        // Passes the current field, not `now`: if a callback reversed the change, the remaining
        // children get the latest state.
        child->gameObject()->UpdateActiveInHierarchy(_activeInHierarchy);
    }
}

Component* GameObject::AttachDeferred(std::unique_ptr<Component> c) {
    // Taken before the move empties c; the component itself stays at the same address.
    Component* raw = c.get();
    Attach(std::move(c), false);
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> c, bool activate) {
    Component* raw = c.get();
    raw->_gameObject = this;
    _components.push_back(std::move(c));
    NoteTreeChanged();
    auto& e = Engine::Get();
    // A component skipped here keeps _awoken false, and UpdateActiveInHierarchy can wake it when
    // the object becomes active.
    if (!activate || e.ActivationDeferred() || !_activeInHierarchy) return;
    raw->_awoken = true;
    raw->Awake();
    if (engine::IsAlive(raw) && raw->_enabled && !raw->_live && _activeInHierarchy) e.ComponentBecameLive(raw);
}

// Depth first, parent before children. An inactive object hides its whole subtree, but one
// awaiting destruction is only passed over itself; its children are still searched.
static GameObject* FindInTree(GameObject* go, std::string_view name) {
    if (!go->ActiveInHierarchy()) return nullptr;
    if (go->Name() == name && !go->IsDestroyRequested()) return go;
    for (auto* c : go->transform()->Children())
        if (auto* f = FindInTree(c->gameObject(), name)) return f;
    return nullptr;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    auto& e = Engine::Get();
    const auto slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        // Splits at the first slash: "A/B/C" looks for a root "A" and then "B/C" below it. If
        // several roots share the name, each is tried until one has an active match.
        const std::string_view rootName = nameOrPath.substr(0, slash);
        for (auto* r : e.AllRoots())
            if (r->Name() == rootName && r->ActiveInHierarchy())
                if (auto* t = r->transform()->Find(nameOrPath.substr(slash + 1));
                    t && t->gameObject()->ActiveInHierarchy())
                    return t->gameObject();
        return nullptr;
    }
    for (auto* r : e.AllRoots())
        if (auto* f = FindInTree(r, nameOrPath)) return f;
    return nullptr;
}

static void CollectTagged(GameObject* go, std::string_view tag, std::vector<GameObject*>& out, bool firstOnly) {
    // With firstOnly, one hit makes the remaining recursive calls return at once.
    if (!go->ActiveInHierarchy() || (firstOnly && !out.empty())) return;
    if (go->CompareTag(tag) && !go->IsDestroyRequested()) out.push_back(go);
    for (auto* c : go->transform()->Children()) CollectTagged(c->gameObject(), tag, out, firstOnly);
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (auto* r : Engine::Get().AllRoots()) {
        CollectTagged(r, tag, out, true);
        if (!out.empty()) return out.front();
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (auto* r : Engine::Get().AllRoots()) CollectTagged(r, tag, out, false);
    return out;
}

// Component accessors that need the full GameObject.
Transform* Component::transform() const { return _gameObject ? _gameObject->transform() : nullptr; }
const std::string& Component::Name() const {
    // A static string, because the function returns a reference and a component without an object
    // has no name to refer to.
    static const std::string empty;
    return _gameObject ? _gameObject->Name() : empty;
}
const std::string& Component::Tag() const {
    static const std::string empty;
    return _gameObject ? _gameObject->Tag() : empty;
}
bool Component::CompareTag(std::string_view tag) const { return _gameObject && _gameObject->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // Before attachment only the flag is stored; Attach reads it after Awake.
    if (!_gameObject) return;
    _gameObject->NoteTreeChanged();
    auto& e = Engine::Get();
    if (enabled) {
        // A component that has not woken, or whose object is inactive, only records the flag; the
        // code that wakes it checks _enabled then.
        if (_awoken && !_live && _gameObject->ActiveInHierarchy() && !e.ActivationDeferred())
            e.ComponentBecameLive(this);
    } else if (_live) {
        e.ComponentLeftLive(this);
    }
}

} // namespace engine
