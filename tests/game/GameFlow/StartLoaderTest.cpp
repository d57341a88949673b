// The start scene's loader: at once without a bar, behind the bar's waits with one.
#include "game/GameFlow/StartLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneManager.h"
#include "game/GameFlow/GameTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game_testing;
using StartScene::StartLoader;

namespace {

// Members are destroyed in reverse order, so the game in h goes first, while the log capture and
// the project files it was made from still exist.
struct StartLoaderTest : GameStaticsTest {
    MiniProject project;
    LogCapture log;
    std::unique_ptr<Headless> h;

    // Writes the project, boots it and returns the loader found in the first scene. loaderFields
    // is pasted directly behind the "type" entry of the JSON object, so text that isn't empty must
    // begin with a comma. With withGameScene false, Start is the last scene in the list and the
    // loader has nowhere to go.
    StartLoader* Boot(const std::string& loaderFields, bool withGameScene = true) {
        const std::string start =
            R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                  {"name": "LoadingBar", "components": [{"type": "RectTransform"}, {"type": "Slider"}]}]},
                {"name": "Loader", "components": [{"type": "StartLoader")" +
            loaderFields + "}]}]";
        if (withGameScene)
            project.Scenes({{"Start", start}, {"Game", "[]"}});
        else
            project.Scenes({{"Start", start}});
        project.Base("[]");
        h = MakeGame(project.Root());
        h->Boot();
        return h->Find("Loader")->GetComponent<StartLoader>();
    }
    std::string Active() const { return SceneManager::GetActiveScene()->Name(); }
};

TEST_F(StartLoaderTest, WithoutABarTheGameSceneLoadsAtOnce) {
    auto* loader = Boot("");
    h->Step();
    // Only the pointer is compared here: the loader belonged to the Start scene, which is no
    // longer active after the step.
    EXPECT_FALSE(loader == nullptr);
    EXPECT_EQ(Active(), "Game") << "switched at the end of the loader's first frame";
}

TEST_F(StartLoaderTest, WithABarTheSwitchWaitsAndTheBarNeverJumps) {
    auto* loader = Boot(R"(, "loadingBar": {"ref": "/Canvas/LoadingBar"})");
    auto* bar = h->Find("LoadingBar")->GetComponent<engine::Slider>();
    ASSERT_NE(bar, nullptr);
    std::vector<float> values;
    bar->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    // The value before the first step opens the list, so the first change is measured from it as
    // well.
    values.push_back(bar->Value());
    h->Step();
    ASSERT_EQ(Active(), "Start");
    EXPECT_TRUE(loader->IsSliderActive());
    const float started = Time::RealtimeSinceStartup();
    float lastTarget = 0.f;
    ASSERT_TRUE(h->RunUntil(
        [&] {
            // The loader is read only while its own scene is active; lastTarget therefore keeps
            // the last value seen before the switch.
            if (Active() == "Start") lastTarget = loader->Target();
            return Active() == "Game";
        },
        120));
    const float switched = Time::RealtimeSinceStartup();
    EXPECT_GE(switched - started, 0.3f - 1e-4f) << "three waits of 100 ms";
    EXPECT_FLOAT_EQ(lastTarget, 1.f) << "0.9 of progress is a full bar";
    EXPECT_GT(values.back(), 0.f) << "the slider on screen moved";
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0.f);
    for (std::size_t i = 1; i < values.size(); ++i) {
        EXPECT_GE(values[i], values[i - 1]);
        // The limit scales with the frame: at 0.02 s per frame the bar may rise by 0.06 at most.
        EXPECT_LE(values[i] - values[i - 1], 3.f * h->FrameTime() + 1e-5f) << "at most 3 per second";
    }
}

TEST_F(StartLoaderTest, ABarMakesTheLoadAsynchronous) {
    auto* loader = Boot(R"(, "loadingBar": {"ref": "/Canvas/LoadingBar"})");
    // Without a bar one step is enough to switch, so still being in Start after two shows that the
    // bar changes the path.
    h->Step(2);
    EXPECT_TRUE(loader->IsSliderActive());
    EXPECT_EQ(Active(), "Start");
    ASSERT_TRUE(h->RunUntil([&] { return Active() == "Game"; }, 120));
}

TEST_F(StartLoaderTest, NoSceneAfterTheStartSceneIsReported) {
    Boot("", false);
    h->Step(30);
    EXPECT_EQ(Active(), "Start");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "StartLoader: there is no scene after \"Start\""));
}

} // namespace
