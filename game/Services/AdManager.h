#pragma once
// The game's one facade over advertising: rewarded ads on request, interstitials on a timer
// counted in seconds of level play, the first-minutes timer that keeps rewarded upgrade buttons
// away from a new player, and the banner. The game clock never stops for an ad: the channels
// below tell the movement, joystick and player components to stop and resume themselves.
//
// Settings (content): `appKey`, the application key the ad service knows the game by.
#include "engine/content/Registry.h"
#include "game/Framework/MyEvent.h"
#include "game/Framework/Singleton.h"
#include "game/Services/AdService.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class AdManager final : public PersistentSingleton<AdManager> {
public:
    CF_COMPONENT_NAME("AdManager")

    static constexpr std::string_view FirstTimeUserKey = "FirstTimeUser";
    static constexpr std::string_view RewardedFirstTimerKey = "RewardedFirstTimer";
    static constexpr std::string_view InterstitialTimerKey = "InterstitialTimer";

    std::string appKey;
    const std::string& AppKey() const { return appKey; }

    static MyEventSystem::MyEvent<>& OnAnyRewardedBegin() { return _onAnyRewardedBegin; }
    static MyEventSystem::MyEvent<>& OnAnyRewardedSucceeded() { return _onAnyRewardedSucceeded; }
    static MyEventSystem::MyEvent<>& OnAnyRewardedFailed() { return _onAnyRewardedFailed; }
    static MyEventSystem::MyEvent<>& OnRewardedFirstTimerIsUp() { return _onRewardedFirstTimerIsUp; }
    static MyEventSystem::MyEvent<>& OnInterstitialOpened() { return _onInterstitialOpened; }
    static MyEventSystem::MyEvent<>& OnInterstitialClosed() { return _onInterstitialClosed; }
    static MyEventSystem::MyEvent<bool>& OnBannerChanged() { return _onBannerChanged; }

    /// False until the ad service has reported initialisation; then whether it has a rewarded video.
    bool CanPlayRewarded() const;
    bool RewardedFirstTimerIsUp() const { return _rewardedFirstTimerIsUp; }
    bool IsBannerLoaded() const { return _isBannerLoaded; }

    /// Shows a rewarded ad; exactly one of the callbacks runs once the outcome is known.
    void PlayRewarded(std::function<void()> onSucceeded, std::function<void()> onFailed);
    /// Shows an interstitial if one is due and ready; otherwise does nothing.
    void PlayInterstitial();
    /// A level is running (called at every level creation).
    void SetLevelStarted();

    // Notification handlers (the ad service calls them).
    void AdsSdkInitializedEvent();
    void OnBannerLoaded();
    void RewardedAdResultCallback(Kaldor::Services::RewardedAdResult result);
    void InterstitialOpened();
    void InterstitialClosed();
    void RewardedOpened();
    void RewardedClosed();
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const Kaldor::Services::AdError& error);

    // State, for the UI and tests.
    float InterstitialTimer() const { return _interstitialTimer; }
    float RewardedFirstTimer() const { return _rewardedFirstTimer; }
    bool InterstitialTimeIsUp() const { return _interstitialTimeIsUp; }
    float InterstitialNormalFrequency() const { return _interstitialNormalFrequency; }
    float InterstitialRewardedFrequency() const { return _interstitialRewardedFrequency; }
    bool FirstTimeUser() const { return _firstTimeUser; }
    bool IsAdsPlaying() const { return _isAdsPlaying; }
    bool IsAdsInitialized() const { return _isAdsInitialized; }
    bool IsLevelActive() const { return _isLevelActive; }

    /// What the player sees when a rewarded ad is asked for and none is ready. Until the global
    /// pop-up canvas takes this over, the notice is a log line.
    static void SetNoAdsNotice(std::function<void()> showNoAds);

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Init();
    void RemoteInit();
    void MardelInit();
    void MediationInit();
    bool CanPlayInterstitial() const;
    void Succeeded();
    void Failed();
    void LoadBanner();

    float _rewardedFirstTimer = 0.f;
    bool _rewardedFirstTimerIsUp = false;
    bool _isBannerLoaded = false;
    float _interstitialTimer = 0.f;
    bool _interstitialTimeIsUp = false;
    float _interstitialNormalFrequency = 0.f;
    float _interstitialRewardedFrequency = 0.f;
    bool _resetInterstitialTimer = false;
    bool _interstitialWithButtons = false;
    bool _firstTimeUser = false;
    bool _isAdsPlaying = false;
    bool _isAdsInitialized = false;
    bool _isLevelActive = false;
    std::function<void()> _onSucceeded;
    std::function<void()> _onFailed;

    bool _initialized = false; // Init ran (the registered instance only)
    std::shared_ptr<Kaldor::Services::IAdService> _service;

    static constinit inline MyEventSystem::MyEvent<> _onAnyRewardedBegin;
    static constinit inline MyEventSystem::MyEvent<> _onAnyRewardedSucceeded;
    static constinit inline MyEventSystem::MyEvent<> _onAnyRewardedFailed;
    static constinit inline MyEventSystem::MyEvent<> _onRewardedFirstTimerIsUp;
    static constinit inline MyEventSystem::MyEvent<> _onInterstitialOpened;
    static constinit inline MyEventSystem::MyEvent<> _onInterstitialClosed;
    static constinit inline MyEventSystem::MyEvent<bool> _onBannerChanged;
};
