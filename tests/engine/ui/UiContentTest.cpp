// Screen UI described in templates: settings of every UI component, calls bound
// to widget events, and clear messages for wrong content.

// GCC 12 at -O2 and above reports a false -Wrestrict inside std::string's operator+ as inlined
// here (a known false positive of its string copy analysis); nothing here copies overlapping memory.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include "UiTestUtil.h"

#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiEvent.h"

using namespace engine;
using namespace ui_test;

namespace {

/// Receives the calls bound in content.
class UiProbe : public Component {
public:
    // Templates refer to the component by this string, both as a "type" and as the part before the
    // dot in "UiProbe.Clicked".
    CF_COMPONENT_NAME("UiProbe")
    int clicks = 0;
    // Values are kept in arrival order, so comparing the whole vector also proves that no extra
    // event came in.
    std::vector<float> volumes;
    void Clicked() { ++clicks; }
    void Volume(float v) { volumes.push_back(v); }
};
// Registration lets a template create the component from its type name, as the "Probe" child in
// kHud does.
CF_REGISTER_COMPONENT(UiProbe);
// Content binds methods by text, so a method has to be registered before a call can name it. The
// "unknown method" case below shows an unregistered name being refused when the template is
// instantiated.
CF_REGISTER_UI_METHOD(UiProbe, Clicked);
// This one takes a float, so it fits the slider's onValueChanged but is refused on a button's
// onClick, which carries no value.
CF_REGISTER_UI_METHOD(UiProbe, Volume);

// One screen that the first two tests share. Refs are paths from the root of the template, such as
// "Volume/Area/Handle". The numbers depend on each other: the slider is 400 wide and centred, and
// Area is stretched over it, so the handle's track runs from x = 340 to x = 740 on a 1080 wide
// screen. Changing a size or an anchor here moves the touch points and rectangles expected below.
const char* kHud = R"({"name": "Hud",
  "components": [{"type": "Canvas", "sortingOrder": 3}, {"type": "CanvasScaler", "matchWidthOrHeight": 1}],
  "children": [
    {"name": "Probe", "components": [{"type": "UiProbe"}]},
    {"name": "Settings", "components": [
      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "anchoredPosition": [-20, -20], "sizeDelta": [120, 120]},
      {"type": "Image", "sprite": "gear", "color": "#FF000080"},
      {"type": "Button", "onClick": [{"target": {"ref": "Probe"}, "method": "UiProbe.Clicked"}]}]},
    {"name": "Volume", "components": [
      {"type": "RectTransform", "sizeDelta": [400, 40]}, {"type": "Image"},
      {"type": "Slider", "value": 0.5, "handleRect": {"ref": "Volume/Area/Handle"},
       "onValueChanged": [{"target": {"ref": "Probe"}, "method": "UiProbe.Volume"},
                          {"target": {"ref": "Probe"}, "method": "UiProbe.Clicked"}]}],
     "children": [{"name": "Area",
       "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
       "children": [{"name": "Handle", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]},
         {"type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.5}]}]}]},
    {"name": "Title", "components": [
      {"type": "Text", "text": "LEVEL 1", "fontSize": 64, "alignment": "MiddleCenter", "bold": true},
      {"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": false}]}
  ]})";

using UiContent = UiFixture;

// Checks the parsed settings first and then drives the same objects with touches, so the bound
// calls run through real input and not through a direct Invoke. The screen matches the 1080 x 1920
// reference resolution, so the scale is 1 and the sizes in content are screen pixels.
TEST_F(UiContent, TemplateDescribesCanvasWidgetsAndBoundCalls) {
    dir.Write("Templates/Hud.json", kHud);
    auto t = Template::Load("Templates/Hud");
    ASSERT_TRUE(t);
    GameObject* hud = Instantiate(*t);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->GetComponent<Canvas>()->sortingOrder, 3);
    EXPECT_FLOAT_EQ(hud->GetComponent<CanvasScaler>()->matchWidthOrHeight, 1.f);
    EXPECT_EQ(hud->GetComponent<CanvasScaler>()->referenceResolution, Vector2(1080, 1920));
    auto* settings = hud->transform()->Find("Settings")->gameObject();
    EXPECT_EQ(settings->GetComponent<Image>()->sprite, "gear");
    // The last two hex digits are the alpha: 80 is 128 of 255.
    EXPECT_NEAR(settings->GetComponent<Image>()->color.a, 128.f / 255.f, 1e-6f);
    // Both anchors and the pivot sit at the top right. The corner (1080, 1920) moves by -20 to
    // (1060, 1900), and taking off the size of 120 gives the lower left corner (940, 1780).
    const auto r = settings->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_EQ(r, (engine::Rect{940, 1780, 120, 120})) << "20 pixels in from the top right corner";
    auto* title = hud->transform()->Find("Title")->gameObject();
    auto* text = title->GetComponent<Text>();
    EXPECT_EQ(text->text, "LEVEL 1");
    EXPECT_EQ(text->fontSize, 64);
    EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
    EXPECT_TRUE(text->bold);
    // The text sets no alpha of its own; the half comes from the CanvasGroup on the same object.
    EXPECT_FLOAT_EQ(text->InheritedAlpha(), 0.5f);
    // Title lists no RectTransform in content, so finding one shows that the Text brought it
    // along.
    EXPECT_NE(title->GetComponent<RectTransform>(), nullptr) << "graphics get a rectangle of their own";
    auto* handle = hud->transform()->Find("Volume/Area/Handle")->gameObject();
    EXPECT_EQ(handle->GetComponent<Image>()->imageType, ImageType::Filled);
    EXPECT_EQ(handle->GetComponent<Image>()->fillMethod, FillMethod::Horizontal);
    // Value 0.5 on the track from 340 to 740 puts the centre at 340 + 0.5 * 400 = 540.
    EXPECT_NEAR(handle->GetComponent<RectTransform>()->ScreenRect().Center().x, 540, 1e-3f)
        << "the handle shows the value from content";

    auto* probe = hud->transform()->Find("Probe")->gameObject()->GetComponent<UiProbe>();
    // The middle of the Settings rectangle: 940 + 60 and 1780 + 60. Down and up at the same point,
    // both sent before the Step, make one click.
    h->TouchDown(0, {1000, 1840});
    h->TouchUp(0, {1000, 1840});
    h->Step();
    EXPECT_EQ(probe->clicks, 1);
    // Pressing the track moves the value without a drag: (640 - 340) / 400 = 0.75. The touch is
    // not released, because the press alone has to raise the event.
    h->TouchDown(0, {640, 960});
    h->Step();
    // A single entry also shows that taking the starting value 0.5 from content raised no event.
    EXPECT_EQ(probe->volumes, (std::vector<float>{0.75f}));
    // The first click came from the button, the second from the slider's other binding, where the
    // float is dropped.
    EXPECT_EQ(probe->clicks, 2) << "a method without arguments may hear a valued event";
    // Touch 1 was never put down, so it is over nothing even though touch 0 still rests on the
    // slider.
    EXPECT_FALSE(Events().IsPointerOverGameObject(1));
}

// A binding can outlive its target. Pressing the button must then end in a warning that names the
// method, so the author of the content can find the broken call.
TEST_F(UiContent, BoundCallToAGoneTargetIsReported) {
    dir.Write("Templates/Hud.json", kHud);
    GameObject* hud = Instantiate(*Template::Load("Templates/Hud"));
    ASSERT_NE(hud, nullptr);
    auto* button = hud->transform()->Find("Settings")->gameObject()->GetComponent<Button>();
    // Destroyed at once, because no Step runs between here and the press.
    Object::DestroyImmediate(hud->transform()->Find("Probe")->gameObject());
    // Opened after the setup, so the warning has to come from the press itself.
    LogCapture log;
    button->Press();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "UiProbe.Clicked")) << log.Text();
}

