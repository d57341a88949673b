#pragma once
// Shared by the end-to-end tests: the game's own content copied to a temporary folder (so a test
// can break a level), a saved game in another temporary folder, and the autopilot playing on a
// headless runner through pointer input only. A restart is a quit notification, the runner gone,
// the process-wide state back to its start, and a new runner on the same folders, as a new
// process would be.
#include "engine/prefs/PreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "game/Autopilot/AutoplaySession.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/GameTestSupport.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace end_to_end {

namespace fs = std::filesystem;

/// The game's content in a folder of its own.
struct GameContent {
    testing_support::TempDir dir;

    GameContent() { fs::copy(engine::DefaultContentRoot(), dir.Path(), fs::copy_options::recursive); }
    const fs::path& Root() const { return dir.Path(); }
    void Write(const std::string& relative, const std::string& text) const { dir.Write(relative, text); }
    std::string Read(const std::string& relative) const {
        std::ifstream in(dir.Path() / relative, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

struct EndToEndTest : ::testing::Test {
    GameContent content;
    testing_support::TempDir data;
    std::unique_ptr<engine::Headless> runner;
    std::unique_ptr<Autoplay::AutoplaySession> session;

    void SetUp() override { ResetProcess(); }
    void TearDown() override {
        session.reset();
        runner.reset();
        ResetProcess();
    }

    static void ResetProcess() {
        game_testing::ResetGameStatics();
    }

    /// A runner on the content and the saved game, the autopilot at its controls; the game is
    /// booted and stepped until a level is playable. A runner already there quits first. The
    /// autopilot buys upgrades unless `pilot` says otherwise.
    Autoplay::AutoplaySession& Launch(Autoplay::Autopilot::Options pilot = {}) {
        Quit();
        engine::HeadlessOptions o;
        o.contentRoot = content.Root();
        o.dataDir = data.Path();
        runner = std::make_unique<engine::Headless>(o);
        session = std::make_unique<Autoplay::AutoplaySession>(*runner, pilot);
        std::string error;
        EXPECT_TRUE(session->Start(&error)) << error;
        return *session;
    }
    /// The quit notification, then the process ends.
    void Quit() {
        if (runner) runner->Quit();
        session.reset();
        runner.reset();
        ResetProcess();
    }

    /// Everything in the saved game, by logical key (the stored key without the product prefix),
    /// read back as a fresh process would find it. Only valid while no runner is open.
    std::map<std::string, engine::PreferenceValue> StoredKeys() const;
};

} // namespace end_to_end
