#pragma once
// The always-on screen readouts: the money balance (short form) and the level number.
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "game/Utilities/BigInteger.h"

class HudView : public engine::Component {
public:
    CF_COMPONENT_NAME("HudView")

    engine::Handle<engine::Text> moneyText;
    engine::Handle<engine::Text> levelText;

    void Serialize(engine::Fields& f) override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    void MoneyChanged(BigInteger money);
};
