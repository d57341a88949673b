#pragma once
// Starts the analytics service and forwards every ad impression the ad service reports (network,
// instance, ad unit, revenue) to it, as "ad_impression" and "custom_ad_impression". One live copy
// per run, kept alive across scene loads; later copies remove themselves.
#include "engine/content/Registry.h"
#include "game/Services/AdService.h"

#include <memory>
#include <string_view>

class ControllerImpressions final : public engine::Component {
public:
    CF_COMPONENT_NAME("ControllerImpressions")

    /// The name of the mediation network in our impressions' "ad_platform".
    static constexpr std::string_view AdPlatform = "HouseMediation";

    static ControllerImpressions* Instance() { return _instance.Get(); }

    void Awake() override;
    void OnDestroy() override;
    void OnImpressionTrackedEvent(const Kaldor::Services::ImpressionData& impressionData);

private:
    static inline engine::Handle<ControllerImpressions> _instance;
    std::shared_ptr<Kaldor::Services::IAdService> _service;
};
