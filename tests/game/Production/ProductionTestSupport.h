#pragma once
// Shared by the production tests: a small project in a temporary folder with one empty scene,
// a headless runner on it with a fresh (or given) in-memory store, and clean statics.
#include "engine/core/GameObject.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "game/Production/Hooks.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace production_testing {

struct ProductionFixture : ::testing::Test {
    testing_support::TempDir dir;
    std::shared_ptr<engine::MemoryPreferenceBackend> store =
        std::make_shared<engine::MemoryPreferenceBackend>();
    std::unique_ptr<engine::Headless> runner;

    void SetUp() override {
        ProductionHooks::Reset();
        dir.Write("Project.json", R"({"productName": "Carry Factory", "scenes": ["Scenes/Empty"]})");
        dir.Write("Scenes/Empty.json", R"({"objects": []})");
    }
    void TearDown() override {
        runner.reset();
        ProductionHooks::Reset();
    }

    /// Boots a runner (without the game's start-up hooks) on the temp content and the store.
    engine::Headless& Start() {
        runner.reset();
        engine::HeadlessOptions o;
        o.contentRoot = dir.Path();
        o.prefsBackend = store;
        o.runStartupHooks = false;
        runner = std::make_unique<engine::Headless>(o);
        runner->Boot();
        return *runner;
    }
    /// Ends the run as a quit does; the store keeps what was written.
    void Restart() {
        if (runner) runner->Quit();
        Start();
    }
    void Write(const std::string& relative, const std::string& text) const { dir.Write(relative, text); }
};

} // namespace production_testing
