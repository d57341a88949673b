// Rectangle layout: anchors, pivots and offsets against the parent, the canvas
// scale factor, and keeping the Transform in step with the rectangle.
#include "UiTestUtil.h"

#include "engine/core/Transform.h"

#include <cmath>
#include <cstring>
#include <functional>

using namespace engine;
using namespace ui_test;

namespace {

// Compares the four numbers separately and without stopping the test, so one failure shows which
// of them are off. The 1e-3 tolerance absorbs float rounding from anchors, scale and rotation;
// what names the case in the message.
void ExpectRect(const engine::Rect& r, float x, float y, float w, float hgt, const std::string& what) {
    EXPECT_NEAR(r.x, x, 1e-3f) << what;
    EXPECT_NEAR(r.y, y, 1e-3f) << what;
    EXPECT_NEAR(r.width, w, 1e-3f) << what;
    EXPECT_NEAR(r.height, hgt, 1e-3f) << what;
}

using RectLayout = UiFixture;

// One row of the layout table: the five inputs set on an element, then the three results expected
// from them. The results are written out as numbers instead of being computed, so the table does
// not repeat the arithmetic it tests.
struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    engine::Rect local; // Rect(), pivot at the origin
    // Measured from the parent's pivot, not from its corner. For "bottom left" the parent's corner
    // lies at (-200, -100), and the anchored position (5, 5) makes that (-195, -95).
    Vector2 localPosition;
    engine::Rect screen; // on a 1080 x 1920 screen, canvas scale 1
};

// The size is the anchor span times the parent's size plus sizeDelta. For "right column" the
// anchors span none of the width and all of the height, so the size is 0 + 40 by 200 - 20 = 180.
// The pivot (1, .5) puts the local rectangle at (-40, -90), and its pivot sits at the middle of
// the parent's right edge, 540 + 200 = 740 on screen, which gives x = 700.
TEST_F(RectLayout, ChildRectFollowsAnchorsPivotAndOffsets) {
    // A 400 x 200 panel at the screen centre: its rectangle is (-200, -100, 400, 200),
    // on screen (340, 860, 400, 200).
    const AnchorCase cases[] = {
        {"centre",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {10, 20},
         {50, 40},
         {-25, -20, 50, 40},
         {10, 20},
         {525, 960, 50, 40}},
        {"stretch",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {0, 0},
         {-200, -100, 400, 200},
         {0, 0},
         {340, 860, 400, 200}},
        {"stretch inset",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-20, -40},
         {-190, -80, 380, 160},
         {0, 0},
         {350, 880, 380, 160}},
        {"bottom left",
         {0, 0},
         {0, 0},
         {0, 0},
         {5, 5},
         {30, 30},
         {0, 0, 30, 30},
         {-195, -95},
         {345, 865, 30, 30}},
        {"top right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-5, -5},
         {30, 30},
         {-30, -30, 30, 30},
         {195, 95},
         {705, 1025, 30, 30}},
        {"bottom strip",
         {0, 0},
         {1, 0},
         {.5f, 0},
         {0, 10},
         {0, 50},
         {-200, 0, 400, 50},
         {0, -90},
         {340, 870, 400, 50}},
        {"top left pivot",
         {.5f, .5f},
         {.5f, .5f},
         {0, 1},
         {0, 0},
         {100, 60},
         {0, -60, 100, 60},
         {0, 0},
         {540, 900, 100, 60}},
        {"right column",
         {1, 0},
         {1, 1},
         {1, .5f},
         {0, 0},
         {40, -20},
         {-40, -90, 40, 180},
         {200, 0},
         {700, 870, 40, 180}},
    };
    auto* canvas = MakeCanvas("Canvas");
    auto* panel = MakeElement(canvas, "Panel", {0, 0}, {400, 200});
    // The elements are siblings under one panel. The test runs no frame between the setters and
    // the reads, so the rectangle and the Transform must both be right as soon as they are asked
    // for.
    for (const auto& c : cases) {
        auto* go = MakeElement(panel, c.name, {0, 0}, {0, 0});
        auto* rt = go->GetComponent<RectTransform>();
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);
        // Three views of one placing are compared: the rectangle about its own pivot, the
        // Transform's local position, and the rectangle on screen. A fault in the pivot handling
        // can leave one right and another wrong.
        ExpectRect(rt->Rect(), c.local.x, c.local.y, c.local.width, c.local.height, c.name);
        EXPECT_NEAR(go->transform()->LocalPosition().x, c.localPosition.x, 1e-3f) << c.name;
        EXPECT_NEAR(go->transform()->LocalPosition().y, c.localPosition.y, 1e-3f) << c.name;
        ExpectRect(rt->ScreenRect(), c.screen.x, c.screen.y, c.screen.width, c.screen.height, c.name);
        EXPECT_TRUE(rt->ContainsScreenPoint(rt->ScreenRect().Center())) << c.name;
    }
}

