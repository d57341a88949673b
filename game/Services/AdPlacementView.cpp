/*
 * Mirrors the in-game ad service onto the overlay's panel, texts, button and banner. LateUpdate
 * polls the service each frame through Refresh, and Close passes the tap on and refreshes again.
 * The view keeps no ad state of its own. When another service is installed, Service() returns null
 * and both the panel and the banner stay hidden.
 */
#include "game/Services/AdPlacementView.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UiEvent.h"
#include "game/Services/GameAdService.h"

#include <cmath>

using Kaldor::Services::AdFormat;
using Kaldor::Services::AdPlacement;
using Kaldor::Services::GameAdService;

CF_REGISTER_COMPONENT(AdPlacementView);
CF_REGISTER_UI_METHOD(AdPlacementView, Close);

namespace {
GameAdService* Service() {
    return Kaldor::Services::AdServices::Game();
}
void Show(engine::GameObject* go, bool on) {
    // Acts only on a change, since Refresh calls this every frame, and tolerates an unset object.
    if (go && go->ActiveSelf() != on) go->SetActive(on);
}
} // namespace

void AdPlacementView::Serialize(engine::Fields& f) {
    f("placement", placement)("titleText", titleText)("countdownText", countdownText)(
        "closeButton", closeButton)("closeText", closeText)("banner", banner);
}

void AdPlacementView::Awake() {
    // Hides whatever the content left active until the first Refresh.
    Show(placement.Get(), false);
    Show(banner.Get(), false);
}

std::string AdPlacementView::CountdownText(const AdPlacement& p) {
    // Rounds up, so 2.1 seconds left reads 3 and the display does not reach 0 early; negative
    // remainders read 0.
    const int seconds = static_cast<int>(std::ceil(std::max(0.f, p.remaining)));
    if (p.format == AdFormat::Rewarded)
        return p.CountdownDone() ? "Reward earned" : "Reward in " + std::to_string(seconds);
    return p.CountdownDone() ? "Thanks for watching" : "Ad closes in " + std::to_string(seconds);
}

void AdPlacementView::LateUpdate() {
    Refresh();
}

void AdPlacementView::Refresh() {
    auto* service = Service();
    const auto* shown = service ? &service->Placement() : nullptr;
    const bool on = shown && shown->has_value();
    Show(placement.Get(), on);
    // The banner is independent of the placement, so it is updated before the early return.
    Show(banner.Get(), service && service->IsBannerShowing());
    if (!on) return;
    const AdPlacement& p = **shown;
    if (auto* t = titleText.Get())
        t->text = std::string(p.format == AdFormat::Rewarded ? "Rewarded video" : "Advertisement") + " - " +
                  service->Settings().networkName;
    if (auto* t = countdownText.Get()) t->text = CountdownText(p);
    const bool canClose = service->CanClosePlacement();
    if (auto* b = closeButton.Get()) b->interactable = canClose;
    // A rewarded video with 4 seconds left says SKIP; an interstitial says CLOSE throughout, and
    // the button's interactable state tells whether it works yet.
    if (auto* t = closeText.Get())
        t->text = p.format == AdFormat::Rewarded && !p.CountdownDone() ? "SKIP" : "CLOSE";
}

void AdPlacementView::Close() {
    if (auto* service = Service()) service->ClosePlacement();
    // Shows the result of the tap at once instead of at the next LateUpdate.
    Refresh();
}