TEST_F(UiContent, OverridesMayBindMoreCallsThanTheTemplateHad) {
    // An empty ref means the root of the template itself, so Key calls the probe on its own
    // object.
    dir.Write("Templates/Key.json", R"({"name": "Key", "components": [{"type": "UiProbe"}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": {"ref": ""}, "method": "UiProbe.Clicked"}]}]})");
    // The "" key in overrides addresses the root of the nested Key. Refs inside the override start
    // from Pad's root, which is why they say "Key" and not "".
    dir.Write("Templates/Pad.json", R"({"name": "Pad", "components": [{"type": "Canvas"}], "children": [
        {"template": "Templates/Key", "name": "Key", "overrides": {"": {"Button": {"onClick": [
            {"target": {"ref": "Key"}, "method": "UiProbe.Clicked"},
            {"target": {"ref": "Key"}, "method": "UiProbe.Clicked"},
            {"target": {"ref": "Key"}, "method": "UiProbe.Clicked"}]}}}}]})");
    GameObject* pad = Instantiate(*Template::Load("Templates/Pad"));
    ASSERT_NE(pad, nullptr);
    auto* key = pad->transform()->Find("Key")->gameObject();
    key->GetComponent<Button>()->Press();
    // Three calls and not four: the list from the override replaces the template's single call and
    // is not added to it.
    EXPECT_EQ(key->GetComponent<UiProbe>()->clicks, 3);
    // Bound in code the same way.
    auto& onClick = key->GetComponent<Button>()->onClick;
    // Assigning the list drops the three calls from content, so the Invoke adds exactly one: 3 + 1
    // = 4.
    onClick.persistentCalls = {UiCall(key, "UiProbe.Clicked")};
    onClick.Invoke();
    EXPECT_EQ(key->GetComponent<UiProbe>()->clicks, 4);
}

