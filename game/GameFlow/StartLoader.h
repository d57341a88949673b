#pragma once
// The start scene's one job: load the next scene of the build (the game scene), at once when
// there is no loading bar, or asynchronously behind one.
//
// Settings (content): `loadingBar`, the screen slider (range 0 to 1) that shows the progress
// (optional). The bar moves towards the load's progress by at most 3 per second, so it never
// jumps, and it is full once the game scene is loaded and waits to be shown.
#include "engine/content/Registry.h"
#include "engine/core/Scheduler.h"
#include "engine/ui/Slider.h"

namespace StartScene {

class StartLoader final : public engine::Component {
public:
    CF_COMPONENT_NAME("StartLoader")

    engine::Handle<engine::Slider> loadingBar;

    /// The bar's value, 0..1, moving towards Target() by at most 3 per second.
    float BarValue() const { return _barValue; }
    /// The load progress the bar moves towards, 0..1.
    float Target() const { return _target; }
    bool IsSliderActive() const { return _isSliderActive; }

    void Serialize(engine::Fields& f) override { f("loadingBar", loadingBar); }
    void Start() override;
    void Update() override;

private:
    void Load(int index);
    engine::Task LoadAsync(int index);
    void SetBar(float value);

    bool _isSliderActive = false;
    float _target = 0.f;
    float _barValue = 0.f;
};

} // namespace StartScene
