// Drawing the screen UI model: which quads a canvas turns into, in which order,
// where, in which colour, and what is left out.
#include "engine/render/UiDraw.h"

#include "engine/content/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/BuiltinSprites.h"
#include "engine/runtime/Headless.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using testing_support::TempDir;

namespace {

/// One quad of the batch, with the texture of the command it is in.
struct Quad {
    // Corners run around the outline, so neighbours in the array share an edge. For an unrotated
    // image, 0 is the lower left and 2 the upper right.
    Vector2 p[4];
    Vector2 uv[4];
    // Taken from the first vertex, so a colour that varied across the quad would not show up here.
    Color color;
    FillMode mode;
    std::string texture; // image name; "" for solid quads and the font
    bool font = false;

    engine::Rect Bounds() const {
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Vector2& v : p) {
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    /// Area of the (convex, possibly degenerate) quad.
    float Area() const {
        float a = 0.f;
        for (int i = 0; i < 4; ++i) {
            const Vector2 u = p[i], v = p[(i + 1) % 4];
            // Shoelace sum: the cross products of neighbouring corners add up to twice the signed
            // area, and the sign is dropped below, so winding does not matter. A 100 x 50
            // rectangle at the origin gives 0 + 5000 + 5000 + 0, halved to 5000. A quad with two
            // equal corners gives the area of its triangle, which the radial fills rely on.
            a += u.x * v.y - v.x * u.y;
        }
        return std::abs(a) * 0.5f;
    }
};

// Turns the batch back into quads in draw order by walking the commands in sequence. It relies on
// six indices per quad and on the four vertices being stored next to each other; a batch that
// shared vertices between quads would be misread.
std::vector<Quad> Quads(const Batch2D& b) {
    std::vector<Quad> out;
    for (const Batch2DCommand& c : b.Commands())
        for (std::uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; i += 6) {
            const std::uint32_t v0 = b.Indices()[i]; // quads start at their first vertex
            Quad q;
            for (int k = 0; k < 4; ++k) {
                q.p[k] = b.Vertices()[v0 + static_cast<std::uint32_t>(k)].position;
                q.uv[k] = b.Vertices()[v0 + static_cast<std::uint32_t>(k)].uv;
            }
            q.color = b.Vertices()[v0].color;
            q.mode = static_cast<FillMode>(static_cast<int>(b.Vertices()[v0].mode));
            q.font = q.mode == FillMode::Text || q.mode == FillMode::OutlinedText;
            // A command has a texture whatever its mode, so the name is looked up just for
            // textured quads and stays empty for the others.
            if (q.mode == FillMode::Texture) q.texture = b.TextureName(c.texture);
            out.push_back(q);
        }
    return out;
}

void ExpectRect(const engine::Rect& r, float x, float y, float w, float h, const char* what = "") {
    EXPECT_NEAR(r.x, x, 1e-3f) << what;
    EXPECT_NEAR(r.y, y, 1e-3f) << what;
    EXPECT_NEAR(r.width, w, 1e-3f) << what;
    EXPECT_NEAR(r.height, h, 1e-3f) << what;
}

struct UiDraw : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Headless> h;
    Batch2D batch;

    void SetUp() override { Start(1080, 1920); }
    void Start(int w, int hgt) {
        // The old engine goes before the new one is built. Assigning the new one directly would
        // construct it while the old one was still alive, and code such as Screen and
        // EventSystem::Current() is reached without naming an engine.
        h.reset();
        HeadlessOptions o;
        // The content root is this test's own directory, so a test that needs content writes its
        // files first and then calls Start() again.
        o.contentRoot = dir.Path();
        o.screenWidth = w;
        o.screenHeight = hgt;
        h = std::make_unique<Headless>(o);
        h->Boot();
    }