// Offsets are distances from the anchored corners: min from the lower left, max from the upper
// right, so an inset at the top or right is negative. The panel is (340, 860, 400, 200) on screen;
// offsets (10, 20) and (-30, -40) give x = 350, y = 880, width 400 - 10 - 30 = 360 and height 200
// - 20 - 40 = 140. The size delta is max minus min, here (-40, -60).
TEST_F(RectLayout, OffsetsAndEdgeHelpersAgreeWithAnchoredPositionAndSize) {
    auto* canvas = MakeCanvas("Canvas");
    auto* panel = MakeElement(canvas, "Panel", {0, 0}, {400, 200});
    auto* rt = MakeElement(panel, "Bar", {0, 0}, {0, 0})->GetComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    ExpectRect(rt->ScreenRect(), 350, 880, 360, 140, "offsets");
    EXPECT_EQ(rt->OffsetMin(), Vector2(10, 20));
    EXPECT_EQ(rt->OffsetMax(), Vector2(-30, -40));
    EXPECT_EQ(rt->SizeDelta(), Vector2(-40, -60));

    // Keeps the stretch anchors: 300 wide means 100 less than the parent.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
    EXPECT_FLOAT_EQ(rt->SizeDelta().x, -100);
    EXPECT_FLOAT_EQ(rt->Size().x, 300);

    // Pinning to an edge replaces the stretch anchors on that axis, so both vertical anchors
    // become 1. The parent's top is at 860 + 200 = 1060, the inset lowers the bar's top to 1045,
    // and the height of 50 puts its bottom at 995.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15, 50);
    EXPECT_FLOAT_EQ(rt->AnchorMin().y, 1);
    EXPECT_FLOAT_EQ(rt->AnchorMax().y, 1);
    const auto r = rt->ScreenRect();
    EXPECT_FLOAT_EQ(r.y + r.height, 1060 - 15);
    EXPECT_FLOAT_EQ(r.height, 50);
    // The other axis is pinned separately. With no inset the bar starts at the panel's left side,
    // x = 340.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 0, 80);
    EXPECT_FLOAT_EQ(rt->ScreenRect().x, 340);
    EXPECT_FLOAT_EQ(rt->ScreenRect().width, 80);
}

