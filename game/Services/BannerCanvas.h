#pragma once
// The white strip at the bottom of the screen behind the banner ad, shown only while a banner is
// loaded, and the canvas's safe-area fit.
//
// Settings (content): `stretch` (stretch the strip over the bottom inset, or fit `safeArea` to the
// device's safe area), `canvasScaler`, `canvas`, `safeArea`, `whiteArea` (the strip),
// `whiteAreaImage` (its image: enabled only while a banner is loaded).
#include "engine/content/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/Framework/Singleton.h"

class BannerCanvas final : public Singleton<BannerCanvas> {
public:
    CF_COMPONENT_NAME("BannerCanvas")

    bool stretch = false;
    engine::Handle<engine::CanvasScaler> canvasScaler;
    engine::Handle<engine::Canvas> canvas;
    engine::Handle<engine::RectTransform> safeArea;
    engine::Handle<engine::RectTransform> whiteArea;
    engine::Handle<engine::Image> whiteAreaImage;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void WhiteAreaSetActive(bool value);
    /// The strip's height becomes its designed height plus the safe area's bottom inset.
    void StretchWhiteAreaHeight();
    /// The strip's height in canvas units when it shows, 0 when it does not (what the game
    /// canvas keeps clear of).
    float OccupiedHeight() const;

private:
    engine::Vector2 _whiteAreaSize{0.f};
    bool _listening = false;
};