    // Without a scaler one canvas unit is one pixel, so tests can work out positions straight from
    // the screen size. With it, a screen 540 wide gives a scale of 540 / 1080 = 0.5.
    static GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0, bool scaler = false) {
        auto* go = new GameObject(name);
        go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        if (scaler) go->AddComponent<CanvasScaler>(); // 1080 x 1920, matching the width
        return go;
    }
    /// An element anchored at the parent's centre (centred pivot) with a plain image of `color`.
    static GameObject* MakeImage(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size,
                                 Color color = Color::White(), std::string sprite = "") {
        auto* go = new GameObject(name);
        go->transform()->SetParent(parent->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        auto* img = go->AddComponent<Image>();
        img->color = color;
        img->sprite = std::move(sprite);
        return go;
    }

    /// The running engine's screen UI; the walk over the objects must find the same.
    std::vector<Quad> Draw(UiDrawStats* stats = nullptr) {
        EXPECT_EQ(ScreenCanvasesInDrawOrder(h->GetEngine().AllRoots()),
                  EventSystem::Current()->OrderedCanvases());
        // The batch starts over with the screen size of this moment, so a test may call Draw()
        // repeatedly and see just the latest state, including a resize made without a Step().
        batch.Begin(Screen::Width(), Screen::Height());
        const UiDrawStats s = DrawScreenCanvases(batch);
        if (stats) *stats = s;
        return Quads(batch);
    }
    /// The red channel of each quad: tests tell their images apart by it.
    std::vector<int> Reds() {
        std::vector<int> out;
        for (const Quad& q : Draw())
            out.push_back(static_cast<int>(std::lround(q.color.r * 10.f)));
        return out;
    }
};

// Alpha is 1 because a fully transparent image would be left out of the batch.
Color Red(int tenths) {
    return {static_cast<float>(tenths) / 10.f, 0.f, 0.f, 1.f};
}

TEST_F(UiDraw, CanvasesBySortingOrderThenHierarchyAndParentsBeforeChildren) {
    auto* top = MakeCanvas("Top", 5);
    MakeImage(top, "TopImage", {0, 0}, {100, 100}, Red(9));
    auto* low = MakeCanvas("Low", 0);
    auto* panel = MakeImage(low, "Panel", {0, 0}, {600, 600}, Red(1));
    auto* a = MakeImage(panel, "A", {0, 0}, {100, 100}, Red(2));
    MakeImage(a, "AChild", {0, 0}, {50, 50}, Red(3));
    MakeImage(panel, "B", {0, 0}, {100, 100}, Red(4));
    auto* later = MakeCanvas("Later", 0);
    MakeImage(later, "LaterImage", {0, 0}, {100, 100}, Red(5));
    // Canvas Top was made first but has order 5, so it comes last; the two canvases with order 0
    // keep their creation order. Within Low, A's child comes before A's sibling B, which makes the
    // walk depth-first.
    EXPECT_EQ(Reds(), (std::vector<int>{1, 2, 3, 4, 5, 9}));

    a->transform()->SetAsLastSibling();
    EXPECT_EQ(Reds(), (std::vector<int>{1, 4, 2, 3, 5, 9})) << "a later sibling is drawn over";
    // Low keeps order 0 but moves behind Later, because at equal order the scenes decide. Its own
    // tree keeps its inner order.
    Object::DontDestroyOnLoad(low);
    EXPECT_EQ(Reds(), (std::vector<int>{5, 1, 4, 2, 3, 9})) << "the kept-alive scene is drawn after";
    // Sorting order outranks the scene: 7 puts Later's image after Top's, which has 5, although
    // Later is in the ordinary scene.
    later->GetComponent<Canvas>()->sortingOrder = 7;
    EXPECT_EQ(Reds(), (std::vector<int>{1, 4, 2, 3, 9, 5}));
}

TEST_F(UiDraw, NestedCanvasesAreDrawnWithTheirRootAndWorldCanvasesNotAtAll) {
    auto* root = MakeCanvas("Root", 0);
    auto* nested = MakeImage(root, "Nested", {0, 0}, {200, 200}, Red(2));
    nested->AddComponent<Canvas>()->sortingOrder = 50; // only a root canvas's order counts
    MakeImage(nested, "Inside", {0, 0}, {50, 50}, Red(3));
    auto* other = MakeCanvas("Other", 1);
    MakeImage(other, "OtherImage", {0, 0}, {50, 50}, Red(4));
    auto* world = MakeCanvas("World", 9);
    world->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    MakeImage(world, "WorldImage", {0, 0}, {50, 50}, Red(8));
    // The nested canvas asks for order 50 and still comes before Other with 1. The world canvas
    // has a high order too, but its 8 must not appear at all.
    EXPECT_EQ(Reds(), (std::vector<int>{2, 3, 4}));
}

// Six images are set up and one survives. An inactive object hides its whole subtree, a disabled
// Image hides just itself, and zero alpha or zero width drops the image.
TEST_F(UiDraw, SkipsInactiveDisabledAndInvisible) {
    auto* canvas = MakeCanvas("Canvas");
    auto* inactive = MakeImage(canvas, "Inactive", {0, 0}, {100, 100}, Red(1));
    MakeImage(inactive, "UnderInactive", {0, 0}, {100, 100}, Red(2));
    inactive->SetActive(false);
    auto* disabled = MakeImage(canvas, "Disabled", {0, 0}, {100, 100}, Red(3));
    disabled->GetComponent<Image>()->SetEnabled(false);
    MakeImage(disabled, "UnderDisabled", {0, 0}, {100, 100}, Red(4)); // only the image is off
    MakeImage(canvas, "Clear", {0, 0}, {100, 100}, {0.5f, 0.f, 0.f, 0.f});
    MakeImage(canvas, "NoArea", {0, 0}, {0, 100}, Red(6));
    UiDrawStats stats;
    const auto quads = Draw(&stats);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(std::lround(quads[0].color.r * 10.f), 4);
    EXPECT_EQ(stats.canvases, 1);
    // The counter covers images that were drawn, not those visited, so it matches the single quad.
    EXPECT_EQ(stats.images, 1);

    auto* off = MakeCanvas("Off");
    MakeImage(off, "OffImage", {0, 0}, {100, 100}, Red(7));
    off->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(Reds(), (std::vector<int>{4})) << "a disabled canvas draws nothing";
    // The other canvas is still disabled, so with this one inactive nothing remains to draw.
    canvas->SetActive(false);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(UiDraw, CanvasGroupAlphasMultiplyDownTheTree) {
    auto* canvas = MakeCanvas("Canvas");
    auto* panel = MakeImage(canvas, "Panel", {0, 0}, {400, 400}, {1.f, 1.f, 1.f, 0.8f});
    panel->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    auto* child = MakeImage(panel, "Child", {0, 0}, {100, 100});
    child->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    auto* own = MakeImage(panel, "Own", {0, 0}, {100, 100});
    auto* ownGroup = own->AddComponent<CanvasGroup>();
    ownGroup->SetAlpha(0.9f);
    ownGroup->ignoreParentGroups = true;
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 3u);
    // The image's own alpha is multiplied by its groups: 0.8 * 0.5 = 0.4 for the panel and 1 * 0.5
    // * 0.5 = 0.25 for the child.
    EXPECT_FLOAT_EQ(quads[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(quads[1].color.a, 0.25f);
    EXPECT_FLOAT_EQ(quads[2].color.a, 0.9f) << "a group ignoring its parents starts afresh";

    // A group at zero cannot end the walk down the tree, because a group below it that ignores its
    // parents still shows. The panel and Child vanish, Own stays at 0.9.
    panel->GetComponent<CanvasGroup>()->SetAlpha(0.f);
    quads = Draw();
    ASSERT_EQ(quads.size(), 1u) << "a faded-out group still lets its independent part show";
    EXPECT_FLOAT_EQ(quads[0].color.a, 0.9f);

    // A group above the canvas itself counts too.
    panel->GetComponent<CanvasGroup>()->SetAlpha(1.f);
    // The holder has no Canvas, so the alpha has to be gathered from above the canvas root. The
    // panel's group is back at 1, which leaves 0.8 * 1 * 0.5 = 0.4, while Own still ignores what
    // lies above.
    auto* holder = new GameObject("Holder");
    holder->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    canvas->transform()->SetParent(holder->transform(), false);
    quads = Draw();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(quads[2].color.a, 0.9f);
}

TEST_F(UiDraw, QuadsSitAtTheScaledScreenRectangles) {
    Start(540, 960); // half the reference: the scale factor is 0.5
    auto* canvas = MakeCanvas("Canvas", 0, true);
    auto* corner = MakeImage(canvas, "Corner", {40, 60}, {200, 100}, Color::White(), "builtin/Circle");
    auto* rt = corner->GetComponent<RectTransform>();
    // With both anchors in the lower left corner and the pivot there too, the anchored position is
    // the image's lower left in canvas units: (40, 60) sized 200 x 100 becomes (20, 30) sized 100
    // x 50 pixels.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    auto* full = MakeImage(canvas, "Full", {0, 0}, {0, 0}, Red(5));
    // When the anchors span the parent, the size delta is added to the parent's size, so zero
    // fills the canvas exactly.
    full->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    h->Step();
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 2u);
    ExpectRect(quads[0].Bounds(), 20, 30, 100, 50, "corner image");
    EXPECT_EQ(quads[0].texture, "builtin/Circle");
    EXPECT_EQ(quads[0].mode, FillMode::Texture);
    EXPECT_EQ(quads[0].uv[0], Vector2(0, 0));
    EXPECT_EQ(quads[0].uv[2], Vector2(1, 1));
    ExpectRect(quads[1].Bounds(), 0, 0, 540, 960, "stretched image");
    EXPECT_EQ(quads[1].mode, FillMode::Solid) << "no sprite: a plain rectangle";

    // Rotated by a quarter turn, a 200 x 100 element stands 50 x 100 on this screen.
    corner->transform()->SetLocalEulerAngles({0, 0, 90});
    const auto turned = Draw();
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_NEAR(turned[0].Bounds().width, 50.f, 1e-3f);
    EXPECT_NEAR(turned[0].Bounds().height, 100.f, 1e-3f);
    // The bounds alone could also come from an image resized to 50 x 100. Together with the
    // corners, the unchanged area of 100 * 50 = 5000 shows that the shape was not distorted.
    EXPECT_NEAR(turned[0].Area(), 5000.f, 1e-2f);
}

TEST_F(UiDraw, LaterLayoutChangesShowInTheSameFrame) {
    auto* canvas = MakeCanvas("Canvas");
    auto* img = MakeImage(canvas, "Moved", {0, 0}, {100, 100});
    // One frame runs first so that a layout already exists; the changes below must then show up
    // without another Step().
    h->Step();
    img->transform()->SetLocalPosition({100.f, 0.f, 0.f}); // as a tween moves it
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    // The screen's centre is (540, 960). Moved right by 100 and less half the size, the left edge
    // is 540 + 100 - 50 = 590 and the bottom 960 - 50 = 910.
    ExpectRect(quads[0].Bounds(), 590, 910, 100, 100);
    // The screen changes size before the event system runs again.
    h->GetEngine().App().screenWidth = 540;
    h->GetEngine().App().screenHeight = 960;
    quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    // The centre is now (270, 480), so the left edge is 270 + 100 - 50 = 320 and the bottom 430.
    // The size stays at 100 because this canvas has no scaler.
    ExpectRect(quads[0].Bounds(), 320, 430, 100, 100, "the canvas follows the screen");
}

TEST_F(UiDraw, SlicedImagesKeepTheirCornersAtTheCanvasScale) {
    Start(540, 960);
    auto* canvas = MakeCanvas("Canvas", 0, true);
    auto* button = MakeImage(canvas, "Button", {0, 0}, {400, 100}, Color::White(), "builtin/RoundedRect");
    auto* img = button->GetComponent<Image>();
    img->imageType = ImageType::Sliced;
    h->Step();
    auto quads = Draw();
    // Three columns by three rows. Indices 0, 4 and 8 are the diagonal from the lower left to the
    // upper right.
    ASSERT_EQ(quads.size(), 9u);
    const float b = 24.f * 0.5f; // 24 sprite pixels, one canvas unit each, at half scale
    // 400 x 100 units at half scale are 200 x 50 pixels around (270, 480), so the image runs from
    // 170 to 370 across and from 455 to 505 up.
    ExpectRect(quads[0].Bounds(), 170, 455, b, b, "bottom left corner");
    ExpectRect(quads[4].Bounds(), 170 + b, 455 + b, 200 - 2 * b, 50 - 2 * b, "middle");
    ExpectRect(quads[8].Bounds(), 370 - b, 505 - b, b, b, "top right corner");
    // The texture is cut at the sprite's border, 24 of its 64 pixels, whatever size the corner has
    // on screen.
    EXPECT_NEAR(quads[0].uv[2].x, 24.f / 64.f, 1e-6f);
    EXPECT_NEAR(quads[8].uv[0].y, 1.f - 24.f / 64.f, 1e-6f);
    for (const Quad& q : quads)
        EXPECT_EQ(q.texture, "builtin/RoundedRect");

    // Smaller than two corners: the corners shrink together and the middle row goes.
    button->GetComponent<RectTransform>()->SetSizeDelta({400, 40});
    quads = Draw();
    // The height is now 20 pixels, but two corners of 12 need 24. Both corner dimensions shrink by
    // 20 / 24 to 10, the middle row has no height left and is dropped, and three columns by two
    // rows remain.
    ASSERT_EQ(quads.size(), 6u);
    ExpectRect(quads[0].Bounds(), 170, 470, 10, 10);

    // A sprite without a border is drawn whole.
    img->sprite = "builtin/Circle";
    // The image type is still Sliced here; the missing border alone leads to the single quad.
    EXPECT_EQ(Draw().size(), 1u);
}

// Size and border are given both by the info and by the generated image, and the two must agree. A
// new built-in sprite belongs in this list as well.
TEST_F(UiDraw, BuiltinSpriteInfoMatchesTheImages) {
    for (const char* name : {"builtin/Circle", "builtin/Ring", "builtin/RoundedRect", "builtin/Arrow"}) {
        const SpriteImage img = MakeBuiltinSprite(name);
        const SpriteInfo info = BuiltinSpriteInfo(name);
        EXPECT_EQ(info.width, img.width) << name;
        EXPECT_EQ(info.height, img.height) << name;
        EXPECT_FLOAT_EQ(info.border, img.border) << name;
    }
    // A name that is not built in is reported by a width of zero, not by a failure.
    EXPECT_EQ(BuiltinSpriteInfo("JoystickHandle").width, 0);
}

TEST_F(UiDraw, PreserveAspectFitsTheSpriteByThePivot) {
    auto* canvas = MakeCanvas("Canvas");
    auto* go = MakeImage(canvas, "Icon", {0, 0}, {300, 100}, Color::White(), "builtin/Circle");
    auto* img = go->GetComponent<Image>();
    img->preserveAspect = true;
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    // The square sprite fits the height, so 300 x 100 becomes 100 x 100. With a centred pivot the
    // spare width is split evenly: 540 - 50 = 490.
    ExpectRect(quads[0].Bounds(), 490, 910, 100, 100);
    go->GetComponent<RectTransform>()->SetPivot({0, 0.5f});
    quads = Draw();
    // With the pivot on the left edge, the rectangle starts at 540 and the sprite stays at that
    // edge, leaving the spare width on the right.
    ExpectRect(quads[0].Bounds(), 540, 910, 100, 100);
}

struct FillCase {
    FillMethod method;
    // The meaning depends on the method. Horizontal counts left, right; Vertical bottom, top;
    // Radial360 bottom, right, top, left.
    int origin;
    bool clockwise;
    float amount;
    float area;     // of the 100 x 100 image
    Vector2 centre; // of the filled part's bounds, relative to the image's lower left
};

TEST_F(UiDraw, FilledImagesShowTheirAmount) {
    auto* canvas = MakeCanvas("Canvas");
    auto* go = MakeImage(canvas, "Bar", {0, 0}, {100, 100}, Color::White(), "Bar");
    auto* img = go->GetComponent<Image>();
    img->imageType = ImageType::Filled;
    // Lower left of a 100 x 100 image centred on a 1080 x 1920 screen: 540 - 50 and 960 - 50.
    const Vector2 origin(490, 910);
    // Area and bounds are both needed. Three quarters of a circle has the same bounds as the full
    // image and differs only in area, while left and right halves have equal areas and differ only
    // in their centres. An eighth anticlockwise from the left covers the triangle between the left
    // edge's middle, the lower left corner and the centre: area 1250, bounds centred on (25, 25).
    const FillCase cases[] = {
        {FillMethod::Horizontal, 0, true, 0.25f, 2500.f, {12.5f, 50.f}},
        {FillMethod::Horizontal, 1, true, 0.25f, 2500.f, {87.5f, 50.f}},
        {FillMethod::Vertical, 0, true, 0.5f, 5000.f, {50.f, 25.f}},
        {FillMethod::Vertical, 1, true, 0.5f, 5000.f, {50.f, 75.f}},
        // From the bottom, clockwise like a clock hand from six: the lower left quarter first.
        {FillMethod::Radial360, 0, true, 0.25f, 2500.f, {25.f, 25.f}},
        {FillMethod::Radial360, 0, false, 0.25f, 2500.f, {75.f, 25.f}},
        {FillMethod::Radial360, 2, true, 0.5f, 5000.f, {75.f, 50.f}},
        {FillMethod::Radial360, 1, true, 0.75f, 7500.f, {50.f, 50.f}},
        {FillMethod::Radial360, 3, false, 0.125f, 1250.f, {25.f, 25.f}},
        {FillMethod::Radial180, 0, true, 0.5f, 5000.f, {25.f, 50.f}},
        {FillMethod::Radial180, 2, false, 0.5f, 5000.f, {25.f, 50.f}},
        {FillMethod::Radial90, 0, true, 0.5f, 5000.f, {50.f, 50.f}},
        {FillMethod::Radial90, 2, false, 1.f, 10000.f, {50.f, 50.f}},
    };
    for (const FillCase& c : cases) {
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->SetFillAmount(c.amount);
        const auto quads = Draw();
        const std::string what = "method " + std::to_string(static_cast<int>(c.method)) + " origin " +
                                 std::to_string(c.origin) + (c.clockwise ? " cw " : " ccw ") +
                                 std::to_string(c.amount);
        ASSERT_FALSE(quads.empty()) << what;
        float area = 0.f, x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Quad& q : quads) {
            // Adding the areas works because the pieces must not overlap; an overlap would be
            // counted twice and fail the check.
            area += q.Area();
            const engine::Rect b = q.Bounds();
            x0 = std::min(x0, b.x);
            y0 = std::min(y0, b.y);
            x1 = std::max(x1, b.x + b.width);
            y1 = std::max(y1, b.y + b.height);
            // A partly filled image is cut, not squeezed: a quarter from the left ends at x = 515
            // with u = 0.25. The check covers the horizontal direction.
            for (int k = 0; k < 4; ++k) // the texture follows the shape
                EXPECT_NEAR(q.uv[k].x * 100.f + origin.x, q.p[k].x, 1e-3f) << what;
        }
        EXPECT_NEAR(area, c.area, 0.5f) << what;
        EXPECT_NEAR((x0 + x1) * 0.5f - origin.x, c.centre.x, 0.01f) << what;
        EXPECT_NEAR((y0 + y1) * 0.5f - origin.y, c.centre.y, 0.01f) << what;
    }
    img->SetFillAmount(0.f);
    // An amount of zero must add no quads, not even ones without area.
    EXPECT_TRUE(Draw().empty());
}

TEST_F(UiDraw, SliderFillFollowsTheValue) {
    auto* canvas = MakeCanvas("Canvas");
    auto* sliderGo = MakeImage(canvas, "Loading", {0, 0}, {600, 40}, Red(1));
    auto* area = MakeImage(sliderGo, "FillArea", {0, 0}, {0, 0}, Red(2));
    area->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    // The fill area serves just as the rectangle the fill stretches in. Its image is switched off,
    // so two quads remain, the background and the fill.
    area->GetComponent<Image>()->SetEnabled(false);
    auto* fill = MakeImage(area, "Fill", {0, 0}, {0, 0}, Red(3));
    fill->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    auto* slider = sliderGo->AddComponent<Slider>();
    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->SetValue(0.25f);
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 2u);
    ExpectRect(quads[0].Bounds(), 240, 940, 600, 40, "background");
    // A quarter of 600 is 150, and the left edge stays at 540 - 300 = 240. No Step() runs between
    // SetValue() and Draw().
    ExpectRect(quads[1].Bounds(), 240, 940, 150, 40, "fill at a quarter");
    slider->SetValue(1.f);
    quads = Draw();
    ASSERT_EQ(quads.size(), 2u);
    ExpectRect(quads[1].Bounds(), 240, 940, 600, 40, "full");
}

