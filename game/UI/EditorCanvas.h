#pragma once
// The developer overlay: the level's play time and the developer buttons. Which runs keep it is
// its `showType`: "editor" is a developer run (`--dev`), "build" a normal one. The shipped
// content uses OnlyEditor, so a normal run never shows it.
//
// Settings (content): `showType`, `canvasScaler`, `timerText`.
#include "engine/content/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/Framework/Singleton.h"

#include <string>

enum class ShowType { None = 0, OnlyEditor = 1, OnlyBuild = 2, EditorAndBuild = 3 };

class EditorCanvas final : public Singleton<EditorCanvas> {
public:
    CF_COMPONENT_NAME("EditorCanvas")

    ShowType showType = ShowType::OnlyEditor;
    engine::Handle<engine::CanvasScaler> canvasScaler;
    engine::Handle<engine::Text> timerText;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void SetText(const std::string& text);
    void RetryLevel();
    void NextLevel();

    /// Whether a run of this kind keeps the overlay.
    static bool Keeps(ShowType type, bool developerRun);
    bool IsGameRunning() const { return _isGameRunning; }

private:
    void LevelStarted();
    void LevelStopped();

    bool _isGameRunning = false;
    float _levelTime = 0.f;
};

CF_ENUM_NAMES(ShowType, {"None", ShowType::None}, {"OnlyEditor", ShowType::OnlyEditor},
              {"OnlyBuild", ShowType::OnlyBuild}, {"EditorAndBuild", ShowType::EditorAndBuild});
