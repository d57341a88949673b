#include "game/GameFlow/LevelManager.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/EventManager.h"
#include "game/GameFlow/GameManager.h"
#include "game/Services/AdManager.h"
#include "game/Services/RemoteManager.h"

#include <algorithm>

using Wexa::Utilities::MyPrefs;

void LevelManager::Serialize(engine::Fields& f) {
    f("levels", levels)("loopIgnoredLevelsCount", loopIgnoredLevelsCount)("isEditor", isEditor)(
        "selectLevel", selectLevel)("startLevel", startLevel)("state", state)("milestoneEvents",
                                                                              milestoneEvents);
    state = isEditor ? "Editor" : "";
}

int LevelManager::StoredLevel() {
    const int stored = MyPrefs::GetInt(LevelTag, 0);
    if (stored >= 0 && stored <= MaxStoredLevel) return stored;
    const int clamped = stored < 0 ? 0 : MaxStoredLevel;
    engine::Log::Error("LevelManager: the stored \"" + std::string(LevelTag) + "\" (" + MyPrefs::GetKey(LevelTag) +
                       ") is " + std::to_string(stored) + ", outside 0.." + std::to_string(MaxStoredLevel) +
                       "; playing on from " + std::to_string(clamped));
    // Stored back at once, so the next completion counts on from a sane value.
    MyPrefs::SetInt(LevelTag, clamped);
    return clamped;
}

LevelManager::LoopPosition LevelManager::Locate(int queue, int levelCount, int ignored) {
    if (levelCount <= 0 || queue < 0) return {};
    if (queue < levelCount) return {queue, 1};
    if (ignored < 0) ignored = 0;
    if (ignored > levelCount - 1) ignored = levelCount - 1;
    const int loopLength = levelCount - ignored;
    const int past = queue - levelCount;
    return {ignored + past % loopLength, 2 + past / loopLength};
}

void LevelManager::Awake() {
    Singleton<LevelManager>::Awake();
    // A second manager in the scene would create a second level on top of the first.
    if (!IsRegisteredInstance()) return;
    if (levels.empty()) return;
    BuildLevelLoop();
}

void LevelManager::BuildLevelLoop() {
    if (loopIgnoredLevelsCount < 0 || loopIgnoredLevelsCount > MaxIgnore()) {
        const int clamped = loopIgnoredLevelsCount < 0 ? 0 : MaxIgnore();
        engine::Log::Error("LevelManager: loopIgnoredLevelsCount " + std::to_string(loopIgnoredLevelsCount) +
                           " is outside 0.." + std::to_string(MaxIgnore()) + " for " +
                           std::to_string(LevelCount()) + " levels; using " + std::to_string(clamped));
        loopIgnoredLevelsCount = clamped;
    }
    const int lastLevel = MyPrefs::GetInt(LastLevelTag, 0);
    _queue = StoredLevel();
    const LoopPosition position = Locate(_queue, LevelCount(), loopIgnoredLevelsCount);
    _loopCount = position.loopCount;
    _levelIndex = position.levelIndex;
    _realLevel = _levelIndex + 1;
    _fakeLevel = _queue + 1;

    CreateLevel();
    SendMilestone(lastLevel);
    MyPrefs::SetInt(LastLevelTag, _fakeLevel);
}

void LevelManager::CreateLevel() {
    const int index = isEditor ? startLevel - 1 : _levelIndex;
    if (index < 0 || (isEditor && !selectLevel) || index >= LevelCount()) return;
    const auto& level = levels[static_cast<std::size_t>(index)];
    if (!level) {
        engine::Log::Error("LevelManager: levels[" + std::to_string(index) + "] names no template");
        return;
    }
    _currentLevel = engine::Handle<engine::GameObject>(engine::Instantiate(*level));
    if (auto* ads = AdManager::Instance()) {
        ads->SetLevelStarted();
        if (RemoteManager::GetInterstitialWithButtons()) ads->PlayInterstitial();
    }
}

void LevelManager::SendMilestone(int lastLevel) {
    if (lastLevel >= _fakeLevel) return;
    for (std::size_t i = 0; i < MilestoneLevels.size(); ++i) {
        if (MilestoneLevels[i] != _fakeLevel) continue;
        if (!milestoneEvents || milestoneEvents->levelMilestoneTokens.size() <= i) {
            engine::Log::Error("LevelManager: no attribution token for level " + std::to_string(_fakeLevel) +
                               " (field \"milestoneEvents\"); the milestone is not reported");
            return;
        }
        Kaldor::Services::AttributionService::TrackEvent(milestoneEvents->levelMilestoneTokens[i]);
        return;
    }
}

bool LevelManager::Load() {
    // Two requests before the reload (a double tap on a next-level button) would skip a level.
    if (_reloading) {
        engine::Log::Info("LevelManager: the level is already reloading");
        return false;
    }
    _reloading = true;
    if (auto* game = GameManager::Instance()) game->OnSceneLoading();
    engine::SceneManager::LoadSceneAsync(engine::SceneManager::GetActiveScene()->BuildIndex());
    return true;
}

void LevelManager::NextLevel() {
    if (_reloading) {
        engine::Log::Info("LevelManager: the level is already reloading");
        return;
    }
    MyPrefs::SetInt(LevelTag, std::min(StoredLevel() + 1, MaxStoredLevel));
    // Values kept per level (piles, machines, counts) are keyed by the level's number and are
    // never read again once the player has moved on; the level before this one goes now, in the
    // same batch, so a save stays small however many levels were played. (The level just
    // completed keeps its keys until the next one is completed: a step back replays it as it was.)
    MyPrefs::DeleteLevelKeys(_fakeLevel - 1);
    EventManager::OnLevelCompleted().Invoke();
    EventManager::OnLevelSucceeded().Invoke();
    Load();
}

void LevelManager::RetryLevel() {
    Load();
}

void LevelManager::PreviousLevel() {
    if (_reloading) {
        engine::Log::Info("LevelManager: the level is already reloading");
        return;
    }
    const int level = StoredLevel();
    if (level > 0) MyPrefs::SetInt(LevelTag, level - 1);
    Load();
}

CF_REGISTER_COMPONENT(LevelManager);
