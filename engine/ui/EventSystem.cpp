/*
 * Replays the frame's raw pointer events as calls on UI handlers and keeps the canvases laid out
 * and ordered for hit tests. At frame start it drops pointers released in the previous frame, lays
 * out the canvases, then hit-tests each event from the top canvas down; the press, move or release
 * step that follows calls handlers on the objects found. What must last from one event to the next
 * sits in one record per pointer id, with targets held as handles because handlers may destroy
 * objects. The canvas order is cached and sorted again only when its recorded key no longer
 * matches.
 */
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
    // A component whose destruction was requested may still be active, so it is ruled out
    // separately.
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
    // A null target is simply no call, so callers can pass the result of a failed lookup or an
    // emptied handle.
    if (!g) return;
    // An object seldom has more than a few handlers of one kind: they are listed on the stack.
    constexpr std::size_t kInline = 4;
    Handle<Component> inlineTargets[kInline];
    std::vector<Handle<Component>> more;
    std::size_t n = 0;
    // Disabled handlers are listed too, because the check comes just before each call: one enabled
    // by an earlier handler is still called, while one added during the calls is not.
    for (auto& c : g->Components()) {
        if (!ComponentAs<I>(c.get())) continue;
        if (n < kInline)
            inlineTargets[n] = Handle<Component>(c.get());
        else
            more.emplace_back(c.get());
        ++n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The handle gives null when an earlier handler destroyed this component.
        Component* c = (i < kInline ? inlineTargets[i] : more[i - kInline]).Get();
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
    // Every other id, touches included, acts as the left button.
    default:
        return PointerButton::Left;
    }
}

} // namespace

