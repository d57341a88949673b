/*
 * Asks the ad manager for rewarded ads on behalf of the buttons that offer a reward, and decides
 * when the free-upgrade button is on screen. Enabling a control subscribes it to the ad manager's
 * shared events, so it knows when an ad is playing even if another control asked for it. The ad's
 * outcome comes back through the two content-bound events. The timed control weighs three
 * conditions in ShowControl, which checks them together as each one comes true; Awake has to read
 * the waiting time before Start arms the timer with it.
 */
#include "game/Upgrades/RewardedControl.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/Services/AdManager.h"
#include "game/Services/GlobalCanvas.h"
#include "game/Services/RemoteManager.h"

CF_REGISTER_COMPONENT(RewardedControl);
CF_REGISTER_COMPONENT(OfferPopUpRewarded);
CF_REGISTER_COMPONENT(PlayerRewardedControl);
CF_REGISTER_UI_METHOD(RewardedControl, RewardedButton);
CF_REGISTER_UI_METHOD(OfferPopUpRewarded, RewardedButton);
CF_REGISTER_UI_METHOD(PlayerRewardedControl, RewardedButton);

// ---- the shared protocol ---------------------------------------------------------------------

void RewardedControlBase::Serialize(engine::Fields& f) {
    f("onRewardedSuccessful", onRewardedSuccessful)("onRewardedFailed", onRewardedFailed);
}

void RewardedControlBase::OnEnable() {
    Subscribe();
}
void RewardedControlBase::OnDisable() {
    Unsubscribe();
}

// The listeners name base-class methods, but these are virtual, so an override such as
// RewardedControl::OnAnyRewardedSucceeded is what runs. An override of Subscribe must call this
// one and have its mirror in Unsubscribe, or a disabled control would go on listening.
void RewardedControlBase::Subscribe() {
    AdManager::OnAnyRewardedBegin().AddListener(this, &RewardedControlBase::OnAnyRewardedBegin);
    AdManager::OnAnyRewardedSucceeded().AddListener(this, &RewardedControlBase::OnAnyRewardedSucceeded);
    AdManager::OnAnyRewardedFailed().AddListener(this, &RewardedControlBase::OnAnyRewardedFailed);
}

void RewardedControlBase::Unsubscribe() {
    AdManager::OnAnyRewardedBegin().RemoveListener(this, &RewardedControlBase::OnAnyRewardedBegin);
    AdManager::OnAnyRewardedSucceeded().RemoveListener(this, &RewardedControlBase::OnAnyRewardedSucceeded);
    AdManager::OnAnyRewardedFailed().RemoveListener(this, &RewardedControlBase::OnAnyRewardedFailed);
}

void RewardedControlBase::RewardedButton() {
    if (_anyRewardedIsPlaying) return;
    auto* ads = AdManager::Instance();
    if (ads && ads->CanPlayRewarded()) {
        // The callbacks may outlive this control (a scene reload while the ad plays).
        engine::Handle<RewardedControlBase> self(this);
        ads->PlayRewarded(
            [self] {
                if (auto* c = self.Get()) c->onRewardedSuccessful.Invoke();
            },
            [self] {
                if (auto* c = self.Get()) c->onRewardedFailed.Invoke();
            });
        return;
    }
    if (engine::Application::InternetReachability() != engine::NetworkReachability::NotReachable)
        GlobalCanvas::ShowNoAds();
    else
        GlobalCanvas::ShowNoInternet();
}

// One round lasts 1 second: 0.15 + 0.1 + 0.15 + 0.1 of scaling, then the 0.5 pause. The loop has
// no end, so the caller must keep the returned tween and kill it. A null target gives an empty
// tween.
engine::Tween RewardedControlBase::Pulse(engine::Transform* target) {
    using engine::Ease;
    using engine::Tweens;
    if (!target) return {};
    // A pulse killed in mid-swing can leave the scale at, say, 1.1, so a new one first goes back
    // to 1.
    target->SetLocalScale(engine::Vector3(1.f));
    return Tweens::Sequence()
        .Append(Tweens::Scale(target, 1.05f, 0.15f).SetEase(Ease::Flash))
        .Append(Tweens::Scale(target, 1.f, 0.1f).SetEase(Ease::Flash))
        .Append(Tweens::Scale(target, 1.15f, 0.15f).SetEase(Ease::Flash))
        .Append(Tweens::Scale(target, 1.f, 0.1f).SetEase(Ease::Flash))
        .AppendInterval(0.5f)
        .SetLoops(-1, engine::LoopType::Restart)
        .SetTarget(target);
}

