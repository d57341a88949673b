// Steering and the joystick driver: pushes become a finger's press, drags and release, which the
// real joystick reads back as the same direction, and a character driven that way reaches its
// targets, also round a wall in the way.
#include "game/Autopilot/Steering.h"
#include "game/Autopilot/Autopilot.h"
#include "game/Autopilot/JoystickDriver.h"
#include "game/Autopilot/Navigator.h"
#include "game/Input/JoystickController.h"
#include "game/Input/JoystickInput.h"
#include "tests/game/Input/InputTestSupport.h"

#include "engine/content/Template.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Autoplay;
using engine::GameObject;
using engine::Vector3;
using Kaldor::Joystick::JoystickInput;

namespace {

// ---- the driver on its own --------------------------------------------------------------------

struct Recorder {
    // One line of text per pointer event in the order sent, such as "down 0 (500,600)", so a test
    // can compare a whole gesture at once and clear the list between pushes.
    std::vector<std::string> events;
    // The callbacks hold a pointer to this recorder, so it has to outlive the driver and must not
    // be moved while the driver uses it.
    PointerSink Sink() {
        auto line = [this](const char* kind) {
            return [this, kind](int id, Vector2 p) {
                events.push_back(std::string(kind) + " " + std::to_string(id) + " " + input_test::Text(p));
            };
        };
        // The sink takes its callbacks in the order down, move, up, the same order the fixture
        // below uses for real touches.
        return {line("down"), line("move"), line("up")};
    }
};

// With anchor (500,600) and radius 125, a push of (1,0) drags to 500 + 125 = 625, and (0,-0.5) to
// 600 - 62.5 = 537.5 with x back at 500.
TEST(JoystickDriverTest, PressesDragsByThePushTimesTheRadiusAndReleasesToStand) {
    Recorder r;
    JoystickDriver d(r.Sink());
    d.SetAnchor({500, 600});
    d.SetRadius(125);

    // The second argument tells the driver whether the joystick is dragging at the moment; here no
    // finger is down yet.
    d.Apply({0, 0}, false);
    EXPECT_TRUE(r.events.empty()) << "standing sends nothing";

    d.Apply({1, 0}, false);
    EXPECT_EQ(r.events, (std::vector<std::string>{"down 0 (500,600)", "move 0 (625,600)"}));
    r.events.clear();

    d.Apply({1, 0}, true);
    EXPECT_TRUE(r.events.empty()) << "the same push is not sent again";
    d.Apply({0, -0.5f}, true);
    EXPECT_EQ(r.events, std::vector<std::string>{"move 0 (500,537.5)"}) << "drags are from the press point";
    r.events.clear();

    d.Apply({0, 0}, true);
    // The finger is lifted where it last was, not at the anchor, so the release adds no movement
    // of its own.
    EXPECT_EQ(r.events, std::vector<std::string>{"up 0 (500,537.5)"});
    EXPECT_FALSE(d.IsPressed());
}

TEST(JoystickDriverTest, AFingerTheJoystickDroppedIsLiftedAndPressedAgain) {
    Recorder r;
    JoystickDriver d(r.Sink());
    d.SetAnchor({500, 600});
    d.SetRadius(100);
    d.Apply({0, 1}, false);
    // The joystick reports the drag here, which makes the false below a finger that was held and
    // then lost rather than one just pressed.
    d.Apply({0, 1}, true);
    r.events.clear();

    d.Apply({0, 1}, false); // frozen by an ad: the joystick forgot the finger
    // This call only lifts the finger, at 600 + 100 = 700. The push is taken up again by the next
    // call, so the lift and the new press do not fall together.
    EXPECT_EQ(r.events, std::vector<std::string>{"up 0 (500,700)"});
    r.events.clear();
    d.Apply({0, 1}, false);
    EXPECT_EQ(r.events, (std::vector<std::string>{"down 0 (500,600)", "move 0 (500,700)"}));
    EXPECT_EQ(d.Presses(), 2);
}

// ---- on the real joystick and character ------------------------------------------------------------

const char* CharacterJson = R"({
  "name": "Character",
  "components": [
    {"type": "Rigidbody", "constraints": ["FreezePositionY", "FreezeRotationX", "FreezeRotationZ"]},
    {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8},
    {"type": "JoystickController", "moveSpeed": 6, "moveThreshold": 0.25, "rb": {"ref": ""}}
  ]
})";

// Runs the whole chain on a real joystick and character: the navigator picks a waypoint, steering
// turns it into a push, the driver turns that into touches, and the next frame moves the
// character.
struct SteeringWorld : ::testing::Test {
    // Declared ahead of the driver, whose callbacks use it, and so destroyed after it. At 1/60 s a
    // frame, the tests write their limits as 60 times a number of seconds.
    engine::Headless h{input_test::Options(440.f, 1.f / 60.f)};
    JoystickInput* joystick = nullptr;
    GameObject* character = nullptr;
    JoystickDriver driver{{[this](int id, Vector2 p) { h.TouchDown(id, p); },
                           [this](int id, Vector2 p) { h.TouchMove(id, p); },
                           [this](int id, Vector2 p) { h.TouchUp(id, p); }}};
    Steering steering;
    Navigator navigator;