TEST_F(RectLayout, WorldCornersIncludeScaleAndRotation) {
    auto* canvas = MakeCanvas("Canvas");
    auto* go = MakeElement(canvas, "Icon", {0, 0}, {100, 50});
    auto* rt = go->GetComponent<RectTransform>();
    // The pivot is the centre, so doubling 100 x 50 grows it evenly about (540, 960): x = 540 -
    // 100 = 440 and y = 960 - 50 = 910.
    go->transform()->SetLocalScale({2, 2, 1});
    ExpectRect(rt->ScreenRect(), 440, 910, 200, 100, "scaled about the pivot");
    // Scale goes back to 1 first, so that the next rectangle shows the rotation alone.
    go->transform()->SetLocalScale({1, 1, 1});
    go->transform()->SetLocalEulerAngles({0, 0, 90});
    ExpectRect(rt->ScreenRect(), 515, 910, 50, 100, "quarter turn");
    // Both points are picked to tell the turned rectangle from the unturned one. Turned, it covers
    // x 515 to 565 and y 910 to 1010; unturned, x 490 to 590 and y 935 to 985. So (540, 1000) is
    // inside only when turned, and (580, 960) only when not.
    EXPECT_TRUE(rt->ContainsScreenPoint({540, 1000}));
    EXPECT_FALSE(rt->ContainsScreenPoint({580, 960})) << "outside the turned rectangle";
    // A zero scale cannot be inverted, so no local point exists for a screen point. Both queries
    // must answer false, even for the point the element sits on.
    go->transform()->SetLocalScale({0, 0, 1});
    EXPECT_FALSE(rt->ContainsScreenPoint(Centre)) << "scaled to nothing holds no point";
    Vector2 local;
    EXPECT_FALSE(rt->ScreenPointToLocalPoint(Centre, local));
}

TEST_F(RectLayout, ScreenPointToLocalPointUsesThePivotAsOrigin) {
    auto* canvas = MakeCanvas("Canvas");
    auto* rt = MakeElement(canvas, "Area", {0, 0}, {200, 100})->GetComponent<RectTransform>();
    // With the pivot at the lower left and the anchored position still (0, 0), that corner moves
    // to the screen centre (540, 960). The point (590, 985) is then (50, 25) from it, and over the
    // size of 200 x 100 that is 0.25 on both axes.
    rt->SetPivot({0, 0});
    Vector2 local, n;
    ASSERT_TRUE(rt->ScreenPointToLocalPoint({590, 985}, local));
    EXPECT_NEAR(local.x, 50, 1e-3f);
    EXPECT_NEAR(local.y, 25, 1e-3f);
    ASSERT_TRUE(rt->ScreenPointToNormalized({590, 985}, n));
    EXPECT_NEAR(n.x, 0.25f, 1e-5f);
    EXPECT_NEAR(n.y, 0.25f, 1e-5f);
}

// ---- canvas scaling ---------------------------------------------------------------

struct ScalerCase {
    // Screen size in pixels. Zero is a valid input here and has rows of its own.
    int w, h;
    ScaleMode mode;
    ScreenMatchMode match;
    // 0 follows the width and 1 the height. Only MatchWidthOrHeight rows depend on it; Expand and
    // Shrink rows leave it at 0.
    float matchWeight;
    float expected;
};

// The reference resolution is left at its default, which the expected values put at 1080 x 1920.
// Expand takes the smaller of the width and height ratios and Shrink the larger. A weight between
// 0 and 1 blends the ratios by their logarithms: 1920 x 1080 has ratios 1.7778 and 0.5625, whose
// product is 1, so weight 0.5 gives exactly 1, where a plain average would give about 1.17.
TEST(CanvasScalerFactor, FollowsTheScreenFromTheReferenceResolution) {
    const ScalerCase cases[] = {
        {1080, 1920, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1.f},
        {720, 1280, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 0.666667f},
        {720, 1280, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 0.666667f},
        {1440, 2560, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.333333f},
        {1080, 2400, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1.f},
        {1080, 2400, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 1.25f},
        {1080, 2400, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 1.f},
        {1536, 2048, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 1.066667f},
        {1536, 2048, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1.422222f},
        // Landscape on a portrait design.
        {1920, 1080, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1.777778f},
        {1920, 1080, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 0.5625f},
        {1920, 1080, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.f},
        {1920, 1080, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 0.5625f},
        {1920, 1080, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, 1.777778f},
        // An empty screen (a minimised window) must not give 0 or infinity.
        {0, 0, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.f},
        {0, 1920, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 1.f},
        {720, 1280, ScaleMode::ConstantPixelSize, ScreenMatchMode::MatchWidthOrHeight, 0, 2.f},
    };
    for (const auto& c : cases) {
        CanvasScaler s;
        s.uiScaleMode = c.mode;
        s.screenMatchMode = c.match;
        s.matchWidthOrHeight = c.matchWeight;
        // Set for every row, though only ConstantPixelSize uses it. The other rows thereby also
        // show that scaling with the screen ignores it.
        s.scaleFactor = 2.f;
        EXPECT_NEAR(s.ComputeScaleFactor(float(c.w), float(c.h)), c.expected, 1e-5f)
            << c.w << "x" << c.h << " mode " << int(c.mode) << " match " << int(c.match) << " "
            << c.matchWeight;
    }
}

