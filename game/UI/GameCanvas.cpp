/*
 * Runs the main screen: it keeps the money counter current, opens and closes panels, and fits the
 * interface to the safe area and the banner. Awake sets the starting state of the panels and the
 * counter. While enabled, the canvas follows the money channel and the two upgrade panel channels,
 * and the same open and close methods also serve buttons bound in content. LateUpdate checks each
 * frame whether the fit is out of date. Whether a panel is open is not stored apart; it is read
 * from its background object.
 */
#include "game/UI/GameCanvas.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UiEvent.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Money/MoneySystem.h"
#include "game/Services/BannerCanvas.h"
#include "game/Upgrades/OfferPopUp.h"
#include "game/Upgrades/UpgradeButton.h"
#include "game/Utilities/MyUI.h"
#include "game/Utilities/NumericExtensions.h"

CF_REGISTER_COMPONENT(GameCanvas);
CF_REGISTER_UI_METHOD(GameCanvas, OpenSettings);
CF_REGISTER_UI_METHOD(GameCanvas, CloseSettings);
CF_REGISTER_UI_METHOD(GameCanvas, OpenCharacterUpgradesUI);
CF_REGISTER_UI_METHOD(GameCanvas, CloseCharacterUpgradeUI);
CF_REGISTER_UI_METHOD(GameCanvas, OpenBankUpgradeUI);
CF_REGISTER_UI_METHOD(GameCanvas, CloseBankUpgradeUI);
CF_REGISTER_UI_METHOD(GameCanvas, CloseOfferPopUp);
CF_REGISTER_UI_METHOD(GameCanvas, NextLevel);
CF_REGISTER_UI_METHOD(GameCanvas, ResetGame);
CF_REGISTER_UI_METHOD(GameCanvas, MoneyHack);

namespace {
// An empty handle is passed over, so a canvas may leave out any of these objects.
void SetActive(const engine::Handle<engine::GameObject>& h, bool on) {
    if (auto* go = h.Get()) go->SetActive(on);
}
} // namespace

void GameCanvas::Serialize(engine::Fields& f) {
    f("canvasScaler", canvasScaler)("safeArea", safeArea)("settingsUI", settingsUI)(
        "settingsButtonUI", settingsButtonUI)("characterUpgradeBackground", characterUpgradeBackground)(
        "bankUpgradeBackground", bankUpgradeBackground)("moneyText", moneyText)("moneyIcon", moneyIcon)(
        "offerPopUp", offerPopUp)("characterUpgradeButtons", characterUpgradeButtons)("bankUpgradeButtons",
                                                                                      bankUpgradeButtons);
}

void GameCanvas::Awake() {
    Singleton<GameCanvas>::Awake();
    if (!IsRegisteredInstance()) return;
    if (auto* scaler = canvasScaler.Get()) Wexa::Utilities::MyUI::CanvasScale(*scaler);
    SetActive(settingsUI, false);
    SetActive(settingsButtonUI, true);
    SetActive(characterUpgradeBackground, false);
    SetActive(bankUpgradeBackground, false);
    // Fills the counter from the current balance, so it does not have to wait for the first change
    // to show the right amount.
    MoneyChanged(MoneySystem::CurrentMoney());
    if (auto* t = moneyText.Get())
        t->text = Kaldor::Extensions::NumericExtensions::ShortenNumber(MoneySystem::CurrentMoney());
}

void GameCanvas::OnEnable() {
    MoneySystem::OnMoneyChanged().AddListener(this, &GameCanvas::MoneyChanged);
    UpgradePanels::OnOpen().AddListener(this, &GameCanvas::OpenPanel);
    UpgradePanels::OnClose().AddListener(this, &GameCanvas::ClosePanel);
}

void GameCanvas::OnDisable() {
    MoneySystem::OnMoneyChanged().RemoveListener(this, &GameCanvas::MoneyChanged);
    UpgradePanels::OnOpen().RemoveListener(this, &GameCanvas::OpenPanel);
    UpgradePanels::OnClose().RemoveListener(this, &GameCanvas::ClosePanel);
}

void GameCanvas::OnDestroy() {
    // The pulse works on the icon's transform, so it is stopped before this canvas goes.
    _moneyTween.Kill();
}

void GameCanvas::LateUpdate() {
    FitSafeArea();
}

