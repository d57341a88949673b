/*
 * Times the running level on an overlay that removes itself in runs its showType does not name,
 * and passes two buttons on to the LevelManager. Awake decides whether the object stays. While
 * enabled, the component listens to the level events, which switch one running flag. Update adds
 * frame time and rewrites the text only while that flag is set, so the last time stays on screen
 * once the level stops.
 */
#include "game/UI/EditorCanvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/ui/UiEvent.h"
#include "game/Framework/DeveloperMode.h"
#include "game/GameFlow/EventManager.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Utilities/MyUI.h"

#include <cstdio>

CF_REGISTER_COMPONENT(EditorCanvas);
CF_REGISTER_UI_METHOD(EditorCanvas, RetryLevel);
CF_REGISTER_UI_METHOD(EditorCanvas, NextLevel);

void EditorCanvas::Serialize(engine::Fields& f) {
    f("showType", showType)("canvasScaler", canvasScaler)("timerText", timerText);
}

bool EditorCanvas::Keeps(ShowType type, bool developerRun) {
    switch (type) {
    case ShowType::OnlyEditor:
        return developerRun;
    case ShowType::OnlyBuild:
        return !developerRun;
    case ShowType::EditorAndBuild:
        return true;
    case ShowType::None:
        // None leaves the switch for the final return, as does a value outside the enumerators, so
        // neither keeps the overlay.
        break;
    }
    return false;
}

void EditorCanvas::Awake() {
    Singleton<EditorCanvas>::Awake();
    if (!IsRegisteredInstance()) return;
    if (!Keeps(showType, DeveloperMode::IsOn())) {
        // Gone before it is ever drawn or hit.
        gameObject()->SetActive(false);
        engine::Object::Destroy(gameObject());
        return;
    }
    if (auto* scaler = canvasScaler.Get()) Wexa::Utilities::MyUI::CanvasScale(*scaler);
}

void EditorCanvas::OnEnable() {
    EventManager::OnLevelPlayStart().AddListener(this, &EditorCanvas::LevelStarted);
    // Four channels share one handler. More than one may fire for the same level end without harm,
    // since the handler only clears the flag.
    EventManager::OnLevelPlayEnd().AddListener(this, &EditorCanvas::LevelStopped);
    EventManager::OnLevelCompleted().AddListener(this, &EditorCanvas::LevelStopped);
    EventManager::OnLevelFailed().AddListener(this, &EditorCanvas::LevelStopped);
    EventManager::OnLevelSucceeded().AddListener(this, &EditorCanvas::LevelStopped);
}

void EditorCanvas::OnDisable() {
    EventManager::OnLevelPlayStart().RemoveListener(this, &EditorCanvas::LevelStarted);
    EventManager::OnLevelPlayEnd().RemoveListener(this, &EditorCanvas::LevelStopped);
    EventManager::OnLevelCompleted().RemoveListener(this, &EditorCanvas::LevelStopped);
    EventManager::OnLevelFailed().RemoveListener(this, &EditorCanvas::LevelStopped);
    EventManager::OnLevelSucceeded().RemoveListener(this, &EditorCanvas::LevelStopped);
}

void EditorCanvas::LevelStarted() {
    _isGameRunning = true;
    // The time is reset at the start and not at the stop, so the finished level's time can still
    // be read.
    _levelTime = 0.f;
}

void EditorCanvas::LevelStopped() {
    _isGameRunning = false;
}

void EditorCanvas::Update() {
    if (!_isGameRunning) return;
    _levelTime += engine::Time::DeltaTime();
    char buf[32];
    // Fractions are cut off: 125.9 s becomes 125, giving 125 / 60 = 2 and 125 % 60 = 5, shown as
    // 2:05. There is no hours field, so one hour reads 60:00.
    std::snprintf(buf, sizeof buf, "%d:%02d", static_cast<int>(_levelTime) / 60,
                  static_cast<int>(_levelTime) % 60);
    SetText(buf);
}

void EditorCanvas::SetText(const std::string& text) {
    if (auto* t = timerText.Get()) t->text = text;
}

void EditorCanvas::RetryLevel() {
    if (auto* levels = LevelManager::Instance()) levels->RetryLevel();
}

void EditorCanvas::NextLevel() {
    if (auto* levels = LevelManager::Instance()) levels->NextLevel();
}