TEST_F(RectLayout, CanvasCoversTheScreenInCanvasUnits) {
    // Sets the screen size before the canvas is made, so the canvas belongs to a 720 x 1280
    // screen.
    Start(720, 1280);
    auto* canvas = MakeCanvas("Canvas");
    canvas->AddComponent<CanvasScaler>();
    auto* c = canvas->GetComponent<Canvas>();
    // Laid out directly instead of through a frame, so that the scaler just added is taken into
    // account before the reads below. The size in canvas units is pixels over scale: 720 / (2/3) =
    // 1080 and 1280 / (2/3) = 1920.
    c->UpdateLayout();
    EXPECT_NEAR(c->ScaleFactor(), 2.f / 3.f, 1e-6f);
    EXPECT_NEAR(c->Size().x, 1080, 1e-2f);
    EXPECT_NEAR(c->Size().y, 1920, 1e-2f);
    ExpectRect(c->PixelRect(), 0, 0, 720, 1280, "pixel rect");
    // A 300-unit button in the bottom right corner is 200 pixels on this screen.
    auto* rt =
        MakeElement(canvas, "Button", {-150, 150}, {300, 300}, true, {1, 0})->GetComponent<RectTransform>();
    // The button's centre is at (1080 - 150, 150) = (930, 150) in canvas units, which is (620,
    // 100) in pixels. Taking off half of 200 gives (520, 0).
    ExpectRect(rt->ScreenRect(), 520, 0, 200, 200, "scaled corner button");
}

TEST_F(RectLayout, ScreenChangeRelaysTheCanvasNextFrame) {
    auto* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->matchWidthOrHeight = 1;
    auto* rt = MakeElement(canvas, "TopBar", {0, -50}, {0, 100}, true, {0, 1})->GetComponent<RectTransform>();
    // Stretches the bar across the width; its size delta of 0 in x then means exactly as wide as
    // the canvas, whatever that becomes.
    rt->SetAnchors({0, 1}, {1, 1});
    h->Step();
    ExpectRect(rt->ScreenRect(), 0, 1820, 1080, 100, "portrait");
    // Only the app's screen size is changed and nothing is told to the canvas, so the next frame
    // has to notice the difference by itself.
    h->GetEngine().App().screenWidth = 1920;
    h->GetEngine().App().screenHeight = 1080;
    h->Step();
    // Height matched: scale 0.5625, the bar spans the whole width and keeps to the top.
    ExpectRect(rt->ScreenRect(), 0, 1080 - 56.25f, 1920, 56.25f, "landscape");
}

// ---- the Transform in step with the rectangle ---------------------------------------------

TEST_F(RectLayout, TransformMovesAreTakenIntoAnchoredPosition) {
    // The area fills the screen and the element is anchored to its lower left corner. At canvas
    // scale 1 the anchored position therefore equals the pixel position, which keeps the expected
    // values below easy to read.
    auto* canvas = MakeCanvas("Canvas");
    auto* area = MakeStretched(canvas, "Area");
    auto* bg = MakeElement(area, "Background", {0, 0}, {400, 400}, true, {0, 0});
    auto* rt = bg->GetComponent<RectTransform>();
    // World coordinates of screen UI are pixels: put it where a finger went down.
    bg->transform()->SetPosition({300, 700, 0});
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(300, 700));
    ExpectRect(rt->ScreenRect(), 100, 500, 400, 400, "moved through the Transform");
    // A tween on the local position is picked up as well.
    bg->transform()->SetLocalPosition(bg->transform()->LocalPosition() + Vector3(10, 0, 0));
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(310, 700));
    // Placing the element from an outdated anchored position would undo the move here, so the
    // value is read again after a frame.
    h->Step();
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(310, 700)) << "a layout pass keeps the move";
    // The opposite direction: a new anchored position must reach the Transform without a frame in
    // between.
    rt->SetAnchoredPosition({0, 0});
    EXPECT_EQ(Vector2(bg->transform()->Position()), Vector2(0, 0));
}

