// Pointer events: which element a pointer hits, and how presses, drags and
// releases are routed to handlers, per pointer.
#include "UiTestUtil.h"

#include "engine/core/Transform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"

#include <array>
#include <cstring>

using namespace engine;
using namespace ui_test;

namespace {

using UiRaycast = UiFixture;

std::string HitName(EventSystem& es, Vector2 p) {
    GameObject* go = es.Raycast(p);
    return go ? go->Name() : "none";
}

TEST_F(UiRaycast, TopmostTargetWins) {
    auto* canvas = MakeCanvas("Canvas");
    auto* panel = MakeElement(canvas, "Panel", {0, 0}, {600, 600});
    MakeElement(panel, "A", {0, 0}, {200, 200});
    auto* b = MakeElement(panel, "B", {50, 0}, {200, 200});
    EXPECT_EQ(HitName(Events(), Centre), "B") << "the later sibling is on top";
    EXPECT_EQ(HitName(Events(), Centre + Vector2(-90, 0)), "A") << "only A is there";
    EXPECT_EQ(HitName(Events(), Centre + Vector2(250, 0)), "Panel") << "children are over their parent";
    EXPECT_EQ(HitName(Events(), {10, 10}), "none");
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(HitName(Events(), Centre), "A");

    const auto all = Events().RaycastAll(Centre);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].gameObject->Name(), "A");
    EXPECT_EQ(all[1].gameObject->Name(), "B");
    EXPECT_EQ(all[2].gameObject->Name(), "Panel");
}

TEST_F(UiRaycast, SortingOrderThenHierarchyOrderBetweenCanvases) {
    auto* high = MakeCanvas("High", 5);
    MakeElement(high, "HighButton", {0, 0}, {100, 100});
    auto* low = MakeCanvas("Low", 0);
    MakeElement(low, "LowButton", {0, 0}, {100, 100});
    EXPECT_EQ(HitName(Events(), Centre), "HighButton") << "a higher order wins over a later canvas";
    high->GetComponent<Canvas>()->sortingOrder = 0;
    EXPECT_EQ(HitName(Events(), Centre), "LowButton") << "same order: the later root is on top";
    high->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(Events().RaycastAll(Centre).size(), 1u) << "a disabled canvas takes no hits";
}

TEST_F(UiRaycast, KeptAliveCanvasesAreOverSceneCanvasesOfTheSameOrder) {
    auto* global = MakeCanvas("Global");
    MakeElement(global, "Notice", {0, 0}, {100, 100});
    Object::DontDestroyOnLoad(global);
    auto* game = MakeCanvas("Game");
    MakeElement(game, "GameButton", {0, 0}, {100, 100});
    EXPECT_EQ(HitName(Events(), Centre), "Notice");
    game->GetComponent<Canvas>()->sortingOrder = 1;
    EXPECT_EQ(HitName(Events(), Centre), "GameButton");
}

TEST_F(UiRaycast, NestedCanvasIsPartOfItsRoot) {
    auto* root = MakeCanvas("Root", 0);
    auto* nested = MakeElement(root, "Nested", {100, 0}, {200, 200});
    nested->AddComponent<Canvas>()->sortingOrder = -5; // only a root canvas's order counts
    MakeElement(nested, "Inside", {0, 0}, {50, 50});
    auto* other = MakeCanvas("Other", 0);
    MakeElement(other, "Below", {100, 0}, {50, 50});
    other->GetComponent<Canvas>()->sortingOrder = -1;
    h->Step();
    EXPECT_EQ(Vector2(nested->transform()->Position()), Vector2(640, 960)) << "laid out, not driven";
    EXPECT_EQ(HitName(Events(), Centre + Vector2(100, 0)), "Inside");
}

TEST_F(UiRaycast, NonTargetsAndBlockedGroupsLetPointersThrough) {
    auto* canvas = MakeCanvas("Canvas");
    MakeElement(canvas, "Back", {0, 0}, {300, 300});
    auto* label = MakeElement(canvas, "Label", {0, 0}, {100, 100});
    label->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(HitName(Events(), Centre), "Back");

    auto* overlay = MakeElement(canvas, "Overlay", {0, 0}, {300, 300});
    EXPECT_EQ(HitName(Events(), Centre), "Overlay");
    auto* group = overlay->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(HitName(Events(), Centre), "Back") << "the group hides its own graphic too";
    auto* inner = MakeElement(overlay, "Inner", {0, 0}, {50, 50});
    EXPECT_EQ(HitName(Events(), Centre), "Back") << "and everything under it";
    inner->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
    EXPECT_EQ(HitName(Events(), Centre), "Inner") << "unless a group below ignores its parents";
    group->SetEnabled(false);
    inner->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(HitName(Events(), Centre), "Overlay") << "a disabled graphic or group does nothing";
    overlay->SetActive(false);
    EXPECT_EQ(HitName(Events(), Centre), "Back") << "inactive objects are not hit";
}

TEST_F(UiRaycast, WorldSpaceCanvasesTakeNoPointerEvents) {
    auto* world = MakeCanvas("World");
    world->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    world->GetComponent<RectTransform>()->SetSizeDelta({2000, 4000});
    MakeElement(world, "Sign", {0, 0}, {2000, 4000});
    h->Step();
    EXPECT_EQ(Events().Raycast(Centre), nullptr);
}

// ---- routing ---------------------------------------------------------------------------

using UiRouting = UiFixture;

TEST_F(UiRouting, PressDragReleaseOrder) {
    auto* canvas = MakeCanvas("Canvas");
    auto* pad = MakeElement(canvas, "Pad", {0, 0}, {600, 600});
    auto* rec = pad->AddComponent<PointerRecorder>();
    h->TouchDown(0, Centre);
    h->Step();
    h->TouchMove(0, Centre + Vector2(6, 0)); // under the 10 pixel threshold
    h->Step();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Pad:Down", "Pad:InitDrag"}));
    h->TouchMove(0, Centre + Vector2(6, 8)); // exactly 10 from the press point
    h->Step();
    h->TouchMove(0, Centre + Vector2(6, 8)); // no movement: no drag event
    h->TouchMove(0, Centre + Vector2(30, 8));
    h->Step();
    h->TouchUp(0, Centre + Vector2(30, 8));
    h->Step();
    const std::vector<std::string> expected = {"Pad:Down", "Pad:InitDrag", "Pad:BeginDrag", "Pad:Drag",
                                               "Pad:Drag", "Pad:Up",       "Pad:Click",     "Pad:EndDrag"};
    EXPECT_EQ(Calls(), expected);
    ASSERT_EQ(rec->received.size(), expected.size());
    const auto& drag = rec->received[4];
    EXPECT_EQ(drag.position, Centre + Vector2(30, 8));
    EXPECT_EQ(drag.delta, Vector2(24, 0));
    EXPECT_EQ(drag.pressPosition, Centre);
    EXPECT_TRUE(drag.dragging);
    EXPECT_EQ(drag.pointerPress.Get(), pad);
    EXPECT_EQ(rec->received[0].button, PointerButton::Left);
    EXPECT_FALSE(rec->received[5].pressed) << "the release reports the pointer as up";
}

