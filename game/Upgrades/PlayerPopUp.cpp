/*
 * Shows a timed quick-sell pop-up beside the object it is attached to and turns presses on its
 * in-world button into a rewarded request. FixedUpdate runs two countdowns: a first wait,
 * remembered for good once it is over, and the display time set by Activate, which does nothing
 * before that wait has ended. LateUpdate keeps the holder in place, while Update tests each new
 * press with a raycast. RewardedSuccessful announces the accepted reward and hides the pop-up.
 */
#include "game/Upgrades/PlayerPopUp.h"

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UiEvent.h"
#include "game/Framework/MyPrefs.h"
#include "game/Services/Analytics.h"
#include "game/Services/RemoteManager.h"
#include "game/Upgrades/RewardedControl.h"
#include "game/Upgrades/UpgradeChannels.h"

#include <glm/geometric.hpp>

using Wexa::Utilities::MyPrefs;

CF_REGISTER_COMPONENT(PlayerPopUp);
CF_REGISTER_UI_METHOD(PlayerPopUp, RewardedSuccessful);
CF_REGISTER_UI_METHOD(PlayerPopUp, RewardedFailed);

void PlayerPopUp::Serialize(engine::Fields& f) {
    f("holder", holder)("timer", timer)("playerRewardedControl", playerRewardedControl)(
        "layerMask", layerMask)("holderOffset", holderOffset);
}

void PlayerPopUp::Awake() {
    if (auto* h = holder.Get()) {
        h->SetActive(false);
        // Moves the holder up to this object's parent, keeping its world placement, so this
        // object's own rotation and scale no longer affect it. LateUpdate has to carry the
        // position over in return.
        h->transform()->SetParent(transform()->Parent(), true);
    }
}

void PlayerPopUp::LateUpdate() {
    if (auto* h = holder.Get(); h && _isActive)
        h->transform()->SetPosition(transform()->Position() + holderOffset);
}

void PlayerPopUp::Start() {
    // A stored 1 means that the first wait ended in an earlier session or scene. Progress within
    // the wait is not stored, so an unfinished wait starts again in full.
    if (MyPrefs::GetInt(FirstTimeKey, 0) == 1)
        _firstTimerIsUp = true;
    else
        _firstTimer = static_cast<float>(RemoteManager::GetQuickSellFirstShowTime());
    _started = true;
}

// A call while the pop-up is already showing is ignored and does not extend its time.
void PlayerPopUp::Activate() {
    if (!_firstTimerIsUp || _isActive) return;
    _showDuration = _maxTimerValue = static_cast<float>(RemoteManager::GetQuickSellPopUpDuration());
    // This value is the divisor for the timer bar. The negated test catches zero, negative values
    // and NaN alike. _showDuration keeps the configured value, so a duration of 0 closes the
    // pop-up on the next physics step.
    if (!(_maxTimerValue > 0.f)) _maxTimerValue = 1.f;
    _isActive = true;
    _shownFrame = engine::Time::FrameCount();
    if (auto* h = holder.Get()) {
        h->SetActive(true);
        // Placed and turned right away, so it does not first appear where it was last shown.
        h->transform()->SetPosition(transform()->Position() + holderOffset);
    }
    FaceCamera();
}

void PlayerPopUp::Deactivate() {
    _isActive = false;
    if (auto* h = holder.Get()) h->SetActive(false);
    // Refilled so that the next showing starts with a full bar.
    if (auto* t = timer.Get()) t->SetFillAmount(1.f);
}

void PlayerPopUp::FaceCamera() {
    auto* h = holder.Get();
    auto* camera = engine::Camera::Main();
    if (!h || !camera) return;
    // Turned like the camera, so the pop-up reads flat on the screen.
    h->transform()->SetRotation(camera->transform()->Rotation());
}

void PlayerPopUp::FixedUpdate() {
    if (!_started) return;
    const float dt = engine::Time::FixedDeltaTime();
    if (!_firstTimerIsUp) {
        _firstTimer -= dt;
        if (_firstTimer <= 0.f) {
            _firstTimerIsUp = true;
            MyPrefs::SetInt(FirstTimeKey, 1);
        }
    }
    if (!_isActive) return;
    FaceCamera();
    _showDuration -= dt;
    // With a duration of 10 s, the bar stands at 0.75 after 2.5 s. The last step can take the
    // remaining time below zero, hence the clamp.
    if (auto* t = timer.Get()) t->SetFillAmount(std::max(0.f, _showDuration / _maxTimerValue));
    if (_showDuration <= 0.f) Deactivate();
}

// Returns where the left mouse button or the first touch went down this frame, or nothing if
// neither did. The mouse is checked first.
std::optional<engine::Vector2> PlayerPopUp::PrimaryPressThisFrame() {
    using engine::Input;
    int pointer = 0;
    engine::Vector2 fallback{0.f};
    if (Input::GetMouseButtonDown(0)) {
        pointer = engine::MousePointerId;
        fallback = Input::MousePosition();
    } else if (Input::TouchCount() > 0 && Input::GetTouch(0).phase == engine::TouchPhase::Began) {
        const engine::Touch first = Input::GetTouch(0);
        pointer = first.fingerId;
        fallback = first.position;
    } else {
        return std::nullopt;
    }
    // The frame's touch or mouse position is where the pointer is at the end of the frame; the
    // press happened where its last down event of the frame was.
    std::optional<engine::Vector2> at;
    // The loop runs to the end on purpose: each matching down event overwrites the one before it,
    // so the last one wins. Without a match the fallback position is used.
    for (const engine::RawPointerEvent& e : engine::Engine::Get().InputData().FrameEvents())
        if (e.pointerId == pointer && e.kind == engine::RawPointerEvent::Kind::Down) at = e.position;
    return at ? *at : fallback;
}

bool PlayerPopUp::PressTakesButton(engine::Vector2 screenPoint) const {
    auto* camera = engine::Camera::Main();
    if (!camera) return false;
    engine::RaycastHit hit;
    // Trigger colliders count as hits. The collider that the ray reports must itself carry the
    // tag, so another one in front of the button on the same layers blocks the press.
    return engine::Physics::Raycast(camera->ScreenPointToRay(screenPoint), hit, TapDistance, layerMask,
                                    engine::QueryTriggerInteraction::Collide) &&
           hit.collider && hit.collider->CompareTag("OfferButton");
}

void PlayerPopUp::Update() {
    // The tap test runs every frame, shown or not: while hidden its button is not in the world.
    // A press in the frame the pop-up comes up was aimed at what was there before it.
    if (_isActive && engine::Time::FrameCount() == _shownFrame) return;
    const auto press = PrimaryPressThisFrame();
    // The press just starts the request; the reward is announced in RewardedSuccessful.
    if (press && PressTakesButton(*press))
        if (auto* control = playerRewardedControl.Get()) control->RewardedButton();
}

void PlayerPopUp::RewardedSuccessful() {
    PlayerRewards::OnQuickSellAccepted().Invoke();
    Analytics::Rewarded("QuickSell");
    // Also clears _isActive, without which a later Activate would be ignored.
    Deactivate();
}
