#pragma once
// The game's screen interface: the money counter with its pulse, the settings panel and its
// button, the two upgrade panels (character and bank) that the upgrade areas open, the offer
// pop-up's close button, and the developer buttons (NextLevel, ResetGame, MoneyHack; they sit on
// the developer overlay, which only a developer run keeps).
//
// Settings (content): `canvasScaler`, `safeArea` (the rectangle everything sits in, fitted to the
// device's safe area and kept above the banner strip), `settingsUI`, `settingsButtonUI`,
// `characterUpgradeBackground`, `bankUpgradeBackground`, `moneyText`, `moneyIcon`, `offerPopUp`,
// `characterUpgradeButtons`, `bankUpgradeButtons`. Buttons are bound to the operations in content
// ("GameCanvas.OpenSettings").
//
// The money balance and the level number of HudView stay where they are; this canvas owns the
// counter with the coin pulse.
#include "engine/content/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/Framework/Singleton.h"
#include "game/Upgrades/UpgradeChannels.h"
#include "game/Utilities/BigInteger.h"

#include <vector>

class OfferPopUp;
class UpgradeButton;

class GameCanvas final : public Singleton<GameCanvas> {
public:
    CF_COMPONENT_NAME("GameCanvas")

    engine::Handle<engine::CanvasScaler> canvasScaler;
    engine::Handle<engine::RectTransform> safeArea;
    engine::Handle<engine::GameObject> settingsUI;
    engine::Handle<engine::GameObject> settingsButtonUI;
    engine::Handle<engine::GameObject> characterUpgradeBackground;
    engine::Handle<engine::GameObject> bankUpgradeBackground;
    engine::Handle<engine::Text> moneyText;
    engine::Handle<engine::RectTransform> moneyIcon;
    engine::Handle<OfferPopUp> offerPopUp;
    std::vector<engine::Handle<UpgradeButton>> characterUpgradeButtons;
    std::vector<engine::Handle<UpgradeButton>> bankUpgradeButtons;

    /// What MoneyHack adds.
    static constexpr int MoneyHackAmount = 2147483647;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void MoneyChanged(BigInteger money);
    void OpenSettings();
    void CloseSettings();
    void OpenCharacterUpgradesUI();
    void CloseCharacterUpgradeUI();
    void OpenBankUpgradeUI();
    void CloseBankUpgradeUI();
    void CloseOfferPopUp();
    void NextLevel();
    void ResetGame();
    void MoneyHack();

    /// The upgrade areas' requests.
    void OpenPanel(UpgradePanel panel);
    void ClosePanel(UpgradePanel panel);

    bool IsPanelOpen(UpgradePanel panel) const;
    const std::vector<engine::Handle<UpgradeButton>>& PanelButtons(UpgradePanel panel) const {
        return panel == UpgradePanel::Character ? characterUpgradeButtons : bankUpgradeButtons;
    }
    const engine::Tween& MoneyPulse() const { return _moneyTween; }

private:
    void FitSafeArea();

    engine::Tween _moneyTween;
    float _bannerInset = -1.f;
    engine::Rect _fittedSafeArea{};
    engine::Vector2 _fittedScreen{0.f};
};
