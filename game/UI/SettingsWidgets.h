#pragma once
// The settings panel's widgets: an on/off toggle whose handle slides along a track (UIToggle), a
// slider whose fill takes its colour from a gradient (UISlider), a volume row per audio group
// (UISoundSettings: a slider and a mute toggle kept consistent) and the vibration switch
// (UIVibrationSettings).
//
// The rows read and write the player's choices under the audio and vibration keys
// ("Audio_<Group>Volume" and "Audio_<Group>Volume_Mute", floats and 1/0; "CanVibrate", 1/0,
// default on) through the audio controller and the vibration manager, which apply them and store
// them, so the choices take effect at once and survive a restart.
#include "engine/content/Registry.h"
#include "engine/math/Gradient.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiEvent.h"
#include "game/Audio/AudioController.h"

#include <string>
#include <string_view>

class UIToggle final : public engine::Component {
public:
    CF_COMPONENT_NAME("UIToggle")

    engine::Color handleColorOn = engine::Color::White();
    engine::Color handleColorOff = engine::Color::White();
    /// Track lengths per second.
    float slideSpeed = 4.f;
    engine::Handle<engine::Slider> slider;
    engine::Handle<engine::Image> handleImage;
    engine::UiEvent<bool> onValueChanged;

    void Serialize(engine::Fields& f) override;
    void OnDestroy() override { _slideTween.Kill(); }

    bool IsOn() const { return _isOn; }
    /// Sets the state and snaps the visuals, raising nothing.
    void Load(bool isOn);
    /// The tap: Set(not IsOn).
    void OnValueChanced();
    void Set(bool value);
    void Slide();
    void OnEnd();

private:
    void Show(float t);

    engine::Tween _slideTween;
    bool _isOn = false;
};

class UISlider final : public engine::Component {
public:
    CF_COMPONENT_NAME("UISlider")

    engine::Gradient fillGradient;
    engine::Handle<engine::Slider> slider;
    engine::Handle<engine::Image> fillImage;
    engine::UiEvent<float> onValueChanged;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    float Value() const;
    void Load(float value);
    void Set(float value);
    /// The engine slider's own change.
    void OnValueChanged();

private:
    void Colour(float value);
    int _listener = 0;
    bool _setting = false;
};

class UISoundSettings final : public engine::Component {
public:
    CF_COMPONENT_NAME("UISoundSettings")

    static constexpr float IsOffThreshold = 0.01f;
    /// The volume a silent group gets back when it is switched on.
    static constexpr float RestoredVolume = 0.65f;

    Kaldor::Audio::AudioGroup audioGroup = Kaldor::Audio::AudioGroup::Master;
    engine::Handle<UISlider> slider;
    engine::Handle<UIToggle> toggle;

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void OnDestroy() override;

    void OnVolumeChanged(float volume);
    void OnMuteChanged(bool isOn);

private:
    float _volume = 1.f;
    bool _isOn = true;
    int _sliderListener = 0;
    int _toggleListener = 0;
};

class UIVibrationSettings final : public engine::Component {
public:
    CF_COMPONENT_NAME("UIVibrationSettings")

    engine::Handle<UIToggle> toggle;

    void Serialize(engine::Fields& f) override { f("toggle", toggle); }
    void Start() override;
    void OnDestroy() override;
    void OnToggleChanged(bool isOn);

private:
    int _listener = 0;
};

