#pragma once
// Shared by the production tests: a small project in a temporary folder with one empty scene and
// (on request) the game's own item, stack, pool, upgrade, recipe and production content; a
// headless runner on it with a fresh (or the kept) in-memory store; clean statics and hooks.
#include "engine/content/Template.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/Input/InputSystem.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/Production/Hooks.h"
#include "game/Upgrades/UpgradeSystem.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace production_testing {

struct ProductionFixture : ::testing::Test {
    testing_support::TempDir dir;
    std::shared_ptr<engine::MemoryPreferenceBackend> store =
        std::make_shared<engine::MemoryPreferenceBackend>();
    std::unique_ptr<engine::Headless> runner;

    void SetUp() override {
        game_testing::ResetGameStatics();
        game_testing::UseRemoteValues("{}");
        ProductionHooks::Reset();
        dir.Write("Project.json", R"({"productName": "Carry Factory", "scenes": ["Scenes/Empty"],
            "layers": {"Item": 8, "Player": 9}})");
        dir.Write("Scenes/Empty.json", R"({"objects": []})");
    }
    void TearDown() override {
        runner.reset();
        ProductionHooks::Reset();
        game_testing::ResetGameStatics();
        // The game installs this channel once, at start-up; put it back for the tests after us.
        GameManager::SetTouchBeganChannel(&InputSystem::OnTouchBegan());
    }

    /// The game's content that the production components stand on, with the money pool serving
    /// the production money object.
    void UseGameContent() const {
        namespace fs = std::filesystem;
        const fs::path real = engine::DefaultContentRoot();
        for (const char* folder :
             {"Resources/KaldorBase/Items", "Resources/KaldorBase/Stack", "Resources/KaldorBase/Pooling",
              "Resources/KaldorBase/Upgrades", "Resources/KaldorBase/Recipes", "Resources/KaldorBase/Vibration",
              "Templates/Items",
              "Templates/Pooling", "Templates/Production"}) {
            fs::create_directories(dir.Path() / folder);
            fs::copy(real / folder, dir.Path() / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        dir.Write(
            "Resources/KaldorBase/Pooling/MoneyObject.json",
            R"({"type": "Pool", "poolTag": "MoneyObject", "templateObjects": ["Templates/Production/MoneyObject"],
                      "stackingType": "Order", "startCapacity": 10, "isAutoExpand": true})");
    }

    /// Boots a runner (without the game's start-up hooks) on the temp content and the store; with
    /// `pools`, builds the pools and registers the upgrades as the start-up hooks would.
    engine::Headless& Start(bool pools = false) {
        runner.reset();
        engine::HeadlessOptions o;
        o.contentRoot = dir.Path();
        o.prefsBackend = store;
        o.runStartupHooks = false;
        runner = std::make_unique<engine::Headless>(o);
        runner->Boot();
        if (pools) {
            Kaldor::Pooling::PoolingSystem::Initialize();
            UpgradeSystem::Initialize();
        }
        return *runner;
    }
    /// Ends the run as a quit does and starts a new one on the same store; the process-wide
    /// state goes back to its start, as in a new process.
    engine::Headless& Restart(bool pools = false) {
        if (runner) runner->Quit();
        runner.reset();
        game_testing::ResetGameStatics();
        game_testing::UseRemoteValues("{}");
        return Start(pools);
    }
    void Write(const std::string& relative, const std::string& text) const { dir.Write(relative, text); }

    engine::GameObject* Spawn(const std::string& templatePath) {
        auto t = engine::Template::Load(templatePath);
        return t ? engine::Instantiate(*t) : nullptr;
    }

    /// A stand-in for the character: a body with a small sphere collider tagged "Player".
    engine::GameObject* MakeWalker(const engine::Vector3& at) {
        auto* go = new engine::GameObject("Walker");
        go->SetTag("Player");
        go->transform()->SetPosition(at);
        go->AddComponent<engine::Rigidbody>();
        go->AddComponent<engine::SphereCollider>()->SetRadius(0.3f);
        return go;
    }

    int StoredInt(const std::string& key, int fallback = -12345) const {
        return Wexa::Utilities::MyPrefs::GetInt(key, fallback);
    }
    std::string StoredString(const std::string& key) const {
        return Wexa::Utilities::MyPrefs::GetString(key, "<none>");
    }
};

} // namespace production_testing