void GameCanvas::FitSafeArea() {
    // Done again whenever the screen, its safe area or the banner strip changes. What was fitted
    // is only remembered after a fit, so the rectangle and its canvas are looked up only then.
    const auto* banner = BannerCanvas::Instance();
    // No banner counts as a height of 0, so a banner that appears or goes is noticed as a change
    // of inset.
    const float inset = banner ? banner->OccupiedHeight() : 0.f;
    const engine::Rect safe = engine::Screen::SafeArea();
    const engine::Vector2 screen{static_cast<float>(engine::Screen::Width()),
                                 static_cast<float>(engine::Screen::Height())};
    // The remembered inset starts at -1, which differs from the 0 of a missing banner, so the
    // first call without one goes on to fit.
    if (inset == _bannerInset && safe == _fittedSafeArea && screen == _fittedScreen) return;
    auto* rect = safeArea.Get();
    auto* canvas = rect ? rect->gameObject()->GetComponentInParent<engine::Canvas>() : nullptr;
    // Nothing has been remembered yet at this point, so a missing rectangle or canvas is looked
    // for again on the next frame.
    if (!rect || !canvas) return;
    _bannerInset = inset;
    _fittedSafeArea = safe;
    _fittedScreen = screen;
    // The fit comes before the lift, which is added to the bottom offset that the fit leaves.
    Wexa::Utilities::MyUI::SetSafeArea(*canvas, *rect);
    // The banner strip is laid out in its own canvas's units, which follow the same scaling rule.
    const float scale = canvas->ScaleFactor();
    // The inset is turned into screen pixels with the banner canvas's own scale, or with this
    // canvas's scale when the banner has none to give.
    const float bannerPixels = inset * (banner && banner->canvas ? banner->canvas->ScaleFactor() : scale);
    // Only the part of the banner that reaches above the safe area's lower edge needs room. An
    // inset of 50 at banner scale 2 is 100 pixels; with safe.y at 34, 66 remain, which is 33 units
    // at canvas scale 2. A banner that ends below that edge gives 0, and a scale of 0 is replaced
    // by 1 to avoid dividing by it.
    const float lift = std::max(0.f, bannerPixels - safe.y) / (scale > 0.f ? scale : 1.f);
    rect->SetOffsetMin({rect->OffsetMin().x, rect->OffsetMin().y + lift});
}

void GameCanvas::MoneyChanged(BigInteger money) {
    if (auto* t = moneyText.Get()) t->text = Kaldor::Extensions::NumericExtensions::ShortenNumber(money);
    // The text follows every change, but a pulse that is under way is left to finish, so quick
    // earnings do not restart it over and over.
    if (_moneyTween.IsActive()) return;
    _moneyTween.Kill();
    auto* icon = moneyIcon.Get();
    if (!icon) return;
    auto* t = icon->transform();
    // Each pulse starts from normal size, whatever scale the icon was left with.
    t->SetLocalScale(engine::Vector3(1.f));
    // The icon grows to 1.1 in 0.15 s and returns to 1 in 0.1 s, so one pulse lasts 0.25 s and
    // ends at the size it began with.
    _moneyTween = engine::Tweens::Sequence()
                      .Append(engine::Tweens::Scale(t, 1.1f, 0.15f).SetEase(engine::Ease::InOutBack))
                      .Append(engine::Tweens::Scale(t, 1.f, 0.1f).SetEase(engine::Ease::Flash))
                      .SetTarget(icon);
}

void GameCanvas::OpenSettings() {
    SetActive(settingsButtonUI, false);
    SetActive(settingsUI, true);
}

void GameCanvas::CloseSettings() {
    SetActive(settingsUI, false);
    SetActive(settingsButtonUI, true);
}

void GameCanvas::OpenCharacterUpgradesUI() {
    // The buttons are prepared before the background is switched on; closing goes the other way
    // and hides the background first. The bank panel keeps the same order.
    for (auto& b : characterUpgradeButtons)
        if (auto* button = b.Get()) button->ShowButton();
    SetActive(characterUpgradeBackground, true);
}

void GameCanvas::CloseCharacterUpgradeUI() {
    SetActive(characterUpgradeBackground, false);
    for (auto& b : characterUpgradeButtons)
        if (auto* button = b.Get()) button->CloseButton();
}

void GameCanvas::OpenBankUpgradeUI() {
    for (auto& b : bankUpgradeButtons)
        if (auto* button = b.Get()) button->ShowButton();
    SetActive(bankUpgradeBackground, true);
}

void GameCanvas::CloseBankUpgradeUI() {
    SetActive(bankUpgradeBackground, false);
    for (auto& b : bankUpgradeButtons)
        if (auto* button = b.Get()) button->CloseButton();
}

void GameCanvas::OpenPanel(UpgradePanel panel) {
    // Any value other than Character is treated as the bank panel, here, in ClosePanel and in
    // IsPanelOpen, so a third panel would need all three changed.
    panel == UpgradePanel::Character ? OpenCharacterUpgradesUI() : OpenBankUpgradeUI();
}

void GameCanvas::ClosePanel(UpgradePanel panel) {
    panel == UpgradePanel::Character ? CloseCharacterUpgradeUI() : CloseBankUpgradeUI();
}

bool GameCanvas::IsPanelOpen(UpgradePanel panel) const {
    const auto* bg =
        (panel == UpgradePanel::Character ? characterUpgradeBackground : bankUpgradeBackground).Get();
    // A panel whose background is missing counts as closed.
    return bg && bg->ActiveSelf();
}

void GameCanvas::CloseOfferPopUp() {
    if (auto* popUp = offerPopUp.Get()) popUp->ClosePopUp();
}

void GameCanvas::NextLevel() {
    if (auto* levels = LevelManager::Instance()) levels->NextLevel();
}

void GameCanvas::ResetGame() {
    // Every entry of the store, not only the game's keys: a clean install.
    engine::PlayerPrefs::DeleteAll();
    // Comes after the store is emptied, so anything this step or the level restart writes is not
    // wiped again.
    MoneySystem::ResetMoney();
    if (auto* levels = LevelManager::Instance()) levels->RetryLevel();
}

void GameCanvas::MoneyHack() {
    // The amount is made a BigInteger before it is added, so the sum is not worked out in int.
    MoneySystem::EarnMoney(BigInteger(MoneyHackAmount));
}
