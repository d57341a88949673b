/*
 * Simulates loading and showing ads with timers that advance only in Tick. Initialize arms a
 * delay; when it runs out the service goes live and both full-screen formats start loading. Open
 * uses up a loaded ad and ClosePlacement starts the next load of that format. A timer runs for as
 * long as its optional holds a value, so zero seconds left still counts as running. State changes
 * come before the events, so listeners that query the service see the new situation.
 */
#include "game/Services/GameAdService.h"

#include "engine/core/Log.h"

namespace Kaldor::Services {

void AdServiceSettings::Serialize(engine::Fields& f) {
    f("initializationDelay", initializationDelay)("fill", fill)("loadTime", loadTime)(
        "interstitialDuration", interstitialDuration)("rewardedDuration", rewardedDuration)(
        "autoCloseAfter", autoCloseAfter)("bannerLoadTime", bannerLoadTime)("networkName", networkName)(
        "interstitialRevenue", interstitialRevenue)("rewardedRevenue", rewardedRevenue)("bannerRevenue",
                                                                                        bannerRevenue);
}

void AdServiceSettings::Validate(engine::Fields& f) {
    const std::pair<const char*, float> times[] = {{"initializationDelay", initializationDelay},
                                                   {"loadTime", loadTime},
                                                   {"interstitialDuration", interstitialDuration},
                                                   {"rewardedDuration", rewardedDuration},
                                                   {"bannerLoadTime", bannerLoadTime}};
    // Written as a negated comparison so that NaN is rejected too. autoCloseAfter is not in the
    // table because a negative value has a meaning there.
    for (auto& [name, value] : times)
        if (!(value >= 0.f)) f.Fail(name, "must be 0 seconds or more");
    const std::pair<const char*, double> revenues[] = {{"interstitialRevenue", interstitialRevenue},
                                                       {"rewardedRevenue", rewardedRevenue},
                                                       {"bannerRevenue", bannerRevenue}};
    for (auto& [name, value] : revenues)
        if (!(value >= 0.0)) f.Fail(name, "must be 0 or more");
}

CF_REGISTER_ASSET(Kaldor::Services::AdServiceSettings);

namespace {
// Uppercase digits are refused: "1a2b3c4d5" passes, "1A2B3C4D5" does not.
bool IsValidAppKey(std::string_view key) {
    if (key.size() != 9) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
} // namespace

// The settings are copied, so SetFill changes this service and not the asset.
GameAdService::GameAdService(const AdServiceSettings& settings) : _settings(settings) {}

// Only arms the delay: even with a delay of 0, the service becomes initialised in a later Tick. A
// refused key leaves no timer behind, so a later call with a valid key can still start it.
void GameAdService::Initialize(std::string_view appKey) {
    if (_initialized || _initRemaining) return;
    if (!IsValidAppKey(appKey)) {
        engine::Log::Error("Ad service: the application key \"" + std::string(appKey) +
                           "\" is not nine lowercase hexadecimal characters; ads stay off");
        return;
    }
    _initRemaining = _settings.initializationDelay;
}

// An ad on screen makes both formats unavailable, even when the other one is loaded.
bool GameAdService::IsRewardedVideoAvailable() const {
    return _initialized && _rewarded.loaded && !_placement;
}

bool GameAdService::IsInterstitialReady() const {
    return _initialized && _interstitial.loaded && !_placement;
}

// Does nothing when a load is running or finished, so callers can ask again without restarting the
// timer.
void GameAdService::StartLoad(Load& load, float seconds) {
    if (!_initialized || load.loaded || load.remaining || !_settings.fill) return;
    load.remaining = seconds;
}

// With 2 seconds to load and steps of 0.5, the fourth step reaches 0 and marks the ad as loaded.
void GameAdService::TickLoad(Load& load, float dt) {
    if (!load.remaining) return;
    *load.remaining -= dt;
    if (*load.remaining > 0.f) return;
    load.remaining.reset();
    load.loaded = _settings.fill;
}

// Clearing both records also cancels loads under way. The banner is left alone: a loaded one
// stays, and a pending request reads fill when its timer ends.
void GameAdService::SetFill(bool fill) {
    _settings.fill = fill;
    if (!fill) {
        _interstitial = Load{};
        _rewarded = Load{};
        return;
    }
    StartLoad(_interstitial, _settings.loadTime);
    StartLoad(_rewarded, _settings.loadTime);
}

void GameAdService::ReportImpression(std::string_view instance, std::string_view unit, double revenue) {
    OnImpressionTracked().Invoke(
        ImpressionData{_settings.networkName, std::string(instance), std::string(unit), revenue});
}

// Callers must check availability first. The ad is used up here, and the opened event goes out
// before the impression.
void GameAdService::Open(AdFormat format) {
    const bool rewarded = format == AdFormat::Rewarded;
    const float duration = rewarded ? _settings.rewardedDuration : _settings.interstitialDuration;
    (rewarded ? _rewarded : _interstitial).loaded = false;
    _placement = AdPlacement{format, duration, duration, 0.f};
    AdSoundMute::SetMuted(true);
    _onPlacementChanged.Invoke();
    if (rewarded) {
        OnRewardedOpened().Invoke();
        ReportImpression("rewarded_main", "rewarded_video", _settings.rewardedRevenue);
    } else {
        OnInterstitialOpened().Invoke();
        ReportImpression("interstitial_main", "interstitial", _settings.interstitialRevenue);
    }
}

void GameAdService::ShowInterstitial() {
    if (!IsInterstitialReady()) {
        engine::Log::Warning("Ad service: no interstitial is ready to show");
        return;
    }
    Open(AdFormat::Interstitial);
}

void GameAdService::ShowRewardedVideo() {
    if (!IsRewardedVideoAvailable()) {
        // A show without an ad still owes the game its one outcome.
        ReportRewardedResult(RewardedAdResult::Failed);
        return;
    }
    Open(AdFormat::Rewarded);
}

// A rewarded ad may close early; ClosePlacement then turns the state of the countdown into the
// result.
bool GameAdService::CanClosePlacement() const {
    if (!_placement) return false;
    return _placement->format == AdFormat::Rewarded || _placement->CountdownDone();
}

bool GameAdService::ClosePlacement() {
    if (!CanClosePlacement()) return false;
    // Copied because the placement is cleared before the events, yet its format and countdown are
    // still needed below.
    const AdPlacement closed = *_placement;
    _placement.reset();
    AdSoundMute::SetMuted(false);
    _onPlacementChanged.Invoke();
    if (closed.format == AdFormat::Rewarded) {
        StartLoad(_rewarded, _settings.loadTime);
        OnRewardedClosed().Invoke();
        // The result follows the closed event. Closing a 15-second ad after 10 seconds leaves 5
        // remaining and gives Skipped; with 0 remaining it gives Finished.
        ReportRewardedResult(closed.CountdownDone() ? RewardedAdResult::Finished : RewardedAdResult::Skipped);
    } else {
        StartLoad(_interstitial, _settings.loadTime);
        OnInterstitialClosed().Invoke();
    }
    return true;
}

void GameAdService::LoadBanner() {
    if (!_initialized) {
        engine::Log::Warning("Ad service: a banner was requested before initialisation");
        return;
    }
    // A repeated request neither restarts the timer nor raises the loaded events again.
    if (_bannerLoaded || _bannerRemaining) return;
    _bannerRemaining = _settings.bannerLoadTime;
}

// A call before the banner is loaded is not remembered. Once shown, the banner stays marked as
// showing, so its impression is reported once.
void GameAdService::ShowBanner() {
    if (!_bannerLoaded || _bannerShowing) return;
    _bannerShowing = true;
    _onPlacementChanged.Invoke();
    ReportImpression("banner_main", "banner", _settings.bannerRevenue);
}

void GameAdService::Tick(float dt) {
    if (_initRemaining) {
        *_initRemaining -= dt;
        if (*_initRemaining <= 0.f) {
            _initRemaining.reset();
            _initialized = true;
            StartLoad(_interstitial, _settings.loadTime);
            StartLoad(_rewarded, _settings.loadTime);
            OnInitialized().Invoke();
        }
    }
    // Loads started by the initialisation above already lose this tick's dt: with a step of 0.1, a
    // 2-second load has 1.9 left.
    TickLoad(_interstitial, dt);
    TickLoad(_rewarded, dt);
    if (_bannerRemaining) {
        *_bannerRemaining -= dt;
        if (*_bannerRemaining <= 0.f) {
            _bannerRemaining.reset();
            // Fill is read when the timer ends, not when the banner was requested.
            if (_settings.fill) {
                _bannerLoaded = true;
                OnAdLoaded().Invoke();
                OnBannerLoaded().Invoke();
            } else {
                OnBannerLoadFailed().Invoke(AdError{204, "no fill"});
            }
        }
    }
    if (_placement) {
        // The step that ends the countdown adds no overtime, and any excess is dropped; overtime
        // starts on the next tick.
        if (_placement->remaining > 0.f) {
            _placement->remaining -= dt;
            if (_placement->remaining < 0.f) _placement->remaining = 0.f;
        } else {
            _placement->overtime += dt;
            // With autoCloseAfter at 0 the ad closes on the first tick after the countdown ended.
            // Closing empties _placement, so nothing after it may read the placement.
            if (_settings.autoCloseAfter >= 0.f && _placement->overtime >= _settings.autoCloseAfter)
                ClosePlacement();
        }
    }
}

} // namespace Kaldor::Services
