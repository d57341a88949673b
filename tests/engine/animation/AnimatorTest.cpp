// Animator parameters (created on first use or a closed declared set), triggers, and the
// state clock.
#include "engine/animation/Animator.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::TempDir;

namespace {

// Boots a headless engine on a temporary content folder holding one character template. Both
// suites below are aliases of this fixture, and gtest builds a new one for each test, so
// parameters and state clocks start afresh. `h` is declared after `dir` and is therefore destroyed
// first, while its content folder still exists.
struct AnimatorFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Headless> h;
    void SetUp() override {
        dir.Write("Templates/Character.json", R"({"name": "Character", "components": [{"type": "Animator",
            "speed": 2,
            "parameters": [{"name": "Velocity", "type": "Float", "defaultFloat": 0.5},
                           {"name": "Stacks", "type": "Int", "defaultInt": 3},
                           {"name": "Carrying", "type": "Bool", "defaultBool": true},
                           {"name": "Jump", "type": "Trigger"}],
            "states": [{"name": "Idle", "length": 2}, {"name": "Run", "length": 0.5}, {"name": "Cheer", "length": 1, "loop": false}],
            "defaultState": "Run"}]})");
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        // An eighth of a second is exact in binary. With the template's speed of 2, one step moves
        // a state's clock by 0.25 s.
        o.frameTime = 0.125f;
        h = std::make_unique<Headless>(o);
        h->Boot();
    }
    // Each call makes a new object from the template. The result is null when the template cannot
    // be instantiated.
    Animator* Declared() {
        GameObject* go = Instantiate(*Template::Load("Templates/Character"));
        return go ? go->GetComponent<Animator>() : nullptr;
    }
    // This animator declares no parameters or states, so it takes any name; the tests use it as
    // the counterpart to Declared.
    Animator* Bare() { return (new GameObject("Bare"))->AddComponent<Animator>(); }
};

} // namespace

using AnimatorParameters = AnimatorFixture;

TEST_F(AnimatorParameters, AnAnimatorWithoutDeclarationsCreatesParametersOnFirstSet) {
    // The capture starts before the first read, so the zero warnings counted below cover reading
    // unknown names as well as creating parameters.
    LogCapture log;
    Animator* a = Bare();
    EXPECT_FALSE(a->HasParameter("Velocity"));
    EXPECT_FLOAT_EQ(a->GetFloat("Velocity"), 0.f); // reading does not create
    EXPECT_FALSE(a->HasParameter("Velocity"));
    a->SetFloat("Velocity", 10.f);
    a->SetInteger("Level", 4);
    a->SetBool("Open", true);
    a->SetTrigger("Hit");
    EXPECT_FLOAT_EQ(a->GetFloat("Velocity"), 10.f);
    EXPECT_EQ(a->GetInteger("Level"), 4);
    EXPECT_TRUE(a->GetBool("Open"));
    // A set trigger reads as true through GetBool, though its stored type remains Trigger.
    EXPECT_TRUE(a->GetBool("Hit"));
    ASSERT_NE(a->FindParameter("Hit"), nullptr);
    EXPECT_EQ(a->FindParameter("Hit")->type, AnimatorParameterType::Trigger);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);

    // Once created, a parameter keeps its type: another type's setter is ignored, warned once.
    a->SetBool("Velocity", true);
    // The repeated call is there to show that the warning count stays at one.
    a->SetBool("Velocity", false);
    EXPECT_FLOAT_EQ(a->GetFloat("Velocity"), 10.f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(
        LogLevel::Warning,
        "Animator on \"Bare\": parameter \"Velocity\" is a Float, not a Bool; the value is ignored"));
    // Reading through the wrong type gives 0 and does not convert the stored 10.
    EXPECT_EQ(a->GetInteger("Velocity"), 0);
}

TEST_F(AnimatorParameters, DeclaredParametersStartAtTheirDefaultsAndRefuseOtherNames) {
    Animator* a = Declared();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->GetFloat("Velocity"), 0.5f);
    EXPECT_EQ(a->GetInteger("Stacks"), 3);
    EXPECT_TRUE(a->GetBool("Carrying"));
    EXPECT_FALSE(a->GetBool("Jump"));

    LogCapture log;
    // The declared set is closed, so a misspelt name creates nothing. Two attempts must leave one
    // warning.
    a->SetFloat("Velocty", 3.f); // a typo
    a->SetFloat("Velocty", 4.f);
    EXPECT_FALSE(a->HasParameter("Velocty"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Animator on \"Character\": no parameter \"Velocty\"; the value is ignored"));
    a->SetFloat("Velocity", 3.f);
    EXPECT_FLOAT_EQ(a->GetFloat("Velocity"), 3.f);
}

