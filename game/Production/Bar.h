#pragma once
// The screen progress bar towards the level's door: a slider whose maximum is the level's goal
// and whose value is the number of productions so far. Hidden once the goal is reached.
//
// Settings (content): `slider` (the screen slider) and, optionally, `valueText` (a screen text
// that shows the progress as "produced / goal").
#include "engine/content/Registry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "game/Framework/Singleton.h"

#include <string>

class Bar final : public Singleton<Bar> {
public:
    CF_COMPONENT_NAME("Bar")

    engine::Handle<engine::Slider> slider;
    engine::Handle<engine::Text> valueText;

    void Serialize(engine::Fields& f) override { f("slider", slider)("valueText", valueText); }
    /// Registers the bar and plugs it into the area manager's progress calls.
    void Awake() override;

    /// Maximum and value of the slider, and the slider shown.
    void InitBar(int maxValue, int value);
    void SetValue(int value);
    /// Hides the slider.
    void Deactivate();
    /// "12 / 54".
    static std::string ValueText(int value, int maxValue);

private:
    void ShowValue();
};
