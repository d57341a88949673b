#pragma once
// What the UI event system tells components about a pointer (a touch or the
// mouse), and the handler interfaces a component implements to hear it.
//
//   class Knob : public engine::Component, public engine::IPointerDownHandler, public engine::IDragHandler {
//       void OnPointerDown(const engine::PointerEventData& e) override { ... }
//       void OnDrag(const engine::PointerEventData& e) override { ... }
//   };
//
// The event system sends each event to the first object, walking up from the
// UI element under the pointer, that has an active and enabled component with
// the matching interface; every such component on that object receives it.
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/math/Types.h"

namespace engine {

/// Which button a pointer stands for. Touches and the primary mouse button are Left;
/// pointer ids -2 and -3 are the secondary and middle mouse buttons.
enum class PointerButton { Left, Right, Middle };

struct PointerEventData {
    /// Touches are 0 and up, the primary mouse button is MousePointerId (-1).
    int pointerId = MousePointerId;
    /// Screen pixels, origin bottom left.
    Vector2 position{0.f};
    /// Movement since the pointer's previous event.
    Vector2 delta{0.f};
    /// Where the current press began.
    Vector2 pressPosition{0.f};
    PointerButton button = PointerButton::Left;

    /// The topmost raycast target under the pointer at its latest event (empty over nothing).
    Handle<GameObject> pointerCurrentRaycast;
    /// The raycast target hit when the press began.
    Handle<GameObject> pointerPressRaycast;
    /// The object that took the press (received OnPointerDown, or will get the click).
    Handle<GameObject> pointerPress;
    /// The object that will get OnPointerClick if the release is over it.
    Handle<GameObject> pointerClick;
    /// The object that receives the drag events of this press.
    Handle<GameObject> pointerDrag;
    /// True while the pointer is held down.
    bool pressed = false;
    /// True between OnBeginDrag and OnEndDrag.
    bool dragging = false;
    /// Cleared when a drag starts on an object other than the press target: no click then.
    bool eligibleForClick = false;
    /// Handlers of IInitializePotentialDragHandler may clear this to start dragging at the first move.
    bool useDragThreshold = true;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

/// Sent to the drag target right after the press, before any drag event; the
/// handler may set useDragThreshold to false.
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& eventData) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& eventData) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& eventData) = 0;
};

} // namespace engine
