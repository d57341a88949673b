// Level files are data a designer copies and edits. A mistake in one is reported when the level
// loads, naming the file and the field, and the autopilot says the level cannot be played rather
// than wandering about.
#include "tests/game/EndToEnd/EndToEndSupport.h"

#include "tests/game/EndToEnd/ItemLedger.h"

#include "engine/core/Log.h"
#include "game/GameFlow/LevelManager.h"

namespace end_to_end {
namespace {

using engine::LogCapture;
using engine::LogLevel;

// One edit of the level file and its expected outcome. Each row is applied to the untouched text,
// so rows are independent and their order does not matter.
struct Mistake {
    const char* what;
    // Matched character for character, and only the first occurrence is swapped, so the text must
    // be long enough to hit the intended place. The first row includes the closing "}])" for that
    // reason.
    const char* replace; // text of Level1.json
    const char* with;
    std::vector<std::string> reported; // every one of these in one error line
    bool playable;                     // the level still plays to the door
};

const std::vector<Mistake>& Mistakes() {
    static const std::vector<Mistake> m = {
        {"a reference to an object that is not there",
         R"({"ref": "Areas/WoodArea/Wood1"}])",
         R"({"ref": "Areas/WoodArea/Wood9"}])",
         {"Templates/Levels/Level1.json", "spawnPoints[0]", "Areas/WoodArea/Wood9"},
         false},
        {"an item key the catalogue does not have",
         R"("keys": ["Wood", "Metal", "Plastic"])",
         R"("keys": ["Wood", "Metal", "Plastik"])",
         {"Templates/Levels/Level1.json", "keys[2]", "Plastik"},
         true},
        {"an area spawning an item that does not exist",
         R"("item": "KaldorBase/Items/Metal")",
         R"("item": "KaldorBase/Items/Metl")",
         {"Templates/Levels/Level1.json", "item", "KaldorBase/Items/Metl"},
         false},
        {"an unload zone with two machines",
         R"([{"ref": "WoodMachine"}, {"ref": "MetalMachine"}, {"ref": "PlasticMachine"}])",
         R"([{"ref": "WoodMachine"}, {"ref": "MetalMachine"}])",
         {"Templates/Levels/Level1.json", "machines", "at least 3"},
         false},
    };
    return m;
}

TEST_F(EndToEndTest, AMistakeInALevelFileIsReportedWithTheFileAndField) {
    // Kept for the whole loop: every row edits a fresh copy of this text, otherwise the mistakes
    // would pile up from row to row.
    const std::string original = content.Read("Templates/Levels/Level1.json");
    for (const auto& mistake : Mistakes()) {
        SCOPED_TRACE(mistake.what);
        std::string level = original;
        const auto at = level.find(mistake.replace);
        // Stops the whole test when the searched text is gone, since replacing at npos would
        // throw.
        ASSERT_NE(at, std::string::npos) << "Level1.json no longer holds " << mistake.replace;
        // The length cut out is that of the old text, so the new one may be longer or shorter, as
        // "Metl" is for "Metal".
        level.replace(at, std::string(mistake.replace).size(), mistake.with);
        content.Write("Templates/Levels/Level1.json", level);
        std::filesystem::remove_all(data.Path());
        std::filesystem::create_directories(data.Path());

        // Starts listening before the game boots, because the errors looked for are written while
        // the level loads.
        LogCapture log;
        Quit();
        engine::HeadlessOptions o;
        o.contentRoot = content.Root();
        o.dataDir = data.Path();
        runner = std::make_unique<engine::Headless>(o);
        session = std::make_unique<Autoplay::AutoplaySession>(*runner);
        Autoplay::AutoplaySession::Limits limits;
        limits.stallSeconds = 40;
        limits.loadSeconds = 10;
        std::string error;
        const bool started = session->Start(&error, limits);
        // Holds for every row, started or not: the level counts as playable exactly when nothing
        // is listed as missing.
        EXPECT_EQ(Autoplay::AutoplaySession::Playable(), Autoplay::AutoplaySession::WhatIsMissing().empty());

        // Becomes true only if a single error line holds all the parts, in whatever order. For the
        // unload zone that means the file, "machines" and "at least 3" together; parts spread over
        // two lines do not count, nor do warnings. The lines are read before play begins, so an
        // error that first appears during play cannot satisfy this.
        bool named = false;
        for (const auto& line : log.Lines()) {
            if (line.level != LogLevel::Error) continue;
            bool all = true;
            for (const auto& part : mistake.reported)
                all = all && line.message.find(part) != std::string::npos;
            named = named || all;
        }
        EXPECT_TRUE(named) << "no error line names all of the file and field; the log:\n" << log.Text();

        // An unplayable level may show itself in two ways: the session refuses to start, or it
        // starts and the play ends without completion. Either is accepted for the three rows
        // marked false, each with its own wording. The misspelt key "Plastik" must start and also
        // complete.
        if (started) {
            const auto outcome = session->PlayLevel(limits, {});
            EXPECT_EQ(outcome.completed, mistake.playable) << outcome.failure;
            if (!outcome.completed) {
                EXPECT_NE(outcome.failure.find("level 1 cannot be completed"), std::string::npos);
            }
        } else {
            EXPECT_FALSE(mistake.playable) << error;
            EXPECT_NE(error.find("was not created"), std::string::npos) << error;
        }
    }
}

// All five levels run in one session without a relaunch, so each PlayLevel has to leave the game
// on the next level. The assertion at the top of the loop checks this before anything else is
// measured.
TEST_F(EndToEndTest, EveryLevelOfTheGamePlaysToItsDoorAndTheListLoopsPastTheFirstTwo) {
    Autoplay::AutoplaySession& s = Launch();
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_EQ(Autoplay::SceneProbe::CurrentLevelNumber(), level);
        // The level number counts from 1 and the index from 0, so level 3 sits at index 2.
        EXPECT_EQ(LevelManager::Instance()->LevelIndex(), level - 1);
        // A new ledger for each level, as its books cover one level's items only. Its destructor
        // takes the listeners off the machines that still exist.
        ItemLedger ledger;
        bool opened = false;
        std::string fault;
        Autoplay::AutoplaySession::Hooks hooks;
        // The first call only opens the books; checks begin with the second. Once a fault is found
        // the checks stop, so the message reported is the earliest one and is not overwritten by
        // later frames.
        hooks.onFrame = [&] {
            if (!opened) {
                ledger.Open(); // after the first frame, once the piles are out
                opened = true;
            } else if (fault.empty()) {
                fault = ledger.Check();
            }
        };
        const auto outcome = s.PlayLevel({}, hooks);
        ASSERT_TRUE(outcome.completed) << outcome.failure;
        EXPECT_EQ(fault, "");
        EXPECT_GE(outcome.report.produced, outcome.report.goal) << "machines still busy at the goal go on";
        EXPECT_GT(outcome.report.money, 0);
        // A few minutes of play each, for a player who wastes no step.
        EXPECT_GT(outcome.report.seconds, 45.0);
        EXPECT_LT(outcome.report.seconds, 400.0);
    }
    // After the last template the list starts again at its third.
    EXPECT_EQ(Autoplay::SceneProbe::CurrentLevelNumber(), 6);
    // The number goes on to 6 while the index returns from 4 to 2.
    EXPECT_EQ(LevelManager::Instance()->LevelIndex(), 2);
    EXPECT_EQ(LevelManager::Instance()->LoopCount(), 2);
}


// The file stays valid here and only the position is moved, so the failure has to come from the
// play itself and not from loading.
TEST_F(EndToEndTest, APlayerPlacedOutOfReachStopsTheAutopilotWithAClearReason) {
    std::string level = content.Read("Templates/Levels/Level1.json");
    const std::string player = R"("name": "Player", "position": [0, 0, 0])";
    const auto at = level.find(player);
    ASSERT_NE(at, std::string::npos) << "Level1.json no longer places the player at the origin";
    level.replace(at, player.size(), R"("name": "Player", "position": [5000, 0, 5000])");
    // Written before Launch, so that the game started there reads the moved position.
    content.Write("Templates/Levels/Level1.json", level);
    auto& s = Launch();
    Autoplay::AutoplaySession::Limits limits;
    // Limits how long the autopilot may go without progress, so that the test ends with a reason
    // instead of running on.
    limits.stallSeconds = 20;
    const auto outcome = s.PlayLevel(limits, {});
    EXPECT_FALSE(outcome.completed);
    EXPECT_NE(outcome.failure.find("level 1 cannot be completed"), std::string::npos) << outcome.failure;
}

} // namespace
} // namespace end_to_end