TEST_F(UiDraw, WidgetsTintTheirGraphic) {
    auto* canvas = MakeCanvas("Canvas");
    auto* go = MakeImage(canvas, "Button", {0, 0}, {200, 80}, {1.f, 0.5f, 1.f, 1.f});
    auto* button = go->AddComponent<Button>();
    button->colors.normalColor = {1.f, 1.f, 0.5f, 1.f};
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    // The tint multiplies the image's colour channel by channel: (1, 0.5, 1) times (1, 1, 0.5) is
    // (1, 0.5, 0.5).
    EXPECT_EQ(quads[0].color, (Color{1.f, 0.5f, 0.5f, 1.f}));
    button->interactable = false;
    quads = Draw();
    const Color d = button->colors.disabledColor;
    EXPECT_EQ(quads[0].color, (Color{d.r, 0.5f * d.g, d.b, d.a}));
    button->SetEnabled(false);
    // The image's original colour comes back, so the tint is applied while drawing and is not
    // written into the Image.
    EXPECT_EQ(Draw()[0].color, (Color{1.f, 0.5f, 1.f, 1.f})) << "a disabled widget tints nothing";
}

struct UiDrawText : UiDraw {
    static FontAtlas& Font() {
        static FontAtlas* font = [] {
            auto* f = new FontAtlas();
            std::string error;
            if (!f->LoadFile(DefaultFontPath(DefaultContentRoot()), &error)) ADD_FAILURE() << error;
            return f;
        }();
        return *font;
    }
    void SetUp() override {
        UiDraw::SetUp();
        // The batch belongs to the fixture and not to the engine, so the font stays set when a
        // test calls Start() again. The atlas is never freed and therefore outlives the batch.
        batch.SetFont(&Font());
    }
    // Union of the quads' bounds. The limits start inverted so that the first quad replaces them;
    // an empty list gives a large negative width and height, so callers also need a check that
    // glyphs were drawn.
    static engine::Rect Ink(const std::vector<Quad>& quads) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Quad& q : quads) {
            const engine::Rect b = q.Bounds();
            x0 = std::min(x0, b.x);
            y0 = std::min(y0, b.y);
            x1 = std::max(x1, b.x + b.width);
            y1 = std::max(y1, b.y + b.height);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The label keeps its default centred anchors and pivot. On a 1080 x 1920 canvas its 600 x 300
    // rectangle runs from 240 to 840 across and from 810 to 1110 up, the edges that the alignment
    // checks use.
    Text* MakeText(GameObject* parent, const std::string& s, int size, TextAnchor alignment) {
        auto* go = new GameObject("Label");
        go->transform()->SetParent(parent->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta({600, 300});
        auto* t = go->AddComponent<Text>();
        t->text = s;
        t->fontSize = size;
        t->alignment = alignment;
        t->color = {0.2f, 0.3f, 0.4f, 1.f};
        return t;
    }
};

TEST_F(UiDrawText, TextsAreLaidOutInTheirRectangleByAlignment) {
    auto* canvas = MakeCanvas("Canvas", 0, true);
    auto* t = MakeText(canvas, "LEVEL 12", 64, TextAnchor::MiddleCenter);
    UiDrawStats stats;
    auto quads = Draw(&stats);
    EXPECT_EQ(stats.texts, 1);
    ASSERT_EQ(quads.size(), 7u) << "one quad per visible glyph";
    for (const Quad& q : quads) {
        EXPECT_TRUE(q.font);
        EXPECT_EQ(q.color, t->color);
    }
    engine::Rect ink = Ink(quads);
    EXPECT_NEAR(ink.x + ink.width * 0.5f, 540.f, 4.f) << "centred across";
    // The line is what gets centred, and capitals and digits do not fill its height evenly, so the
    // tolerance is wider than across.
    EXPECT_NEAR(ink.y + ink.height * 0.5f, 960.f, 12.f) << "centred up and down";
    EXPECT_GT(ink.height, 64.f * 0.5f);
    EXPECT_LT(ink.height, 64.f * 1.1f);
    const float width = ink.width;

    t->alignment = TextAnchor::UpperLeft;
    ink = Ink(Draw());
    EXPECT_NEAR(ink.x, 240.f, 12.f) << "from the rectangle's left edge";
    EXPECT_NEAR(ink.y + ink.height, 1110.f, 16.f) << "hangs from the top edge";
    t->alignment = TextAnchor::LowerRight;
    ink = Ink(Draw());
    EXPECT_NEAR(ink.x + ink.width, 840.f, 12.f);
    EXPECT_NEAR(ink.y, 810.f, 16.f) << "stands on the bottom edge";

    // Half the screen: the canvas scale factor halves the text.
    Start(540, 960);
    canvas = MakeCanvas("Canvas", 0, true);
    MakeText(canvas, "LEVEL 12", 64, TextAnchor::MiddleCenter);
    ink = Ink(Draw());
    EXPECT_NEAR(ink.width, width * 0.5f, 1.f);
    EXPECT_NEAR(ink.x + ink.width * 0.5f, 270.f, 2.f);
}

// Texts carry a dark rim unless the content turns it off; the rim is the shader's, so the
// glyph quads stay the same.
TEST_F(UiDrawText, TextsAreOutlinedUnlessTurnedOff) {
    auto* canvas = MakeCanvas("Canvas", 0, true);
    auto* t = MakeText(canvas, "MAX", 64, TextAnchor::MiddleCenter);
    const auto outlined = Draw();
    ASSERT_EQ(outlined.size(), 3u);
    for (const Quad& q : outlined)
        EXPECT_EQ(q.mode, FillMode::OutlinedText);
    t->outline = false;
    const auto plain = Draw();
    ASSERT_EQ(plain.size(), 3u);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].mode, FillMode::Text);
        // Compared exactly, because the outline must not take part in the layout at all.
        EXPECT_EQ(plain[i].p[0], outlined[i].p[0]);
    }
}

