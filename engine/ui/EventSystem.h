#pragma once
// Turns the frame's raw pointer events into UI events.
//
// Every frame, before any component runs, the event system lays out the
// enabled canvases, then replays the frame's pointer events in arrival order.
// Each event is raycast against the screen-space canvases: the hit is the
// topmost Graphic with raycastTarget on an active object whose rectangle holds
// the point, outside canvas groups that do not block raycasts. Canvases with a
// higher sortingOrder are on top; within a canvas, later siblings and children
// are over earlier ones and over their parents.
//
// Routing, per pointer id (each touch and the mouse are separate):
//   Down: OnPointerDown to the first object, from the hit upwards, that handles it
//         (the press target); the click and drag targets are looked up the same way,
//         and the drag target gets OnInitializePotentialDrag.
//   Move while held: once the pointer has moved the drag threshold from the press
//         point, OnBeginDrag then, on every move, OnDrag to the drag target. A drag
//         that starts on another object than the press target ends the press there:
//         that target gets OnPointerUp and no click follows.
//   Up:   OnPointerUp to the press target, OnPointerClick to the click target when
//         the release is over the same click target, then OnEndDrag when dragging.
//   Cancel: as Up, without the click.
#include "engine/core/Application.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/ui/PointerEvents.h"

#include <cstdint>
#include <map>
#include <vector>

namespace engine {

class Canvas;
class Engine;
class Graphic;
class Scene;

struct RaycastResult {
    Handle<GameObject> gameObject;
    Handle<Graphic> graphic;
    int sortingOrder = 0;
};

class EventSystem final : public EngineSystem {
public:
    explicit EventSystem(Engine& engine);

    /// The event system of the running engine (null when none runs).
    static EventSystem* Current();

    /// True when the pointer's current position is over a raycast target. For touches
    /// pass the finger id; the mouse is known once it has sent an event. A pointer
    /// released this frame still answers for its release point until the next frame.
    bool IsPointerOverGameObject(int pointerId = MousePointerId) const;

    /// Every raycast target under the screen point, topmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPosition) const;
    /// The topmost raycast target under the screen point, or null.
    GameObject* Raycast(Vector2 screenPosition) const;

    /// Distance in pixels a held pointer must move before a drag begins (default 10; 0 starts at once).
    float PixelDragThreshold() const { return _dragThreshold; }
    void SetPixelDragThreshold(float pixels);

    /// The event state of a pointer seen recently, or null.
    const PointerEventData* GetPointer(int pointerId) const;

    /// The active root screen-space canvases, bottom first: lower sortingOrder first,
    /// equal orders in hierarchy order. They take pointer events in this order, and
    /// the screen UI is drawn in it.
    std::vector<Canvas*> OrderedCanvases() const;

    /// Lays out every enabled root canvas in full. Every frame, before the events and
    /// after LateUpdate, the event system lays out those whose screen or tree changed.
    void UpdateLayout();

    // Canvases report themselves while enabled.
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

    void OnFrameBegin() override;
    void OnLateUpdate(float dt) override;
    void OnShutdown() override;

private:
    struct Pointer {
        PointerEventData data;
        bool released = false; // let go this frame; forgotten at the next one
        bool sawEvent = false;
    };

    void Process(const RawPointerEvent& e);
    void Press(Pointer& p);
    void Move(Pointer& p);
    void Release(Pointer& p, bool cancelled);
    Handle<GameObject> HitAt(Vector2 position) const;
    void Layout(bool force);
    /// OrderedCanvases without the copy: valid until the next call.
    const std::vector<Canvas*>& Ordered() const;

    Engine& _engine;
    std::vector<Handle<Canvas>> _canvases;
    std::map<int, Pointer> _pointers;
    std::vector<RawPointerEvent> _frameEvents; // this frame's, as they were when it began
    float _dragThreshold = 10.f;
    // The last canvas order and what it was computed from.
    struct OrderKey {
        Canvas* canvas;
        int sortingOrder;
        const GameObject* root;
        std::uint64_t rootVersion;
        const Scene* scene;
        bool operator==(const OrderKey&) const = default;
    };
    mutable std::vector<OrderKey> _orderKey;
    mutable std::vector<OrderKey> _orderKeyNow; // kept to spare an allocation per call
    mutable std::vector<Canvas*> _ordered;
};

} // namespace engine
