// The on-screen joystick, driven through the UI event system with touches and the mouse.
#include "game/Input/JoystickInput.h"
#include "game/Input/JoystickDirection.h"
#include "game/Services/AdManager.h"
#include "tests/game/Input/InputTestSupport.h"

#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Graphic.h"

#include <gtest/gtest.h>

using namespace engine;
using Kaldor::Joystick::JoystickDirection;
using Kaldor::Joystick::JoystickInput;
using Kaldor::Joystick::JoystickInvokeType;
using Kaldor::Joystick::JoystickUIShow;

using input_test::Trace;

namespace {

// The template's layout on the default 1080 x 1920 screen (canvas scale 1).
constexpr Vector2 BackgroundOrigin{540, 420};
// Half the difference between the 400 wide background and the 150 wide handle, 125: the handle's
// centre stops where its edge meets the background's edge. At canvas scale 1 this is also the drag
// in screen pixels that gives full strength.
constexpr float Radius = (400.f - 150.f) * 0.5f;

// Records the joystick's three channels in one trace, so their order can be checked. The listeners
// capture this and are registered under it, so the recorder must not be copied or moved.
struct JoystickChannels {
    Trace lines;
    JoystickChannels() {
        JoystickInput::OnPointerDown().AddListener(this, [this] { lines.push_back("down"); });
        JoystickInput::OnPointerUp().AddListener(this, [this] { lines.push_back("up"); });
        JoystickInput::OnValueChanged().AddListener(
            this, [this](Vector2 v) { lines.push_back("value" + input_test::Text(v)); });
    }
    // The channels are static and outlive the test, so listeners left behind would write into a
    // destroyed recorder when a later test raises them.
    ~JoystickChannels() {
        JoystickInput::OnPointerDown().RemoveListener(this);
        JoystickInput::OnPointerUp().RemoveListener(this);
        JoystickInput::OnValueChanged().RemoveListener(this);
    }
    Trace Take() { return std::exchange(lines, {}); }
};

// Members are destroyed in reverse order, so trace unhooks its listeners before the engine is torn
// down. Keep it declared after the engine. The joystick and root pointers stay null until Make has
// run, so each test calls it first.
struct JoystickTest : ::testing::Test {
    Headless h{input_test::Options()};
    JoystickChannels trace;
    JoystickInput* joystick = nullptr;
    GameObject* root = nullptr;

