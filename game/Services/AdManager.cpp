/*
 * Decides when ads may run and passes their outcome back to the game. Awake starts the registered
 * copy: it loads the saved timers and remote settings, subscribes to the ad service and
 * initialises it. Update then counts two timers during level play, one that unlocks rewarded
 * offers and one that makes an interstitial due. The service answers through the handlers, which
 * pause the timers while an ad is open, restart the interstitial countdown and run the caller's
 * success or failure callback. OnDestroy saves both timers and undoes the subscriptions.
 */
#include "game/Services/AdManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/FloatText.h"
#include "game/Framework/MyPrefs.h"
#include "game/Services/GlobalCanvas.h"
#include "game/Services/RemoteManager.h"

#include <algorithm>

using Kaldor::Services::AdError;
using Kaldor::Services::AdServices;
using Kaldor::Services::RewardedAdResult;
using Wexa::Utilities::MyPrefs;

namespace {

std::string Seconds(float v) {
    return engine::ShortestFloatText(v);
}

std::string RealTime() {
    return Seconds(engine::Time::RealtimeSinceStartup());
}

} // namespace

void AdManager::Serialize(engine::Fields& f) {
    f("appKey", appKey);
}

void AdManager::Awake() {
    PersistentSingleton<AdManager>::Awake();
    // A second copy would start the ad service again and later write its own timers over the
    // registered one's; it only waits for its destruction.
    if (!IsRegisteredInstance()) return;
    Init();
}

void AdManager::Init() {
    _initialized = true;
    // Settings and timers are loaded before the service is started, so a notification from it
    // finds them in place.
    RemoteInit();
    MardelInit();
    MediationInit();
}

void AdManager::RemoteInit() {
    // A missing key reads as true, which marks the first run. False is stored at once for the next
    // start, while _firstTimeUser stays true for the rest of this run.
    _firstTimeUser = MyPrefs::GetBool(FirstTimeUserKey, true);
    if (_firstTimeUser) {
        engine::Log::Info("FirstTimeUser");
        MyPrefs::SetBool(FirstTimeUserKey, false);
    }
    _interstitialTimer = MyPrefs::GetFloat(InterstitialTimerKey,
                                           static_cast<float>(RemoteManager::GetInterstitialFirstTime()));
    _interstitialNormalFrequency = static_cast<float>(RemoteManager::GetInterstitialNormalFrequency());
    _interstitialRewardedFrequency = static_cast<float>(RemoteManager::GetInterstitialRewardedFrequency());
    // A start never begins with less than one normal interval to wait. With a normal frequency of
    // 60, a saved 20 becomes 60, while a saved 90 stays 90.
    _interstitialTimer = std::max(_interstitialTimer, _interstitialNormalFrequency);

    _rewardedFirstTimer =
        MyPrefs::GetFloat(RewardedFirstTimerKey, static_cast<float>(RemoteManager::GetRewardedFirstTime()));
    // A remainder of five seconds or less counts as finished straight away. Update then skips the
    // countdown and the event is not raised in this run, so listeners must also ask
    // RewardedFirstTimerIsUp(). With 4 seconds saved the timer is up at once; with 6 it counts
    // down and raises the event.
    _rewardedFirstTimerIsUp = _rewardedFirstTimer <= 5.0f;
    engine::Log::Info("RewardedFirstTimer: " + Seconds(_rewardedFirstTimer));

    _resetInterstitialTimer = RemoteManager::GetResetInterstitialTimer();
    _interstitialWithButtons = RemoteManager::GetInterstitialWithButtons();
}

void AdManager::MardelInit() {
    // The shared pointer keeps this service alive until OnDestroy has unsubscribed from it, even
    // if another one is installed meanwhile.
    _service = AdServices::CurrentShared();
    // These are connected before Initialize, so a service that reports readiness from inside that
    // call is still heard.
    _service->OnInitialized().AddListener(this, &AdManager::AdsSdkInitializedEvent);
    _service->OnAdLoaded().AddListener(this, &AdManager::OnBannerLoaded);
    _service->SetRewardedResultCallback([this](RewardedAdResult r) { RewardedAdResultCallback(r); });
    if (appKey.empty())
        engine::Log::Error(
            "AdManager: no application key is set (field \"appKey\"); the ad service will refuse it");
    _service->Initialize(appKey);
}