    void SetUp() override {
        // The joystick has to exist before Instance() is asked for it and before its radius is
        // read further down.
        ASSERT_NE(engine::Instantiate(*engine::Template::Load("Templates/UI/Joystick")), nullptr);
        joystick = JoystickInput::Instance();
        ASSERT_NE(joystick, nullptr);
        character = engine::Instantiate(
            engine::Template("Templates/TestCharacter", engine::ParseJsonText(CharacterJson, "character")),
            Vector3(0.f), engine::IdentityRotation());
        character->GetComponent<JoystickController>()->SetDefaultMoveSpeed();
        driver.SetAnchor({540, 640});
        // Taken from the joystick itself, so that a push of length 1 drags the finger exactly as
        // far as the joystick counts as full.
        driver.SetRadius(joystick->MaxRadius());
        h.Step();
    }

    Vector2 Position() const { return Flat(character->transform()->Position()); }

    /// Steers towards the intent until it is reached (and the finger lifted) or `frames` ran out.
    bool Drive(const Intent& intent, int frames) {
        for (int i = 0; i < frames; ++i) {
            const Vector2 waypoint = navigator.Waypoint(Position(), intent, h.FrameTime());
            const Vector2 push = steering.Push(Position(), intent, waypoint, h.FrameTime());
            // This frame's waypoint is already in use, so a route dropped here is replaced at the
            // next call to Waypoint.
            if (steering.JustGotStuck()) navigator.Invalidate();
            // IsDragging still tells of the last frame, since touches sent now are read in the
            // step below. That is how the driver learns that a finger was dropped.
            driver.Apply(push, joystick->IsDragging());
            // Arriving is not enough: the finger must be up as well, or the character would walk
            // on once the test stops steering.
            if (steering.Arrived() && !driver.IsPressed()) return true;
            h.Step();
        }
        return false;
    }
};

// The zone stays unset, so reaching the target is a matter of distance to the point alone.
Intent PointIntent(Vector2 target, float radius) {
    Intent i;
    i.task = Task::Collect;
    i.move = true;
    i.target = target;
    i.arriveRadius = radius;
    return i;
}

TEST_F(SteeringWorld, TheJoystickReadsBackTheDriversPush) {
    // Full pushes along the axes, a slanted one of length 1 and a half push of length 0.5, so both
    // direction and strength have to survive the trip through the touch.
    for (const Vector2 push : {Vector2(1, 0), Vector2(0, -1), Vector2(0.6f, 0.8f), Vector2(-0.3f, 0.4f)}) {
        driver.Apply(push, joystick->IsDragging());
        h.Step();
        ASSERT_TRUE(joystick->IsDragging());
        EXPECT_NEAR(joystick->Direction().x, push.x, 1e-4f) << input_test::Text(push);
        EXPECT_NEAR(joystick->Direction().y, push.y, 1e-4f) << input_test::Text(push);
    }
    driver.Apply({0, 0}, true);
    h.Step();
    EXPECT_FALSE(joystick->IsDragging());
    EXPECT_EQ(joystick->Direction(), Vector2(0.f));
}

TEST_F(SteeringWorld, ReachesTargetsInEveryDirectionAndStops) {
    // Each target from where the last one left the character (and facing wherever it ended up).
    const std::vector<Vector2> targets = {{0, 8}, {6, 8}, {6, -4}, {-5, -4}, {-5, 3}, {-4.5f, 3.5f}, {0, 0}};
    for (const Vector2 target : targets) {
        ASSERT_TRUE(Drive(PointIntent(target, 0.4f), 60 * 8)) << "to " << input_test::Text(target);
        // Half a second without steering, so a character that slides on after the release would be
        // caught by the check below.
        h.Step(30);
        // The limit is 0.05 wider than the arrival radius of 0.4, which leaves that much for
        // coming to a halt.
        EXPECT_LE(glm::distance(Position(), target), 0.45f)
            << "stops within reach of " << input_test::Text(target) << ", at "
            << input_test::Text(Position());
    }
    // The floor is open, so a detour would mean that slow starts or turns were taken for being
    // stuck.
    EXPECT_EQ(steering.Detours(), 0);
}

TEST_F(SteeringWorld, StandsInsideAZone) {
    Intent i;
    i.task = Task::Unload;
    i.move = true;
    i.zone = FloorRect{{3, 10}, {4.5f, 1.1f}};
    i.zoneMargin = 0.6f;
    ASSERT_TRUE(Drive(i, 60 * 6));
    h.Step(30);
    // Tested with a margin of 0.4 although steering aims for 0.6, which leaves 0.2 for the slide
    // after the release.
    EXPECT_TRUE(i.zone->Contains(Position(), 0.4f)) << input_test::Text(Position());
    EXPECT_LT(Position().y, 10.f) << "it walks to the near side, not the centre";
}

