// The character mover: joystick values to facing and rigid-body velocity, once per physics step.
#include "game/Input/JoystickController.h"
#include "game/Input/CharacterAnimationController.h"
#include "game/Input/JoystickInput.h"
#include "game/Services/AdManager.h"
#include "tests/game/Input/InputTestSupport.h"

#include "engine/animation/Animator.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"

#include <gtest/gtest.h>

using namespace engine;
using input_test::Trace;
using Kaldor::Joystick::JoystickInput;

namespace {

// A character as the player template builds one: body, mover, animator and animation feed.
const char* CharacterJson = R"({
  "name": "Character",
  "components": [
    {"type": "Rigidbody"},
    {"type": "JoystickController", "moveSpeed": 5, "moveThreshold": 0.25, "rb": {"ref": ""}},
    {"type": "Animator", "parameters": [{"name": "Velocity", "type": "Float"}]},
    {"type": "CharacterAnimationController", "joystickController": {"ref": ""}, "animator": {"ref": ""}}
  ]
})";

// The listeners capture this, so a Character has to stay where it was built: a copy or a move
// would leave them writing into the old object's trace.
struct Character {
    GameObject* go = nullptr;
    JoystickController* mover = nullptr;
    Rigidbody* body = nullptr;
    Trace trace;

    explicit Character(Vector3 at = Vector3(0.f)) {
        go = Instantiate(Template("Templates/TestCharacter", ParseJsonText(CharacterJson, "character")), at,
                         IdentityRotation());
        mover = go->GetComponent<JoystickController>();
        body = go->GetComponent<Rigidbody>();
        // These three channels share one trace, so a test can check their order against each other
        // and not just that each was raised.
        mover->OnStartMoving().AddListener(this, [this] { trace.push_back("start"); });
        mover->OnEndMoving().AddListener(this, [this] { trace.push_back("end"); });
        mover->OnMoving().AddListener(this, [this](float m) { trace.push_back("moving " + Round(m)); });
    }
    // Three significant digits hide float noise: the length of (0.6, 0.8) reads "1" and 0.3f reads
    // "0.3", so the lines can be compared as exact text.
    static std::string Round(float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3g", v);
        return buf;
    }
    // Hands over the recorded lines and leaves the trace empty, so each expectation sees just what
    // was raised since the previous Take.
    Trace Take() { return std::exchange(trace, {}); }
    Transform* T() const { return go->transform(); }
    /// Degrees between the facing and world forward turned by `yaw`.
    float AngleTo(float yaw) const { return Mathf::Angle(T()->Rotation(), Mathf::Euler(0, yaw, 0)); }
};

/// A joystick value, as the joystick publishes it.
void Push(Vector2 v) {
    // The channel is static, so no joystick object has to exist, and one call reaches every
    // enabled mover in the scene. The speed ratio test relies on this to steer two characters with
    // a single value.
    JoystickInput::OnValueChanged().Invoke(v);
}

struct JoystickControllerTest : ::testing::Test {
    Headless h{input_test::Options()}; // 0.02 s frames: one physics step each
};

TEST_F(JoystickControllerTest, StrengthAtOrBelowTheThresholdCountsAsStanding) {
    Character c;
    c.mover->SetDefaultMoveSpeed();
    // 0.25 is the moveThreshold in CharacterJson, so a strength equal to the threshold must still
    // lose the comparison. It is reported as 0 and raises no "start".
    Push({0, 0.25f});
    EXPECT_EQ(c.Take(), Trace{"moving 0"});
    EXPECT_FALSE(c.mover->IsMoving());

    // Above the threshold the strength passes through as it is, 0.3, and is not rescaled to begin
    // at zero. The strength is raised before "start", so a listener knows it by the time the walk
    // begins.
    Push({0, 0.3f});
    EXPECT_EQ(c.Take(), (Trace{"moving 0.3", "start"}));
    EXPECT_TRUE(c.mover->IsMoving());
    // Joystick x and y become world x and z; the height component stays zero.
    EXPECT_EQ(c.mover->Direction(), Vector3(0, 0, 0.3f));
    // The length of (0.6, 0.8) is 1, which is the strength reported.
    Push({0.6f, 0.8f});
    EXPECT_EQ(c.Take(), Trace{"moving 1"}) << "no second start while moving";

    Push({0.25f, 0}); // exactly the threshold
    EXPECT_EQ(c.Take(), (Trace{"moving 0", "end"}));
    EXPECT_EQ(c.mover->Direction(), Vector3(0.f));
    // The strength is raised for each joystick value, even while standing, but "end" belongs to
    // the change from moving to standing and so does not come a second time.
    Push({0, 0});
    EXPECT_EQ(c.Take(), Trace{"moving 0"});
}

