/*
 * Connects the ad service's impression event to event analytics. Awake first starts analytics and
 * then subscribes, so impressions arriving through this component come after the dependency check;
 * OnDestroy undoes the subscription.
 */
#include "game/Services/ControllerImpressions.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Services/AnalyticsServices.h"

using namespace Kaldor::Services;

void ControllerImpressions::Awake() {
    if (_instance) {
        // Deactivated as well as destroyed, so the duplicate is already inactive while its
        // destruction is pending.
        gameObject()->SetActive(false);
        engine::Object::Destroy(gameObject());
        return;
    }
    _instance = engine::Handle<ControllerImpressions>(this);
    // Under a parent (the base object) the object lives as long as its root does.
    if (transform()->Parent() == nullptr) engine::Object::DontDestroyOnLoad(gameObject());

    // The continuation runs inside this call. Collection is switched on whatever the status, but
    // the default instance is started only when dependencies are available.
    EventAnalyticsService::CheckAndFixDependencies([](DependencyStatus status) {
        EventAnalyticsService::SetAnalyticsCollectionEnabled(true);
        if (status == DependencyStatus::Available)
            EventAnalyticsService::InitializeDefaultInstance();
        else
            engine::Log::Error("Could not resolve all analytics service dependencies: " +
                               std::string(DependencyStatusName(status)));
    });

    // The shared pointer is kept so that OnDestroy unsubscribes from this same service, even if
    // the current one has changed.
    _service = AdServices::CurrentShared();
    _service->OnImpressionTracked().AddListener(this, &ControllerImpressions::OnImpressionTrackedEvent);
}

void ControllerImpressions::OnDestroy() {
    // A duplicate returned from Awake before taking a service, so it has nothing to undo.
    if (!_service) return;
    _service->OnImpressionTracked().RemoveListener(this, &ControllerImpressions::OnImpressionTrackedEvent);
    _service.reset();
}

void ControllerImpressions::OnImpressionTrackedEvent(const ImpressionData& impressionData) {
    // Only a missing revenue is skipped; a revenue of 0 is still forwarded.
    if (!impressionData.revenue) return;
    const ServiceParameters parameters{
        {"ad_platform", std::string(AdPlatform)},
        {"ad_source", impressionData.adNetwork},
        {"ad_unit_name", impressionData.instanceName},
        {"ad_format", impressionData.adUnit},
        {"value", *impressionData.revenue},
        {"currency", std::string("USD")},
    };
    EventAnalyticsService::LogEvent("ad_impression", parameters);
    EventAnalyticsService::LogEvent("custom_ad_impression", parameters);
}

CF_REGISTER_COMPONENT(ControllerImpressions);