// Loading succeeds for these templates and the mistake shows when they are instantiated: no object
// comes back, and the error names the file and the path of the field, such as onClick[0].method.
TEST_F(UiContent, WrongSettingsNameTheFileAndField) {
    struct Case {
        const char* name;
        const char* components;
        // A part of the error text, matched as a substring. Rewording a message in the engine
        // means changing it here too.
        const char* expected;
    };
    // Each entry holds one mistake, so the expected message cannot be hidden by another. The refs
    // are "" where the target is not the point of the case, which makes the object its own target.
    const Case cases[] = {
        {"unknown method",
         R"([{"type": "Button", "onClick": [{"target": {"ref": ""}, "method": "UiProbe.Nope"}]}])",
         "onClick[0].method: no UI method \"UiProbe.Nope\""},
        {"method with other arguments",
         R"([{"type": "Button", "onClick": [{"target": {"ref": ""}, "method": "UiProbe.Volume"}]}])",
         "onClick[0].method"},
        {"no target", R"([{"type": "Button", "onClick": [{"method": "UiProbe.Clicked"}]}])",
         "onClick[0].target: a call needs"},
        {"target not found",
         R"([{"type": "Button", "onClick": [{"target": {"ref": "Nowhere"}, "method": "UiProbe.Clicked"}]}])",
         "onClick[0].target: no object at \"Nowhere\""},
        {"unknown call key",
         R"([{"type": "Button", "onClick": [{"target": {"ref": ""}, "method": "UiProbe.Clicked", "arg": 1}]}])",
         "onClick[0].arg: unknown field"},
        {"match out of range", R"([{"type": "CanvasScaler", "matchWidthOrHeight": 2}])",
         "matchWidthOrHeight: must be between 0 and 1"},
        {"empty reference resolution", R"([{"type": "CanvasScaler", "referenceResolution": [0, 1920]}])",
         "referenceResolution: both sides must be greater than 0"},
        {"unknown image type", R"([{"type": "Image", "imageType": "Round"}])",
         "imageType: unknown value \"Round\""},
        {"fill out of range", R"([{"type": "Image", "fillAmount": 1.5}])",
         "fillAmount: must be between 0 and 1"},
        {"render mode number", R"([{"type": "Canvas", "renderMode": 7}])",
         "renderMode: no value numbered 7"},
        {"short vector", R"([{"type": "RectTransform", "anchorMin": [1]}])", "anchorMin: expected 2 numbers"},
        {"slider value", R"([{"type": "Slider", "value": "full"}])", "value: expected a number"},
        {"unknown field", R"([{"type": "Text", "txt": "hello"}])", "txt: unknown field"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // A path of its own per case, Bad0, Bad1 and so on, ties the file name in the message to
        // the case that wrote it.
        const std::string path = "Templates/Bad" + std::to_string(i++);
        dir.Write(path + ".json", std::string(R"({"name": "Bad", "components": )") + c.components + "}");
        auto t = Template::Load(path);
        ASSERT_TRUE(t) << c.name;
        // Created anew in each round, so a message from an earlier case cannot satisfy this one.
        LogCapture log;
        EXPECT_EQ(Instantiate(*t), nullptr) << c.name;
        EXPECT_TRUE(log.Contains(LogLevel::Error, path + ".json")) << c.name << ": " << log.Text();
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.expected)) << c.name << ": " << log.Text();
    }
}

} // namespace
