/*
 * Turns service calls into records in the service event log, tagged with the id of the service
 * that made them. Publisher events carry a level; event analytics, social and attribution calls
 * pass none. Event analytics and social also keep a small state struct, reached through an
 * accessor and put back to its defaults by a reset function registered with ProcessState.
 * Attribution tokens are content, checked by AttributionSettings when the asset is validated.
 */
#include "game/Services/AnalyticsServices.h"

#include "game/Framework/ProcessState.h"

#include <utility>

namespace Kaldor::Services {

// ---- publisher analytics -----------------------------------------------------------------

void PublisherAnalyticsService::LevelStarted(int level, const ServiceParameters& parameters) {
    // The level is handed over as its own argument, not mixed into the parameters.
    ServiceEventLog::Record(ServiceId, LevelStartedName, level, parameters);
}

void PublisherAnalyticsService::LevelCompleted(int level, const ServiceParameters& parameters) {
    ServiceEventLog::Record(ServiceId, LevelCompletedName, level, parameters);
}

void PublisherAnalyticsService::CustomEvent(std::string_view name, int level,
                                            const ServiceParameters& parameters) {
    ServiceEventLog::Record(ServiceId, name, level, parameters);
}

// ---- event analytics ----------------------------------------------------------------------

namespace {
// What event analytics remembers between calls. The initial values describe a fresh run whose
// dependency check will succeed.
struct EventAnalyticsState {
    DependencyStatus nextStatus = DependencyStatus::Available;
    bool collectionEnabled = false;
    bool started = false;
};
// A function-local static is built on first use, so callers running during static initialisation
// do not depend on the order in which files are initialised.
EventAnalyticsState& Events() {
    static EventAnalyticsState state;
    return state;
}

// Initialize copies available into initialized, so changing available later does not affect a
// service that has already started.
struct SocialState {
    bool available = true;
    bool initialized = false;
    std::function<void(bool)> onHideGame;
};
SocialState& Social() {
    static SocialState state;
    return state;
}
} // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
        return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
        return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
        return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating:
        return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdateRequired:
        return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableOther:
        return "UnavailableOther";
    }
    // Reached only by a value that matches no enumerator, such as 8 cast to the enum.
    return "Unknown";
}

// The continuation runs before this call returns and after the check is recorded, so whatever it
// logs follows the check. An empty continuation is skipped.
void EventAnalyticsService::CheckAndFixDependencies(
    const std::function<void(DependencyStatus)>& continuation) {
    const DependencyStatus status = Events().nextStatus;
    ServiceEventLog::Record(ServiceId, "CheckDependencies", std::nullopt,
                            {{"status", std::string(DependencyStatusName(status))}});
    if (continuation) continuation(status);
}

void EventAnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
    Events().collectionEnabled = enabled;
    // The switch is recorded as the integer 1 or 0.
    ServiceEventLog::Record(ServiceId, "SetAnalyticsCollectionEnabled", std::nullopt,
                            {{"enabled", std::int64_t{enabled ? 1 : 0}}});
}

bool EventAnalyticsService::AnalyticsCollectionEnabled() {
    return Events().collectionEnabled;
}

void EventAnalyticsService::InitializeDefaultInstance() {
    Events().started = true;
    ServiceEventLog::Record(ServiceId, "DefaultInstance");
}

bool EventAnalyticsService::IsStarted() {
    return Events().started;
}

// Writes the event without looking at started or collectionEnabled; here those two only feed their
// getters.
void EventAnalyticsService::LogEvent(std::string_view name, const ServiceParameters& parameters) {
    ServiceEventLog::Record(ServiceId, name, std::nullopt, parameters);
}

void EventAnalyticsService::SetDependencyStatusForTests(DependencyStatus status) {
    Events().nextStatus = status;
}

namespace {
// Assigning a fresh struct resets every field at once, so a new field needs only a default value
// in the struct to be covered.
void ResetEvents() {
    Events() = EventAnalyticsState{};
}
// The initialiser performs the registration during static initialisation; the variable exists only
// to make that call happen.
[[maybe_unused]] const bool eventsRegistered = ProcessState::Register("EventAnalyticsService", &ResetEvents);
} // namespace

// ---- social -------------------------------------------------------------------------------------

bool SocialService::IsInitialized() {
    return Social().initialized;
}

// The outcome is stored before initComplete is called, because the callback reads IsInitialized to
// tell success from failure. With available off, the record says initialized 0 and the callback
// still runs.
void SocialService::Initialize(std::function<void()> initComplete, std::function<void(bool)> onHideGame) {
    auto& s = Social();
    s.onHideGame = std::move(onHideGame);
    s.initialized = s.available;
    ServiceEventLog::Record(ServiceId, "Initialize", std::nullopt,
                            {{"initialized", std::int64_t{s.initialized ? 1 : 0}}});
    if (initComplete) initComplete();
}

void SocialService::ActivateApp() {
    ServiceEventLog::Record(ServiceId, "ActivateApp");
}

void SocialService::SetAvailableForTests(bool available) {
    Social().available = available;
}

namespace {
// This also drops the stored onHideGame callback.
void ResetSocial() {
    Social() = SocialState{};
}
[[maybe_unused]] const bool socialRegistered = ProcessState::Register("SocialService", &ResetSocial);
} // namespace

// ---- attribution -----------------------------------------------------------------------------

void AttributionService::TrackEvent(std::string_view token) {
    // The token itself serves as the event name in the log.
    ServiceEventLog::Record(ServiceId, token);
}

void AttributionSettings::Serialize(engine::Fields& f) {
    f("levelMilestoneTokens", levelMilestoneTokens);
}

// A wrong count is reported against the whole list, a malformed token against its own index: a bad
// third token is named levelMilestoneTokens[2].
void AttributionSettings::Validate(engine::Fields& f) {
    if (levelMilestoneTokens.size() != MilestoneCount)
        f.Fail("levelMilestoneTokens", "needs exactly " + std::to_string(MilestoneCount) +
                                           " tokens (levels 10, 20, 30, 40, 50), found " +
                                           std::to_string(levelMilestoneTokens.size()));
    // Goes over the tokens present, not MilestoneCount, so a list of three is not read past its
    // end.
    for (std::size_t i = 0; i < levelMilestoneTokens.size(); ++i)
        if (!IsValidToken(levelMilestoneTokens[i]))
            f.Fail("levelMilestoneTokens[" + std::to_string(i) + "]",
                   "\"" + levelMilestoneTokens[i] + "\" is not six lowercase letters and digits");
}

// Compares with plain character ranges, so the locale plays no part. "ab12cd" passes, "AB12CD"
// fails on its first letter and "ab12c" on its length.
bool AttributionSettings::IsValidToken(std::string_view token) {
    if (token.size() != 6) return false;
    for (char c : token)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

CF_REGISTER_ASSET(Kaldor::Services::AttributionSettings);

} // namespace Kaldor::Services
