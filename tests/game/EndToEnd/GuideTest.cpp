// Level 1's guide on a fresh install, played by the autopilot: it starts at the pick-up step,
// moves on as the player does each step, resumes at the stored step after a restart, and leaves
// no arrow once the last step is done.
#include "tests/game/EndToEnd/EndToEndSupport.h"

#include "engine/core/GameObject.h"
#include "game/UI/Indicators.h"

namespace end_to_end {

namespace {

using Autoplay::AutoplaySession;

std::string ActiveStep() {
    auto* m = IndicatorManager::Instance();
    auto* p = m ? m->ActivePoint() : nullptr;
    return p ? p->key : "";
}

TEST_F(EndToEndTest, LevelOnesGuideLeadsThroughTheLoopResumesAfterARestartAndThenLeaves) {
    AutoplaySession& s = Launch();
    ASSERT_TRUE(s.PlayUntil([] { return !ActiveStep().empty(); }, 120));
    EXPECT_EQ(ActiveStep(), "Guide_Collect") << "a fresh install shows the first step";

    std::vector<std::string> seen{ActiveStep()};
    bool edgeShown = false;
    auto watch = [&] {
        const std::string step = ActiveStep();
        if (!step.empty() && step != seen.back()) seen.push_back(step);
        if (auto* m = IndicatorManager::Instance())
            if (auto* arrow = m->indicator.Get()) edgeShown |= arrow->EdgeArrowShown();
    };
    ASSERT_TRUE(s.PlayUntil(
        [&] {
            watch();
            return ActiveStep() == "Guide_Unload";
        },
        60 * 120));
    Quit();

    AutoplaySession& again = Launch();
    ASSERT_TRUE(again.PlayUntil([] { return !ActiveStep().empty(); }, 120));
    EXPECT_EQ(ActiveStep(), "Guide_Unload") << "a restart resumes at the stored step";
    AutoplaySession::Hooks hooks;
    hooks.onFrame = watch;
    const auto outcome = again.PlayLevel({}, hooks);
    ASSERT_TRUE(outcome.completed) << outcome.failure;
    EXPECT_EQ(seen, (std::vector<std::string>{"Guide_Collect", "Guide_Unload", "Guide_Money"}));
    EXPECT_TRUE(edgeShown) << "at the start the machines are off screen: the edge arrow points there";
    EXPECT_EQ(IndicatorManager::Instance(), nullptr);
    EXPECT_EQ(engine::GameObject::Find("Guide"), nullptr);
    Quit();
    const auto keys = StoredKeys();
    for (const char* step : {"Guide_Collect", "Guide_Unload", "Guide_Money"}) {
        ASSERT_TRUE(keys.count(std::string(step) + "_isItUsed")) << step;
        EXPECT_EQ(std::get<std::int32_t>(keys.at(std::string(step) + "_isItUsed")), 1) << step;
    }
}

} // namespace

} // namespace end_to_end
