#pragma once
// The ad service behind AdManager. It plays two roles, as the ad stacks of phone games do:
// the ad manager side (initialise with the app key, ask for and show rewarded videos and
// interstitials, load and show a banner, the rewarded result) and the mediation side (opened
// and closed notifications, banner loaded or failed, impression data with revenue).
//
// Every engine has one current service (AdServices::Current()): our in-game service
// (GameAdService) unless a test installs its own with AdServices::Use() before Boot(). All
// calls and notifications happen on the main thread; the service is ticked once per frame
// with the unscaled frame time, so ads keep counting down while the game's time stands still.
#include "game/Framework/MyEvent.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Kaldor::Services {

class GameAdService;

enum class RewardedAdResult { Failed, Skipped, Finished };

struct AdError {
    int code = 0;
    std::string message;
};

struct ImpressionData {
    std::string adNetwork;         // the network that served the ad
    std::string instanceName;      // the placement instance
    std::string adUnit;            // "interstitial", "rewarded_video", "banner"
    std::optional<double> revenue; // USD
};

class IAdService {
public:
    virtual ~IAdService() = default;

    // ---- ad manager side
    virtual void Initialize(std::string_view appKey) = 0;
    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual void ShowRewardedVideo() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial() = 0;
    virtual void LoadBanner() = 0;
    virtual void ShowBanner() = 0;
    /// Once per frame, with the unscaled frame time.
    virtual void Tick(float /*unscaledDeltaTime*/) {}

    /// The service can serve ads.
    MyEventSystem::MyEvent<>& OnInitialized() { return _onInitialized; }
    /// A requested ad (the banner) is loaded.
    MyEventSystem::MyEvent<>& OnAdLoaded() { return _onAdLoaded; }
    /// One callback for the outcome of every rewarded video shown.
    void SetRewardedResultCallback(std::function<void(RewardedAdResult)> callback) {
        _rewardedResult = std::move(callback);
    }

    // ---- mediation side
    MyEventSystem::MyEvent<>& OnInterstitialOpened() { return _onInterstitialOpened; }
    MyEventSystem::MyEvent<>& OnInterstitialClosed() { return _onInterstitialClosed; }
    MyEventSystem::MyEvent<>& OnRewardedOpened() { return _onRewardedOpened; }
    MyEventSystem::MyEvent<>& OnRewardedClosed() { return _onRewardedClosed; }
    MyEventSystem::MyEvent<>& OnBannerLoaded() { return _onBannerLoaded; }
    MyEventSystem::MyEvent<AdError>& OnBannerLoadFailed() { return _onBannerLoadFailed; }
    MyEventSystem::MyEvent<ImpressionData>& OnImpressionTracked() { return _onImpressionTracked; }

protected:
    void ReportRewardedResult(RewardedAdResult result) {
        if (auto callback = _rewardedResult) callback(result);
    }

private:
    MyEventSystem::MyEvent<> _onInitialized, _onAdLoaded;
    MyEventSystem::MyEvent<> _onInterstitialOpened, _onInterstitialClosed, _onRewardedOpened,
        _onRewardedClosed, _onBannerLoaded;
    MyEventSystem::MyEvent<AdError> _onBannerLoadFailed;
    MyEventSystem::MyEvent<ImpressionData> _onImpressionTracked;
    std::function<void(RewardedAdResult)> _rewardedResult;
};

/// The current engine's ad service.
class AdServices {
public:
    AdServices() = delete;
    /// The service of the current engine, created on first use (our in-game service, with the
    /// settings asset "KaldorBase/Services/AdService").
    static IAdService& Current();
    static std::shared_ptr<IAdService> CurrentShared();
    /// The current service when it is our in-game one (created on first use like Current), null
    /// when another is installed.
    static GameAdService* Game();
    /// Installs a service for the current engine (before Boot, so the managers pick it up).
    static void Use(std::shared_ptr<IAdService> service);
};

/// Whether the game's sound is muted because an ad is on screen. The audio side reads
/// IsMuted() or listens to OnMutedChanged and silences its output meanwhile; the ad service
/// sets it when a full-screen ad opens and clears it when the ad closes.
class AdSoundMute {
public:
    AdSoundMute() = delete;
    static bool IsMuted();
    static void SetMuted(bool muted);
    /// Raised with the new state on every change.
    static MyEventSystem::MyEvent<bool>& OnMutedChanged() { return _onMutedChanged; }

private:
    static constinit inline MyEventSystem::MyEvent<bool> _onMutedChanged;
};

} // namespace Kaldor::Services