namespace {

/// Where an object stands in the hierarchy: scene, root index, then sibling indices.
std::vector<int> HierarchyKey(const GameObject* go, const Engine& engine) {
    // Built from the object upwards, then reversed, so comparing two keys compares the outermost
    // level first. The second child of the third root gives {0, 2, 1}, which sorts before its next
    // sibling's {0, 2, 2}; an object in the DontDestroy scene starts with 1 and sorts after both.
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
    // Negative values and NaN fail the comparison and become 0.
    _dragThreshold = pixels > 0.f ? pixels : 0.f;
}

void EventSystem::AddCanvas(Canvas* canvas) {
    for (auto& h : _canvases)
        if (h.Get() == canvas) return;
    _canvases.emplace_back(canvas);
}

void EventSystem::RemoveCanvas(Canvas* canvas) {
    // Handles whose canvas is already gone are swept out in the same pass.
    std::erase_if(_canvases, [canvas](const Handle<Canvas>& h) { return !h || h.Get() == canvas; });
}

std::vector<Canvas*> EventSystem::OrderedCanvases() const {
    return Ordered();
}

const std::vector<Canvas*>& EventSystem::Ordered() const {
    // The order only changes with the set of canvases, their sorting orders or, between
    // canvases of the same order, the hierarchy around them; anything that moves a canvas in
    // its hierarchy changes its root's tree version.
    const auto rootOf = [](const Canvas* c) {
        // This is the topmost object of the hierarchy, not the root canvas, so its tree version
        // also covers moves of the canvas's parents.
        const Transform* root = c->gameObject()->transform();
        while (const Transform* up = root->Parent())
            root = up;
        return root->gameObject();
    };
    const auto takesPointers = [](const Canvas* c) {
        return c && c->IsActiveAndEnabled() && !c->IsDestroyRequested() &&
               c->renderMode == RenderMode::ScreenSpaceOverlay && c->RootNow();
    };
    // Compared as it is read: in the usual case nothing changed and nothing is stored.
    std::size_t same = 0;
    bool differs = false;
    for (auto& h : _canvases) {
        const Canvas* c = h.Get();
        if (!takesPointers(c)) continue;
        // More canvases qualify now than the key holds.
        if (same == _orderKey.size()) {
            differs = true;
            break;
        }
        const OrderKey& k = _orderKey[same];
        if (k.canvas != c || k.sortingOrder != c->sortingOrder) {
            differs = true;
            break;
        }
        // A root is recorded only for canvases that share their sorting order with another; for
        // the others, hierarchy changes cannot affect the order and are not checked.
        if (k.root) {
            const GameObject* root = rootOf(c);
            if (root != k.root || root->TreeVersion() != k.rootVersion || root->GetScene() != k.scene) {
                differs = true;
                break;
            }
        }
        ++same;
    }
    // A count below the key's size means that a canvas at the end of the list dropped out, which
    // the loop alone does not notice.
    if (!differs && same == _orderKey.size()) return _ordered;

    std::vector<OrderKey>& key = _orderKeyNow;
    key.clear();
    for (auto& h : _canvases)
        if (Canvas* c = h.Get(); takesPointers(c)) key.push_back({c, c->sortingOrder, nullptr, 0, nullptr});
    for (OrderKey& k : key) {
        // The count includes the canvas itself, so a tie needs more than one.
        const bool tied = std::count_if(key.begin(), key.end(), [&](const OrderKey& o) {
                              return o.sortingOrder == k.sortingOrder;
                          }) > 1;
        if (!tied) continue;
        const GameObject* root = rootOf(k.canvas);
        k.root = root;
        k.rootVersion = root->TreeVersion();
        k.scene = root->GetScene();
    }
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
    _ordered.clear();
    for (auto& e : list)
        _ordered.push_back(e.canvas);
    // Swapping stores the new key and leaves the old buffer for the next rebuild.
    std::swap(_orderKey, _orderKeyNow);
    return _ordered;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) const {
    std::vector<RaycastResult> hits;
    for (Canvas* c : Ordered())
        c->HitsAt(point, hits);
    // Canvases and the hits within each were appended bottom first, so one reversal of the whole
    // list puts the topmost first: a1, a2 from a lower canvas and b1 from a higher one become b1,
    // a2, a1.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* EventSystem::Raycast(Vector2 point) const {
    return HitAt(point).Get();
}

Handle<GameObject> EventSystem::HitAt(Vector2 point) const {
    const auto& canvases = Ordered();
    // The list is bottom first, so it is walked backwards, and the first canvas with a hit hides
    // those below it.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (GameObject* hit = (*it)->TopHitAt(point)) return Handle<GameObject>(hit);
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
    Canvas::LayoutRoots(_canvases, force);
}

// ---- frame ------------------------------------------------------------------------

void EventSystem::OnFrameBegin() {
    // Done here and not at release, so that a lifted finger can still be queried for the rest of
    // its frame.
    std::erase_if(_pointers, [](const auto& kv) { return kv.second.released; });
    for (auto& [id, p] : _pointers)
        p.sawEvent = false;

    Layout(false);
    // A copy, as handlers may feed input meanwhile; kept to spare an allocation per frame.
    const auto& frameEvents = _engine.InputData().FrameEvents();
    _frameEvents.assign(frameEvents.begin(), frameEvents.end());
    for (std::size_t i = 0; i < _frameEvents.size(); ++i)
        Process(_frameEvents[i]);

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
    // The order caches hold raw pointers, so they must not outlive the canvases.
    _orderKey.clear();
    _orderKeyNow.clear();
    _ordered.clear();
}

void EventSystem::Process(const RawPointerEvent& e) {
    // Must be read before the next line, which inserts a missing pointer. A new pointer then
    // starts with a delta of zero instead of a jump from a default position.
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
        // Set only after the old press has ended, so its handlers still see the old position.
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
        // Refreshed before the release, which picks the click target from this hit.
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
    // Kept as a handle: if a handler below destroys the object, the later lookups start from null
    // and find nothing.
    const Handle<GameObject> hit = HitAt(d.position);
    d.pointerCurrentRaycast = hit;
    d.pointerPressRaycast = hit;

    GameObject* down = FindHandler<IPointerDownHandler>(hit.Get());
    Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // Handlers may have changed the hierarchy: look the other targets up afterwards.
    GameObject* click = FindHandler<IPointerClickHandler>(hit.Get());
    // Without a down handler the click target becomes the press target, so it still gets
    // OnPointerUp.
    d.pointerPress = Handle<GameObject>(down ? down : click);
    d.pointerClick = Handle<GameObject>(click);
    GameObject* drag = FindHandler<IDragHandler>(hit.Get());
    d.pointerDrag = Handle<GameObject>(drag);
    Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::Move(Pointer& p) {
    PointerEventData& d = p.data;
    // An event without movement never starts a drag, even with a threshold of 0.
    if (d.delta == Vector2(0.f)) return;
    GameObject* drag = d.pointerDrag.Get();
    if (!drag) return;
    if (!d.dragging) {
        // Measured from the press point, so slow movement adds up. Squares spare the root: with a
        // threshold of 10, a move of (6, 7) gives 85 < 100 and waits, while (6, 8) gives 100 and
        // starts the drag.
        const Vector2 moved = d.position - d.pressPosition;
        if (d.useDragThreshold && moved.x * moved.x + moved.y * moved.y < _dragThreshold * _dragThreshold)
            return;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        d.dragging = true;
        // When both are the same object the press stays alive, and a release over the click target
        // still clicks after the drag.
        if (d.pointerPress.Get() != drag) {
            // The drag belongs to another object (a list under a button): the press ends here.
            Execute<IPointerUpHandler>(d.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            d.eligibleForClick = false;
            d.pointerPress.Reset();
        }
    }
    // Read from the handle again, since OnBeginDrag may have destroyed the object.
    Execute<IDragHandler>(d.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Release(Pointer& p, bool cancelled) {
    PointerEventData& d = p.data;
    d.pressed = false;
    Execute<IPointerUpHandler>(d.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    GameObject* clickNow = FindHandler<IPointerClickHandler>(d.pointerCurrentRaycast.Get());
    GameObject* click = d.pointerClick.Get();
    // The null test matters: without it, a press and a release that both found no click target
    // would compare equal.
    if (!cancelled && d.eligibleForClick && click && click == clickNow)
        Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (d.dragging)
        Execute<IEndDragHandler>(d.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    // Cleared only after the last handler, so each one still sees the targets and drag state of
    // this press.
    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerPress.Reset();
    d.pointerClick.Reset();
    d.pointerDrag.Reset();
}

} // namespace engine
