#pragma once
// The screen pop-up that offers an in-game offer's boost for a rewarded ad, and the timer badges
// of running boosts (one per kind, a spinning background and the time left as "00:27").
//
//   OfferPopUp::Instance()->ShowPopUp(OfferType::CollectSpeed, offer);   // the player walked in
//   OfferPopUp::Instance()->OpenOfferTimerPopUp(OfferType::CollectSpeed); // a boost started
//
// Accepting (the rewarded button's success, bound to OfferPopUp.RewardedSuccessful) reports
// "rw_Offer<Kind>", hands the boost to the player through PlayerRewards::OnBoostAccepted, closes
// the pop-up and ends the offer.
#include "engine/content/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/Framework/Singleton.h"
#include "game/Upgrades/OfferType.h"

#include <string>

class InGameOffer;

class OfferPopUp final : public Singleton<OfferPopUp> {
public:
    CF_COMPONENT_NAME("OfferPopUp")

    engine::Handle<engine::GameObject> popUp;
    engine::Handle<engine::Button> button;
    engine::Handle<engine::Image> image;
    engine::Handle<engine::Text> title;
    engine::Handle<engine::Image> icon;
    std::string characterSpeedIcon, collectSpeedIcon, stackCapacityIcon;
    engine::Handle<engine::GameObject> characterSpeedTimerPopUp, collectSpeedTimerPopUp,
        collectCapacityTimerPopUp;
    engine::Handle<engine::RectTransform> characterSpeedTimerPopUpBackground,
        collectSpeedTimerPopUpBackground, collectCapacityTimerPopUpBackground;
    engine::Handle<engine::Text> characterSpeedTimerPopUpText, collectSpeedTimerPopUpText,
        collectCapacityTimerPopUpText;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void OnDestroy() override;

    void ShowPopUp(OfferType type, InGameOffer* offerObj);
    void ClosePopUp();
    void RewardedSuccessful();
    void RewardedFailed() {}
    void OpenOfferTimerPopUp(OfferType type);
    void SetTimerText(float time);
    void CloseOfferTimerPopUp();

    bool IsPopUpShowing() const;
    OfferType Type() const { return _type; }
    const std::string& EventKey() const { return _eventKey; }
    InGameOffer* OfferObject() const { return _offerObject.Get(); }
    /// "MM:SS" of a time in seconds: whole minutes, and the rest rounded (halves to even).
    static std::string TimerText(float time);
    /// The pop-up's title for a kind ("UNLIMITED\nCAPACITY", "x5\nCOLLECT SPEED"...).
    static std::string TitleOf(OfferType type);

private:
    engine::Handle<InGameOffer> _offerObject;
    OfferType _type = OfferType::None;
    std::string _eventKey;
    engine::Tween _spin[3];
};
