#include "engine/ui/EventSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace engine {

CF_REGISTER_SYSTEM(engine::EventSystem, 100);

namespace {

bool Receives(const Component* c) {
    return c->IsActiveAndEnabled() && !c->IsDestroyRequested();
}

template <class I> bool HasHandler(const GameObject* g) {
    for (auto& c : g->Components())
        if (Receives(c.get()) && ComponentAs<I>(c.get())) return true;
    return false;
}

/// The first object from `start` upwards with an active handler of interface I.
template <class I> GameObject* FindHandler(GameObject* start) {
    for (GameObject* g = start; g; g = g->Parent())
        if (HasHandler<I>(g)) return g;
    return nullptr;
}

/// Calls `f` on every active handler of interface I on `g`. Handlers may change
/// the object's components or destroy things; each is checked just before its call.
template <class I, class F> void Execute(GameObject* g, F&& f) {
    if (!g) return;
    std::vector<Handle<Component>> targets;
    for (auto& c : g->Components())
        if (ComponentAs<I>(c.get())) targets.emplace_back(c.get());
    for (auto& h : targets) {
        Component* c = h.Get();
        if (!c || !Receives(c)) continue;
        f(*ComponentAs<I>(c));
    }
}

PointerButton ButtonFor(int pointerId) {
    switch (pointerId) {
    case -2:
        return PointerButton::Right;
    case -3:
        return PointerButton::Middle;
    default:
        return PointerButton::Left;
    }
}

} // namespace

/// One canvas's hits in drawing order (later hits are on top), from its cached list of
/// objects. Rectangles are carried down the list from parent to child, and each element's
/// Transform is brought in step with its rectangle on the way, as the layout would.
void EventSystem::CollectCanvas(Canvas* c, Vector2 point, std::vector<RaycastResult>& out) const {
    const Canvas::HitList& list = c->HitTargets();
    const std::size_t n = list.nodes.size();
    _scratchRects.resize(n);
    _scratchBlocks.resize(n);
    const engine::Rect canvasParentRect = RectTransform::ParentRectOf(c->transform()->Parent());
    for (std::size_t i = 0; i < n;) {
        const Canvas::HitNode& node = list.nodes[i];
        GameObject* go = node.go;
        if (!go->ActiveInHierarchy() || go->IsDestroyRequested()) {
            i = node.end;
            continue;
        }
        bool blocks = node.parent < 0 ? true : _scratchBlocks[static_cast<std::size_t>(node.parent)];
        for (std::uint32_t k = 0; k < node.groupCount; ++k) {
            const CanvasGroup* group = list.groups[node.firstGroup + k];
            if (!group->Enabled()) continue;
            blocks = group->ignoreParentGroups ? group->blocksRaycasts : (blocks && group->blocksRaycasts);
        }
        const engine::Rect& parentRect =
            node.parent < 0 ? canvasParentRect : _scratchRects[static_cast<std::size_t>(node.parent)];
        // An object without a rectangle gives its children an empty one at its origin.
        const engine::Rect rect = node.rect ? node.rect->LayoutInParent(parentRect) : engine::Rect{};
        _scratchRects[i] = rect;
        _scratchBlocks[i] = blocks;
        if (blocks)
            for (std::uint32_t k = 0; k < node.graphicCount; ++k) {
                Graphic* g = list.graphics[node.firstGraphic + k];
                if (g->raycastTarget && g->IsActiveAndEnabled() && !g->IsDestroyRequested() &&
                    g->Raycast(point, rect))
                    out.push_back({Handle<GameObject>(go), Handle<Graphic>(g), c->sortingOrder});
            }
        ++i;
    }
}

namespace {

/// Where an object stands in the hierarchy: scene, root index, then sibling indices.
std::vector<int> HierarchyKey(const GameObject* go, const Engine& engine) {
    std::vector<int> key;
    const GameObject* g = go;
    for (; g->Parent(); g = g->Parent())
        key.push_back(g->transform()->GetSiblingIndex());
    key.push_back(g->transform()->GetSiblingIndex());
    key.push_back(g->GetScene() == engine.DontDestroyScene() ? 1 : 0);
    std::reverse(key.begin(), key.end());
    return key;
}

} // namespace

