/*
 * Loads the scene that follows the active one in the build list. Without a bar it loads directly;
 * with one, LoadAsync writes the load's progress to _target while Update moves the bar towards it
 * each frame.
 */
#include "game/GameFlow/StartLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/SceneManager.h"

namespace StartScene {

namespace {
constexpr float Wait = 0.1f;           // seconds between looks at the load
constexpr float LoadedProgress = 0.9f; // progress of a loaded scene that waits for activation
constexpr float BarSpeed = 3.f;        // bar values per second
} // namespace

void StartLoader::Start() {
    _isSliderActive = static_cast<bool>(loadingBar);
    const int index = engine::SceneManager::GetActiveScene()->BuildIndex() + 1;
    // Indices start at 0, so with 2 scenes an index of 2 is already past the end.
    if (index >= engine::SceneManager::SceneCountInBuildSettings()) {
        engine::Log::Error("StartLoader: there is no scene after \"" +
                           engine::SceneManager::GetActiveScene()->Name() + "\" in the build list");
        return;
    }
    if (_isSliderActive)
        LoadAsync(index);
    else
        Load(index);
}

void StartLoader::Load(int index) {
    engine::SceneManager::LoadScene(index);
}

void StartLoader::SetBar(float value) {
    _barValue = value;
    if (auto* bar = loadingBar.Get()) bar->SetValue(value);
}

engine::Task StartLoader::LoadAsync(int index) {
    _target = 0.f;
    SetBar(0.f);
    co_await engine::WaitForSecondsRealtime{Wait};
    auto operation = engine::SceneManager::LoadSceneAsync(index);
    // Holds the loaded scene back; progress then stops at 0.9, which is what ends the loop below.
    operation->SetAllowSceneActivation(false);
    do {
        co_await engine::WaitForSecondsRealtime{Wait};
        // Stretches 0..0.9 to 0..1: a progress of 0.45 gives a target of 0.5.
        _target = engine::Mathf::Clamp01(operation->Progress() / LoadedProgress);
    } while (operation->Progress() < LoadedProgress);
    co_await engine::WaitForSecondsRealtime{Wait};
    operation->SetAllowSceneActivation(true);
}

void StartLoader::Update() {
    if (!_isSliderActive) return;
    // A frame of 0.02 s moves the bar by at most 0.06.
    const float next = engine::Mathf::MoveTowards(_barValue, _target, BarSpeed * engine::Time::DeltaTime());
    if (next != _barValue) SetBar(next);
}

} // namespace StartScene

CF_REGISTER_COMPONENT(StartScene::StartLoader);