TEST_F(UiDrawText, LongTextsWrapAtTheRectangleWidth) {
    auto* canvas = MakeCanvas("Canvas");
    auto* t = MakeText(canvas, "TAP AND HOLD TO MOVE AROUND THE FACTORY", 48, TextAnchor::UpperCenter);
    const engine::Rect ink = Ink(Draw());
    // The slack allows for the margins that glyph quads have around their ink.
    EXPECT_LE(ink.width, 600.f + 16.f);
    EXPECT_GT(ink.height, 48.f * 1.5f) << "more than one line";
    t->text.clear();
    EXPECT_TRUE(Draw().empty());
    t->text = "x";
    t->fontSize = 0;
    // A font size of zero draws nothing, even though there is a character to lay out.
    EXPECT_TRUE(Draw().empty());
}

// This uses the plain fixture, whose batch never gets a font, so the one quad is the image's.
TEST_F(UiDraw, NoFontNoTextButTheImagesStillShow) {
    auto* canvas = MakeCanvas("Canvas");
    MakeImage(canvas, "Back", {0, 0}, {100, 100});
    auto* label = new GameObject("Label");
    label->transform()->SetParent(canvas->transform(), false);
    label->AddComponent<Text>()->text = "1.2K";
    EXPECT_EQ(Draw().size(), 1u);
}

