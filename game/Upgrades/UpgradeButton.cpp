/*
 * Keeps one upgrade's button in step with its stored level and the player's money, and carries out
 * the purchase or the free grant. UpdateTexts redraws level and price when the panel opens or
 * closes and after an upgrade, while RefreshAfterMoney picks the on or off look shortly after a
 * money change. Both also decide whether the button can be pressed and whether the rewarded
 * control may offer the level. A tap and a paid-out ad meet in Upgrade, which differs between them
 * only in whether money is needed.
 */
#include "game/Upgrades/UpgradeButton.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UiEvent.h"
#include "game/Framework/MyPrefs.h"
#include "game/Money/MoneySystem.h"
#include "game/Services/Analytics.h"
#include "game/Upgrades/RewardedControl.h"
#include "game/Upgrades/UpgradeSystem.h"
#include "game/Utilities/NumericExtensions.h"

#include <cmath>
#include <cstdint>

using Wexa::Utilities::MyPrefs;

CF_REGISTER_COMPONENT(UpgradeButton);
CF_REGISTER_UI_METHOD(UpgradeButton, UpgradeTap);
CF_REGISTER_UI_METHOD(UpgradeButton, RewardedSuccessful);
CF_REGISTER_UI_METHOD(UpgradeButton, RewardedFailed);

namespace {
// An empty sprite name leaves the image's current sprite in place, so content may set only some of
// the on and off pairs.
void SetSprite(const engine::Handle<engine::Image>& image, const std::string& sprite) {
    if (auto* i = image.Get(); i && !sprite.empty()) i->sprite = sprite;
}
} // namespace

void UpgradeButton::Serialize(engine::Fields& f) {
    f("upgradeKey", upgradeKey)("title", title)("rewardedControl", rewardedControl)("button", button)(
        "titleText", titleText)("levelText", levelText)("priceText", priceText)(
        "backgroundImage", backgroundImage)("bgOnSprite", bgOnSprite)("bgOffSprite", bgOffSprite)(
        "buttonImage", buttonImage)("buttonOn", buttonOn)("buttonOff", buttonOff)(
        "buttonOnColor", buttonOnColor)("buttonOffColor", buttonOffColor)("icon", icon)("iconOn", iconOn)(
        "iconOff", iconOff)("arrow", arrow)("arrowStartY", arrowStartY)("arrowTargetY", arrowTargetY);
}

void UpgradeButton::Awake() {
    if (auto* t = titleText.Get()) t->text = title;
    if (auto* a = arrow.Get()) a->gameObject()->SetActive(false);
}

void UpgradeButton::Start() {
    UpdateTexts(false);
    // No money change may come for a while after the scene starts, so the current amount is passed
    // in by hand to give the button its first look.
    MoneyChanged(MoneySystem::CurrentMoney());
}

void UpgradeButton::OnEnable() {
    MoneySystem::OnMoneyChanged().AddListener(this, &UpgradeButton::MoneyChanged);
}

void UpgradeButton::OnDisable() {
    MoneySystem::OnMoneyChanged().RemoveListener(this, &UpgradeButton::MoneyChanged);
}

void UpgradeButton::OnDestroy() {
    // The tween's callbacks hold a raw pointer to the arrow, so it must not run on after the
    // button is gone.
    _arrowTween.Kill();
}

void UpgradeButton::ShowButton() {
    // Texts are refreshed before the object is shown, so an old level or price is not seen on
    // opening.
    UpdateTexts(true);
    if (auto* b = button.Get()) b->gameObject()->SetActive(true);
}

void UpgradeButton::CloseButton() {
    if (auto* b = button.Get()) b->gameObject()->SetActive(false);
    UpdateTexts(false);
}

void UpgradeButton::ApplyLook(bool on) {
    SetSprite(backgroundImage, on ? bgOnSprite : bgOffSprite);
    SetSprite(buttonImage, on ? buttonOn : buttonOff);
    SetSprite(icon, on ? iconOn : iconOff);
    if (auto* face = buttonImage.Get()) face->color = on ? buttonOnColor : buttonOffColor;
}

