/*
 * Fills both readouts once in Start, then rewrites the money text on each money event received
 * while enabled. Start calls the handler itself because the event reports only changes.
 */
#include "game/UI/HudView.h"

#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Money/MoneySystem.h"
#include "game/Utilities/NumericExtensions.h"

CF_REGISTER_COMPONENT(HudView);

void HudView::Serialize(engine::Fields& f) { f("moneyText", moneyText)("levelText", levelText); }

void HudView::OnEnable() { MoneySystem::OnMoneyChanged().AddListener(this, &HudView::MoneyChanged); }

void HudView::OnDisable() { MoneySystem::OnMoneyChanged().RemoveListener(this, &HudView::MoneyChanged); }

void HudView::Start() {
    MoneyChanged(MoneySystem::CurrentMoney());
    if (auto* t = levelText.Get()) {
        const auto* levels = LevelManager::Instance();
        // Without a level manager the readout falls back to "Level 1".
        t->text = "Level " + std::to_string(levels ? levels->FakeLevel() : 1);
    }
}

void HudView::MoneyChanged(BigInteger money) {
    if (auto* t = moneyText.Get()) t->text = Kaldor::Extensions::NumericExtensions::ShortenNumber(money);
}