TEST_F(JoystickControllerTest, FixedMoveGivesFullStrengthAboveTheThreshold) {
    Character c;
    c.mover->fixedMove = true;
    c.mover->SetDefaultMoveSpeed();
    // The same 0.3 that is reported as 0.3 in the test above becomes 1 here, so the speed is 5 x 1
    // instead of 5 x 0.3.
    Push({0, 0.3f});
    EXPECT_EQ(c.Take(), (Trace{"moving 1", "start"}));
    // A joystick value alone does not set the walking velocity; the mover writes it to the body in
    // the physics step.
    h.Step();
    EXPECT_NEAR(glm::length(c.body->Velocity()), 5.f, 1e-4f) << "full speed along the facing (+z)";
    // The threshold is applied before the strength is raised to full: 0.2 is below 0.25 and still
    // counts as standing.
    Push({0, 0.2f});
    EXPECT_EQ(c.Take(), (Trace{"moving 0", "end"}));
}

TEST_F(JoystickControllerTest, VelocityFollowsTheFacingWhileItTurns) {
    Character c;
    c.mover->SetDefaultMoveSpeed();
    Push({1, 0}); // hard right while facing +z
    h.Step();
    // The first step turns by the normalised lerp with 5 × 1.5 × 0.02 = 0.15, not all the way.
    const Vector3 v = c.body->Velocity();
    const Vector3 f = c.T()->Forward();
    // Lerping from no turn to a quarter turn by 0.15 gives a half angle of atan(0.106 / 0.956),
    // about 6.3 degrees, so the facing turns by about 12.7 degrees. The bounds leave room around
    // that value.
    EXPECT_GT(c.AngleTo(0), 5.f);
    EXPECT_LT(c.AngleTo(0), 20.f);
    // The speed is full from the first step; just its direction lags, because the velocity is
    // taken from the facing and not from the joystick. At 12.7 degrees that is about 1.1 along x
    // and 4.9 along z.
    EXPECT_NEAR(glm::length(v), 5.f, 1e-4f);
    EXPECT_NEAR(v.x, f.x * 5.f, 1e-4f);
    EXPECT_NEAR(v.z, f.z * 5.f, 1e-4f);
    EXPECT_GT(v.z, v.x) << "still mostly forward";

    // Near the target each step leaves about 0.85 of the remaining angle, so after 100 steps (2 s)
    // practically nothing is left.
    h.Step(100);
    EXPECT_NEAR(c.AngleTo(90), 0.f, 0.01f);
    EXPECT_NEAR(c.body->Velocity().x, 5.f, 1e-3f);
    EXPECT_GT(c.T()->Position().x, 0.f);
}

TEST_F(JoystickControllerTest, VerticalVelocityIsKeptWhileMovingAndZeroedWhileStanding) {
    Character c;
    c.mover->SetDefaultMoveSpeed();
    Push({0, 1});
    // Set from outside, as a fall would. The mover replaces x and z in each step and has to carry
    // y over, so -3 must come through three steps unchanged.
    c.body->SetVelocity({0, -3, 0});
    h.Step(3);
    EXPECT_FLOAT_EQ(c.body->Velocity().y, -3.f);
    Push({0, 0});
    h.Step();
    EXPECT_EQ(c.body->Velocity(), Vector3(0.f));
    c.body->SetVelocity({1, -3, 1});
    h.Step();
    EXPECT_EQ(c.body->Velocity(), Vector3(0.f)) << "every step while standing";
}

TEST_F(JoystickControllerTest, SpeedRatioMakesWalkingAndTurningFaster) {
    Character normal({0, 0, 0}), boosted({10, 0, 0});
    normal.mover->SetDefaultMoveSpeed();
    // The ratio applies to the configured moveSpeed, 5 x 1.5 = 7.5, and works without an earlier
    // SetDefaultMoveSpeed.
    boosted.mover->SetMoveSpeedRatio(1.5f);
    EXPECT_FLOAT_EQ(boosted.mover->CurrentMoveSpeed(), 7.5f);
    Push({1, 0});
    h.Step();
    EXPECT_NEAR(glm::length(boosted.body->Velocity()), 1.5f * glm::length(normal.body->Velocity()), 1e-4f);
    // The turning fraction grows with the speed, from 0.15 to 0.225 a step. A normalised lerp is
    // not linear in the angle: the turns are about 12.7 and 19.3 degrees, a ratio near 1.53 and
    // not exactly 1.5, hence the range.
    const float ratio = boosted.AngleTo(0) / normal.AngleTo(0);
    EXPECT_GT(ratio, 1.4f);
    EXPECT_LT(ratio, 1.6f);
    boosted.mover->SetDefaultMoveSpeed();
    EXPECT_FLOAT_EQ(boosted.mover->CurrentMoveSpeed(), 5.f);
}

