// Touch and mouse input as game-wide channels: began, moved, ended and the two swerve inputs.
#include "game/Input/InputSystem.h"
#include "game/Framework/ProcessState.h"
#include "game/GameFlow/GameManager.h"
#include "support/TempContent.h"
#include "tests/game/Input/InputTestSupport.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace engine;
using input_test::Trace;

namespace {

using input_test::Text;

/// Listens to all five static channels for the lifetime of a test.
struct ChannelTrace {
    Trace lines;
    ChannelTrace() {
        InputSystem::OnTouchBegan().AddListener(this,
                                                [this](Vector2 p) { lines.push_back("began" + Text(p)); });
        InputSystem::OnTouchMove().AddListener(this,
                                               [this](Vector2 p) { lines.push_back("move" + Text(p)); });
        InputSystem::OnTouchEnded().AddListener(this, [this] { lines.push_back("ended"); });
        InputSystem::SwerveDeltaInput().AddListener(
            this, [this](Vector2 d) { lines.push_back("delta" + Text(d)); });
        InputSystem::SwerveLinearInput().AddListener(
            this, [this](Vector2 d) { lines.push_back("linear" + Text(d)); });
    }
    ~ChannelTrace() {
        InputSystem::OnTouchBegan().RemoveListener(this);
        InputSystem::OnTouchMove().RemoveListener(this);
        InputSystem::OnTouchEnded().RemoveListener(this);
        InputSystem::SwerveDeltaInput().RemoveListener(this);
        InputSystem::SwerveLinearInput().RemoveListener(this);
    }
    Trace Take() { return std::exchange(lines, {}); }
};

struct InputSystemTest : ::testing::Test {
    std::unique_ptr<Headless> h;
    InputSystem* input = nullptr;
    ChannelTrace trace;

