#pragma once
// Our in-game ad service: house ads that a player sees and uses like any network's.
//
//  - Initialize(appKey) takes `initializationDelay` seconds; an application key that is not
//    nine lowercase hexadecimal characters keeps the service off (reported once).
//  - With `fill` on, an interstitial and a rewarded video are loaded `loadTime` seconds after
//    initialisation and again after each one is shown; with `fill` off nothing is ever available
//    and banner requests fail with "no fill".
//  - An interstitial or rewarded video is a full-screen placement with a countdown. An
//    interstitial can be closed once its countdown has run out; a rewarded video can be closed at
//    any time, and closing it before the end counts as skipped. A placement whose countdown has
//    run out closes by itself after `autoCloseAfter` seconds (negative: waits for the player).
//  - While a placement is on screen the game's sound is muted (AdSoundMute).
//  - Every interstitial, rewarded video and banner shown reports an impression with its revenue.
// The placement's screen is drawn by the UI from Placement(); its close button calls
// ClosePlacement(). Everything runs on Tick (unscaled time), so it is testable headless.
#include "engine/content/Registry.h"
#include "game/Services/AdService.h"

#include <optional>
#include <string>

namespace Kaldor::Services {

class AdServiceSettings final : public engine::Asset {
public:
    CF_ASSET_NAME("AdServiceSettings")
    float initializationDelay = 1.5f;
    bool fill = true;
    float loadTime = 2.f;
    float interstitialDuration = 5.f;
    float rewardedDuration = 15.f;
    float autoCloseAfter = -1.f;
    float bannerLoadTime = 1.f;
    std::string networkName = "HouseAds";
    double interstitialRevenue = 0.004;
    double rewardedRevenue = 0.012;
    double bannerRevenue = 0.0005;

    void Serialize(engine::Fields& f) override;
    void Validate(engine::Fields& f) override;
};

enum class AdFormat { Interstitial, Rewarded };

/// What the placement screen shows.
struct AdPlacement {
    AdFormat format = AdFormat::Interstitial;
    float duration = 0.f;
    float remaining = 0.f;
    /// Seconds since the countdown ran out.
    float overtime = 0.f;
    bool CountdownDone() const { return remaining <= 0.f; }
};

class GameAdService final : public IAdService {
public:
    static constexpr std::string_view SettingsPath = "KaldorBase/Services/AdService";

    explicit GameAdService(const AdServiceSettings& settings);

    void Initialize(std::string_view appKey) override;
    bool IsRewardedVideoAvailable() const override;
    void ShowRewardedVideo() override;
    bool IsInterstitialReady() const override;
    void ShowInterstitial() override;
    void LoadBanner() override;
    void ShowBanner() override;
    void Tick(float unscaledDeltaTime) override;

    bool IsInitialized() const { return _initialized; }
    /// The full-screen ad on screen, if any.
    const std::optional<AdPlacement>& Placement() const { return _placement; }
    /// The close button: refused (false) for an interstitial whose countdown still runs.
    bool CanClosePlacement() const;
    bool ClosePlacement();
    bool IsBannerShowing() const { return _bannerShowing; }
    /// Raised when a placement appears or goes, and when the banner starts showing.
    MyEventSystem::MyEvent<>& OnPlacementChanged() { return _onPlacementChanged; }

    bool Fill() const { return _settings.fill; }
    /// Switching fill on starts loading what is missing; switching it off drops what is loaded.
    void SetFill(bool fill);
    const AdServiceSettings& Settings() const { return _settings; }

private:
    struct Load {
        bool loaded = false;
        std::optional<float> remaining; // counting down while loading
    };
    void StartLoad(Load& load, float seconds);
    void TickLoad(Load& load, float dt);
    void Open(AdFormat format);
    void ReportImpression(std::string_view instance, std::string_view unit, double revenue);

    AdServiceSettings _settings;
    bool _initialized = false;
    std::optional<float> _initRemaining;
    Load _interstitial, _rewarded;
    std::optional<float> _bannerRemaining;
    bool _bannerLoaded = false;
    bool _bannerShowing = false;
    std::optional<AdPlacement> _placement;
    MyEventSystem::MyEvent<> _onPlacementChanged;
};

} // namespace Kaldor::Services