TEST_F(UiRouting, EventsGoToTheNearestHandlerAboveTheHit) {
    auto* canvas = MakeCanvas("Canvas");
    auto* joystick = MakeStretched(canvas, "Joystick");
    joystick->AddComponent<PointerRecorder>();
    auto* handle = MakeElement(joystick, "Handle", {0, 0}, {150, 150}); // an image without handlers
    EXPECT_EQ(HitName(Events(), Centre), "Handle");
    h->TouchDown(0, Centre);
    h->TouchMove(0, Centre + Vector2(50, 0));
    h->TouchUp(0, Centre + Vector2(50, 0));
    h->Step();
    const std::vector<std::string> expected = {"Joystick:Down",   "Joystick:InitDrag", "Joystick:BeginDrag",
                                               "Joystick:Drag",   "Joystick:Up",       "Joystick:Click",
                                               "Joystick:EndDrag"};
    EXPECT_EQ(Calls(), expected) << "events of one frame are replayed in order";
    Calls().clear();
    joystick->GetComponent<PointerRecorder>()->SetEnabled(false);
    h->TouchDown(0, Centre);
    h->Step();
    EXPECT_TRUE(Calls().empty()) << "disabled handlers hear nothing";
    EXPECT_TRUE(Events().IsPointerOverGameObject(0)) << "the handle still covers the point";
    (void)handle;
}

TEST_F(UiRouting, ZeroThresholdOrAHandlerRequestStartsTheDragAtTheFirstMove) {
    auto* canvas = MakeCanvas("Canvas");
    auto* pad = MakeElement(canvas, "Pad", {0, 0}, {600, 600});
    auto* rec = pad->AddComponent<PointerRecorder>();
    const auto run = [&] {
        Calls().clear();
        h->TouchDown(0, Centre);
        h->TouchMove(0, Centre + Vector2(1, 0));
        h->TouchUp(0, Centre + Vector2(1, 0));
        h->Step();
        return Calls();
    };
    EXPECT_EQ(run().size(), 4u) << "down, init, up, click: one pixel is no drag";
    rec->noDragThreshold = true;
    EXPECT_EQ(run()[2], "Pad:BeginDrag");
    rec->noDragThreshold = false;
    Events().SetPixelDragThreshold(0);
    EXPECT_EQ(Events().PixelDragThreshold(), 0.f);
    EXPECT_EQ(run()[2], "Pad:BeginDrag");
}

TEST_F(UiRouting, TwoTouchesAreIndependent) {
    auto* canvas = MakeCanvas("Canvas");
    MakeElement(canvas, "Left", {-300, 0}, {400, 400})->AddComponent<PointerRecorder>();
    MakeElement(canvas, "Right", {300, 0}, {400, 400})->AddComponent<PointerRecorder>();
    const Vector2 l = Centre + Vector2(-300, 0), r = Centre + Vector2(300, 0);
    h->TouchDown(0, l);
    h->TouchDown(1, r);
    h->Step();
    h->TouchMove(0, l + Vector2(0, 50));
    h->TouchMove(1, r + Vector2(0, -50));
    h->Step();
    h->TouchUp(0, l + Vector2(0, 50));
    h->Step();
    EXPECT_TRUE(Events().GetPointer(1)->dragging) << "the other finger still drags";
    h->TouchMove(1, r + Vector2(0, -80));
    h->TouchUp(1, Centre); // released outside Right: no click
    h->Step();
    const std::vector<std::string> expected = {
        "Left:Down",    "Left:InitDrag",     "Right:Down#1", "Right:InitDrag#1", "Left:BeginDrag",
        "Left:Drag",    "Right:BeginDrag#1", "Right:Drag#1", "Left:Up",          "Left:Click",
        "Left:EndDrag", "Right:Drag#1",      "Right:Up#1",   "Right:EndDrag#1"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(UiRouting, MouseIsPointerMinusOne) {
    auto* canvas = MakeCanvas("Canvas");
    auto* rec = MakeElement(canvas, "Pad", {0, 0}, {200, 200})->AddComponent<PointerRecorder>();
    h->MouseDown(Centre);
    h->MouseUp(Centre);
    h->Step();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"Pad:Down#-1", "Pad:InitDrag#-1", "Pad:Up#-1", "Pad:Click#-1"}));
    EXPECT_EQ(rec->received[0].pointerId, MousePointerId);
    EXPECT_EQ(rec->received[0].button, PointerButton::Left);
    // The secondary button arrives as pointer -2 and is told apart by its button.
    Calls().clear();
    h->GetEngine().InputData().Push({RawPointerEvent::Kind::Down, -2, Centre});
    h->Step();
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(rec->received.back().button, PointerButton::Right);
}

TEST_F(UiRouting, CancelledPressGetsUpButNoClick) {
    auto* canvas = MakeCanvas("Canvas");
    MakeElement(canvas, "Pad", {0, 0}, {200, 200})->AddComponent<PointerRecorder>();
    h->TouchDown(0, Centre);
    h->Step();
    h->GetEngine().InputData().Push({RawPointerEvent::Kind::Cancel, 0, Centre});
    h->Step();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Pad:Down", "Pad:InitDrag", "Pad:Up"}));
    // A second press of a finger never released ends the first one the same way.
    Calls().clear();
    h->TouchDown(0, Centre);
    h->Step();
    h->TouchDown(0, Centre);
    h->Step();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"Pad:Down", "Pad:InitDrag", "Pad:Up", "Pad:Down", "Pad:InitDrag"}));
}

TEST_F(UiRouting, HandlersDestroyedOrDisabledMidPressAreSkipped) {
    auto* canvas = MakeCanvas("Canvas");
    auto* pad = MakeElement(canvas, "Pad", {0, 0}, {200, 200});
    pad->AddComponent<PointerRecorder>();
    h->TouchDown(0, Centre);
    h->Step();
    Object::Destroy(pad);
    h->Step();
    h->TouchMove(0, Centre + Vector2(50, 0));
    h->TouchUp(0, Centre + Vector2(50, 0));
    h->Step();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Pad:Down", "Pad:InitDrag"}));
    EXPECT_FALSE(Events().IsPointerOverGameObject(0));
}

/// Logs its number on a press; the one told to switches another handler off first.
class NumberedDown : public Component, public IPointerDownHandler {
public:
    int number = 0;
    Component* switchOff = nullptr;
    void OnPointerDown(const PointerEventData&) override {
        if (switchOff) switchOff->SetEnabled(false);
        Calls().push_back("Down" + std::to_string(number));
    }
};

TEST_F(UiRouting, EveryHandlerOfAnObjectHearsInComponentOrder) {
    // More handlers than the dispatch lists without the heap, and one switched off by an
    // earlier one within the same dispatch.
    auto* canvas = MakeCanvas("Canvas");
    auto* pad = MakeElement(canvas, "Pad", {0, 0}, {200, 200});
    std::vector<NumberedDown*> handlers;
    for (int i = 1; i <= 7; ++i) {
        handlers.push_back(pad->AddComponent<NumberedDown>());
        handlers.back()->number = i;
    }
    handlers[1]->switchOff = handlers[5];
    h->TouchDown(0, Centre);
    h->Step();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Down1", "Down2", "Down3", "Down4", "Down5", "Down7"}));
}