// Also records whether the panel is open; later money refreshes read that from _isOpen. A key with
// no stored level counts as level 1.
void UpgradeButton::UpdateTexts(bool isOpen) {
    _isOpen = isOpen;
    const bool canUpgrade = UpgradeSystem::CanUpgrade(upgradeKey);
    if (auto* t = levelText.Get()) t->text = "LEVEL " + std::to_string(MyPrefs::GetInt(upgradeKey, 1));
    if (auto* t = priceText.Get())
        t->text =
            canUpgrade
                ? Kaldor::Extensions::NumericExtensions::ShortenNumber(UpgradeSystem::GetCost(upgradeKey))
                : std::string("MAX");
    // Only the maxed look is settled here; for other levels the look follows from
    // RefreshAfterMoney.
    if (!canUpgrade) ApplyLook(false);
    const bool canPurchase = UpgradeSystem::CanPurchase(upgradeKey);
    if (auto* b = button.Get()) b->interactable = canPurchase;
    // The free level is put forward when one is left but money cannot buy it, and only while the
    // panel is open.
    if (canUpgrade && !canPurchase)
        if (auto* control = rewardedControl.Get()) control->CanShowFree(isOpen);
}

// The refresh works with the amount as it was at this change, copied into the callback.
void UpgradeButton::MoneyChanged(BigInteger money) {
    engine::Scheduler::Delay(
        MoneyRefreshDelay, [this, money] { RefreshAfterMoney(money); }, this, true);
}

void UpgradeButton::RefreshAfterMoney(BigInteger money) {
    const bool canUpgrade = UpgradeSystem::CanUpgrade(upgradeKey);
    // A price of 250 against 200 gives the off look, and exactly 250 is enough for the on look. A
    // maxed upgrade is off whatever the money.
    const bool affordable =
        canUpgrade && BigInteger(static_cast<std::int64_t>(UpgradeSystem::GetCost(upgradeKey))) <= money;
    ApplyLook(affordable);
    const bool canPurchase = UpgradeSystem::CanPurchase(upgradeKey);
    if (auto* b = button.Get()) b->interactable = canPurchase;
    if (canUpgrade && !canPurchase)
        if (auto* control = rewardedControl.Get()) control->CanShowFree(_isOpen);
}

// A maxed upgrade, or a tap the player cannot pay for, leaves here with no arrow and no new texts.
void UpgradeButton::Upgrade(bool isRewarded) {
    if (!UpgradeSystem::CanUpgrade(upgradeKey)) return;
    if (isRewarded) {
        UpgradeSystem::NoMoneyUpgrade(upgradeKey);
    } else if (UpgradeSystem::CanPurchase(upgradeKey)) {
        UpgradeSystem::Upgrade(upgradeKey);
    } else {
        return;
    }
    // Stops an earlier flight first; otherwise its completion would hide the arrow in the middle
    // of the new one.
    _arrowTween.Kill();
    if (auto* a = arrow.Get()) {
        // The arrow rises in the column of the background image, or in its own when there is none;
        // only its height is animated, over a quarter of a second.
        const float x = backgroundImage ? backgroundImage->rectTransform()->AnchoredPosition().x
                                        : a->AnchoredPosition().x;
        a->SetAnchoredPosition({x, arrowStartY});
        a->gameObject()->SetActive(true);
        _arrowTween = engine::Tweens::To([a] { return a->AnchoredPosition(); },
                                         [a](const engine::Vector2& p) { a->SetAnchoredPosition(p); },
                                         engine::Vector2{x, arrowTargetY}, 0.25f)
                          .SetEase(engine::Ease::InOutFlash)
                          .OnComplete([a] { a->gameObject()->SetActive(false); })
                          .SetTarget(a);
    }
    UpdateTexts(true);
}

// Maps stored keys to report names, so Player_StackLimit is reported as Player_StackCapacity.
// Renaming a key means changing it here too, or its report name becomes empty.
std::string_view UpgradeButton::RewardedName(std::string_view key) {
    if (key == "Player_StackSpeed") return "Player_CollectSpeed";
    if (key == "Player_CollectionAreaSize") return "Player_CollectRange";
    if (key == "Player_StackLimit") return "Player_StackCapacity";
    if (key == "Machine_PreparationTime") return "Machine_GenerationSpeed";
    if (key == "Machine_InputCapacity") return "Machine_StackCapacity";
    return {};
}

void UpgradeButton::RewardedSuccessful() {
    Analytics::Rewarded(RewardedName(upgradeKey));
    Execute();
}

void UpgradeButton::Execute() {
    Upgrade(true);
    // Listeners are called after the upgrade, so they can already read its result.
    _onExecute.Invoke(upgradeKey);
}
