#pragma once
// One upgrade on a screen panel: its title, level ("LEVEL 3") and price (short form, "MAX" once
// maxed). A tap buys the next level when the player can pay; when they cannot, the attached
// rewarded control may offer the level for an ad while the panel is open. An arrow flies up
// after every level gained.
//
// Settings (content): `upgradeKey`, `title`, `rewardedControl`, `button` (its object is shown and
// hidden with the panel), `titleText`, `levelText`, `priceText`, `backgroundImage` / `buttonImage`
// / `icon` with their on and off sprites, `buttonOnColor` / `buttonOffColor` (tints of the button
// face), `arrow`, `arrowStartY`, `arrowTargetY`. The button's tap is bound to
// UpgradeButton.UpgradeTap, the rewarded control's events to RewardedSuccessful / RewardedFailed.
//
// The panel shows and hides its buttons through the game canvas (ShowButton / CloseButton).
#include "engine/content/Registry.h"
#include "engine/core/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/Framework/MyEvent.h"
#include "game/Utilities/BigInteger.h"

#include <string>
#include <string_view>

class RewardedControl;

class UpgradeButton final : public engine::Component {
public:
    CF_COMPONENT_NAME("UpgradeButton")

    std::string upgradeKey;
    std::string title;
    engine::Handle<RewardedControl> rewardedControl;
    engine::Handle<engine::Button> button;
    engine::Handle<engine::Text> titleText, levelText, priceText;
    engine::Handle<engine::Image> backgroundImage;
    std::string bgOnSprite, bgOffSprite;
    engine::Handle<engine::Image> buttonImage;
    std::string buttonOn, buttonOff;
    engine::Color buttonOnColor = engine::Color::White();
    engine::Color buttonOffColor = engine::Color::White();
    engine::Handle<engine::Image> icon;
    std::string iconOn, iconOff;
    engine::Handle<engine::RectTransform> arrow;
    float arrowStartY = 0.f;
    float arrowTargetY = 0.f;

    /// Seconds (real time) between a money change and the refresh it causes: by then a purchase
    /// that spent the money has stored its new level.
    static constexpr float MoneyRefreshDelay = 0.05f;

    /// Raised with `upgradeKey` after every free upgrade.
    MyEventSystem::MyEvent<std::string>& OnExecute() { return _onExecute; }

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void ShowButton();
    void CloseButton();
    /// Buys (false) or grants (true) the next level.
    void Upgrade(bool isRewarded);
    /// The button's tap: Upgrade(false).
    void UpgradeTap() { Upgrade(false); }
    void RewardedSuccessful();
    void RewardedFailed() {}
    void Execute();
    void UpdateTexts(bool isOpen);
    void MoneyChanged(BigInteger money);

    bool IsOpen() const { return _isOpen; }
    /// What the free-upgrade report is called for a key ("Player_CollectSpeed"), empty for others.
    static std::string_view RewardedName(std::string_view upgradeKey);

private:
    void ApplyLook(bool on);
    void RefreshAfterMoney(BigInteger money);

    engine::Tween _arrowTween;
    bool _isOpen = false;
    MyEventSystem::MyEvent<std::string> _onExecute;
};