// ---- is the pointer over the UI ------------------------------------------------------------

using PointerOverUi = UiFixture;

/// Asks, like the game's touch input does in Update, whether new touches are on the UI.
class TouchProbe : public Component {
public:
    std::vector<std::pair<int, bool>> began;
    void Update() override {
        for (int i = 0; i < Input::TouchCount(); ++i) {
            const Touch t = Input::GetTouch(i);
            if (t.phase == TouchPhase::Began)
                began.push_back({t.fingerId, EventSystem::Current()->IsPointerOverGameObject(t.fingerId)});
        }
    }
};

TEST_F(PointerOverUi, TouchesOnButtonsAreSeenAsOverTheUi) {
    auto* canvas = MakeCanvas("Canvas");
    auto* button = MakeElement(canvas, "Button", {0, -800}, {300, 200});
    button->AddComponent<Button>();
    auto* label = MakeElement(canvas, "Hint", {0, 300}, {300, 200});
    label->GetComponent<Image>()->raycastTarget = false;
    auto* probe = (new GameObject("Probe"))->AddComponent<TouchProbe>();
    h->Step();

    h->TouchDown(0, {540, 160});  // on the button
    h->TouchDown(1, {540, 1400}); // on the game world
    h->TouchDown(2, {540, 1260}); // on a label that takes no hits
    h->Step();
    EXPECT_EQ(probe->began, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {2, false}}));
    EXPECT_TRUE(Events().IsPointerOverGameObject(0));
    EXPECT_FALSE(Events().IsPointerOverGameObject(1));
    EXPECT_FALSE(Events().IsPointerOverGameObject(5)) << "an unknown finger";
    EXPECT_FALSE(Events().IsPointerOverGameObject()) << "the mouse has not been seen";

    h->TouchMove(1, {540, 160});
    h->TouchUp(0);
    h->Step();
    EXPECT_TRUE(Events().IsPointerOverGameObject(1)) << "the finger's current position counts";
    EXPECT_TRUE(Events().IsPointerOverGameObject(0)) << "released this frame: still known";
    h->Step();
    EXPECT_FALSE(Events().IsPointerOverGameObject(0)) << "forgotten the frame after";

    // The UI moving under a finger that stays put is noticed the next frame.
    button->SetActive(false);
    h->Step();
    EXPECT_FALSE(Events().IsPointerOverGameObject(1));
}

TEST_F(PointerOverUi, MousePositionCountsWithoutAPress) {
    auto* canvas = MakeCanvas("Canvas");
    MakeElement(canvas, "Panel", {0, 0}, {200, 200});
    h->MouseMove(Centre);
    h->Step();
    EXPECT_TRUE(Events().IsPointerOverGameObject());
    EXPECT_TRUE(Events().IsPointerOverGameObject(MousePointerId));
    h->MouseDown({10, 10});
    h->MouseUp({10, 10});
    h->Step();
    EXPECT_FALSE(Events().IsPointerOverGameObject());
    h->Step();
    EXPECT_NE(Events().GetPointer(MousePointerId), nullptr) << "the mouse stays known after its release";
}

// ---- buttons ------------------------------------------------------------------------------

using UiButton = UiFixture;

TEST_F(UiButton, ClicksOnlyWhenReleasedOverIt) {
    struct Case {
        const char* name;
        Vector2 down, up;
        bool interactable, groupInteractable;
        int clicks;
    };
    const Vector2 on = Centre, off = {100, 100}, edge = Centre + Vector2(140, 0);
    const Case cases[] = {
        {"press and release on it", on, on, true, true, 1},
        {"moved but still on it", on, edge, true, true, 1},
        {"released elsewhere", on, off, true, true, 0},
        {"pressed elsewhere, released on it", off, on, true, true, 0},
        {"not interactable", on, on, false, true, 0},
        {"in a group that is not interactable", on, on, true, false, 0},
    };
    for (const auto& c : cases) {
        auto* canvas = MakeCanvas("Canvas");
        auto* go = MakeElement(canvas, "Button", {0, 0}, {300, 100});
        auto* button = go->AddComponent<Button>();
        button->interactable = c.interactable;
        canvas->AddComponent<CanvasGroup>()->interactable = c.groupInteractable;
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });
        h->TouchDown(0, c.down);
        h->Step();
        h->TouchMove(0, c.up);
        h->Step();
        h->TouchUp(0, c.up);
        h->Step();
        EXPECT_EQ(clicks, c.clicks) << c.name;
        Object::DestroyImmediate(canvas);
    }
}

TEST_F(UiButton, PressedStateAndTint) {
    auto* canvas = MakeCanvas("Canvas");
    auto* button = MakeElement(canvas, "Button", {0, 0}, {300, 100})->AddComponent<Button>();
    EXPECT_EQ(button->targetGraphic.Get(), button->GetComponent<Image>());
    h->TouchDown(0, Centre);
    h->Step();
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Pressed);
    EXPECT_EQ(button->CurrentTint(), button->colors.pressedColor);
    h->TouchDown(1, Centre); // a second finger does not take over
    h->TouchUp(1, Centre);
    h->Step();
    EXPECT_TRUE(button->IsPressed());
    h->TouchUp(0, Centre);
    h->Step();
    EXPECT_FALSE(button->IsPressed());
    button->interactable = false;
    EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Disabled);
}

TEST_F(UiButton, ADragTakenByAParentEndsThePressWithoutAClick) {
    auto* canvas = MakeCanvas("Canvas");
    auto* list = MakeElement(canvas, "List", {0, 0}, {600, 600});
    list->AddComponent<PointerRecorder>();
    auto* button = MakeElement(list, "Button", {0, 0}, {300, 100})->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    h->TouchDown(0, Centre);
    h->Step();
    EXPECT_TRUE(button->IsPressed());
    h->TouchMove(0, Centre + Vector2(0, 30));
    h->Step();
    EXPECT_FALSE(button->IsPressed()) << "the drag on the list ended the button's press";
    h->TouchUp(0, Centre);
    h->Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"List:InitDrag", "List:BeginDrag", "List:Drag", "List:EndDrag"}));
}

