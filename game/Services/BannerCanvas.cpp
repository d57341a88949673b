/*
 * Fits the banner strip and safe area to the device once in Awake, then follows the ad manager's
 * banner event from Start until destruction. Only the strip's image is switched, so its object and
 * size stay in place while no banner is loaded.
 */
#include "game/Services/BannerCanvas.h"

#include "game/Services/AdManager.h"
#include "game/Utilities/MyUI.h"

CF_REGISTER_COMPONENT(BannerCanvas);

void BannerCanvas::Serialize(engine::Fields& f) {
    f("stretch", stretch)("canvasScaler", canvasScaler)("canvas", canvas)("safeArea", safeArea)(
        "whiteArea", whiteArea)("whiteAreaImage", whiteAreaImage);
}

void BannerCanvas::Awake() {
    Singleton<BannerCanvas>::Awake();
    // A copy that is not the registered singleton must not touch the layout.
    if (!IsRegisteredInstance()) return;
    // The designed size is saved before any stretching. StretchWhiteAreaHeight adds to this value,
    // so repeated calls do not accumulate: 100 plus an inset of 34 stays 134.
    if (auto* strip = whiteArea.Get()) _whiteAreaSize = strip->SizeDelta();
    if (auto* scaler = canvasScaler.Get()) Wexa::Utilities::MyUI::CanvasScale(*scaler);
    if (stretch) {
        StretchWhiteAreaHeight();
    } else if (auto* c = canvas.Get(); c && safeArea) {
        Wexa::Utilities::MyUI::SetSafeArea(*c, *safeArea.Get());
    }
}

void BannerCanvas::Start() {
    const auto* ads = AdManager::Instance();
    // The banner may have loaded before this subscription, so the current state is applied first.
    WhiteAreaSetActive(ads && ads->IsBannerLoaded());
    AdManager::OnBannerChanged().AddListener(this, &BannerCanvas::WhiteAreaSetActive);
    _listening = true;
}

void BannerCanvas::OnDestroy() {
    // Start may not have run before destruction, in which case there is nothing to remove.
    if (_listening) AdManager::OnBannerChanged().RemoveListener(this, &BannerCanvas::WhiteAreaSetActive);
    _listening = false;
}

void BannerCanvas::WhiteAreaSetActive(bool value) {
    if (auto* image = whiteAreaImage.Get()) image->SetEnabled(value);
}

void BannerCanvas::StretchWhiteAreaHeight() {
    auto* strip = whiteArea.Get();
    if (!strip) return;
    // The inset is in screen pixels and is added as it is: the strip then also covers the
    // area below the safe area on devices with a home bar.
    const float inset = engine::Screen::SafeArea().y;
    strip->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, _whiteAreaSize.y + inset);
}

float BannerCanvas::OccupiedHeight() const {
    const auto* image = whiteAreaImage.Get();
    const auto* strip = whiteArea.Get();
    if (!image || !strip || !image->Enabled() || !image->gameObject()->ActiveInHierarchy()) return 0.f;
    return strip->Size().y;
}
