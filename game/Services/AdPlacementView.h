#pragma once
// Draws our ad service's placements: an interstitial or rewarded video covers the screen with
// its countdown and a close control, and the banner sits in the strip at the bottom. Nothing here
// decides anything: the service says what is on screen and the close control asks it to close.
//
// Settings (content): `placement` (the full-screen panel, over everything, taking every touch),
// `titleText`, `countdownText`, `closeButton` (the close control) with `closeText`, `banner` (the
// banner's object in the strip). Kept on the overlay that lives across scene loads.
#include "engine/content/Registry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

#include <string>

namespace Kaldor::Services {
struct AdPlacement;
}

class AdPlacementView final : public engine::Component {
public:
    CF_COMPONENT_NAME("AdPlacementView")

    engine::Handle<engine::GameObject> placement;
    engine::Handle<engine::Text> titleText;
    engine::Handle<engine::Text> countdownText;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Text> closeText;
    engine::Handle<engine::GameObject> banner;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void LateUpdate() override;

    /// The close control's tap.
    void Close();

    /// The countdown's words for a placement ("Ad closes in 3", "Reward in 12", "Reward earned").
    static std::string CountdownText(const Kaldor::Services::AdPlacement& placement);

private:
    void Refresh();
};