TEST_F(JoystickControllerTest, DoesNotMoveBeforeItsSpeedIsSet) {
    Character c;
    Push({0, 1});
    h.Step(10);
    // IsMoving follows the joystick and not the travel: the character counts as moving while its
    // speed, and so its velocity, is still zero.
    EXPECT_TRUE(c.mover->IsMoving());
    EXPECT_EQ(c.body->Velocity(), Vector3(0.f));
    EXPECT_EQ(c.T()->Position(), Vector3(0.f));
}

TEST_F(JoystickControllerTest, VelocityChannelReportsTheBodyEveryStep) {
    Character c;
    c.mover->SetDefaultMoveSpeed();
    std::vector<Vector3> seen;
    c.mover->Velocity().AddListener(&seen, [&seen](Vector3 v) { seen.push_back(v); });
    // Two steps standing and two walking must give four reports, so the channel is raised in
    // standing steps too. The last one is 5 x 0.5 = 2.5 along z.
    h.Step(2);
    Push({0, 0.5f});
    h.Step(2);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1], Vector3(0.f));
    EXPECT_NEAR(seen[3].z, 2.5f, 1e-5f);
    EXPECT_EQ(seen[3], c.body->Velocity());
}

// Holds functions that return the channels, not the channels themselves, so the table below can be
// built before any test runs and the channels are looked up inside the test.
struct AdCase {
    const char* name;
    MyEventSystem::MyEvent<>& (*begin)();
    MyEventSystem::MyEvent<>& (*end)();
};
// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the struct's bytes.
void PrintTo(const AdCase& c, std::ostream* os) {
    *os << c.name;
}

class JoystickControllerAds : public JoystickControllerTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(JoystickControllerAds, PausedByAnAdThenStandsAndTurnsToWorldForward) {
    Character c;
    c.mover->SetDefaultMoveSpeed();
    Push({1, 0});
    h.Step(100); // facing +x, walking
    ASSERT_NEAR(c.AngleTo(90), 0.f, 0.01f);

    // The pause takes effect inside Invoke: direction and body velocity are cleared with no
    // physics step in between.
    GetParam().begin().Invoke();
    EXPECT_FALSE(c.mover->IsMoving());
    EXPECT_FALSE(c.mover->IsLooking());
    EXPECT_EQ(c.mover->Direction(), Vector3(0.f));
    EXPECT_EQ(c.body->Velocity(), Vector3(0.f));
    h.Step(5);
    EXPECT_NEAR(c.AngleTo(90), 0.f, 0.01f) << "no turning while paused";

    // The end of the ad sets IsMoving again although the direction is still zero. The next step
    // therefore runs as a moving one with no strength, which keeps the vertical velocity of -2; a
    // standing step would have zeroed it.
    GetParam().end().Invoke();
    EXPECT_TRUE(c.mover->IsMoving());
    EXPECT_TRUE(c.mover->IsLooking());
    c.body->SetVelocity({0, -2, 0});
    h.Step();
    EXPECT_EQ(c.body->Velocity(), Vector3(0, -2, 0)) << "stands, the vertical velocity kept";
    EXPECT_LT(c.AngleTo(0), 90.f);
    // The pause cleared the old direction, so the character turns from +x back to world forward
    // and does not resume its walk.
    h.Step(200);
    EXPECT_NEAR(c.AngleTo(0), 0.f, 0.01f);
    Push({0, -1});
    h.Step(200);
    EXPECT_NEAR(c.AngleTo(180), 0.f, 0.01f) << "the next joystick value steers again";

    // The last value left the mover moving, so IsMoving would drop to false here if the disabled
    // mover still heard the ad begin.
    c.mover->SetEnabled(false);
    GetParam().begin().Invoke();
    EXPECT_TRUE(c.mover->IsMoving()) << "disabled, it no longer listens";
}

