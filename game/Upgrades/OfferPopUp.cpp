/*
 * Drives two separate pieces of UI: the offer pop-up and the badges of running boosts. ShowPopUp
 * records the kind, the event key and a handle to the offer, and RewardedSuccessful later acts on
 * those three. ClosePopUp hides the pop-up but keeps them, which matters because the accept path
 * closes first and ends the offer afterwards. The badges have their own calls to open, update and
 * close, and one spin tween per kind.
 */
#include "game/Upgrades/OfferPopUp.h"

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/ui/UiEvent.h"
#include "game/Services/Analytics.h"
#include "game/Services/RemoteManager.h"
#include "game/Upgrades/InGameOffer.h"
#include "game/Upgrades/UpgradeChannels.h"

#include <cmath>
#include <cstdio>

CF_REGISTER_COMPONENT(OfferPopUp);
CF_REGISTER_UI_METHOD(OfferPopUp, ClosePopUp);
CF_REGISTER_UI_METHOD(OfferPopUp, RewardedSuccessful);
CF_REGISTER_UI_METHOD(OfferPopUp, RewardedFailed);

namespace {
// An unset or expired handle is skipped, so a layout that lacks some of these parts still works.
void SetActive(const engine::Handle<engine::GameObject>& h, bool on) {
    if (auto* go = h.Get()) go->SetActive(on);
}
} // namespace

void OfferPopUp::Serialize(engine::Fields& f) {
    f("popUp", popUp)("button", button)("image", image)("title", title)("icon", icon)(
        "characterSpeedIcon", characterSpeedIcon)("collectSpeedIcon", collectSpeedIcon)(
        "stackCapacityIcon", stackCapacityIcon)("characterSpeedTimerPopUp", characterSpeedTimerPopUp)(
        "collectSpeedTimerPopUp", collectSpeedTimerPopUp)(
        "collectCapacityTimerPopUp", collectCapacityTimerPopUp)("characterSpeedTimerPopUpBackground",
                                                                characterSpeedTimerPopUpBackground)(
        "collectSpeedTimerPopUpBackground", collectSpeedTimerPopUpBackground)(
        "collectCapacityTimerPopUpBackground",
        collectCapacityTimerPopUpBackground)("characterSpeedTimerPopUpText", characterSpeedTimerPopUpText)(
        "collectSpeedTimerPopUpText", collectSpeedTimerPopUpText)("collectCapacityTimerPopUpText",
                                                                  collectCapacityTimerPopUpText);
}

void OfferPopUp::Awake() {
    Singleton<OfferPopUp>::Awake();
    if (!IsRegisteredInstance()) return;
    // The pop-up object, button and image are switched together here, in ShowPopUp and in
    // ClosePopUp; a change to one place has to be made in all three.
    SetActive(popUp, false);
    if (auto* b = button.Get()) b->SetEnabled(false);
    if (auto* i = image.Get()) i->SetEnabled(false);
    SetActive(characterSpeedTimerPopUp, false);
    SetActive(collectSpeedTimerPopUp, false);
    SetActive(collectCapacityTimerPopUp, false);
}

void OfferPopUp::OnDestroy() {
    // The spins loop without end, so they have to be stopped explicitly.
    for (auto& t : _spin)
        t.Kill();
}

std::string OfferPopUp::TitleOf(OfferType type) {
    switch (type) {
    case OfferType::StackCapacity:
        return "UNLIMITED\nCAPACITY";
    case OfferType::CollectSpeed:
        // The ratio is rounded up to a whole number for display: 1.5 reads "x2" while 5 stays
        // "x5". The boost itself does not use this rounded value.
        return "x" + std::to_string(static_cast<int>(std::ceil(RemoteManager::GetCollectSpeedRatio()))) +
               "\nCOLLECT SPEED";
    case OfferType::CharacterSpeed:
        return "x" + std::to_string(static_cast<int>(std::ceil(RemoteManager::GetCharacterSpeedRatio()))) +
               "\nMOVE SPEED";
    case OfferType::None:
        break;
    }
    return {};
}

