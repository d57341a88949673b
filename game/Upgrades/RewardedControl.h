#pragma once
// The controllers of the rewarded buttons: every reward bought with an ad (a free upgrade level,
// an offer's boost, quick sell) is asked for through one of them. They share one protocol for
// asking the ad manager and reporting the outcome, and differ in when their button shows:
//
//   RewardedControl        beside an upgrade button: shows (pulsing) once the ad manager's first
//                          timer is up, its own waiting time ("UpgradeRewardedFrequency", real
//                          time, restarted after any rewarded payout) has passed and its owner
//                          allows it; in offer mode (`isOffer`) whenever ShowControl runs.
//   OfferPopUpRewarded     on the offer pop-up: always shown with it, pulsing from its first frame.
//   PlayerRewardedControl  quick sell: no visuals; PlayerPopUp forwards the world tap.
//
// The reward is the owner's: `onRewardedSuccessful` / `onRewardedFailed` are bound in content to
// the owner's handlers (UpgradeButton.RewardedSuccessful, OfferPopUp.RewardedSuccessful...).
// A tap while any rewarded ad plays does nothing; with no ad to show the global notice says why
// ("AD IS NOT READY!" online, "NO INTERNET CONNECTION!" offline) and neither event is raised.
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiEvent.h"

#include <limits>
#include <string>

/// The protocol and rewarded-ad tracking the three controllers share.
class RewardedControlBase : public engine::Component {
public:
    /// Raised when the ad paid out, or when it failed (bound in content to the owner).
    engine::UiEvent<> onRewardedSuccessful;
    engine::UiEvent<> onRewardedFailed;

    void Serialize(engine::Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

    /// The tap: asks the ad manager for a rewarded ad (see the header comment).
    void RewardedButton();
    bool AnyRewardedIsPlaying() const { return _anyRewardedIsPlaying; }

    virtual void OnAnyRewardedBegin() { _anyRewardedIsPlaying = true; }
    virtual void OnAnyRewardedSucceeded() { _anyRewardedIsPlaying = false; }
    virtual void OnAnyRewardedFailed() { _anyRewardedIsPlaying = false; }

protected:
    /// The pulse of a shown button: 1.05, 1, 1.15, 1, a half-second pause, for ever.
    static engine::Tween Pulse(engine::Transform* target);
    virtual void Subscribe();
    virtual void Unsubscribe();

    bool _anyRewardedIsPlaying = false;
};

class RewardedControl final : public RewardedControlBase {
public:
    CF_COMPONENT_NAME("RewardedControl")

    /// Scene setting, not read.
    std::string remoteKey;
    engine::Handle<engine::GameObject> buttonGo;
    engine::Handle<engine::Transform> buttonTrans;
    bool isOffer = false;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// The owner's permission to offer the reward now; visibility is re-evaluated on a change.
    void CanShowFree(bool value);
    /// Restarts the waiting time.
    void ResetTimer();
    void ShowControl();
    void OnCanShowRewarded();
    void OnAnyRewardedSucceeded() override;

    bool IsShown() const;
    bool CanShowFreeValue() const { return _canShowFree; }
    bool TimeIsUp() const { return _timeIsUp; }
    bool RewardedFirstTimerIsUp() const { return _rewardedFirstTimerIsUp; }
    float ShowTime() const { return _showTime; }

protected:
    void Subscribe() override;
    void Unsubscribe() override;

private:
    bool _canShowFree = false;
    bool _timeIsUp = false;
    float _showTime = std::numeric_limits<float>::max();
    float _showFrequency = 0.f;
    bool _rewardedFirstTimerIsUp = false;
    engine::Tween _buttonSequence;
};

class OfferPopUpRewarded final : public RewardedControlBase {
public:
    CF_COMPONENT_NAME("OfferPopUpRewarded")

    engine::Handle<engine::Transform> buttonTrans;

    void Serialize(engine::Fields& f) override;
    void Start() override { Show(); }
    void OnDestroy() override { _buttonSequence.Kill(); }
    /// Starts the pulse.
    void Show();

private:
    engine::Tween _buttonSequence;
};

class PlayerRewardedControl final : public RewardedControlBase {
public:
    CF_COMPONENT_NAME("PlayerRewardedControl")
};
