#pragma once
// The overlay kept alive across scene loads that flashes a short notice when a rewarded ad cannot
// be shown: "AD IS NOT READY!" or "NO INTERNET CONNECTION!". The notice rises 350 units while it
// fades over one second, then hides; a second request restarts it from the bottom.
//
//   GlobalCanvas::ShowNoAds();        // static: does nothing but log when no overlay exists
//
// Settings (content): `canvasScaler`, `noAdRect` (the notice's rectangle), `noAdText`, `noAdObj`
// (the notice, hidden when idle).
#include "engine/content/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/Framework/Singleton.h"

#include <string_view>

class GlobalCanvas final : public PersistentSingletonNoParent<GlobalCanvas> {
public:
    CF_COMPONENT_NAME("GlobalCanvas")

    static constexpr std::string_view NoAdsText = "AD IS NOT READY!";
    static constexpr std::string_view NoInternetText = "NO INTERNET CONNECTION!";
    static constexpr float NoticeRise = 350.f;
    static constexpr float NoticeSeconds = 1.f;

    engine::Handle<engine::CanvasScaler> canvasScaler;
    engine::Handle<engine::RectTransform> noAdRect;
    engine::Handle<engine::Text> noAdText;
    engine::Handle<engine::GameObject> noAdObj;

    /// The notices, on the registered overlay.
    static void ShowNoAds();
    static void ShowNoInternet();

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;

    bool IsNoticeShowing() const;
    const engine::Tween& NoticeSequence() const { return _noAdSeq; }

private:
    void Show(std::string_view text);

    engine::Tween _noAdSeq;
    engine::Color _noAdsDefColor = engine::Color::White();
    bool _colorRead = false;
};
