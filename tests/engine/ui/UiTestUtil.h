/*
 * Runs UI tests against a real engine without a window: the fixture boots one on a temporary
 * folder, and its static helpers build canvases and elements in code. A recorder put on such an
 * element writes the pointer events it gets to a list shared by all recorders, so a test can
 * compare the order of events across objects. The list outlives a single test, and SetUp empties
 * it before the engine starts. Objects have to be made after Start has booted the engine, and a
 * second Start replaces that engine.
 */
#pragma once
// Building screen UI in code for the UI tests, and a component that records
// every pointer event it receives.
#include "engine/core/GameObject.h"
#include "engine/runtime/Headless.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_test {

// The static sits inside an inline function, so every source file that includes this header sees
// the same list.
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

/// Logs "<object>:<event>" (with the pointer id when it is not touch 0).
class PointerRecorder : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerClickHandler,
                        public engine::IInitializePotentialDragHandler,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    CF_COMPONENT_NAME("PointerRecorder")
    bool noDragThreshold = false;
    // Copies of the events as they were when they arrived, for this object alone; Calls() holds
    // the order across objects.
    std::vector<engine::PointerEventData> received;

    // Touch 0 on an object "A" gives "A:Down", touch 2 gives "A:Down#2". The text and the copy are
    // added together, so both follow the order of delivery.
    void Log(const char* what, const engine::PointerEventData& e) {
        std::string s = Name() + ":" + what;
        if (e.pointerId != 0) s += "#" + std::to_string(e.pointerId);
        Calls().push_back(s);
        received.push_back(e);
    }
    void OnPointerDown(const engine::PointerEventData& e) override { Log("Down", e); }
    void OnPointerUp(const engine::PointerEventData& e) override { Log("Up", e); }
    void OnPointerClick(const engine::PointerEventData& e) override { Log("Click", e); }
    // Unlike the other handlers, this one gets the event by a reference it may change, which is
    // how an object opts out of the drag threshold before dragging begins.
    void OnInitializePotentialDrag(engine::PointerEventData& e) override {
        // Logged before the change below, so the stored copy shows useDragThreshold as it was
        // delivered.
        Log("InitDrag", e);
        if (noDragThreshold) e.useDragThreshold = false;
    }
    void OnBeginDrag(const engine::PointerEventData& e) override { Log("BeginDrag", e); }
    void OnDrag(const engine::PointerEventData& e) override { Log("Drag", e); }
    void OnEndDrag(const engine::PointerEventData& e) override { Log("EndDrag", e); }
};

/// A headless engine on an empty content folder, 1080 x 1920 unless told otherwise.
struct UiFixture : ::testing::Test {
    // Declared before the engine so that it is destroyed after it: the content folder stays in
    // place while the engine shuts down.
    testing_support::TempDir dir;
    std::unique_ptr<engine::Headless> h;

    void SetUp() override {
        Calls().clear();
        Start(1080, 1920);
    }
    // A test may call this again to get another screen size. Objects from the previous engine must
    // not be used afterwards.
    void Start(int w, int hgt) {
        // Ends the old engine before the new one is constructed. Assigning alone would build the
        // second while the first still lives, and both would compete for globals such as
        // EventSystem::Current().
        h.reset();
        engine::HeadlessOptions o;
        o.contentRoot = dir.Path();
        o.screenWidth = w;
        o.screenHeight = hgt;
        h = std::make_unique<engine::Headless>(o);
        h->Boot();
    }
    void TearDown() override { h.reset(); }

    // Looked up on every call, so it follows the engine after another Start; it needs a booted
    // engine, since the pointer is dereferenced.
    engine::EventSystem& Events() { return *engine::EventSystem::Current(); }

    static engine::GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        auto* go = new engine::GameObject(name);
        auto* c = go->AddComponent<engine::Canvas>();
        c->sortingOrder = sortingOrder;
        return go;
    }

    /// A child element with anchors together at `anchor`, centred pivot.
    static engine::GameObject* MakeElement(engine::GameObject* parent, const std::string& name,
                                           engine::Vector2 pos, engine::Vector2 size, bool image = true,
                                           engine::Vector2 anchor = {0.5f, 0.5f}) {
        auto* go = new engine::GameObject(name);
        go->transform()->SetParent(parent->transform(), false);
        auto* rt = go->AddComponent<engine::RectTransform>();
        // With both anchors on one point, the size delta is the size itself and the position
        // counts from that point. On a 1080 x 1920 canvas, pos (100, 0) and size (40, 40) give a
        // rectangle centred on (640, 960).
        rt->SetAnchors(anchor, anchor);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        if (image) go->AddComponent<engine::Image>();
        return go;
    }

    /// A full-screen element stretched over its parent.
    static engine::GameObject* MakeStretched(engine::GameObject* parent, const std::string& name,
                                             bool image = true) {
        auto* go = MakeElement(parent, name, {0, 0}, {0, 0}, image);
        // Once the anchors span the parent, the size delta is added to the parent's size, so the
        // zeros passed above now mean exactly as large as the parent.
        go->GetComponent<engine::RectTransform>()->SetAnchors({0, 0}, {1, 1});
        return go;
    }
};

/// Centre of the canvas (screen centre) for a 1080 x 1920 screen.
inline constexpr engine::Vector2 Centre{540.f, 960.f};

} // namespace ui_test