TEST_F(AnimatorParameters, TriggersStaySetUntilResetOrConsumed) {
    Animator* a = Declared();
    a->SetTrigger("Jump");
    // Frames alone must not clear a trigger, so a few pass before it is read again.
    h->Step(3);
    EXPECT_TRUE(a->GetBool("Jump"));
    a->ResetTrigger("Jump");
    EXPECT_FALSE(a->GetBool("Jump"));
    a->SetTrigger("Jump");
    // Consuming reports the trigger and clears it in one go, which is why the second call returns
    // false.
    EXPECT_TRUE(a->ConsumeTrigger("Jump"));
    EXPECT_FALSE(a->ConsumeTrigger("Jump"));
    // A Bool is refused even though it is true, and it keeps its value.
    EXPECT_FALSE(a->ConsumeTrigger("Carrying")); // not a trigger
    EXPECT_TRUE(a->GetBool("Carrying"));
}

// Each case puts one faulty component body into a template of its own. Instantiating it must
// return null and log both the cause and the file name.
TEST_F(AnimatorParameters, ContentMistakesAreReported) {
    struct Case {
        const char* name;
        const char* component;
        const char* expected;
    };
    const Case cases[] = {
        {"duplicate parameter", R"("parameters": [{"name": "A"}, {"name": "A", "type": "Bool"}])",
         "parameters[1].name: a second parameter named \"A\""},
        {"unknown type", R"("parameters": [{"name": "A", "type": "Vector"}])", "unknown value \"Vector\""},
        {"duplicate state", R"("states": [{"name": "Idle"}, {"name": "Idle"}])",
         "a second state named \"Idle\""},
        {"negative length", R"("states": [{"name": "Idle", "length": -1}])",
         "states[0].length: must be 0 or more"},
        {"missing default state", R"("states": [{"name": "Idle"}], "defaultState": "Run")",
         "defaultState: no state named \"Run\""},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "Templates/Bad" + std::to_string(i++);
        // The prefix leaves the component object open after its type, and the suffix closes the
        // component, the list and the template, so a case supplies only the fields in between.
        dir.Write(file + ".json",
                  std::string(R"({"components": [{"type": "Animator", )") + c.component + "}]}");
        // A new capture for each case keeps an earlier case's message from satisfying this one.
        LogCapture log;
        EXPECT_EQ(Instantiate(*Template::Load(file)), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.expected)) << log.Text();
        EXPECT_TRUE(log.Contains(LogLevel::Error, file + ".json")) << log.Text();
    }
}

using AnimatorStates = AnimatorFixture;

TEST_F(AnimatorStates, StateTimeAdvancesWithScaledTimeAndSpeed) {
    Animator* a = Declared();
    EXPECT_EQ(a->CurrentState(), "Run"); // the default state
    EXPECT_FLOAT_EQ(a->CurrentStateLength(), 0.5f);
    h->Step(2); // 0.25 s × speed 2
    EXPECT_FLOAT_EQ(a->CurrentStateTime(), 0.5f);
    EXPECT_FLOAT_EQ(a->NormalizedTime(), 1.f);
    // The clock is now at 0.75 s of a 0.5 s state, which is 1.5 turns.
    h->Step(1);
    EXPECT_FLOAT_EQ(a->NormalizedTime(), 1.5f); // loops count whole turns

    // The second argument is a fraction of the state's length: 0.25 of 2 s starts the clock at 0.5
    // s.
    a->Play("Idle", 0.25f);
    EXPECT_EQ(a->CurrentState(), "Idle");
    EXPECT_FLOAT_EQ(a->CurrentStateTime(), 0.5f);
    Time::SetTimeScale(0.5f);
    // Four steps at half scale make 0.25 s, doubled by the speed to 0.5 s, which takes the clock
    // from 0.5 to 1.
    h->Step(4); // 0.25 s of game time × 2
    EXPECT_FLOAT_EQ(a->CurrentStateTime(), 1.f);
    Time::SetTimeScale(0.f);
    h->Step(4);
    EXPECT_FLOAT_EQ(a->CurrentStateTime(), 1.f);
    // With the scale back at 1, the standstill checked next can come only from the animator being
    // disabled.
    Time::SetTimeScale(1.f);

    a->SetEnabled(false);
    h->Step(4);
    EXPECT_FLOAT_EQ(a->CurrentStateTime(), 1.f); // a disabled animator stands still
    a->SetEnabled(true);

    LogCapture log;
    // With declared states an unknown name is refused: Idle goes on playing, and the second
    // attempt adds no warning.
    a->Play("Dance");
    a->Play("Dance");
    EXPECT_EQ(a->CurrentState(), "Idle");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no state \"Dance\"; Play is ignored"));

    Animator* bare = Bare();
    EXPECT_EQ(bare->CurrentState(), "");
    // Without declared states any name is accepted. Two steps of 0.125 s give 0.25 s, so this
    // animator runs at speed 1.
    bare->Play("Walk");
    h->Step(2);
    EXPECT_EQ(bare->CurrentState(), "Walk");
    EXPECT_FLOAT_EQ(bare->CurrentStateTime(), 0.25f);
    EXPECT_FLOAT_EQ(bare->NormalizedTime(), 0.f); // no known length
}
