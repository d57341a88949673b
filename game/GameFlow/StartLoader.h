#pragma once
// The start scene's one job: load the next scene of the build (the game scene), at once when
// there is no loading bar, or asynchronously behind one.
//
// Settings (content): `loadingBar`, the object of the progress bar (optional). The bar's value
// is BarValue(); a UI bar shows it by installing SetLoadingBar(setValue), which is called with
// every new value. Either one makes the loader use the bar.
#include "engine/content/Registry.h"
#include "engine/core/Scheduler.h"

#include <functional>

namespace StartScene {

class StartLoader final : public engine::Component {
public:
    CF_COMPONENT_NAME("StartLoader")

    engine::Handle<engine::GameObject> loadingBar;

    /// Install before the loader's start step.
    void SetLoadingBar(std::function<void(float)> setValue) { _setBarValue = std::move(setValue); }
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
    std::function<void(float)> _setBarValue;
};

} // namespace StartScene