    void Make(float dpi = 440.f, float sensitivity = 1.f) {
        h = std::make_unique<Headless>(input_test::Options(dpi));
        input = (new GameObject("InputSystem"))->AddComponent<InputSystem>();
        input->sensitivity = sensitivity;
        h->Step(); // start step: density read, input active
        trace.Take();
    }
};

TEST_F(InputSystemTest, TouchBeginsMovesEveryFrameAndEndsWithZeroSwerves) {
    Make();
    h->TouchDown(0, {100, 200});
    h->Step();
    EXPECT_EQ(trace.Take(), Trace{"began(100,200)"});
    EXPECT_TRUE(input->IsTouch());

    h->Step(); // held still: still reported, with a zero delta
    EXPECT_EQ(trace.Take(), (Trace{"move(100,200)", "delta(0,0)", "linear(0,0)"}));

    h->TouchMove(0, {122, 244});
    h->Step();
    // 22 px at 440 dpi = 0.05 in, times 20.
    EXPECT_EQ(trace.Take(), (Trace{"move(122,244)", "delta(1,2)", "linear(22,44)"}));

    h->TouchMove(0, {144, 244});
    h->Step();
    EXPECT_EQ(trace.Take(), (Trace{"move(144,244)", "delta(1,0)", "linear(44,44)"}));

    h->TouchUp(0);
    h->Step();
    EXPECT_EQ(trace.Take(), (Trace{"delta(0,0)", "linear(0,0)", "ended"}));
    EXPECT_FALSE(input->IsTouch());

    h->Step(3);
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(InputSystemTest, PrimaryMouseButtonWhenNoFingerIsDown) {
    Make();
    h->MouseDown({10, 20});
    h->Step();
    EXPECT_EQ(trace.Take(), Trace{"began(10,20)"});
    h->MouseMove({32, 20});
    h->Step();
    EXPECT_EQ(trace.Take(), (Trace{"move(32,20)", "delta(1,0)", "linear(22,0)"}));
    h->Step();
    EXPECT_EQ(trace.Take(), (Trace{"move(32,20)", "delta(0,0)", "linear(22,0)"}));
    h->MouseUp({32, 20});
    h->Step();
    EXPECT_EQ(trace.Take(), (Trace{"delta(0,0)", "linear(0,0)", "ended"}));

    // A click within one frame begins and ends; nothing is left in progress.
    h->MouseDown({5, 5});
    h->MouseUp({5, 5});
    h->Step();
    EXPECT_EQ(trace.Take(), (Trace{"began(5,5)", "delta(0,0)", "linear(0,0)", "ended"}));
    EXPECT_FALSE(input->IsTouch());
}

TEST_F(InputSystemTest, OnlyTheFirstTouchIsFollowed) {
    Make();
    h->TouchDown(0, {100, 100});
    h->TouchDown(1, {500, 500});
    h->Step();
    EXPECT_EQ(trace.Take(), Trace{"began(100,100)"});
    h->TouchMove(1, {600, 600});
    h->Step();
    EXPECT_EQ(trace.Take(), (Trace{"move(100,100)", "delta(0,0)", "linear(0,0)"}));

    h->TouchUp(0);
    h->Step();
    EXPECT_EQ(trace.Take(), (Trace{"delta(0,0)", "linear(0,0)", "ended"}));
    // The second finger is now first in the list, but it never began here: its moves are ignored.
    h->TouchMove(1, {650, 600});
    h->Step(2);
    h->TouchUp(1);
    h->Step();
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(InputSystemTest, EndWithoutBeginRaisesNothing) {
    Make();
    // Down and up in the same frame: the engine reports only the ended phase.
    h->TouchDown(0, {1, 1});
    h->TouchUp(0);
    h->Step();
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(InputSystemTest, PressesOnUiRaiseNothingFromPressToRelease) {
    Make();
    input_test::MakeCornerButton();
    h->Step();

    h->TouchDown(0, {50, 50});
    h->Step();
    h->TouchMove(0, {600, 900}); // sliding off the button changes nothing
    h->Step(2);
    h->TouchUp(0);
    h->Step();
    h->MouseDown({150, 80});
    h->Step();
    h->MouseMove({400, 80});
    h->Step();
    h->MouseUp({400, 80});
    h->Step();
    EXPECT_TRUE(trace.Take().empty());

    // Next to it the same touch counts.
    h->TouchDown(0, {250, 50});
    h->Step();
    EXPECT_EQ(trace.Take(), Trace{"began(250,50)"});
}

TEST(InputSystemGameStart, TheFirstTouchReachesTheGameStateInFirstTouchMode) {
    testing_support::TempDir dir;
    dir.Write("Project.json", R"({"productName": "Carry Factory", "scenes": ["Scenes/Empty"]})");
    dir.Write("Scenes/Empty.json", R"({"objects": []})");
    auto o = input_test::Options();
    o.contentRoot = dir.Path();
    Headless h(o);
    LogCapture log;
    // What InputSystem installs at start-up; other suites' fixtures take it away.
    GameManager::SetTouchBeganChannel(&InputSystem::OnTouchBegan());
    auto* game = (new GameObject("GameManager"))->AddComponent<GameManager>();
    game->startEventType = GameManager::StartEventType::FirstTouch;
    (new GameObject("InputSystem"))->AddComponent<InputSystem>();
    h.Step();
    h.LoadScene("Empty"); // the scene load starts the level and subscribes the first-touch handler
    h.Step();
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "no touch channel"));
    EXPECT_FALSE(log.Contains("Can't 'LevelStarted'"));
    h.TouchDown(0, {10, 10});
    h.Step();
    // The level already runs, so the first touch's start attempt is the refusal line.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Can't 'LevelStarted' , GameState : GameRunning"));
    ProcessState::Reset("GameManager");
}

struct DensityCase {
    const char* name;
    float dpi;
    float sensitivity;
    float usedDpi;
    Vector2 delta; // for a move of (32, -16) px
};

void PrintTo(const DensityCase& c, std::ostream* os) {
    *os << c.name;
}

class InputSystemDensity : public InputSystemTest, public ::testing::WithParamInterface<DensityCase> {};

TEST_P(InputSystemDensity, SwerveDeltaIsInchesTimesSensitivityTimesTwenty) {
    const DensityCase c = GetParam();
    Make(c.dpi, c.sensitivity);
    EXPECT_FLOAT_EQ(input->Dpi(), c.usedDpi);
    // Read once at the start step: a later change of the screen does not count.
    h->GetEngine().App().dpi = 999.f;

    Vector2 delta{-1.f};
    InputSystem::SwerveDeltaInput().AddListener(&delta, [&delta](Vector2 d) { delta = d; });
    h->TouchDown(0, {500, 500});
    h->Step();
    h->TouchMove(0, {532, 484});
    h->Step();
    InputSystem::SwerveDeltaInput().RemoveListener(&delta);
    EXPECT_FLOAT_EQ(delta.x, c.delta.x);
    EXPECT_FLOAT_EQ(delta.y, c.delta.y);
    EXPECT_TRUE(std::isfinite(delta.x) && std::isfinite(delta.y));
}

INSTANTIATE_TEST_SUITE_P(
    Densities, InputSystemDensity,
    ::testing::Values(DensityCase{"Dpi320", 320.f, 1.f, 320.f, {2.f, -1.f}},
                      DensityCase{"Dpi160Half", 160.f, 0.5f, 160.f, {2.f, -1.f}},
                      DensityCase{"Dpi640Double", 640.f, 2.f, 640.f, {2.f, -1.f}},
                      // Density unknown: the fallback, never a division by zero.
                      DensityCase{"DpiZero", 0.f, 1.f, InputSystem::FallbackDpi, {4.f, -2.f}},
                      DensityCase{"DpiNegative", -5.f, 1.f, InputSystem::FallbackDpi, {4.f, -2.f}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