EventSystem::EventSystem(Engine& engine) : _engine(engine) {}

EventSystem* EventSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<EventSystem>() : nullptr;
}

void EventSystem::SetPixelDragThreshold(float pixels) {
    _dragThreshold = pixels > 0.f ? pixels : 0.f;
}

void EventSystem::AddCanvas(Canvas* canvas) {
    for (auto& h : _canvases)
        if (h.Get() == canvas) return;
    _canvases.emplace_back(canvas);
}

void EventSystem::RemoveCanvas(Canvas* canvas) {
    std::erase_if(_canvases, [canvas](const Handle<Canvas>& h) { return !h || h.Get() == canvas; });
}

std::vector<Canvas*> EventSystem::OrderedCanvases() const {
    // The order only changes with the set of canvases, their sorting orders or the hierarchy
    // around them; anything that moves a canvas in its hierarchy changes its root's tree version.
    std::vector<OrderKey> key;
    key.reserve(_canvases.size());
    for (auto& h : _canvases) {
        Canvas* c = h.Get();
        if (!c || !c->IsActiveAndEnabled() || c->IsDestroyRequested()) continue;
        if (c->renderMode != RenderMode::ScreenSpaceOverlay || !c->IsRootCanvas()) continue;
        const GameObject* root = c->gameObject();
        while (const GameObject* up = root->Parent())
            root = up;
        key.push_back({c, c->sortingOrder, root, root->TreeVersion(), root->GetScene()});
    }
    if (key == _orderKey) return _ordered;

    struct Entry {
        Canvas* canvas;
        std::vector<int> key;
    };
    std::vector<Entry> list;
    for (const OrderKey& k : key)
        list.push_back({k.canvas, HierarchyKey(k.canvas->gameObject(), _engine)});
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder)
            return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.key < b.key;
    });
    std::vector<Canvas*> out;
    out.reserve(list.size());
    for (auto& e : list)
        out.push_back(e.canvas);
    _orderKey = std::move(key);
    _ordered = out;
    return out;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) const {
    std::vector<RaycastResult> hits;
    for (Canvas* c : OrderedCanvases())
        CollectCanvas(c, point, hits);
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* EventSystem::Raycast(Vector2 point) const {
    return HitAt(point).Get();
}

Handle<GameObject> EventSystem::HitAt(Vector2 point) const {
    const auto canvases = OrderedCanvases();
    std::vector<RaycastResult> hits;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        CollectCanvas(*it, point, hits);
        if (!hits.empty()) return hits.back().gameObject;
    }
    return {};
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = _pointers.find(pointerId);
    return it != _pointers.end() && it->second.data.pointerCurrentRaycast.Get() != nullptr;
}

const PointerEventData* EventSystem::GetPointer(int pointerId) const {
    auto it = _pointers.find(pointerId);
    return it == _pointers.end() ? nullptr : &it->second.data;
}

void EventSystem::UpdateLayout() {
    Layout(true);
}

void EventSystem::Layout(bool force) {
    std::erase_if(_canvases, [](const Handle<Canvas>& h) { return !h; });
    const auto canvases = _canvases;
    for (auto& h : canvases) {
        Canvas* c = h.Get();
        if (c && c->IsActiveAndEnabled() && c->IsRootCanvas()) c->Layout(force);
    }
}

// ---- frame ------------------------------------------------------------------------

void EventSystem::OnFrameBegin() {
    std::erase_if(_pointers, [](const auto& kv) { return kv.second.released; });
    for (auto& [id, p] : _pointers)
        p.sawEvent = false;

    Layout(false);
    const std::vector<RawPointerEvent> events = _engine.InputData().FrameEvents();
    for (const auto& e : events)
        Process(e);

    // Pointers that did not move may have had the UI move under them.
    for (auto& [id, p] : _pointers)
        if (!p.sawEvent && !p.released) p.data.pointerCurrentRaycast = HitAt(p.data.position);
}