void OfferPopUp::ShowPopUp(OfferType type, InGameOffer* offerObj) {
    switch (type) {
    case OfferType::StackCapacity:
        // Kept for RewardedSuccessful, which reports this key when the offer is accepted.
        _eventKey = "OfferStackCapacity";
        if (auto* i = icon.Get()) i->sprite = stackCapacityIcon;
        break;
    case OfferType::CollectSpeed:
        _eventKey = "OfferCollectSpeed";
        if (auto* i = icon.Get()) i->sprite = collectSpeedIcon;
        break;
    case OfferType::CharacterSpeed:
        _eventKey = "OfferCharacterSpeed";
        if (auto* i = icon.Get()) i->sprite = characterSpeedIcon;
        break;
    case OfferType::None:
        break;
    }
    if (auto* t = title.Get(); t && type != OfferType::None) t->text = TitleOf(type);
    // A handle, since the offer can expire while the pop-up is open. The expiring offer also
    // compares itself with this handle to decide whether to close the pop-up.
    _offerObject = engine::Handle<InGameOffer>(offerObj);
    _type = type;
    if (auto* b = button.Get()) b->SetEnabled(true);
    if (auto* i = image.Get()) i->SetEnabled(true);
    SetActive(popUp, true);
}

void OfferPopUp::ClosePopUp() {
    SetActive(popUp, false);
    if (auto* b = button.Get()) b->SetEnabled(false);
    if (auto* i = image.Get()) i->SetEnabled(false);
}

bool OfferPopUp::IsPopUpShowing() const {
    const auto* p = popUp.Get();
    return p && p->ActiveSelf();
}

// The boost is granted from the recorded kind, not from the offer object. If the offer has run out
// and is gone by the time the reward arrives, the player still gets the boost and just the last
// step is skipped.
void OfferPopUp::RewardedSuccessful() {
    Analytics::Rewarded(_eventKey);
    PlayerRewards::OnBoostAccepted().Invoke(_type);
    ClosePopUp();
    if (auto* offer = _offerObject.Get()) offer->DestroyOfferObject();
}

void OfferPopUp::OpenOfferTimerPopUp(OfferType type) {
    // Slot in _spin: 0 for character speed, 1 for collect speed, 2 for capacity. None returns
    // before the -1 could be used as an index.
    int index = -1;
    engine::RectTransform* background = nullptr;
    switch (type) {
    case OfferType::CharacterSpeed:
        index = 0;
        SetActive(characterSpeedTimerPopUp, true);
        background = characterSpeedTimerPopUpBackground.Get();
        break;
    case OfferType::CollectSpeed:
        index = 1;
        SetActive(collectSpeedTimerPopUp, true);
        background = collectSpeedTimerPopUpBackground.Get();
        break;
    case OfferType::StackCapacity:
        index = 2;
        SetActive(collectCapacityTimerPopUp, true);
        background = collectCapacityTimerPopUpBackground.Get();
        break;
    case OfferType::None:
        return;
    }
    // A badge without a background is still shown, it just does not spin.
    if (!background) return;
    auto* t = background->transform();
    // x and y are passed back unchanged so that the tween turns z alone. From z = 0 the first loop
    // ends at 180, and the Incremental loop goes on from there to 360 instead of jumping back.
    const engine::Vector3 euler = t->LocalEulerAngles();
    // Opening a badge again replaces its spin; otherwise two tweens would turn the same transform.
    _spin[index].Kill();
    // A steady 45 degrees a second about the badge's own z axis.
    _spin[index] =
        engine::Tweens::LocalRotate(t, {euler.x, euler.y, 180.f}, 4.f, engine::RotateMode::FastBeyond360)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Incremental);
}

// For 87.4 s the minutes are floor(1.457) = 1 and the rest 27.4 rounds to 27, giving "01:27". A
// rest of 26.5 becomes 26 and one of 27.5 becomes 28.
std::string OfferPopUp::TimerText(float time) {
    const int minutes = static_cast<int>(std::floor(time / 60.f));
    const int seconds = static_cast<int>(engine::Mathf::RoundHalfToEven(std::fmod(time, 60.f)));
    // Two ints take at most 11 characters each, so with the colon and the terminator 32 bytes are
    // enough.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
    return buf;
}

// Writes the same text to all three badges, shown or hidden, so the caller does not have to name a
// kind.
void OfferPopUp::SetTimerText(float time) {
    const std::string text = TimerText(time);
    for (auto* h :
         {&characterSpeedTimerPopUpText, &collectSpeedTimerPopUpText, &collectCapacityTimerPopUpText})
        if (auto* t = h->Get()) t->text = text;
}

// Closes every badge at once, whichever kinds were open, and stops their spins.
void OfferPopUp::CloseOfferTimerPopUp() {
    SetActive(characterSpeedTimerPopUp, false);
    SetActive(collectSpeedTimerPopUp, false);
    SetActive(collectCapacityTimerPopUp, false);
    for (auto& t : _spin)
        t.Kill();
}