// Both rewarded cases begin on the same channel and differ in the one that ends the ad, so each
// outcome has to release the mover. The lambda turns the case names into test names, which
// GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Channels, JoystickControllerAds,
                         ::testing::Values(AdCase{"RewardedSucceeded", &AdManager::OnAnyRewardedBegin,
                                                  &AdManager::OnAnyRewardedSucceeded},
                                           AdCase{"RewardedFailed", &AdManager::OnAnyRewardedBegin,
                                                  &AdManager::OnAnyRewardedFailed},
                                           AdCase{"Interstitial", &AdManager::OnInterstitialOpened,
                                                  &AdManager::OnInterstitialClosed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoystickControllerTest, StopIsForTheRestOfTheLevel) {
    // StopController also stops the joystick, which the test reads through
    // JoystickInput::Instance(), so this test needs a real one from the template.
    auto* joystick = Instantiate(*Template::Load("Templates/UI/Joystick"));
    ASSERT_NE(joystick, nullptr);
    Character c;
    c.mover->SetDefaultMoveSpeed();
    Push({1, 0});
    h.Step(100);

    c.mover->StopController();
    EXPECT_TRUE(JoystickInput::Instance()->IsStopped());
    EXPECT_FALSE(c.mover->IsMoving());
    EXPECT_EQ(c.body->Velocity(), Vector3(0.f));
    h.Step(200);
    EXPECT_NEAR(c.AngleTo(0), 0.f, 0.01f) << "turns to face world forward";
    // Taken after the turn is finished and compared exactly at the end: not even a small drift is
    // accepted.
    const Vector3 at = c.T()->Position();

    // An ad that ends after the stop does not bring the character back.
    AdManager::OnInterstitialOpened().Invoke();
    AdManager::OnInterstitialClosed().Invoke();
    EXPECT_FALSE(c.mover->IsMoving());
    // Two ways to steer are tried: a finger dragged over the joystick, then a value raised
    // directly on the channel. The second goes around the joystick, so the mover itself has to
    // refuse it.
    h.TouchDown(0, {300, 600});
    h.Step();
    h.TouchMove(0, {400, 600});
    h.Step(20);
    Push({0, 1});
    h.Step(20);
    EXPECT_EQ(c.T()->Position(), at);
    EXPECT_NEAR(c.AngleTo(0), 0.f, 0.01f);
}

TEST_F(JoystickControllerTest, WithoutABodyItWarnsAndOnlyTurns) {
    // Created before the mover, so the warning is caught whenever the mover raises it.
    LogCapture log;
    auto* go = new GameObject("Bodiless");
    auto* mover = go->AddComponent<JoystickController>();
    mover->SetDefaultMoveSpeed();
    Push({1, 0});
    h.Step(100);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no rigid body"));
    EXPECT_NEAR(Mathf::Angle(go->transform()->Rotation(), Mathf::Euler(0, 90, 0)), 0.f, 0.01f);
    EXPECT_EQ(go->transform()->Position(), Vector3(0.f));
}

// ---- through the real pointer path, with the animation feed -------------------------------

TEST_F(JoystickControllerTest, AFingerOnTheJoystickWalksTheCharacterAndDrivesTheAnimation) {
    ASSERT_NE(Instantiate(*Template::Load("Templates/UI/Joystick")), nullptr);
    Character c;
    c.mover->SetDefaultMoveSpeed();
    auto* animator = c.go->GetComponent<Animator>();
    h.Step();

    h.TouchDown(0, {540, 800});
    h.Step();
    // The drag is measured from the press point: 100 of a radius of 125 pixels is 0.8.
    h.TouchMove(0, {540 + 100, 800}); // 0.8 of the radius to the right
    h.Step(150);
    // The animator gets the strength, 0.8, while the body gets the speed, 5 x 0.8 = 4.
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0.8f);
    EXPECT_NEAR(c.AngleTo(90), 0.f, 0.01f);
    EXPECT_NEAR(c.body->Velocity().x, 4.f, 1e-3f);
    // 150 steps are 3 s, so at 4 units a second the walk covers at most 12 units; the bound of 5
    // leaves ample room for the turn at the start.
    EXPECT_GT(c.T()->Position().x, 5.f);

    h.TouchUp(0);
    h.Step();
    EXPECT_EQ(c.body->Velocity(), Vector3(0.f));
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0.f);
}

TEST_F(JoystickControllerTest, AnimationVelocityCanBeSetAndFollowsOnlyWhileEnabled) {
    Character c;
    auto* feed = c.go->GetComponent<CharacterAnimationController>();
    auto* animator = c.go->GetComponent<Animator>();
    feed->SetVelocity(10.f); // the final walk
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 10.f);
    // A velocity set by hand lasts until the next joystick value, which overwrites it.
    Push({0, 0.5f});
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0.5f);
    feed->SetEnabled(false);
    // While disabled the feed misses this value and the animator keeps the last one, 0.5; it is
    // not reset to zero.
    Push({0, 0.9f});
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0.5f);
    feed->SetEnabled(true);
    Push({0, 0.7f});
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0.7f);
    // Destroying the mover first leaves nothing dangling when the feed goes.
    Object::Destroy(c.mover);
    // This step lets the destruction of the mover finish before the object with the feed, which
    // refers to the mover, is destroyed.
    h.Step();
    Object::Destroy(c.go);
    h.Step();
}

} // namespace
