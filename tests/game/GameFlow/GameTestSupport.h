#pragma once
// Shared by the game-flow, money, upgrade and service tests: a clean slate for the process-wide
// state, remote values from a string, a fresh in-memory store, and small projects on disk.
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "game/Framework/ProcessState.h"
#include "game/GameFlow/GameManager.h"
#include "game/Money/MoneySystem.h"
#include "game/Services/AdManager.h"
#include "game/Services/AdService.h"
#include "game/Services/Analytics.h"
#include "game/Services/AnalyticsServices.h"
#include "game/Services/RemoteConfigService.h"
#include "game/Upgrades/UpgradeSystem.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace game_testing {

/// Every static of the game back to its start-of-process state (each owner registers its reset).
inline void ResetGameStatics() {
    ProcessState::ResetAll();
}

/// The remote service serves this JSON document (and nothing from files).
inline void UseRemoteValues(std::string json) {
    Kaldor::Services::RemoteConfigService::SetDocumentSource(
        {[json] { return std::optional<std::string>(json); }, "test remote values"});
}

/// A headless game on `contentRoot` with a fresh (or the given) in-memory store.
inline std::unique_ptr<engine::Headless>
MakeGame(const std::filesystem::path& contentRoot,
         std::shared_ptr<engine::MemoryPreferenceBackend> store = nullptr,
         const std::filesystem::path& dataDir = {}) {
    engine::HeadlessOptions o;
    o.contentRoot = contentRoot;
    o.prefsBackend = store ? store : std::make_shared<engine::MemoryPreferenceBackend>();
    o.dataDir = dataDir;
    return std::make_unique<engine::Headless>(o);
}

/// Resets the statics before and after each test, and serves an empty remote document, so
/// every remote value is its built-in default unless the test says otherwise.
struct GameStaticsTest : ::testing::Test {
    void SetUp() override {
        ResetGameStatics();
        UseRemoteValues("{}");
    }
    void TearDown() override { ResetGameStatics(); }
};

/// A project in a temporary folder: one scene per entry of `scenes` (name -> objects JSON) and
/// a base object with the given children.
struct MiniProject {
    testing_support::TempDir dir;

    void Write(const std::string& relative, const std::string& text) const { dir.Write(relative, text); }

    /// scenes: e.g. {{"Start", "[...]"}, {"Game", "[...]"}}; the first one is build scene 0.
    void Scenes(std::initializer_list<std::pair<std::string, std::string>> scenes) const {
        std::string list;
        for (auto& [name, objects] : scenes) {
            list += (list.empty() ? "\"Scenes/" : ", \"Scenes/") + name + "\"";
            Write("Scenes/" + name + ".json", "{\"name\": \"" + name + "\", \"objects\": " + objects + "}");
        }
        Write("Project.json", "{\"productName\": \"Carry Factory\", \"scenes\": [" + list + "]}");
    }

    /// The base object's children, e.g. R"([{"name": "AdManager", "components": [...]}])".
    void Base(const std::string& children) const {
        Write("Resources/KaldorBase/Initializer/Base.json",
              "{\"name\": \"Base\", \"components\": [], \"children\": " + children + "}");
    }

    /// Level templates Levels/L1..Ln, each a root with a Level component.
    void Levels(int count) const {
        for (int i = 1; i <= count; ++i)
            Write("Templates/Levels/L" + std::to_string(i) + ".json",
                  "{\"name\": \"L" + std::to_string(i) + "\", \"components\": [{\"type\": \"Level\"}]}");
    }

    const std::filesystem::path& Root() const { return dir.Path(); }
};

/// The base children used by most game-flow tests.
inline constexpr const char* StandardBase = R"([
  {"name": "GameManager", "components": [{"type": "GameManager", "startEventType": "Auto"}]},
  {"name": "AdManager", "components": [{"type": "AdManager", "appKey": "a7e3b904c"}]},
  {"name": "CurrencyManager", "components": [{"type": "CurrencyManager"}]},
  {"name": "ControllerImpressions", "components": [{"type": "ControllerImpressions"}]}
])";

/// A LevelManager object with `count` templates L1..Ln.
inline std::string LevelManagerObject(int count, int ignored, const std::string& extra = "") {
    std::string levels;
    for (int i = 1; i <= count; ++i)
        levels += (i > 1 ? ", " : "") + std::string("\"Templates/Levels/L") + std::to_string(i) + "\"";
    return "{\"name\": \"LevelManager\", \"components\": [{\"type\": \"LevelManager\", \"levels\": [" +
           levels + "], \"loopIgnoredLevelsCount\": " + std::to_string(ignored) + extra + "}]}";
}

} // namespace game_testing