TEST_F(UiButton, ListenersAddedOrRemovedDuringAClick) {
    auto* canvas = MakeCanvas("Canvas");
    auto* button = MakeElement(canvas, "Button", {0, 0}, {300, 100})->AddComponent<Button>();
    std::vector<std::string> log;
    int second = 0;
    button->onClick.AddListener([&] {
        log.push_back("first");
        button->onClick.RemoveListener(second);
        button->onClick.AddListener([&] { log.push_back("late"); });
    });
    second = button->onClick.AddListener([&] { log.push_back("second"); });
    button->Press();
    EXPECT_EQ(log, (std::vector<std::string>{"first"})) << "removed ones are skipped, added ones wait";
    log.clear();
    button->Press();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

// ---- sliders and toggles ------------------------------------------------------------------

using UiSlider = UiFixture;

struct SliderParts {
    Slider* slider;
    RectTransform* fill;
    RectTransform* handle;
};

/// A 400 x 40 slider at the screen centre (x 340..740) with fill and handle areas over all of it.
SliderParts MakeSlider(GameObject* canvas) {
    auto* go = UiFixture::MakeElement(canvas, "Slider", {0, 0}, {400, 40});
    auto* fillArea = UiFixture::MakeStretched(go, "Fill Area", false);
    auto* fill = UiFixture::MakeStretched(fillArea, "Fill");
    auto* handleArea = UiFixture::MakeStretched(go, "Handle Slide Area", false);
    auto* handle = UiFixture::MakeElement(handleArea, "Handle", {0, 0}, {40, 40});
    auto* slider = go->AddComponent<Slider>();
    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->handleRect = handle->GetComponent<RectTransform>();
    slider->UpdateVisuals();
    return {slider, slider->fillRect.Get(), slider->handleRect.Get()};
}

TEST_F(UiSlider, PressAndDragSetTheValueFromThePointer) {
    auto parts = MakeSlider(MakeCanvas("Canvas"));
    std::vector<float> changes;
    parts.slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    h->TouchDown(0, {440, 960}); // a quarter along the track
    h->Step();
    EXPECT_FLOAT_EQ(parts.slider->Value(), 0.25f);
    EXPECT_EQ(parts.fill->AnchorMax(), Vector2(0.25f, 1.f));
    EXPECT_EQ(parts.handle->AnchorMin(), Vector2(0.25f, 0.f));
    EXPECT_NEAR(parts.handle->ScreenRect().Center().x, 440, 1e-3f);
    h->TouchMove(0, {640, 990}); // sliders drag from the first move, and vertical movement does not matter
    h->Step();
    EXPECT_FLOAT_EQ(parts.slider->Value(), 0.75f);
    h->TouchMove(0, {900, 960});
    h->Step();
    EXPECT_FLOAT_EQ(parts.slider->Value(), 1.f) << "clamped at the end";
    h->TouchMove(0, {901, 960});
    h->Step();
    h->TouchUp(0);
    h->Step();
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 0.75f, 1.f})) << "no event without a change";
}

TEST_F(UiSlider, GrabbingTheHandleDoesNotJump) {
    auto parts = MakeSlider(MakeCanvas("Canvas"));
    parts.slider->SetValue(0.5f);
    h->TouchDown(0, {548, 960}); // 8 pixels right of the handle's centre
    h->Step();
    EXPECT_FLOAT_EQ(parts.slider->Value(), 0.5f);
    h->TouchMove(0, {588, 960});
    h->Step();
    EXPECT_NEAR(parts.slider->Value(), 0.6f, 1e-5f);
}

TEST_F(UiSlider, RangeWholeNumbersDirectionAndFilledFill) {
    auto parts = MakeSlider(MakeCanvas("Canvas"));
    auto* s = parts.slider;
    s->SetMaxValue(10);
    s->SetWholeNumbers(true);
    s->SetValue(2.5f);
    EXPECT_FLOAT_EQ(s->Value(), 2.f) << "halves round to even";
    s->SetValue(3.5f);
    EXPECT_FLOAT_EQ(s->Value(), 4.f);
    s->SetValue(-3);
    EXPECT_FLOAT_EQ(s->Value(), 0.f);
    EXPECT_FLOAT_EQ(s->NormalizedValue(), 0.f);

    s->SetWholeNumbers(false);
    s->direction = SliderDirection::RightToLeft;
    h->TouchDown(0, {440, 960});
    h->TouchUp(0, {440, 960});
    h->Step();
    EXPECT_FLOAT_EQ(s->Value(), 7.5f) << "a quarter from the left is three quarters from the right";
    EXPECT_EQ(parts.fill->AnchorMin(), Vector2(0.25f, 0.f));

    parts.fill->gameObject()->GetComponent<Image>()->imageType = ImageType::Filled;
    s->SetValueWithoutNotify(2);
    EXPECT_FLOAT_EQ(parts.fill->gameObject()->GetComponent<Image>()->FillAmount(), 0.2f);
    EXPECT_EQ(parts.fill->AnchorMin(), Vector2(0, 0)) << "a filled image keeps its full rectangle";
    EXPECT_EQ(parts.fill->AnchorMax(), Vector2(1, 1));

    s->SetMinValue(5);
    s->SetMaxValue(5);
    EXPECT_FLOAT_EQ(s->NormalizedValue(), 0.f) << "an empty range";
    s->interactable = false;
    h->TouchDown(0, {700, 960});
    h->Step();
    EXPECT_FLOAT_EQ(s->Value(), 5.f);
}

TEST_F(UiSlider, ToggleFlipsOnClick) {
    auto* canvas = MakeCanvas("Canvas");
    auto* go = MakeElement(canvas, "Toggle", {0, 0}, {100, 100});
    auto* check = MakeElement(go, "Check", {0, 0}, {60, 60});
    check->GetComponent<Image>()->raycastTarget = false;
    auto* toggle = go->AddComponent<Toggle>();
    toggle->graphic = check->GetComponent<Image>();
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    h->TouchDown(0, Centre);
    h->TouchUp(0, Centre);
    h->Step();
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(check->GetComponent<Image>()->Enabled());
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(check->GetComponent<Image>()->Enabled());
    toggle->SetIsOn(true);
    EXPECT_EQ(changes, (std::vector<bool>{false}));
}

} // namespace

namespace {

// The event system keeps, per canvas, the raycast targets its last walk found and the answer
// for the last point asked about, and lays a canvas out only when something it reads changed.
// Each case changes the UI, with a finger held still on it, and every answer afterwards must be
// the one the rules give from scratch (FreshHit, below), while a forced layout must find
// nothing left to move. Each case is checked at once (a hit test in the same frame) and after
// the next frame (the held finger's own test).
struct Ui {
    GameObject* holder; // plain object above the main canvas
    GameObject* canvas; // order 0, scaled with the screen
    GameObject* back;   // stretched over the canvas
    GameObject* panel;  // 600 x 600 at the centre, no graphic
    GameObject* button; // 200 x 200 at the panel's centre
    GameObject* label;  // stretched over the button, not a target
    GameObject* plain;  // an object without a rectangle, 400 below the centre
    GameObject* inner;  // 100 x 100 at the plain object's origin
    GameObject* top;    // order 1
    GameObject* badge;  // 100 x 100, 300 right of the centre, on the top canvas
    GameObject* world;  // a world-space canvas: laid out, never hit
    GameObject* sign;   // on it, 40 x 40, 30 right of its lower left corner
    GameObject* post;   // on it, 60 x 60 at its lower left corner
};

struct CacheCase {
    const char* name;
    std::function<void(Headless&, const Ui&)> change;
    const char* hitAfter; // at the centre, where the finger is
    /// Shows only once the frame has laid the canvases out (screen, scaler, a driven canvas).
    bool needsLayout = false;
    /// Checked within the frame only: the state it makes does not last a layout.
    bool withinFrameOnly = false;
};

/// The topmost target under p by the rules alone: overlay root canvases (no enabled canvas
/// above, looked for afresh) by sorting order, then by when they were made; in a canvas, later
/// in drawing order is on top, nested canvases included.
GameObject* FreshHit(const std::vector<GameObject*>& canvasObjects, Vector2 p) {
    std::vector<Canvas*> canvases;
    for (GameObject* go : canvasObjects)
        if (auto* c = go->GetComponent<Canvas>(); c && c->IsActiveAndEnabled() &&
                                                  c->renderMode == RenderMode::ScreenSpaceOverlay &&
                                                  c->IsRootCanvas())
            canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::function<void(GameObject*, GameObject*&)> visit = [&](GameObject* go, GameObject*& top) {
        if (!go->ActiveInHierarchy() || go->IsDestroyRequested()) return;
        if (auto* rt = go->GetComponent<RectTransform>())
            for (auto* g : go->GetComponents<Graphic>())
                if (g->raycastTarget && g->IsActiveAndEnabled() && CanvasGroup::AllowsRaycasts(go) &&
                    rt->ContainsScreenPoint(p))
                    top = go;
        for (Transform* child : go->transform()->Children())
            visit(child->gameObject(), top);
    };
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        GameObject* top = nullptr;
        visit((*it)->gameObject(), top);
        if (top) return top;
    }
    return nullptr;
}

