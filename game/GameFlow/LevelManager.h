#pragma once
// Picks the level template from the number of levels completed, shows the level number that grows
// without end, loops over the list after the last template (skipping the first
// `loopIgnoredLevelsCount`), and moves on, retries or steps back by storing the new count and
// reloading the scene.
//
// Settings (content): `levels` (level templates, in order), `loopIgnoredLevelsCount`, the test
// override `isEditor` / `selectLevel` / `startLevel` (1-based), the inspector label `state`, and
// `milestoneEvents` (the attribution tokens of levels 10, 20, 30, 40 and 50).
#include "engine/content/Registry.h"
#include "engine/content/Template.h"
#include "engine/math/Types.h"
#include "game/Framework/Singleton.h"
#include "game/Services/AnalyticsServices.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LevelManager final : public Singleton<LevelManager> {
public:
    CF_COMPONENT_NAME("LevelManager")

    static constexpr std::string_view LevelTag = "Level";
    static constexpr std::string_view LastLevelTag = "LastLevel";
    /// Most completed levels the store may hold: the shown number (one more) and the per-level keys
    /// built from it stay well inside 32 bits, and level set-up work stays small.
    static constexpr int MaxStoredLevel = 1'000'000;
    /// The stored "Level" (levels completed) clamped to 0..MaxStoredLevel, with an error naming the
    /// key when it was outside. Everything that reads the progress goes through here.
    static int StoredLevel();
    /// Levels whose first reach is reported to the attribution service.
    static constexpr std::array<int, 5> MilestoneLevels{10, 20, 30, 40, 50};

    std::vector<engine::TemplateRef> levels;
    int loopIgnoredLevelsCount = 0;
    bool isEditor = false;
    bool selectLevel = false;
    int startLevel = 1;
    std::string state;
    std::shared_ptr<Kaldor::Services::AttributionSettings> milestoneEvents;

    int Queue() const { return _queue; }
    int LoopCount() const { return _loopCount; }
    int LevelIndex() const { return _levelIndex; }
    int RealLevel() const { return _realLevel; }
    int FakeLevel() const { return _fakeLevel; }
    int LevelCount() const { return static_cast<int>(levels.size()); }
    int IgnoredLevels() const { return loopIgnoredLevelsCount; }
    int MaxIgnore() const { return LevelCount() - 1; }
    /// Red while the test override is on, green otherwise (inspector only).
    engine::Color StateColor() const {
        return isEditor ? engine::Color(1, 0, 0, 1) : engine::Color(0, 1, 0, 1);
    }
    /// The level object created in this scene, if any.
    engine::GameObject* CurrentLevel() const { return _currentLevel.Get(); }

    void NextLevel();
    void RetryLevel();
    void PreviousLevel();

    struct LoopPosition {
        int levelIndex = 0;
        int loopCount = 1;
    };
    /// Template index and pass number of the level after `queue` completed levels.
    static LoopPosition Locate(int queue, int levelCount, int ignored);

    void Serialize(engine::Fields& f) override;
    void Awake() override;

private:
    void BuildLevelLoop();
    void CreateLevel();
    void SendMilestone(int lastLevel);
    bool Load();

    int _queue = 0;
    int _loopCount = 0;
    int _levelIndex = 0;
    int _realLevel = 0;
    int _fakeLevel = 0;
    bool _reloading = false;
    engine::Handle<engine::GameObject> _currentLevel;
};