void EventSystem::OnLateUpdate(float) {
    Layout(false);
}

void EventSystem::OnShutdown() {
    _pointers.clear();
    _canvases.clear();
    _orderKey.clear();
    _ordered.clear();
}

void EventSystem::Process(const RawPointerEvent& e) {
    const bool known = _pointers.count(e.pointerId) > 0;
    Pointer& p = _pointers[e.pointerId];
    PointerEventData& d = p.data;
    d.pointerId = e.pointerId;
    d.button = ButtonFor(e.pointerId);
    p.sawEvent = true;
    const Vector2 previous = known ? d.position : e.position;

    switch (e.kind) {
    case RawPointerEvent::Kind::Down:
        // A press without a release first: the old press ends without a click.
        if (d.pressed) Release(p, true);
        p.released = false;
        d.position = e.position;
        d.delta = Vector2(0.f);
        Press(p);
        break;
    case RawPointerEvent::Kind::Move:
        d.position = e.position;
        d.delta = e.position - previous;
        d.pointerCurrentRaycast = HitAt(d.position);
        if (d.pressed) Move(p);
        break;
    case RawPointerEvent::Kind::Up:
    case RawPointerEvent::Kind::Cancel:
        d.position = e.position;
        d.delta = e.position - previous;
        d.pointerCurrentRaycast = HitAt(d.position);
        if (d.pressed) Release(p, e.kind == RawPointerEvent::Kind::Cancel);
        // The mouse stays known (its position still counts); a finger is gone.
        if (e.pointerId != MousePointerId) p.released = true;
        break;
    }
}

void EventSystem::Press(Pointer& p) {
    PointerEventData& d = p.data;
    d.pressed = true;
    d.dragging = false;
    d.eligibleForClick = true;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPress.Reset();
    d.pointerClick.Reset();
    d.pointerDrag.Reset();
    const Handle<GameObject> hit = HitAt(d.position);
    d.pointerCurrentRaycast = hit;
    d.pointerPressRaycast = hit;

    GameObject* down = FindHandler<IPointerDownHandler>(hit.Get());
    Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // Handlers may have changed the hierarchy: look the other targets up afterwards.
    GameObject* click = FindHandler<IPointerClickHandler>(hit.Get());
    d.pointerPress = Handle<GameObject>(down ? down : click);
    d.pointerClick = Handle<GameObject>(click);
    GameObject* drag = FindHandler<IDragHandler>(hit.Get());
    d.pointerDrag = Handle<GameObject>(drag);
    Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::Move(Pointer& p) {
    PointerEventData& d = p.data;
    if (d.delta == Vector2(0.f)) return;
    GameObject* drag = d.pointerDrag.Get();
    if (!drag) return;
    if (!d.dragging) {
        const Vector2 moved = d.position - d.pressPosition;
        if (d.useDragThreshold && moved.x * moved.x + moved.y * moved.y < _dragThreshold * _dragThreshold)
            return;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        d.dragging = true;
        if (d.pointerPress.Get() != drag) {
            // The drag belongs to another object (a list under a button): the press ends here.
            Execute<IPointerUpHandler>(d.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            d.eligibleForClick = false;
            d.pointerPress.Reset();
        }
    }
    Execute<IDragHandler>(d.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Release(Pointer& p, bool cancelled) {
    PointerEventData& d = p.data;
    d.pressed = false;
    Execute<IPointerUpHandler>(d.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    GameObject* clickNow = FindHandler<IPointerClickHandler>(d.pointerCurrentRaycast.Get());
    GameObject* click = d.pointerClick.Get();
    if (!cancelled && d.eligibleForClick && click && click == clickNow)
        Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (d.dragging)
        Execute<IEndDragHandler>(d.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerPress.Reset();
    d.pointerClick.Reset();
    d.pointerDrag.Reset();
}

} // namespace engine