void AdManager::MediationInit() {
    _service->OnInterstitialOpened().AddListener(this, &AdManager::InterstitialOpened);
    _service->OnInterstitialClosed().AddListener(this, &AdManager::InterstitialClosed);
    _service->OnRewardedOpened().AddListener(this, &AdManager::RewardedOpened);
    _service->OnRewardedClosed().AddListener(this, &AdManager::RewardedClosed);
    _service->OnBannerLoaded().AddListener(this, &AdManager::BannerAdLoadedEvent);
    _service->OnBannerLoadFailed().AddListener(this, &AdManager::BannerAdLoadFailedEvent);
}

// Each subscription made in MardelInit and MediationInit needs its counterpart here; add to both
// sides together.
void AdManager::OnDestroy() {
    if (!_initialized) return;
    MyPrefs::SetFloat(RewardedFirstTimerKey, _rewardedFirstTimer);
    MyPrefs::SetFloat(InterstitialTimerKey, _interstitialTimer);
    if (!_service) return;
    _service->OnInitialized().RemoveListener(this, &AdManager::AdsSdkInitializedEvent);
    _service->OnAdLoaded().RemoveListener(this, &AdManager::OnBannerLoaded);
    // The result callback is a single slot that captures this object, so it is emptied rather than
    // removed like a listener. Left in place, it would call into a destroyed manager.
    _service->SetRewardedResultCallback(nullptr);
    _service->OnInterstitialOpened().RemoveListener(this, &AdManager::InterstitialOpened);
    _service->OnInterstitialClosed().RemoveListener(this, &AdManager::InterstitialClosed);
    _service->OnRewardedOpened().RemoveListener(this, &AdManager::RewardedOpened);
    _service->OnRewardedClosed().RemoveListener(this, &AdManager::RewardedClosed);
    _service->OnBannerLoaded().RemoveListener(this, &AdManager::BannerAdLoadedEvent);
    _service->OnBannerLoadFailed().RemoveListener(this, &AdManager::BannerAdLoadFailedEvent);
    _service.reset();
}

bool AdManager::CanPlayRewarded() const {
    return _isAdsInitialized && _service && _service->IsRewardedVideoAvailable();
}

bool AdManager::CanPlayInterstitial() const {
    return _isAdsInitialized && _service && _service->IsInterstitialReady();
}

void AdManager::Update() {
    // Both timers stand still outside a level and while a full-screen ad is open, so only actual
    // play counts towards them.
    if (!_isLevelActive || _isAdsPlaying) return;
    const float dt = engine::Time::DeltaTime();

    if (!_rewardedFirstTimerIsUp) {
        _rewardedFirstTimer -= dt;
        if (_rewardedFirstTimer <= 0.f) {
            // Set before the event so that listeners that query the flag see the new state; it
            // also keeps the event from being raised twice.
            _rewardedFirstTimerIsUp = true;
            _onRewardedFirstTimerIsUp.Invoke();
            engine::Log::Info("RewardedFirstTimerIsUp, time: " + RealTime());
        }
    }

    // Once an interstitial is due the countdown rests until InterstitialClosed or a rewarded
    // success clears the flag.
    if (_interstitialTimeIsUp) return;
    _interstitialTimer -= dt;
    if (_interstitialTimer > 0.f) return;
    // With no ad ready, the flag stays false and the timer runs on below zero, so readiness is
    // checked again each frame and the ad becomes due as soon as one arrives.
    if (!CanPlayInterstitial()) return;
    _interstitialTimeIsUp = true;
    // In button mode the ad is only marked as due and waits for a PlayInterstitial call from
    // elsewhere.
    if (!_interstitialWithButtons) PlayInterstitial();
}