    /// Builds the joystick from its template (or from `json`), then lets the settings be changed.
    void Make(const Json* json = nullptr) {
        // A variant is passed as template data, so its settings are in place before the joystick
        // is instantiated. The ASSERT macros need a void function, which is why the results are
        // handed over in members.
        if (json) {
            root = Instantiate(Template("Templates/UI/JoystickVariant", *json));
        } else {
            auto t = Template::Load("Templates/UI/Joystick");
            ASSERT_TRUE(t);
            root = Instantiate(*t);
        }
        ASSERT_NE(root, nullptr);
        joystick = JoystickInput::Instance();
        ASSERT_NE(joystick, nullptr);
        // One frame lets the new UI settle; whatever it raised is then thrown away, so each test
        // starts with an empty trace.
        h.Step();
        trace.Take();
    }
    Transform* Background() const { return h.Find("JoystickCanvas/Joystick/Background")->transform(); }
    Transform* Knob() const { return h.Find("JoystickCanvas/Joystick/Background/Handle")->transform(); }
    // The background's world position equals screen pixels on this canvas, so it can be compared
    // directly with touch coordinates.
    Vector2 BackgroundScreen() const {
        const Vector3 p = Background()->Position();
        return {p.x, p.y};
    }
    // Measured relative to the background, so the result does not depend on where the background
    // has jumped to.
    Vector2 HandleLocal() const {
        const Vector3 p = Knob()->LocalPosition();
        return {p.x, p.y};
    }
};

TEST_F(JoystickTest, TouchPressDragAndReleaseMoveTheWidgetAndPublishTheDirection) {
    Make();
    EXPECT_FALSE(joystick->IsVisible()) << "Auto mode starts hidden";
    EXPECT_FLOAT_EQ(joystick->MaxRadius(), Radius);
    EXPECT_EQ(BackgroundScreen(), BackgroundOrigin);

    h.TouchDown(0, {300, 800});
    h.Step();
    // A press alone raises "down" and no value; the first value comes with the first movement.
    EXPECT_EQ(trace.Take(), Trace{"down"});
    EXPECT_TRUE(joystick->IsDragging());
    EXPECT_EQ(joystick->FingerId(), 0);
    EXPECT_TRUE(joystick->IsVisible());
    EXPECT_EQ(BackgroundScreen(), Vector2(300, 800)) << "the background jumps to the finger";

    // 50 pixels of the 125 radius give 0.4, and the handle moves by the same 50 pixels.
    h.TouchMove(0, {350, 800});
    h.Step();
    EXPECT_EQ(trace.Take(), Trace{"value(0.4,0)"});
    EXPECT_EQ(HandleLocal(), Vector2(50, 0));

    // Twice the radius: full strength, the handle stops on the rim.
    h.TouchMove(0, {300, 550});
    h.Step();
    EXPECT_EQ(trace.Take(), Trace{"value(0,-1)"});
    EXPECT_FLOAT_EQ(glm::length(joystick->Direction()), 1.f);
    EXPECT_EQ(HandleLocal(), Vector2(0, -Radius));

    h.TouchUp(0);
    h.Step();
    EXPECT_EQ(trace.Take(), (Trace{"value(0,0)", "up"})) << "the zero vector comes before the release";
    EXPECT_FALSE(joystick->IsDragging());
    EXPECT_EQ(joystick->FingerId(), JoystickInput::NoPointer);
    EXPECT_FALSE(joystick->IsVisible());
    // On release the background returns to its place in the layout, so the next press starts from
    // the same state as the first.
    EXPECT_EQ(BackgroundScreen(), BackgroundOrigin);
    EXPECT_EQ(HandleLocal(), Vector2(0, 0));
}

TEST_F(JoystickTest, TheSmallestMovementSteers) {
    Make();
    h.TouchDown(0, {500, 900});
    h.Step();
    // One pixel is 1 / 125 = 0.008. A drag threshold in the event system would swallow it, so the
    // joystick has to work without one.
    h.TouchMove(0, {501, 900});
    h.Step();
    EXPECT_EQ(trace.Take(), (Trace{"down", "value(0.008,0)"}));
    h.TouchMove(0, {501, 900.5f}); // sub-pixel moves still count
    h.Step();
    // The new y is just 0.5 / 125 = 0.004; the test asks for one more value and for its sign, not
    // for the exact text.
    EXPECT_EQ(trace.lines.size(), 1u);
    EXPECT_GT(joystick->Direction().y, 0.f);
}

TEST_F(JoystickTest, PrimaryMouseButtonDrivesItAndOtherButtonsAreIgnored) {
    Make();
    // Pushed as raw events because the button is chosen by the pointer id. Each event gets a frame
    // of its own, so press, drag and release are all offered to the joystick and all have to be
    // refused.
    h.GetEngine().InputData().Push({RawPointerEvent::Kind::Down, -2, {400, 400}}); // secondary button
    h.Step();
    h.GetEngine().InputData().Push({RawPointerEvent::Kind::Move, -2, {500, 400}});
    h.Step();
    h.GetEngine().InputData().Push({RawPointerEvent::Kind::Up, -2, {500, 400}});
    h.Step();
    EXPECT_TRUE(trace.Take().empty());
    EXPECT_FALSE(joystick->IsDragging());

    h.MouseDown({400, 400});
    h.Step();
    EXPECT_EQ(joystick->FingerId(), MousePointerId);
    // 125 pixels is exactly the radius, so this is full strength without any clamping.
    h.MouseMove({400, 525});
    h.Step();
    h.MouseUp({400, 525});
    h.Step();
    EXPECT_EQ(trace.Take(), (Trace{"down", "value(0,1)", "value(0,0)", "up"}));
}

TEST_F(JoystickTest, ASecondFingerIsIgnoredUntilTheFirstIsReleased) {
    Make();
    h.TouchDown(0, {300, 600});
    h.Step();
    // The first finger is still down, so the joystick must keep following pointer 0 and the
    // background must not jump to this press.
    h.TouchDown(1, {800, 600});
    h.Step();
    h.TouchMove(1, {900, 600});
    h.Step();
    h.TouchUp(1);
    h.Step();
    EXPECT_EQ(trace.Take(), Trace{"down"}) << "the second finger's press, drag and release are ignored";
    EXPECT_EQ(BackgroundScreen(), Vector2(300, 600));

    h.TouchMove(0, {300, 650});
    h.Step();
    h.TouchUp(0);
    h.Step();
    // The earlier press of finger 1 is not remembered; it takes over with a new press made after
    // finger 0 was lifted.
    h.TouchDown(1, {800, 600}); // now it may take over
    h.Step();
    EXPECT_EQ(trace.Take(), (Trace{"value(0,0.4)", "value(0,0)", "up", "down"}));
    EXPECT_EQ(joystick->FingerId(), 1);
}

TEST_F(JoystickTest, StopDuringADragResetsAndHidesWithoutPublishing) {
    Make();
    h.TouchDown(0, {300, 600});
    h.Step();
    h.TouchMove(0, {400, 600});
    h.Step();
    trace.Take();

    // Stop clears the drag silently, unlike disabling the component, which publishes a zero value
    // and "up". Whoever listens to the channels alone keeps the last value, here (0.8,0), and has
    // to be stopped separately.
    joystick->Stop();
    EXPECT_TRUE(trace.Take().empty()) << "Stop raises nothing";
    EXPECT_TRUE(joystick->IsStopped());
    EXPECT_FALSE(joystick->IsDragging());
    EXPECT_FALSE(joystick->IsVisible());
    EXPECT_EQ(joystick->Direction(), Vector2(0, 0));
    EXPECT_EQ(BackgroundScreen(), BackgroundOrigin);
    EXPECT_EQ(HandleLocal(), Vector2(0, 0));

    h.TouchMove(0, {450, 600});
    h.Step();
    h.TouchUp(0);
    h.Step();
    h.TouchDown(2, {100, 100});
    h.Step();
    EXPECT_TRUE(trace.Take().empty()) << "the held finger's drag and release, and new presses, are ignored";

    joystick->Continue();
    // Finger 2 went down during the stop, so no "down" was raised for it, and its release must not
    // produce an "up" without a partner.
    h.TouchUp(2);
    h.Step();
    EXPECT_TRUE(trace.Take().empty()) << "a finger pressed while stopped was never accepted";
    h.TouchDown(0, {200, 200});
    h.Step();
    EXPECT_EQ(trace.Take(), Trace{"down"});
}

TEST_F(JoystickTest, UpdateModePublishesEveryFrameUnlessStopped) {
    Make();
    // Changed after Make has emptied the trace, so the two frames that follow account for exactly
    // two values.
    joystick->joystickInvokeType = JoystickInvokeType::Update;
    h.Step(2);
    EXPECT_EQ(trace.Take(), (Trace{"value(0,0)", "value(0,0)"})) << "zero while no finger is down";

    h.TouchDown(0, {300, 600});
    h.TouchMove(0, {300, 700}); // moves inside one frame: no drag of its own is published
    h.Step();
    EXPECT_EQ(trace.Take(), (Trace{"down", "value(0,0.8)"}));
    // The finger rests, so no drag event arrives, yet the value is published again: in this mode
    // the frame drives it and not the movement.
    h.Step();
    EXPECT_EQ(trace.Take(), Trace{"value(0,0.8)"});

    joystick->Stop();
    h.Step(3);
    EXPECT_TRUE(trace.Take().empty());
    joystick->Continue();
    // "down" is raised a second time with no "up" before it, because Stop said nothing about the
    // finger. Listeners that pair the two have to allow for this.
    h.Step();
    // The finger held through the freeze steers again at once, from its old press point.
    EXPECT_EQ(trace.Take(), (Trace{"down", "value(0,0.8)"}));

    // One lifted during the freeze does not come back.
    joystick->Stop();
    // Lifted while stopped, so Continue finds no finger to pick up again and the frame publishes
    // zero, with no "up" for the lost press.
    h.TouchUp(0, {300, 700});
    h.Step();
    EXPECT_TRUE(trace.Take().empty());
    joystick->Continue();
    h.Step();
    EXPECT_EQ(trace.Take(), Trace{"value(0,0)"});
}

// The unnamed namespace keeps this type apart from the struct of the same name in
// JoystickControllerTest.cpp.
struct AdCase {
    const char* name;
    MyEventSystem::MyEvent<>& (*begin)();
    MyEventSystem::MyEvent<>& (*end)();
};

void PrintTo(const AdCase& c, std::ostream* os) {
    *os << c.name;
}

class JoystickAds : public JoystickTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(JoystickAds, AnAdFreezesItUntilItEnds) {
    Make();
    h.TouchDown(0, {300, 600});
    h.Step();
    trace.Take();
    // The ad acts like a call to Stop: the drag ends inside Invoke, before another frame runs.
    GetParam().begin().Invoke();
    EXPECT_TRUE(joystick->IsStopped());
    EXPECT_FALSE(joystick->IsDragging());
    // The finger is lifted during the ad, so the "down" expected below can come from the new press
    // alone.
    h.TouchUp(0);
    h.Step();
    GetParam().end().Invoke();
    EXPECT_FALSE(joystick->IsStopped());
    h.TouchDown(1, {500, 500});
    h.Step();
    EXPECT_EQ(trace.Take(), Trace{"down"});

