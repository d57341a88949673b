// Swipes: the speed threshold and its strict edge, the four directions and the tie, one swipe per
// gesture without continuous control and one per flick with it, a finger held still, touches on
// the screen UI, and the mouse.
#include "game/Input/SwipeInput.h"

#include "engine/core/GameObject.h"
#include "support/TempContent.h"
#include "tests/game/Input/InputTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

/// 8 frames a second on a 1080-pixel-wide screen: a swipe is faster than 1080 px/s, 135 px per
/// frame; a gesture re-arms below 135 px/s, about 17 px per frame.
struct SwipeTest : ::testing::Test {
    std::unique_ptr<Headless> h;
    SwipeInput* swipe = nullptr;
    std::vector<std::string> got;

    testing_support::TempDir dir; // a project without scenes: nothing loads over the test's objects

    void Make(bool continuous = true, float sensitivity = 1.f) {
        h.reset();
        dir.Write("Project.json", R"({"productName": "Carry Factory", "scenes": []})");
        auto o = input_test::Options(440.f, 0.125f);
        o.contentRoot = dir.Path();
        h = std::make_unique<Headless>(o);
        h->Boot();
        swipe = (new GameObject("Swipe"))->AddComponent<SwipeInput>();
        swipe->ContinuousControl = continuous;
        swipe->Sensitivity = sensitivity;
        swipe->SwipeRight().AddListener(this, [this] { got.push_back("right"); });
        swipe->SwipeLeft().AddListener(this, [this] { got.push_back("left"); });
        swipe->SwipeUp().AddListener(this, [this] { got.push_back("up"); });
        swipe->SwipeDown().AddListener(this, [this] { got.push_back("down"); });
        h->Step();
    }
    /// Touch down at `from`, then one move per frame by each delta, then release where it is.
    void Gesture(Vector2 from, const std::vector<Vector2>& moves, bool release = true) {
        Vector2 p = from;
        h->TouchDown(0, p);
        h->Step();
        for (Vector2 d : moves) {
            p = p + d;
            h->TouchMove(0, p);
            h->Step();
        }
        if (release) {
            h->TouchUp(0);
            h->Step();
        }
    }
};

TEST_F(SwipeTest, ThresholdsComeFromTheScreenWidth) {
    Make(true, 2.f);
    EXPECT_FLOAT_EQ(swipe->SwipeThreshold(), 540.f);
    EXPECT_FLOAT_EQ(swipe->ContinuousThreshold(), 135.f);
}

TEST_F(SwipeTest, FastMovesSwipeByTheirLargerComponent) {
    struct Case {
        const char* name;
        Vector2 move;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"exactly the threshold is not a swipe", {135, 0}, {}},
        {"just above it is", {136, 0}, {"right"}},
        {"left", {-200, 30}, {"left"}},
        {"up", {20, 300}, {"up"}},
        {"down", {-20, -300}, {"down"}},
        {"a tie is vertical", {200, 200}, {"up"}},
        {"a tie downwards", {-200, -200}, {"down"}},
        {"slow is nothing", {60, 60}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        got.clear();
        Gesture({540, 900}, {c.move});
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(SwipeTest, ContinuousControlRearmsOnlyAfterTheFingerSlows) {
    const std::vector<Vector2> zigzag = {{300, 0}, {-300, 0}, {10, 0}, {-300, 0}, {5, 0}, {0, 400}};
    Make(false);
    Gesture({540, 900}, zigzag);
    EXPECT_EQ(got, (std::vector<std::string>{"right"})) << "without continuous control: one swipe a gesture";
    EXPECT_FALSE(swipe->IsTouch());

    got.clear();
    Make(true);
    Gesture({540, 900}, zigzag);
    // The second flick comes before the finger slowed, so it is not a new swipe.
    EXPECT_EQ(got, (std::vector<std::string>{"right", "left", "up"}));

    // A finger held still is not sampled: it does not re-arm; the first slow move does.
    got.clear();
    Gesture({540, 900}, {{300, 0}}, false);
    h->Step(4); // stationary
    h->TouchMove(0, {540 + 300 + 200, 900});
    h->Step();
    EXPECT_EQ(got, (std::vector<std::string>{"right"})) << "still armed off from the first flick";
    h->TouchMove(0, {540 + 300 + 200 + 5, 900});
    h->Step();
    h->TouchMove(0, {540 + 300 + 200 + 5 - 300, 900});
    h->Step();
    h->TouchUp(0);
    h->Step();
    EXPECT_EQ(got, (std::vector<std::string>{"right", "left"}));
}

TEST_F(SwipeTest, TouchesOnTheScreenUiAndAnInactiveDetectorSwipeNothing) {
    Make();
    input_test::MakeCornerButton();
    h->Step();
    Gesture({50, 50}, {{400, 0}});
    EXPECT_TRUE(got.empty()) << "a gesture that starts on the UI";
    Gesture({540, 900}, {{400, 0}});
    EXPECT_EQ(got, (std::vector<std::string>{"right"}));

    got.clear();
    swipe->IsActive = false;
    Gesture({540, 900}, {{400, 0}});
    EXPECT_TRUE(got.empty());
}

TEST_F(SwipeTest, TheMouseSwipesToo) {
    Make();
    h->MouseDown({540, 900});
    h->Step();
    h->MouseMove({540, 500});
    h->Step();
    h->MouseUp({540, 500});
    h->Step();
    EXPECT_EQ(got, (std::vector<std::string>{"down"}));
}

} // namespace