void AdManager::PlayInterstitial() {
    // Readiness is checked again because in button mode the call can come long after the ad became
    // due. The due flag is left set here; closing the ad clears it.
    if (!_interstitialTimeIsUp || !CanPlayInterstitial()) return;
    engine::Log::Info("Interstitial, time: " + RealTime());
    _service->ShowInterstitial();
}

void AdManager::PlayRewarded(std::function<void()> onSucceeded, std::function<void()> onFailed) {
    engine::Log::Info("Rewarded, time: " + RealTime());
    // Stored before the availability check because Failed takes the callback from these members,
    // also when no ad can be shown.
    _onSucceeded = std::move(onSucceeded);
    _onFailed = std::move(onFailed);
    if (CanPlayRewarded()) {
        _onAnyRewardedBegin.Invoke();
        _service->ShowRewardedVideo();
        return;
    }
    GlobalCanvas::ShowNoAds();
    Failed();
}

void AdManager::Succeeded() {
    // Taken out first: a callback that asks for another rewarded ad keeps its new pair.
    auto onSucceeded = std::move(_onSucceeded);
    _onSucceeded = nullptr;
    _onFailed = nullptr;
    if (onSucceeded) onSucceeded();
    _onAnyRewardedSucceeded.Invoke();
    // A watched rewarded ad can push back the next interstitial, even one already due. The
    // remaining time is replaced, not extended: with a rewarded frequency of 90, both 10 and 120
    // seconds left become 90.
    if (_resetInterstitialTimer) {
        _interstitialTimeIsUp = false;
        _interstitialTimer = _interstitialRewardedFrequency;
    }
}

// Takes the callback out before running it, as Succeeded does, so a retry started from inside it
// keeps its own pair. The interstitial timer is not touched.
void AdManager::Failed() {
    auto onFailed = std::move(_onFailed);
    _onSucceeded = nullptr;
    _onFailed = nullptr;
    if (onFailed) onFailed();
    _onAnyRewardedFailed.Invoke();
}

// The banner needs both a running level and an initialised service. Whichever comes second
// requests it, here or in AdsSdkInitializedEvent. Later levels request it again.
void AdManager::SetLevelStarted() {
    _isLevelActive = true;
    if (_isAdsInitialized) LoadBanner();
}

void AdManager::LoadBanner() {
    if (_service) _service->LoadBanner();
}

void AdManager::AdsSdkInitializedEvent() {
    _isAdsInitialized = true;
    if (_isLevelActive) LoadBanner();
}

// Listens to the service's OnAdLoaded, not to its OnBannerLoaded, which goes to
// BannerAdLoadedEvent. This one puts the banner on screen; the other only records and announces
// its state.
void AdManager::OnBannerLoaded() {
    if (_service) _service->ShowBanner();
}

void AdManager::RewardedAdResultCallback(RewardedAdResult result) {
    // Skipped counts as a failure too: only a finished video earns the reward.
    if (result == RewardedAdResult::Finished)
        Succeeded();
    else
        Failed();
}

void AdManager::InterstitialOpened() {
    _isAdsPlaying = true;
    _onInterstitialOpened.Invoke();
}

void AdManager::InterstitialClosed() {
    // Cleared before the event, so listeners that ask IsAdsPlaying() already get false.
    _isAdsPlaying = false;
    _onInterstitialClosed.Invoke();
    _interstitialTimeIsUp = false;
    // The wait is measured from the closing of the ad, so time spent watching does not shorten it.
    _interstitialTimer = _interstitialNormalFrequency;
}

void AdManager::RewardedOpened() {
    _isAdsPlaying = true;
}

void AdManager::RewardedClosed() {
    _isAdsPlaying = false;
}

void AdManager::BannerAdLoadedEvent() {
    _isBannerLoaded = true;
    _onBannerChanged.Invoke(true);
}

void AdManager::BannerAdLoadFailedEvent(const AdError&) {
    _isBannerLoaded = false;
    _onBannerChanged.Invoke(false);
}

CF_REGISTER_COMPONENT(AdManager);