// Children are anchored to the panel's corners, so they must follow its rectangle even though
// nobody touches them. At 600 x 300 about (540, 960) the panel's top right corner is (840, 1110),
// where the badge sits.
TEST_F(RectLayout, ResizingAParentMovesAnchoredChildren) {
    auto* canvas = MakeCanvas("Canvas");
    auto* panel = MakeElement(canvas, "Panel", {0, 0}, {400, 200});
    auto* badge = MakeElement(panel, "Badge", {0, 0}, {20, 20}, true, {1, 1});
    auto* fill = MakeStretched(panel, "Fill");
    panel->GetComponent<RectTransform>()->SetSizeDelta({600, 300});
    EXPECT_EQ(Vector2(badge->transform()->Position()), Vector2(840, 1110));
    ExpectRect(fill->GetComponent<RectTransform>()->ScreenRect(), 240, 810, 600, 300, "stretched child");
    // Moving the pivot moves the rectangle around the anchored point.
    panel->GetComponent<RectTransform>()->SetPivot({0, 0});
    // The panel's lower left corner is now on the anchored point (540, 960), so its top right
    // corner, and the badge with it, is at (540 + 600, 960 + 300).
    EXPECT_EQ(Vector2(badge->transform()->Position()), Vector2(1140, 1260));
}

TEST_F(RectLayout, ReparentingKeepsTheWorldPlacementOrTheRectangleValues) {
    auto* canvas = MakeCanvas("Canvas");
    auto* left = MakeElement(canvas, "Left", {-200, 0}, {200, 200});
    auto* right = MakeElement(canvas, "Right", {200, 0}, {200, 200});
    auto* item = MakeElement(left, "Item", {10, 10}, {50, 50}, true, {0, 0});
    // Item starts at Left's lower left corner (240, 860) plus (10, 10), which is (250, 870).
    const Vector3 world = item->transform()->Position();
    item->transform()->SetParent(right->transform(), true);
    EXPECT_EQ(item->transform()->Position(), world);
    h->Step();
    EXPECT_EQ(item->transform()->Position(), world) << "world placement kept";
    // Right's lower left corner is (640, 860). Keeping the item at (250, 870) therefore needs an
    // anchored position of 250 - 640 = -390 and 870 - 860 = 10.
    EXPECT_EQ(item->GetComponent<RectTransform>()->AnchoredPosition(), Vector2(-390, 10));

    item->transform()->SetParent(left->transform(), false);
    // The item still carries the values worked out for Right, so (10, 10) is set again before the
    // second kind of move is tried.
    item->GetComponent<RectTransform>()->SetAnchoredPosition({10, 10});
    item->transform()->SetParent(right->transform(), false);
    h->Step();
    EXPECT_EQ(item->GetComponent<RectTransform>()->AnchoredPosition(), Vector2(10, 10));
    EXPECT_EQ(Vector2(item->transform()->Position()), Vector2(640 + 10, 860 + 10)) << "rectangle values kept";
}

