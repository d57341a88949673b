#pragma once
// A scripted ad service: answers what the test sets, counts the calls, and raises the
// notifications when the test says so.
#include "game/Services/AdService.h"

#include <string>

namespace game_testing {

class FakeAdService final : public Kaldor::Services::IAdService {
public:
    bool rewardedAvailable = false;
    bool interstitialReady = false;
    int initializeCalls = 0;
    std::string appKey;
    int showRewardedCalls = 0;
    int showInterstitialCalls = 0;
    int loadBannerCalls = 0;
    int showBannerCalls = 0;

    void Initialize(std::string_view key) override {
        ++initializeCalls;
        appKey = std::string(key);
    }
    bool IsRewardedVideoAvailable() const override { return rewardedAvailable; }
    void ShowRewardedVideo() override { ++showRewardedCalls; }
    bool IsInterstitialReady() const override { return interstitialReady; }
    void ShowInterstitial() override { ++showInterstitialCalls; }
    void LoadBanner() override { ++loadBannerCalls; }
    void ShowBanner() override { ++showBannerCalls; }

    void CompleteInitialization() { OnInitialized().Invoke(); }
    void FinishRewarded(Kaldor::Services::RewardedAdResult result) { ReportRewardedResult(result); }
    /// Opened, then (optionally) closed, as the mediation side reports them.
    void OpenInterstitial() { OnInterstitialOpened().Invoke(); }
    void CloseInterstitial() { OnInterstitialClosed().Invoke(); }
};

} // namespace game_testing