    // Disabled, it no longer listens.
    joystick->SetEnabled(false);
    GetParam().begin().Invoke();
    EXPECT_FALSE(joystick->IsStopped());
}

INSTANTIATE_TEST_SUITE_P(Channels, JoystickAds,
                         ::testing::Values(AdCase{"RewardedSucceeded", &AdManager::OnAnyRewardedBegin,
                                                  &AdManager::OnAnyRewardedSucceeded},
                                           AdCase{"RewardedFailed", &AdManager::OnAnyRewardedBegin,
                                                  &AdManager::OnAnyRewardedFailed},
                                           AdCase{"Interstitial", &AdManager::OnInterstitialOpened,
                                                  &AdManager::OnInterstitialClosed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoystickTest, ShowModeStaysVisibleAndComesBackAfterAStop) {
    auto json = Template::Load("Templates/UI/Joystick")->Data();
    // The indexes follow the order of objects and components in the template: first child, third
    // component. Reordering the template would send this edit to another component.
    json["children"][0]["components"][2]["joystickUIShow"] = "Show";
    Make(&json);
    EXPECT_TRUE(joystick->IsVisible());
    h.TouchDown(0, {300, 600});
    h.Step();
    // In Auto mode this release would hide the joystick; in Show mode it stays.
    h.TouchUp(0);
    h.Step();
    EXPECT_TRUE(joystick->IsVisible());
    // Stop hides the joystick even in Show mode, and Continue brings it back at once, without a
    // frame in between.
    joystick->Stop();
    EXPECT_FALSE(joystick->IsVisible());
    joystick->Continue();
    EXPECT_TRUE(joystick->IsVisible());
}

TEST_F(JoystickTest, HideModeNeverShowsButStillSteers) {
    auto json = Template::Load("Templates/UI/Joystick")->Data();
    json["children"][0]["components"][2]["joystickUIShow"] = "Hide";
    Make(&json);
    h.TouchDown(0, {300, 600});
    h.Step();
    EXPECT_FALSE(joystick->IsVisible());
    // 125 pixels down is the full radius: the hidden widget measures just as the visible one does.
    h.TouchMove(0, {300, 475});
    h.Step();
    EXPECT_EQ(trace.Take(), (Trace{"down", "value(0,-1)"}));
}

TEST_F(JoystickTest, FixedPositionKeepsTheBackgroundInPlace) {
    Make();
    joystick->dynamicPosition = false;
    h.TouchDown(0, {300, 600});
    h.Step();
    EXPECT_EQ(BackgroundScreen(), BackgroundOrigin);
    // 62.5 / 125 = 0.5 to the right of the press. Measured from the background's centre at (540,
    // 420), the same finger would push up and to the left.
    h.TouchMove(0, {362.5f, 600});
    h.Step();
    EXPECT_EQ(trace.Take(), (Trace{"down", "value(0.5,0)"}))
        << "the direction is measured from the press point";
}

TEST_F(JoystickTest, WithoutDirectionTheAreaIsOffAndTheArrowUntouched) {
    auto json = Template::Load("Templates/UI/Joystick")->Data();
    json["children"][0]["components"][2]["showDirection"] = false;
    Make(&json);
    EXPECT_FALSE(h.GetEngine().ActiveScene() == nullptr);
    GameObject* area = root->transform()->Find("Joystick/Background/DirectionArea")->gameObject();
    EXPECT_FALSE(area->ActiveSelf());
    auto* arrowImage = root->transform()
                           ->Find("Joystick/Background/DirectionArea/Arrow")
                           ->gameObject()
                           ->GetComponent<Image>();
    // The state before the press is remembered because the test asks that the arrow's image is
    // left alone, not that it is on or off.
    const bool before = arrowImage->Enabled();
    h.TouchDown(0, {300, 600});
    h.Step();
    EXPECT_TRUE(joystick->IsVisible());
    EXPECT_EQ(arrowImage->Enabled(), before);
}

TEST_F(JoystickTest, DisablingDuringADragReleasesTheFinger) {
    Make();
    h.TouchDown(0, {300, 600});
    h.Step();
    h.TouchMove(0, {300, 700});
    h.Step();
    trace.Take();
    // The zero value and "up" are raised inside SetEnabled, before any frame. Without the zero a
    // mover would keep the last direction, (0, 0.8).
    joystick->SetEnabled(false);
    EXPECT_EQ(trace.Take(), (Trace{"value(0,0)", "up"})) << "nobody keeps walking on the last push";
    EXPECT_FALSE(joystick->IsDragging());
    EXPECT_EQ(BackgroundScreen(), BackgroundOrigin);
}

TEST_F(JoystickTest, DestroyedDuringADragReleasesCleanly) {
    Make();
    h.TouchDown(0, {300, 600});
    h.Step();
    h.TouchMove(0, {300, 700});
    h.Step();
    trace.Take();
    // The handle turns empty once the object is gone, which the raw root pointer cannot show.
    Handle<GameObject> canvas(root);
    Object::Destroy(root);
    h.Step();
    EXPECT_FALSE(canvas);
    EXPECT_EQ(trace.Take(), (Trace{"value(0,0)", "up"}));
    EXPECT_EQ(JoystickInput::Instance(), nullptr);
    // The finger is still down when its target disappears, so the rest of its drag and its release
    // must be dropped without reaching the destroyed joystick.
    h.TouchMove(0, {300, 800});
    h.TouchUp(0);
    h.Step();
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(JoystickTest, AHandleAsLargeAsTheBackgroundGivesFullStrengthWithoutDividingByZero) {
    auto json = Template::Load("Templates/UI/Joystick")->Data();
    // Walks from the canvas through the joystick and its background to the handle and sets its
    // size. With 400 on both sides the radius is (400 - 400) / 2 = 0.
    json["children"][0]["children"][0]["children"][1]["components"][0]["sizeDelta"] = {400, 400};
    // Has to exist before Make, since the warning is expected from the building of the joystick.
    LogCapture log;
    Make(&json);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not smaller than the background"));
    EXPECT_EQ(joystick->MaxRadius(), 0.f);
    h.TouchDown(0, {300, 600});
    h.Step();
    // The offset is (3, 4) with length 5. With no radius to divide by, it is divided by its own
    // length and gives (0.6, 0.8), while the handle has no room to move.
    h.TouchMove(0, {303, 604});
    h.Step();
    EXPECT_EQ(trace.Take(), (Trace{"down", "value(0.6,0.8)"}));
    EXPECT_EQ(HandleLocal(), Vector2(0, 0));
}

// ---- direction arrow ---------------------------------------------------------------

struct AngleCase {
    const char* name;
    Vector2 direction;
    // The roll about z that turns up towards the direction, counter-clockwise positive: left is 90
    // and right is -90.
    float degrees;
};

void PrintTo(const AngleCase& c, std::ostream* os) {
    *os << c.name;
}

class JoystickDirectionAngle : public ::testing::TestWithParam<AngleCase> {};

TEST_P(JoystickDirectionAngle, RollTurnsUpTowardsTheDirection) {
    Headless h{input_test::Options()};
    auto* area = new GameObject("DirectionArea");
    area->AddComponent<JoystickDirection>();
    const AngleCase c = GetParam();
    EXPECT_NEAR(JoystickDirection::AngleOf(c.direction), c.degrees, 1e-4f);
    // The component listens to the static channel, so the area turns without any joystick in the
    // scene and without a frame.
    JoystickInput::OnValueChanged().Invoke(c.direction);
    const Quaternion expected = Mathf::Euler(0, 0, c.degrees);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(std::fabs(glm::dot(area->transform()->LocalRotation(), expected)), 1.f, 1e-6f);
    // The arrow's tip (local up) now points along the direction.
    const Vector3 up = area->transform()->Up();
    // The arrow shows the direction and not the strength: (0.1, 0.1) has to be brought to length 1
    // before it can match the unit vector up.
    const Vector2 unit = glm::normalize(c.direction);
    EXPECT_NEAR(up.x, unit.x, 1e-5f);
    EXPECT_NEAR(up.y, unit.y, 1e-5f);
}

// DownLeft passes left at 90 degrees and goes 45 further, giving 135. UpRightWeak has a length of
// about 0.14 and must still give the full -45.
INSTANTIATE_TEST_SUITE_P(Table, JoystickDirectionAngle,
                         ::testing::Values(AngleCase{"Up", {0, 1}, 0.f}, AngleCase{"Right", {1, 0}, -90.f},
                                           AngleCase{"Left", {-1, 0}, 90.f},
                                           AngleCase{"Down", {0, -1}, 180.f},
                                           AngleCase{"UpRightWeak", {0.1f, 0.1f}, -45.f},
                                           AngleCase{"DownLeft", {-0.5f, -0.5f}, 135.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoystickTest, ArrowShowsWhileAFingerIsDownAndPointsWhereItPushes) {
    Make();
    GameObject* arrow = root->transform()->Find("Joystick/Background/DirectionArea/Arrow")->gameObject();
    Transform* area = arrow->transform()->Parent();
    EXPECT_FALSE(arrow->ActiveSelf());
    h.TouchDown(0, {300, 600});
    h.Step();
    // The arrow appears with the press, before any direction has been published.
    EXPECT_TRUE(arrow->ActiveSelf());
    h.TouchMove(0, {400, 600});
    h.Step();
    EXPECT_NEAR(area->Up().x, 1.f, 1e-5f);
    // The area carries the rotation and its child, the arrow, is switched on and off, so the
    // rotation can still be read after the release has hidden the arrow.
    const Quaternion pointing = area->LocalRotation();
    h.TouchUp(0);
    h.Step();
    EXPECT_FALSE(arrow->ActiveSelf());
    EXPECT_EQ(area->LocalRotation(), pointing) << "the zero vector of the release leaves the arrow as it was";
}

} // namespace