TEST_F(RectLayout, NestedPlainObjectsGiveAnEmptyParentRectangle) {
    auto* canvas = MakeCanvas("Canvas");
    auto* holder = new GameObject("Holder"); // no RectTransform
    holder->transform()->SetParent(canvas->transform(), false);
    holder->transform()->SetLocalPosition({100, 0, 0});
    // Anchors at the top right are chosen on purpose: with an empty parent rectangle they make no
    // difference, whereas a parent of any real size would push the icon away from the holder's
    // position at 540 + 100 = 640.
    auto* icon = MakeElement(holder, "Icon", {0, 0}, {40, 40}, true, {1, 1});
    auto* rt = icon->GetComponent<RectTransform>();
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(0, 0));
    EXPECT_EQ(Vector2(icon->transform()->Position()), Vector2(640, 960));
    EXPECT_EQ(rt->Size(), Vector2(40, 40));
    // Read through the world corners, which place the whole chain first: the plain object still
    // gives an empty rectangle, also to an element below one with a rectangle of its own.
    ExpectRect(rt->ScreenRect(), 620, 940, 40, 40, "under the plain object");
    auto* inner = new GameObject("Inner"); // no RectTransform either
    inner->transform()->SetParent(icon->transform(), false);
    // The dot's centre is Inner's position plus (5, 0), that is (645, 960). Looking past Inner and
    // using the icon's 40 x 40 rectangle would shift it by a further (20, -20).
    auto* dot = MakeElement(inner, "Dot", {5, 0}, {10, 10}, true, {1, 0});
    ExpectRect(dot->GetComponent<RectTransform>()->ScreenRect(), 640, 955, 10, 10, "two plain objects down");
    EXPECT_TRUE(dot->GetComponent<RectTransform>()->ContainsScreenPoint({649, 964}));
}

} // namespace