GameObject* Wall(Vector3 at, Vector3 size) {
    auto* wall = new GameObject("Wall");
    wall->transform()->SetPosition(at);
    auto* box = wall->AddComponent<engine::BoxCollider>();
    box->SetSize(size);
    // The box is raised by half its height so that it stands on `at`: a height of 2 puts its
    // centre at 1 and its span from 0 to 2.
    box->SetCenter({0.f, size.y * 0.5f, 0.f});
    return wall;
}

TEST_F(SteeringWorld, FollowsARouteRoundAWallOnTheMap) {
    Wall({1.f, 0.f, 5.f}, {8.f, 2.f, 1.f}); // x from -3 to 5
    NavGrid grid({-10, -5}, {10, 15}, 0.5f);
    // The marked area is the wall widened by 0.6 on each side, from -3.6 to 5.6 and from 3.9 to
    // 6.1. The character's capsule has a radius of 0.45, so a route along the edge of the marked
    // cells does not scrape the wall.
    grid.MarkFixed([](Vector2 c) { return c.x > -3.6f && c.x < 5.6f && c.y > 3.9f && c.y < 6.1f; });
    navigator.SetGrid(grid);
    h.Step();

    ASSERT_TRUE(Drive(PointIntent({0, 10}, 0.4f), 60 * 10)) << "stuck at " << input_test::Text(Position());
    EXPECT_EQ(steering.Detours(), 0) << "the route knew the wall";
}

TEST_F(SteeringWorld, WithoutAMapItFeelsItsWayRoundAnObstacle) {
    // Centred across the straight line from the start to the target, and the navigator gets no
    // grid, so the character walks into it first.
    Wall({0.f, 0.f, 5.f}, {3.f, 2.f, 1.f});
    h.Step();
    ASSERT_TRUE(Drive(PointIntent({0, 10}, 0.4f), 60 * 20)) << "stuck at " << input_test::Text(Position());
    // At least one detour proves that the obstacle was met and got round, rather than missed by
    // chance.
    EXPECT_GE(steering.Detours(), 1);
}

TEST_F(SteeringWorld, TheFingerGoesDownWhereNoOtherScreenUICoversTheJoystick) {
    EXPECT_EQ(Autopilot::FindClearAnchor({540, 640}, 125), std::optional<Vector2>(Vector2(540, 640)));
    // Searches that keep their candidates between calls (as the autopilot does) answer as fresh
    // ones, also when the preferred point changes between them.
    Autopilot::AnchorCandidates kept;
    const auto keptAgreesWithFresh = [&](const char* what) {
        // The first point comes twice in a row, then again after another one, so kept candidates
        // are tried with an unchanged, a changed and a returning preference. The same `kept` also
        // lives on through the changes to the screen below.
        for (const Vector2 preferred : {Vector2(540, 640), Vector2(540, 640), Vector2(200, 300),
                                        Vector2(540, 640), Vector2(900, 1700)}) {
            EXPECT_EQ(Autopilot::FindClearAnchor(preferred, 125, &kept),
                      Autopilot::FindClearAnchor(preferred, 125))
                << what << ", preferred " << input_test::Text(preferred);
        }
    };
    keptAgreesWithFresh("nothing over the joystick");

    // A panel over the lower half of the screen, on a canvas above the joystick's.
    const char* panel = R"({
      "name": "PanelCanvas",
      "components": [{"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 3}],
      "children": [{"name": "Panel", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "sizeDelta": [0, 0]},
        {"type": "Image", "color": [0, 0, 0, 0.5]}]}]
    })";
    auto* canvas =
        engine::Instantiate(engine::Template("Templates/TestPanel", engine::ParseJsonText(panel, "panel")));
    ASSERT_NE(canvas, nullptr);
    // One frame lets the new canvas take effect before the search looks at it.
    h.Step();
    const auto anchor = Autopilot::FindClearAnchor({540, 640}, 125);
    ASSERT_TRUE(anchor);
    // The panel ends at half the screen's height, y = 960. The press point must lie a full radius
    // of 125 above that, at 1085 or higher, or a downward drag would reach the panel.
    EXPECT_GE(anchor->y - 125, 960.f)
        << "the whole drag circle clear of the panel: " << input_test::Text(*anchor);
    keptAgreesWithFresh("a panel over the lower half");

    // Steering from there works as before.
    driver.SetAnchor(*anchor);
    ASSERT_TRUE(Drive(PointIntent({0, 5}, 0.4f), 60 * 5));

    // A screen covered all over leaves nowhere to press.
    auto* cover = canvas->transform()->Find("Panel")->gameObject()->GetComponent<engine::RectTransform>();
    // Stretches the panel from the lower half to the full screen; with a size delta of zero it
    // matches its anchors exactly.
    cover->SetAnchorMax({1, 1});
    h.Step();
    EXPECT_FALSE(Autopilot::FindClearAnchor({540, 640}, 125));
    // Candidates kept from the half-covered screen must not yield a point here, where a fresh
    // search finds none.
    keptAgreesWithFresh("the screen covered");
}

} // namespace
