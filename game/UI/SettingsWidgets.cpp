/*
 * Connects sliders and toggles to volume, mute and vibration. In both base widgets Load shows a
 * value silently, while Set also raises onValueChanged; the rows therefore load first and
 * subscribe afterwards. In UISoundSettings each widget can change the other, and checks on the
 * current volume and toggle state keep the two handlers from calling each other endlessly.
 */
#include "game/UI/SettingsWidgets.h"

#include "engine/core/GameObject.h"
#include "engine/math/ColorUtil.h"
#include "engine/core/Log.h"
#include "game/Audio/VibrationManager.h"

#include <cmath>


CF_REGISTER_COMPONENT(UIToggle);
CF_REGISTER_COMPONENT(UISlider);
CF_REGISTER_COMPONENT(UISoundSettings);
CF_REGISTER_COMPONENT(UIVibrationSettings);
CF_REGISTER_UI_METHOD(UIToggle, OnValueChanced);
CF_REGISTER_UI_METHOD(UISlider, OnValueChanged);

// ---- UIToggle --------------------------------------------------------------------------------

void UIToggle::Serialize(engine::Fields& f) {
    f("handleColorOn", handleColorOn)("handleColorOff", handleColorOff)("slideSpeed", slideSpeed)(
        "slider", slider)("handleImage", handleImage)("onValueChanged", onValueChanged);
}

void UIToggle::Load(bool isOn) {
    _isOn = isOn;
    OnEnd();
}

void UIToggle::OnValueChanced() {
    Set(!_isOn);
}

// The state changes before the event is raised, so listeners that ask IsOn see the new value.
// Setting the same value again still raises the event.
void UIToggle::Set(bool value) {
    _isOn = value;
    onValueChanged.Invoke(value);
    Slide();
}

// One number drives both visuals: 0 is the off end and colour, 1 the on end and colour.
void UIToggle::Show(float t) {
    if (auto* s = slider.Get()) s->SetValueWithoutNotify(t);
    if (auto* h = handleImage.Get()) h->color = engine::ColorUtil::Lerp(handleColorOff, handleColorOn, t);
}

void UIToggle::Slide() {
    _slideTween.Kill();
    auto* s = slider.Get();
    // Starts where the handle is now, so a tap during a slide turns it back from there. At speed 4
    // a full track takes 0.25 s and half a track 0.125 s. Without a slider it starts from the
    // opposite end, so the colour still fades.
    const float from = s ? s->Value() : (_isOn ? 0.f : 1.f);
    const float to = _isOn ? 1.f : 0.f;
    const float seconds = slideSpeed > 0.f ? std::abs(to - from) / slideSpeed : 0.f;
    _slideTween = engine::Tweens::Virtual(from, to, seconds, [this](float t) { Show(t); })
                      .SetEase(engine::Ease::Linear)
                      .OnComplete([this] { OnEnd(); })
                      .SetTarget(this);
}

void UIToggle::OnEnd() {
    Show(_isOn ? 1.f : 0.f);
}

// ---- UISlider --------------------------------------------------------------------------------

void UISlider::Serialize(engine::Fields& f) {
    f("fillGradient", fillGradient)("slider", slider)("fillImage", fillImage)("onValueChanged",
                                                                              onValueChanged);
}

void UISlider::Awake() {
    Colour(Value());
}

void UISlider::OnEnable() {
    if (auto* s = slider.Get())
        _listener = s->onValueChanged.AddListener([this](float) { OnValueChanged(); });
}

void UISlider::OnDisable() {
    if (auto* s = slider.Get()) s->onValueChanged.RemoveListener(_listener);
    _listener = 0;
}

float UISlider::Value() const {
    const auto* s = slider.Get();
    return s ? s->Value() : 0.f;
}

void UISlider::Colour(float value) {
    if (auto* fill = fillImage.Get()) fill->color = fillGradient.Evaluate(value);
}

void UISlider::Load(float value) {
    if (auto* s = slider.Get()) s->SetValueWithoutNotify(value);
    Colour(Value());
}

// Listeners get the value read back from the slider, or 0 without one. While _setting is true,
// OnValueChanged returns at once, so this write cannot start a second Set.
void UISlider::Set(float value) {
    _setting = true;
    if (auto* s = slider.Get()) s->SetValueWithoutNotify(value);
    _setting = false;
    Colour(Value());
    onValueChanged.Invoke(Value());
}

// The slider already holds the new value here; passing it through Set updates the colour and tells
// the listeners.
void UISlider::OnValueChanged() {
    if (_setting) return;
    Set(Value());
}

// ---- UISoundSettings -------------------------------------------------------------------------

void UISoundSettings::Serialize(engine::Fields& f) {
    f("audioGroup", audioGroup)("slider", slider)("toggle", toggle);
}

void UISoundSettings::Start() {
    _volume = Kaldor::Audio::AudioController::GetVolume(audioGroup);
    _isOn = !Kaldor::Audio::AudioController::GetMute(audioGroup);
    if (auto* s = slider.Get()) {
        s->Load(_volume);
        _sliderListener = s->onValueChanged.AddListener([this](float v) { OnVolumeChanged(v); });
    }
    if (auto* t = toggle.Get()) {
        t->Load(_isOn);
        _toggleListener = t->onValueChanged.AddListener([this](bool on) { OnMuteChanged(on); });
    }
    Kaldor::Audio::AudioController::SetVolume(audioGroup, _volume);
    Kaldor::Audio::AudioController::SetMute(audioGroup, !_isOn);
}

void UISoundSettings::OnDestroy() {
    if (auto* s = slider.Get()) s->onValueChanged.RemoveListener(_sliderListener);
    if (auto* t = toggle.Get()) t->onValueChanged.RemoveListener(_toggleListener);
}

void UISoundSettings::OnVolumeChanged(float volume) {
    // Stored before the toggle is touched: its event runs OnMuteChanged at once, which would
    // otherwise see the old silent volume and jump to RestoredVolume.
    _volume = volume;
    if (auto* t = toggle.Get()) {
        if (volume > IsOffThreshold && !t->IsOn())
            t->Set(true);
        else if (volume <= IsOffThreshold && t->IsOn())
            t->Set(false);
    }
    Kaldor::Audio::AudioController::SetVolume(audioGroup, volume);
}

void UISoundSettings::OnMuteChanged(bool isOn) {
    _isOn = isOn;
    // Switching on at volume 0 sets the slider to 0.65. That runs OnVolumeChanged, which finds the
    // toggle already on and leaves it alone, and the mute is lifted afterwards.
    if (isOn && _volume <= IsOffThreshold)
        if (auto* s = slider.Get()) s->Set(RestoredVolume);
    Kaldor::Audio::AudioController::SetMute(audioGroup, !isOn);
}

// ---- UIVibrationSettings ---------------------------------------------------------------------

void UIVibrationSettings::Start() {
    if (auto* t = toggle.Get()) {
        auto* vibration = Kaldor::Vibrations::VibrationManager::Instance();
        // Without a vibration manager the switch shows on.
        t->Load(!vibration || vibration->CanVibrate());
        _listener = t->onValueChanged.AddListener([this](bool on) { OnToggleChanged(on); });
    }
}

void UIVibrationSettings::OnDestroy() {
    if (auto* t = toggle.Get()) t->onValueChanged.RemoveListener(_listener);
}

void UIVibrationSettings::OnToggleChanged(bool isOn) {
    if (auto* vibration = Kaldor::Vibrations::VibrationManager::Instance())
        vibration->SetCanVibrate(isOn);
    else
        engine::Log::Error("UIVibrationSettings: no VibrationManager in the game; the switch is not applied");
}