namespace {

// Each element keeps which RectTransform its parent has (the lookup is made for every rectangle
// read and every placing). After each change in the table, the rectangle, the parent's element
// and the taken-in position of a moved element must be those found by looking up afresh.
struct ParentScene {
    GameObject* canvas;
    GameObject* panel; // 600 x 600 at the centre
    GameObject* plain; // no rectangle, at the canvas's centre
    GameObject* item;  // stretched over its parent, 20 in from each edge, under the panel
};

/// The element's rectangle by looking every parent's RectTransform up afresh.
engine::Rect FreshRect(const GameObject* go) {
    const Transform* parent = go->transform()->Parent();
    engine::Rect parentRect{};
    if (parent && parent->gameObject()->GetComponent<RectTransform>())
        parentRect = FreshRect(parent->gameObject());
    return go->GetComponent<RectTransform>()->RectInParent(parentRect);
}

// The change receives the Headless as well as the scene, so a case can run frames of its own
// before the test looks at the result.
struct ParentCase {
    const char* name;
    std::function<void(Headless&, const ParentScene&)> change;
};

const ParentCase kParentCases[] = {
    {"Unchanged", [](Headless&, const ParentScene&) {}},
    {"PanelResized",
     [](Headless&, const ParentScene& s) {
         // The same parent with a new size: the item must become 300 - 40 = 260 by 200 - 40 = 160.
         s.panel->GetComponent<RectTransform>()->SetSizeDelta({300, 200});
     }},
    {"PanelRectangleBeingDestroyed",
     [](Headless&, const ParentScene& s) { Object::Destroy(s.panel->GetComponent<RectTransform>()); }},
    {"PanelRectangleDestroyed",
     [](Headless& h, const ParentScene& s) {
         // Here a frame passes before the first check, while the case above is checked right after
         // the call to Destroy.
         Object::Destroy(s.panel->GetComponent<RectTransform>());
         h.Step();
     }},
    {"PanelGivenASecondRectangleThenTheFirstDestroyed",
     [](Headless&, const ParentScene& s) {
         // Fetched before the second component is added, so that it is certain which of the two
         // gets destroyed. The second is 200 x 100 against 600 x 600, so the item's size tells
         // which one was used.
         auto* first = s.panel->GetComponent<RectTransform>();
         s.panel->AddComponent<RectTransform>()->SetSizeDelta({200, 100});
         Object::Destroy(first);
     }},
    {"ItemMovedUnderThePlainObject",
     [](Headless&, const ParentScene& s) { s.item->transform()->SetParent(s.plain->transform(), false); }},
    {"PlainObjectGivenARectangleAbove",
     [](Headless& h, const ParentScene& s) {
         s.item->transform()->SetParent(s.plain->transform(), false);
         // The result is dropped; the read is there to let the element settle on having no parent
         // rectangle. That answer has to be given up once the plain object gains one, after which
         // the item is 400 - 40 = 360 on each side.
         s.item->GetComponent<RectTransform>()->Rect(); // read under the plain object first
         h.Step();
         s.plain->AddComponent<RectTransform>()->SetSizeDelta({400, 400});
     }},
    {"PanelMovedUnderThePlainObject",
     [](Headless&, const ParentScene& s) { s.panel->transform()->SetParent(s.plain->transform(), false); }},
    {"PanelDestroyedAfterTheItemLeft",
     [](Headless& h, const ParentScene& s) {
         // The item leaves first because the test goes on using it after the panel has been
         // destroyed.
         s.item->transform()->SetParent(s.canvas->transform(), false);
         Object::Destroy(s.panel);
         h.Step();
     }},
};

class RectParents : public UiFixture, public ::testing::WithParamInterface<ParentCase> {};

// Each case gets a new scene, is read once, changed, and then checked in two passes: straight
// after the change and again one frame later.
TEST_P(RectParents, AreThoseALookupFindsAfresh) {
    const ParentCase& c = GetParam();
    ParentScene s{};
    s.canvas = MakeCanvas("Canvas");
    s.panel = MakeElement(s.canvas, "Panel", {0, 0}, {600, 600}, false);
    s.plain = new GameObject("Plain");
    s.plain->transform()->SetParent(s.canvas->transform(), false);
    s.item = MakeStretched(s.panel, "Item");
    auto* rt = s.item->GetComponent<RectTransform>();
    rt->SetSizeDelta({-40, -40});
    h->Step();
    // Without this read nothing would be remembered from before the change, and an outdated parent
    // could not show up.
    EXPECT_EQ(rt->Size(), Vector2(560, 560)) << "read once before the change";
    c.change(*h, s);
    for (const char* when : {"at once", "next frame"}) {
        // Looked up again in each pass, since the change or the frame may have given the item
        // another parent.
        const Transform* parent = s.item->transform()->Parent();
        EXPECT_EQ(rt->ParentRectTransform(),
                  parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr)
            << when;
        const engine::Rect fresh = FreshRect(s.item), kept = rt->Rect();
        // Compared byte for byte, without a tolerance: both rectangles should come from the same
        // arithmetic on the same parent. Even 0 against -0 counts as a difference.
        EXPECT_EQ(std::memcmp(&fresh, &kept, sizeof fresh), 0)
            << when << ": " << kept.x << ", " << kept.y << " " << kept.width << " x " << kept.height;
        // A move of the Transform is taken in against the parent's rectangle when there is one,
        // and stands as it is under a plain object.
        s.item->transform()->SetLocalPosition({12.5f, -3.f, 0});
        const bool anchored = parent && parent->gameObject()->GetComponent<RectTransform>();
        // Reading the anchored position takes in the move made just above. Under a plain object
        // the parent's rectangle is empty, so the anchored position must equal the local one.
        const Vector2 taken = rt->AnchoredPosition();
        if (!anchored) {
            EXPECT_EQ(taken, Vector2(12.5f, -3.f)) << when;
        }
        // Places the Transform from the anchored position again. The round trip must end where it
        // began; 12.5 and -3 are exact as floats, so equality can be asked for.
        rt->ForceUpdate();
        EXPECT_EQ(Vector2(s.item->transform()->LocalPosition()), Vector2(12.5f, -3.f)) << when;
        // Leads into the "next frame" pass, and gives pending destroys and the layout a frame to
        // run.
        h->Step();
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, RectParents, ::testing::ValuesIn(kParentCases),
                         [](const ::testing::TestParamInfo<ParentCase>& i) {
                             // GoogleTest would otherwise number the cases. Names used this way
                             // must be unique and made of letters and digits, so a new row needs a
                             // name without spaces.
                             return std::string(i.param.name);
                         });

} // namespace