// ---- RewardedControl -------------------------------------------------------------------------

void RewardedControl::Serialize(engine::Fields& f) {
    RewardedControlBase::Serialize(f);
    f("remoteKey", remoteKey)("buttonGo", buttonGo)("buttonTrans", buttonTrans)("isOffer", isOffer);
}

void RewardedControl::Awake() {
    // An offer's button keeps the state it has in the scene; the others stay hidden until
    // ShowControl finds its conditions met.
    if (!isOffer)
        if (auto* go = buttonGo.Get()) go->SetActive(false);
    _showFrequency = static_cast<float>(RemoteManager::GetRewardedFrequency());
}

void RewardedControl::Start() {
    // The first timer may have run out before this control subscribed, and its event would then be
    // missed, so the state is read here too.
    if (const auto* ads = AdManager::Instance()) _rewardedFirstTimerIsUp = ads->RewardedFirstTimerIsUp();
    ResetTimer();
}

void RewardedControl::OnDestroy() {
    _buttonSequence.Kill();
}

void RewardedControl::Subscribe() {
    RewardedControlBase::Subscribe();
    AdManager::OnRewardedFirstTimerIsUp().AddListener(this, &RewardedControl::OnCanShowRewarded);
}

void RewardedControl::Unsubscribe() {
    RewardedControlBase::Unsubscribe();
    AdManager::OnRewardedFirstTimerIsUp().RemoveListener(this, &RewardedControl::OnCanShowRewarded);
}

// With a frequency of 60, a reset at second 100 sets the deadline to 160. Until Start makes the
// first call, _showTime is the largest float, so Update cannot reach it.
void RewardedControl::ResetTimer() {
    _timeIsUp = false;
    _showTime = engine::Time::RealtimeSinceStartup() + _showFrequency;
}

void RewardedControl::CanShowFree(bool value) {
    if (value == _canShowFree) return;
    _canShowFree = value;
    ShowControl();
}

void RewardedControl::Update() {
    // A deadline that passes during an ad is acted on afterwards: a failed ad lets Update raise
    // _timeIsUp, while a paid-out one has already moved the deadline on.
    if (_anyRewardedIsPlaying || _timeIsUp) return;
    if (engine::Time::RealtimeSinceStartup() >= _showTime) {
        _timeIsUp = true;
        ShowControl();
    }
}

void RewardedControl::OnCanShowRewarded() {
    if (_rewardedFirstTimerIsUp) return;
    _rewardedFirstTimerIsUp = true;
    ShowControl();
}

// _canShowFree is left as it was, so the button returns without a new call from the owner once the
// new wait is over.
void RewardedControl::OnAnyRewardedSucceeded() {
    RewardedControlBase::OnAnyRewardedSucceeded();
    // Whichever control's ad it was: every upgrade's free offer waits its full time again.
    if (auto* go = buttonGo.Get()) go->SetActive(false);
    _buttonSequence.Kill();
    ResetTimer();
}

bool RewardedControl::IsShown() const {
    const auto* go = buttonGo.Get();
    return go && go->ActiveSelf();
}

void RewardedControl::ShowControl() {
    auto* go = buttonGo.Get();
    if (isOffer) {
        if (go) go->SetActive(true);
    } else {
        const bool visible = _rewardedFirstTimerIsUp && _timeIsUp && _canShowFree;
        // A button already in the right state is left alone, which keeps a running pulse from
        // starting over.
        if (!go || go->ActiveSelf() == visible) return;
        go->SetActive(visible);
        _buttonSequence.Kill();
        if (!visible) return;
    }
    _buttonSequence.Kill();
    _buttonSequence = Pulse(buttonTrans.Get());
}

// ---- OfferPopUpRewarded ----------------------------------------------------------------------

void OfferPopUpRewarded::Serialize(engine::Fields& f) {
    RewardedControlBase::Serialize(f);
    f("buttonTrans", buttonTrans);
}

void OfferPopUpRewarded::Show() {
    // Without this, a second call would leave two endless pulses scaling the same transform.
    _buttonSequence.Kill();
    _buttonSequence = Pulse(buttonTrans.Get());
}