TEST_F(UiDraw, CanvasFromContentInAHeadlessRun) {
    // The scene covers three outcomes: Money is drawn, Touch has zero alpha and Hidden is
    // inactive. Colours appear both as a hex string and as an array.
    dir.Write("Scenes/Hud.json", R"({"name": "Hud", "objects": [{"name": "Hud",
      "components": [{"type": "Canvas", "sortingOrder": 2},
                     {"type": "CanvasScaler", "referenceResolution": [1080, 1920]}],
      "children": [
        {"name": "Money", "components": [
          {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
           "anchoredPosition": [-20, -20], "sizeDelta": [300, 100]},
          {"type": "Image", "sprite": "builtin/RoundedRect", "imageType": "Sliced", "color": "#FFFFFFC0"}]},
        {"name": "Touch", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Image", "color": [1, 1, 1, 0]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Image"}]}
      ]}]})");
    dir.Write("Project.json", R"({"scenes": ["Scenes/Hud"]})");
    // SetUp() has already booted an engine on the empty directory, so a new one is started now
    // that the files exist.
    Start(720, 1280);
    h->Step(2);
    UiDrawStats stats;
    const auto quads = Draw(&stats);
    EXPECT_EQ(stats.canvases, 1);
    EXPECT_EQ(stats.images, 1) << "the clear touch area is not drawn";
    ASSERT_EQ(quads.size(), 9u);
    // The scale is 2 / 3. Anchored to the top right with a margin of 20, the image ends at 720 -
    // 13.33 = 706.67 and starts at 720 - 320 * 2 / 3 = 506.67.
    const float s = 720.f / 1080.f;
    engine::Rect all = quads[0].Bounds();
    for (const Quad& q : quads) {
        const engine::Rect b = q.Bounds();
        // Just the lower left corner is tracked, so the size is left at zero; the far edges come
        // from the last quad.
        all = {std::min(all.x, b.x), std::min(all.y, b.y), 0, 0};
        // The hex alpha C0 is 192, and 192 / 255 is about 0.753.
        EXPECT_NEAR(q.color.a, 0.753f, 0.002f);
    }
    // The last of the nine slices is the top right corner, so its far edges are those of the whole
    // image.
    const engine::Rect last = quads[8].Bounds();
    EXPECT_NEAR(last.x + last.width, 720.f - 20.f * s, 1e-3f);
    EXPECT_NEAR(last.y + last.height, 1280.f - 20.f * s, 1e-3f);
    EXPECT_NEAR(all.x, 720.f - 320.f * s, 1e-3f);
    EXPECT_NEAR(all.y, 1280.f - 120.f * s, 1e-3f);
}

} // namespace