std::string NameOf(const GameObject* go) {
    return go ? go->Name() : "none";
}

/// Every placement under the canvases, in hierarchy order, bit for bit: the local position
/// (a rounding there may vanish in screen pixels) and the world matrix.
std::vector<std::array<float, 19>> Placements(const std::vector<GameObject*>& canvases) {
    std::vector<std::array<float, 19>> out;
    std::function<void(const Transform*)> add = [&](const Transform* t) {
        std::array<float, 19> m;
        std::memcpy(m.data(), &t->LocalPosition(), 3 * sizeof(float));
        std::memcpy(m.data() + 3, &t->LocalToWorldMatrix(), 16 * sizeof(float));
        out.push_back(m);
        for (const Transform* c : t->Children())
            add(c);
    };
    for (const GameObject* c : canvases)
        add(c->transform());
    return out;
}

class UiCaches : public UiFixture, public ::testing::WithParamInterface<std::tuple<CacheCase, bool>> {
protected:
    Ui ui{};
    std::vector<GameObject*> canvases;

    void Build() {
        ui.holder = new GameObject("Holder");
        ui.canvas = MakeCanvas("Canvas");
        ui.canvas->AddComponent<CanvasScaler>();
        ui.canvas->transform()->SetParent(ui.holder->transform(), false);
        ui.back = MakeStretched(ui.canvas, "Back");
        ui.panel = MakeElement(ui.canvas, "Panel", {0, 0}, {600, 600}, false);
        ui.button = MakeElement(ui.panel, "Button", {0, 0}, {200, 200});
        ui.label = MakeStretched(ui.button, "Label");
        ui.label->GetComponent<Image>()->raycastTarget = false;
        ui.plain = new GameObject("Plain");
        ui.plain->transform()->SetParent(ui.canvas->transform(), false);
        ui.plain->transform()->SetLocalPosition({0, -400, 0});
        ui.inner = MakeElement(ui.plain, "Inner", {0, 0}, {100, 100});
        ui.top = MakeCanvas("Top", 1);
        ui.badge = MakeElement(ui.top, "Badge", {300, 0}, {100, 100});
        ui.world = MakeCanvas("World");
        ui.world->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
        ui.sign = MakeElement(ui.world, "Sign", {30, 0}, {40, 40}, true, {0, 0});
        ui.post = MakeElement(ui.world, "Post", {0, 0}, {60, 60}, true, {0, 0});
        canvases = {ui.holder, ui.canvas, ui.top, ui.world};
    }

    /// Points worth asking about: the finger, every element's centre, and a few between.
    static std::vector<Vector2> Probes() {
        std::vector<Vector2> out;
        for (float x : {-450.f, -250.f, -150.f, -95.f, 0.f, 95.f, 150.f, 300.f, 450.f})
            for (float y : {-400.f, -95.f, 0.f, 95.f, 250.f})
                out.push_back(Centre + Vector2(x, y));
        return out;
    }

    /// With `laidOut`, the frame has laid the canvases out: a forced layout must find nothing to do.
    void ExpectFresh(const std::string& when, bool laidOut) {
        // The answers first, as the caches give them; the fresh walk reads and places too.
        const PointerEventData* finger = Events().GetPointer(0);
        ASSERT_NE(finger, nullptr);
        const std::string held = NameOf(finger->pointerCurrentRaycast.Get());
        std::vector<std::string> cached;
        for (Vector2 p : Probes())
            cached.push_back(NameOf(Events().Raycast(p)));
        if (laidOut) {
            const auto placed = Placements(canvases);
            Canvas::ForceUpdateCanvases();
            EXPECT_EQ(Placements(canvases), placed) << when << ": a forced layout moved something";
            // The scale from the scaler's own rule, not from anything the canvas kept.
            const auto* scaler = ui.canvas->GetComponent<CanvasScaler>();
            const float scale = scaler && scaler->Enabled() ? scaler->ComputeScaleFactor() : 1.f;
            auto* canvas = ui.canvas->GetComponent<Canvas>();
            if (canvas->IsRootCanvas()) {
                EXPECT_EQ(ui.canvas->transform()->LossyScale(), Vector3(scale)) << when;
                EXPECT_EQ(canvas->ScaleFactor(), scale) << when;
            }
        }
        std::size_t i = 0;
        for (Vector2 p : Probes())
            EXPECT_EQ(cached[i++], NameOf(FreshHit(canvases, p)))
                << when << ": at " << p.x - Centre.x << ", " << p.y - Centre.y << " from the centre";
        if (laidOut) {
            EXPECT_EQ(held, NameOf(FreshHit(canvases, Centre))) << when << ": the held finger";
        }
    }
};

TEST_P(UiCaches, AnswersAreThoseOfAFreshWalk) {
    const auto& [c, atOnce] = GetParam();
    Build();
    h->TouchDown(0, Centre);
    h->Step(2);
    ASSERT_EQ(NameOf(Events().GetPointer(0)->pointerCurrentRaycast.Get()), "Button") << "the caches are warm";
    c.change(*h, ui);
    if (atOnce) {
        if (!c.needsLayout) {
            EXPECT_EQ(NameOf(Events().Raycast(Centre)), c.hitAfter);
        }
        ExpectFresh("at once", false);
        if (c.withinFrameOnly) return;
    }
    h->Step();
    EXPECT_EQ(NameOf(Events().GetPointer(0)->pointerCurrentRaycast.Get()), c.hitAfter);
    ExpectFresh("next frame", true);
    h->Step();
    ExpectFresh("a frame later", true);
}

