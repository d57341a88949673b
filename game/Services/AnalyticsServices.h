#pragma once
// Our stand-ins for the outside analytics, social and attribution services. Each call is
// recorded as a service event (ServiceEvents.h): that file is what a publisher's dashboard
// would receive.
//
//   service id            what it stands for
//   "PublisherAnalytics"  level started / completed and custom events with the level number
//   "EventAnalytics"      the analytics service that receives ad impressions
//   "Social"              the social service (initialisation, app activation)
//   "Attribution"         the attribution service (events by token)
#include "engine/content/Registry.h"
#include "game/Services/ServiceEvents.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kaldor::Services {

class PublisherAnalyticsService {
public:
    PublisherAnalyticsService() = delete;
    static constexpr std::string_view ServiceId = "PublisherAnalytics";
    static constexpr std::string_view LevelStartedName = "LevelStarted";
    static constexpr std::string_view LevelCompletedName = "LevelCompleted";

    static void LevelStarted(int level, const ServiceParameters& parameters);
    static void LevelCompleted(int level, const ServiceParameters& parameters = {});
    static void CustomEvent(std::string_view name, int level, const ServiceParameters& parameters = {});
};

/// Outcome of the analytics service's dependency check; 0 means it can run.
enum class DependencyStatus : int {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdating = 5,
    UnavailableUpdateRequired = 6,
    UnavailableOther = 7,
};
std::string_view DependencyStatusName(DependencyStatus status);

class EventAnalyticsService {
public:
    EventAnalyticsService() = delete;
    static constexpr std::string_view ServiceId = "EventAnalytics";

    /// Checks what the service needs and hands the status to `continuation` (at once: nothing of ours
    /// has to be fetched).
    static void CheckAndFixDependencies(const std::function<void(DependencyStatus)>& continuation);
    static void SetAnalyticsCollectionEnabled(bool enabled);
    static bool AnalyticsCollectionEnabled();
    /// Fetching the default app instance completes the service's start-up.
    static void InitializeDefaultInstance();
    static bool IsStarted();
    /// Recorded even before start-up: the service decides what to do with early events.
    static void LogEvent(std::string_view name, const ServiceParameters& parameters);

    /// Test knob: the status the next dependency checks report.
    static void SetDependencyStatusForTests(DependencyStatus status);
};

class SocialService {
public:
    SocialService() = delete;
    static constexpr std::string_view ServiceId = "Social";

    static bool IsInitialized();
    /// Starts the service and calls `initComplete` when done. `onHideGame(false)` would be called
    /// while the service covers the game with its own screen, `onHideGame(true)` when it goes away;
    /// ours never covers the game.
    static void Initialize(std::function<void()> initComplete, std::function<void(bool)> onHideGame);
    static void ActivateApp();

    /// Test knob: when off, initialisation completes without the service becoming initialised.
    static void SetAvailableForTests(bool available);
};

class AttributionService {
public:
    AttributionService() = delete;
    static constexpr std::string_view ServiceId = "Attribution";
    static void TrackEvent(std::string_view token);
};

/// The attribution service's event tokens for this app: one per level milestone
/// (levels 10, 20, 30, 40 and 50, in that order). A token is six lowercase letters and digits.
class AttributionSettings final : public engine::Asset {
public:
    CF_ASSET_NAME("AttributionSettings")
    static constexpr std::size_t MilestoneCount = 5;

    std::vector<std::string> levelMilestoneTokens;

    void Serialize(engine::Fields& f) override;
    void Validate(engine::Fields& f) override;
    static bool IsValidToken(std::string_view token);
};

} // namespace Kaldor::Services
