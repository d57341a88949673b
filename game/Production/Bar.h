#pragma once
// The screen progress bar towards the level's door: a slider whose maximum is the level's goal
// and whose value is the number of productions so far. Hidden once the goal is reached.
//
// Settings (content): `slider` (the screen slider).
#include "engine/content/Registry.h"
#include "engine/ui/Slider.h"
#include "game/Framework/Singleton.h"

class Bar final : public Singleton<Bar> {
public:
    CF_COMPONENT_NAME("Bar")

    engine::Handle<engine::Slider> slider;

    void Serialize(engine::Fields& f) override { f("slider", slider); }
    /// Registers the bar and joins the area manager's progress channels.
    void Awake() override;

    /// Maximum and value of the slider, and the slider shown.
    void InitBar(int maxValue, int value);
    void SetValue(int value);
    /// Hides the slider.
    void Deactivate();
};