const CacheCase kCacheCases[] = {
    {"Unchanged", [](Headless&, const Ui&) {}, "Button"},
    {"ElementAdded",
     [](Headless&, const Ui& ui) {
         auto* go = new GameObject("Over");
         go->transform()->SetParent(ui.panel->transform(), false);
         go->AddComponent<Image>(); // 100 x 100 at the centre by default
     },
     "Over"},
    {"ElementDeactivated", [](Headless&, const Ui& ui) { ui.button->SetActive(false); }, "Back"},
    {"ParentDeactivated", [](Headless&, const Ui& ui) { ui.panel->SetActive(false); }, "Back"},
    {"ElementDestroyed", [](Headless&, const Ui& ui) { Object::Destroy(ui.button); }, "Back"},
    {"ImageRemoved", [](Headless&, const Ui& ui) { Object::Destroy(ui.button->GetComponent<Image>()); },
     "Back"},
    {"TargetSwitchedOff",
     [](Headless&, const Ui& ui) { ui.button->GetComponent<Image>()->raycastTarget = false; }, "Back"},
    {"LabelBecomesATarget",
     [](Headless&, const Ui& ui) { ui.label->GetComponent<Image>()->raycastTarget = true; }, "Label"},
    {"ImageDisabled", [](Headless&, const Ui& ui) { ui.button->GetComponent<Image>()->SetEnabled(false); },
     "Back"},
    {"ReorderedUnderItsSibling", [](Headless&, const Ui& ui) { ui.panel->transform()->SetAsFirstSibling(); },
     "Back"},
    {"GroupStopsBlocking",
     [](Headless&, const Ui& ui) { ui.button->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, "Back"},
    {"ExistingGroupStopsBlocking",
     [](Headless& h, const Ui& ui) {
         auto* group = ui.panel->AddComponent<CanvasGroup>();
         h.Step();
         group->blocksRaycasts = false; // a field: nothing is told
     },
     "Back"},
    {"GroupBelowIgnoresItsParents",
     [](Headless& h, const Ui& ui) {
         ui.panel->AddComponent<CanvasGroup>()->blocksRaycasts = false;
         auto* own = ui.button->AddComponent<CanvasGroup>();
         h.Step();
         own->ignoreParentGroups = true;
     },
     "Button"},
    {"MovedByItsTransform",
     [](Headless&, const Ui& ui) {
         ui.button->transform()->SetPosition({100, 100, 0});
     },
     "Back"},
    {"NudgedByItsTransform",
     [](Headless& h, const Ui& ui) {
         auto* rt = ui.button->GetComponent<RectTransform>();
         rt->SetAnchors({0, 0}, {0, 0});
         rt->SetAnchoredPosition({300, 300}); // the same place, counted from the panel's corner
         h.Step();
         // Taken in, -300 + (300 + 1.1) is a rounding away from 1.1: the next walk moves it.
         ui.button->transform()->SetLocalPosition({1.1f, 0, 0});
     },
     "Button"},
    {"NudgedAndReadBack",
     [](Headless& h, const Ui& ui) {
         auto* rt = ui.button->GetComponent<RectTransform>();
         rt->SetAnchors({0, 0}, {0, 0});
         rt->SetAnchoredPosition({300, 300});
         h.Step();
         ui.button->transform()->SetLocalPosition({1.1f, 0, 0});
         // Reading takes the move in; the placing that follows is still to come.
         EXPECT_FLOAT_EQ(rt->AnchoredPosition().x, 301.1f);
     },
     "Button"},
    {"MovedByItsAnchoredPosition",
     [](Headless&, const Ui& ui) {
         ui.button->GetComponent<RectTransform>()->SetAnchoredPosition({150, 0});
     },
     "Back"},
    {"ParentMoved",
     [](Headless&, const Ui& ui) {
         ui.panel->transform()->SetLocalPosition({0, 300, 0});
     },
     "Back"},
    {"ParentShrunk",
     [](Headless&, const Ui& ui) {
         // The button follows the panel's top edge: a smaller panel moves it without moving itself.
         auto* rt = ui.button->GetComponent<RectTransform>();
         rt->SetAnchors({0.5f, 1.f}, {0.5f, 1.f});
         rt->SetAnchoredPosition({0, -300});
         ui.panel->GetComponent<RectTransform>()->SetSizeDelta({600, 200});
     },
     "Back"},
    {"Resized",
     [](Headless&, const Ui& ui) {
         ui.button->GetComponent<RectTransform>()->SetSizeDelta({20, 20});
     },
     "Button"},
    {"StretchedTargetShrinksWithItsParent",
     [](Headless& h, const Ui& ui) {
         ui.label->GetComponent<Image>()->raycastTarget = true;
         h.Step();
         // The label keeps its place and its own values; only its parent's size changes.
         ui.button->GetComponent<RectTransform>()->SetSizeDelta({20, 20});
     },
     "Label"},
    {"PivotMoved", // the rectangle moves up and right of the centre, which stays on its corner
     [](Headless&, const Ui& ui) {
         ui.button->GetComponent<RectTransform>()->SetPivot({0, 0});
     },
     "Button"},
    {"ScaledToNothing",
     [](Headless&, const Ui& ui) {
         ui.button->transform()->SetLocalScale({0, 0, 1});
     },
     "Back"},
    {"TurnedOnItsSide",
     [](Headless&, const Ui& ui) {
         // A tall thin button, turned: the centre stays covered, the sides change.
         ui.button->GetComponent<RectTransform>()->SetSizeDelta({40, 400});
         ui.button->transform()->SetLocalEulerAngles({0, 0, 90});
     },
     "Button"},
    {"ReparentedUnderAnotherElement",
     [](Headless&, const Ui& ui) {
         // Into a corner panel: the button's anchored position now counts from there.
         auto* corner = UiFixture::MakeElement(ui.canvas, "Corner", {0, 0}, {300, 300}, false, {0, 0});
         ui.button->transform()->SetParent(corner->transform(), false);
     },
     "Back"},
    {"MovedToTheTopCanvas",
     [](Headless&, const Ui& ui) { ui.button->transform()->SetParent(ui.top->transform(), false); },
     "Button"},
    {"PlainParentMoved",
     [](Headless&, const Ui& ui) {
         ui.plain->transform()->SetLocalPosition({0, 0, 0});
     },
     "Inner"},
    {"HolderGivenARectangle",
     [](Headless& h, const Ui& ui) {
         // The canvas is laid out in its parent's rectangle, which it does not see change.
         auto* rt = ui.holder->AddComponent<RectTransform>();
         h.Step();
         rt->SetSizeDelta({500, 500});
     },
     "Button", true},
    {"HolderResizedUnderAStretchedCanvas",
     [](Headless& h, const Ui& ui) {
         // Until the frame drives it again, a canvas stretched by hand takes its parent's size.
         // (Once driven, its placement and a parent's rectangle pull it different ways.)
         auto* rt = ui.holder->AddComponent<RectTransform>();
         rt->SetSizeDelta({1080, 1920});
         h.Step();
         ui.canvas->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
         ui.canvas->GetComponent<RectTransform>()->SetSizeDelta({0, 0});
         EventSystem::Current()->Raycast(Centre); // the targets, for this canvas
         rt->SetSizeDelta({200, 200});
     },
     "Button", true, true},
    {"CanvasRectangleSetByHand",
     [](Headless&, const Ui& ui) {
         // The setter lays the tree out in a small canvas; the next frame's layout undoes it.
         ui.canvas->GetComponent<RectTransform>()->SetSizeDelta({100, 100});
     },
     "Button"},
    {"ReparentedInAWorldCanvas", // nothing hits it: only the layout places it in its new parent
     [](Headless&, const Ui& ui) { ui.sign->transform()->SetParent(ui.post->transform(), false); }, "Button"},
    {"CanvasHiddenAndShownFromAbove",
     [](Headless& h, const Ui& ui) {
         ui.holder->SetActive(false);
         h.Step();
         ui.holder->SetActive(true);
     },
     "Button"},
    {"TopCanvasRaised",
     [](Headless&, const Ui& ui) {
         ui.badge->GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});
         ui.top->GetComponent<Canvas>()->sortingOrder = -1; // under the main canvas now
     },
     "Button"},
    {"TopCanvasCovers",
     [](Headless&, const Ui& ui) {
         ui.badge->GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});
     },
     "Badge"},
    {"TopCanvasDisabled",
     [](Headless&, const Ui& ui) {
         ui.badge->GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});
         ui.top->GetComponent<Canvas>()->SetEnabled(false);
     },
     "Button"},
    {"CanvasTurnedToWorldSpace",
     [](Headless&, const Ui& ui) {
         ui.badge->GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});
         ui.top->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
     },
     "Button"},
    {"HolderMovedAndScaled",
     [](Headless&, const Ui& ui) {
         // The canvas is driven: it keeps covering the screen whatever is above it.
         ui.holder->transform()->SetPosition({5000, -300, 7});
         ui.holder->transform()->SetLocalScale({2, 2, 2});
     },
     "Button", true},
    {"LabelNudgedByItsTransform",
     [](Headless& h, const Ui& ui) {
         // Not a target, but the walk places it, so a move of it alone must be seen.
         auto* rt = ui.label->GetComponent<RectTransform>();
         rt->SetAnchors({0, 0}, {0, 0});
         rt->SetAnchoredPosition({100, 100}); // the same place, counted from the button's corner
         h.Step();
         ui.label->transform()->SetLocalPosition({1.1f, 0, 0}); // -100 + (100 + 1.1) rounds
     },
     "Button"},
    {"OtherCanvasMovedThenThisOne",
     [](Headless& h, const Ui& ui) {
         // The other canvas's move is counted there; this canvas's must still show.
         ui.badge->transform()->SetPosition({100, 100, 0});
         h.Step();
         ui.button->transform()->SetPosition({100, 100, 0});
     },
     "Back"},
    {"AnElementOutsideMovedEveryFrame",
     [](Headless& h, const Ui& ui) {
         // Moving something under another canvas or outside the UI changes nothing here.
         for (int i = 0; i < 3; ++i) {
             ui.badge->transform()->SetPosition({100.f + static_cast<float>(i), 100, 0});
             ui.holder->transform()->SetLocalRotation(Quaternion(1, 0, 0, 0));
             h.Step();
         }
         ui.button->GetComponent<RectTransform>()->SetSizeDelta({20, 20});
     },
     "Button"},
    {"HolderMovedWithinTheFrame",
     [](Headless&, const Ui& ui) {
         // Until the frame drives the canvas back, everything on it has moved off the finger.
         ui.holder->transform()->SetPosition({5000, -300, 0});
     },
     "none", false, true},
    {"HolderBecomesACanvas",
     [](Headless&, const Ui& ui) {
         // The main canvas is now nested, laid out in the holder's rectangle: no longer driven
         // to the screen, it keeps a move (the button goes right, off the finger).
         ui.holder->AddComponent<Canvas>();
         ui.canvas->transform()->SetLocalPosition(ui.canvas->transform()->LocalPosition() +
                                                  Vector3(300, 0, 0));
     },
     "Back"},
    {"HolderCanvasEnabled",
     [](Headless& h, const Ui& ui) {
         auto* canvas = ui.holder->AddComponent<Canvas>();
         canvas->SetEnabled(false);
         h.Step();
         canvas->SetEnabled(true);
     },
     "Button"},
    {"HolderCanvasDestroyed",
     [](Headless& h, const Ui& ui) {
         auto* canvas = ui.holder->AddComponent<Canvas>();
         h.Step();
         Object::Destroy(canvas); // asked for: from now on the main canvas is a root again
     },
     "Button"},
    {"CanvasMovedUnderTheTopCanvas",
     [](Headless&, const Ui& ui) { ui.canvas->transform()->SetParent(ui.top->transform(), false); },
     "Button"},
    {"ScalerDestroyed",
     [](Headless& h, const Ui& ui) {
         h.GetEngine().App().screenWidth = 2160;
         h.GetEngine().App().screenHeight = 3840;
         h.Step();
         Object::Destroy(ui.canvas->GetComponent<CanvasScaler>()); // scale 2 becomes 1
     },
     "Back", true},
    {"ScalerChangedAndSetBack",
     [](Headless&, const Ui& ui) {
         auto* scaler = ui.canvas->GetComponent<CanvasScaler>();
         scaler->matchWidthOrHeight = 1.f;
         EXPECT_EQ(ui.canvas->GetComponent<Canvas>()->ScaleFactor(), 1.f); // asked in between
         scaler->matchWidthOrHeight = 0.f;
     },
     "Button", true},
    {"ScreenTurned",
     [](Headless& h, const Ui&) {
         // The centre moves; the button, anchored at the centre, goes with it.
         h.GetEngine().App().screenWidth = 1920;
         h.GetEngine().App().screenHeight = 1080;
     },
     "Back", true},
    {"ScreenHalved",
     [](Headless& h, const Ui&) {
         // Same centre: the scaler halves the canvas scale, so everything shrinks around it.
         h.GetEngine().App().screenWidth = 540;
         h.GetEngine().App().screenHeight = 960;
     },
     "none", true}, // the finger, at the old centre, is now off the screen
    {"ScalerMatchesTheHeight",
     [](Headless& h, const Ui& ui) {
         h.GetEngine().App().screenWidth = 2160; // twice the width, the same height
         h.Step();
         ui.canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1.f; // scale 2 becomes 1
     },
     "Back", true},
    {"ScalerReferenceHalved",
     [](Headless&, const Ui& ui) {
         ui.canvas->GetComponent<CanvasScaler>()->referenceResolution = {540, 960}; // twice the size
     },
     "Button", true},
    {"ScalerSetToAConstantSize",
     [](Headless&, const Ui& ui) {
         auto* scaler = ui.canvas->GetComponent<CanvasScaler>();
         scaler->uiScaleMode = ScaleMode::ConstantPixelSize;
         scaler->scaleFactor = 0.25f; // the button shrinks to 50 x 50 around the centre
     },
     "Button", true},
    {"ScalerDisabled",
     [](Headless& h, const Ui& ui) {
         h.GetEngine().App().screenWidth = 2160;
         h.GetEngine().App().screenHeight = 3840;
         h.Step();
         ui.canvas->GetComponent<CanvasScaler>()->SetEnabled(false); // scale 2 becomes 1
     },
     "Back", true},
};

std::vector<std::tuple<CacheCase, bool>> CacheParams() {
    std::vector<std::tuple<CacheCase, bool>> out;
    for (const CacheCase& c : kCacheCases) {
        out.emplace_back(c, true);
        if (!c.withinFrameOnly) out.emplace_back(c, false);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Changes, UiCaches, ::testing::ValuesIn(CacheParams()),
                         [](const ::testing::TestParamInfo<std::tuple<CacheCase, bool>>& i) {
                             return std::string(std::get<0>(i.param).name) +
                                    (std::get<1>(i.param) ? "_AtOnce" : "_NextFrame");
                         });

// When only Transforms of elements on a canvas moved, the hit cache places just those elements
// instead of walking the canvas. Two copies of one UI get the same moves; one is made to walk in
// full (an object in it switched off and on changes its tree), and both must then hit the same
// elements and leave every Transform the same, bit for bit: a move taken into a rectangle may be
// placed a rounding away from where it was put.
struct TwinUi {
    GameObject* canvas;
    GameObject* panel;  // 600 x 600 at the centre, no graphic
    GameObject* button; // 200 x 200 anchored at the panel's lower left corner, at the centre
    GameObject* label;  // 100 x 100 anchored at the button's lower left corner, at its centre
    GameObject* plain;  // no rectangle, 400 below the centre
    GameObject* inner;  // 100 x 100 at the plain object's origin
    GameObject* marker; // switched off and on to make a copy walk
};

struct MoveCase {
    const char* name;
    std::function<void(const TwinUi&)> move;
};

const MoveCase kMoveCases[] = {
    {"Nothing", [](const TwinUi&) {}},
    {"ButtonNudged",
     [](const TwinUi& u) {
         u.button->transform()->SetLocalPosition({1.1f, 0, 0});
     }},
    {"ButtonAndItsLabelNudged",
     [](const TwinUi& u) {
         u.button->transform()->SetLocalPosition({1.1f, -2.3f, 0});
         u.label->transform()->SetLocalPosition({0.7f, 3.3f, 0});
     }},
    {"ButtonMovedInDepthOnly",
     [](const TwinUi& u) {
         u.button->transform()->SetLocalPosition({0, 0, 5});
     }},
    {"ButtonMovedAndSetBack",
     [](const TwinUi& u) {
         u.button->transform()->SetLocalPosition({40, 0, 0});
         u.button->transform()->SetLocalPosition({0, 0, 0});
     }},
    {"ButtonMovedByWorldPosition",
     [](const TwinUi& u) {
         u.button->transform()->SetPosition({602.9f, 960, 0});
     }},
    {"InnerUnderThePlainObjectMoved",
     [](const TwinUi& u) {
         u.inner->transform()->SetLocalPosition({1.3f, 0, 0});
     }},
    {"CanvasMovedWithinTheFrame",
     [](const TwinUi& u) {
         u.canvas->transform()->SetLocalPosition({7.7f, 0, 0});
     }},
    {"PanelMovedThenResized",
     [](const TwinUi& u) {
         u.panel->transform()->SetLocalPosition({10.1f, 0, 0});
         u.panel->GetComponent<RectTransform>()->SetSizeDelta({500, 500});
     }},
    {"NudgedAgainAfterATest",
     [](const TwinUi& u) {
         u.button->transform()->SetLocalPosition({1.1f, 0, 0});
         EventSystem::Current()->RaycastAll(Centre);
         u.button->transform()->SetLocalPosition({2.9f, 0.1f, 0});
     }},
};

class UiMovedElements : public UiFixture, public ::testing::WithParamInterface<MoveCase> {
protected:
    static TwinUi BuildTwin(int sortingOrder) {
        TwinUi u{};
        u.canvas = MakeCanvas("Canvas", sortingOrder);
        u.panel = MakeElement(u.canvas, "Panel", {0, 0}, {600, 600}, false);
        u.button = MakeElement(u.panel, "Button", {300, 300}, {200, 200}, true, {0, 0});
        u.label = MakeElement(u.button, "Label", {100, 100}, {100, 100}, true, {0, 0});
        u.plain = new GameObject("Plain");
        u.plain->transform()->SetParent(u.canvas->transform(), false);
        u.plain->transform()->SetLocalPosition({0, -400, 0});
        u.inner = MakeElement(u.plain, "Inner", {0, 0}, {100, 100});
        u.marker = new GameObject("Marker");
        u.marker->transform()->SetParent(u.canvas->transform(), false);
        return u;
    }

    /// The names of the elements of one canvas under each probe point, bottom first.
    std::vector<std::string> Hits(int sortingOrder) {
        std::vector<std::string> out;
        for (float x : {-300.f, -105.f, -95.f, 0.f, 1.f, 95.f, 105.f})
            for (float y : {-400.f, -95.f, 0.f, 95.f}) {
                std::string names;
                for (const RaycastResult& r : Events().RaycastAll(Centre + Vector2(x, y)))
                    if (r.sortingOrder == sortingOrder) names += r.gameObject.Get()->Name() + " ";
                out.push_back(names);
            }
        return out;
    }

    static std::vector<std::array<float, 19>> PlacementsOf(const GameObject* canvas) {
        std::vector<std::array<float, 19>> out;
        std::function<void(const Transform*)> add = [&](const Transform* t) {
            std::array<float, 19> m;
            std::memcpy(m.data(), &t->LocalPosition(), 3 * sizeof(float));
            std::memcpy(m.data() + 3, &t->LocalToWorldMatrix(), 16 * sizeof(float));
            out.push_back(m);
            for (const Transform* c : t->Children())
                add(c);
        };
        add(canvas->transform());
        return out;
    }
};

TEST_P(UiMovedElements, ArePlacedAsAFullWalkPlacesThem) {
    const MoveCase& c = GetParam();
    const TwinUi kept = BuildTwin(0), walked = BuildTwin(1);
    h->Step(2);
    Hits(0); // both caches warm
    c.move(kept);
    c.move(walked);
    walked.marker->SetActive(false);
    walked.marker->SetActive(true);
    EXPECT_EQ(Hits(0), Hits(1)) << "within the frame";
    EXPECT_EQ(PlacementsOf(kept.canvas), PlacementsOf(walked.canvas)) << "within the frame";
    h->Step();
    EXPECT_EQ(Hits(0), Hits(1)) << "next frame";
    EXPECT_EQ(PlacementsOf(kept.canvas), PlacementsOf(walked.canvas)) << "next frame";
}

INSTANTIATE_TEST_SUITE_P(Moves, UiMovedElements, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(UiRaycast, ATurnedScreenLaysTheCanvasOutAgain) {
    auto* canvas = MakeCanvas("Canvas");
    auto* button = MakeElement(canvas, "Button", {0, 0}, {200, 200});
    h->Step();
    h->GetEngine().App().screenWidth = 1920;
    h->GetEngine().App().screenHeight = 1080;
    h->Step();
    EXPECT_EQ(HitName(Events(), {960, 540}), "Button") << "at the new screen's centre";
    EXPECT_EQ(Vector2(button->transform()->Position()), Vector2(960, 540));
}

} // namespace
