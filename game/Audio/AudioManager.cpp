/*
 * Connects the scene's audio settings to the process-wide AudioController and silences the game
 * during ads. Start passes the configuration on once, from the registered singleton instance
 * alone, and the same object releases it in OnDestroy. Ad listeners live from OnEnable to
 * OnDisable, and _adPaused records whether this object is holding the audio listener paused.
 */
#include "game/Audio/AudioManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "game/Audio/MusicController.h"
#include "game/Audio/SFXController.h"
#include "game/Services/AdManager.h"

#include <cmath>

namespace Kaldor::Audio {

void AudioManager::Serialize(engine::Fields& f) {
    f("masterVolume", masterVolume)("groupValues", groupValues)("audioMixer", audioMixer)(
        "musicController", musicController)("sfxController", sfxController);
    if (!std::isfinite(masterVolume) || masterVolume < 0.f || masterVolume > 1.f)
        f.Fail(f.Child("masterVolume"), "must be between 0 and 1");
}

void AudioManager::OnEnable() {
    AdManager::OnAnyRewardedBegin().AddListener(this, &AudioManager::AdBegan);
    AdManager::OnAnyRewardedSucceeded().AddListener(this, &AudioManager::AdEnded);
    AdManager::OnAnyRewardedFailed().AddListener(this, &AudioManager::AdEnded);
    AdManager::OnInterstitialOpened().AddListener(this, &AudioManager::AdBegan);
    AdManager::OnInterstitialClosed().AddListener(this, &AudioManager::AdEnded);
}

void AudioManager::OnDisable() {
    AdManager::OnAnyRewardedBegin().RemoveListener(this, &AudioManager::AdBegan);
    AdManager::OnAnyRewardedSucceeded().RemoveListener(this, &AudioManager::AdEnded);
    AdManager::OnAnyRewardedFailed().RemoveListener(this, &AudioManager::AdEnded);
    AdManager::OnInterstitialOpened().RemoveListener(this, &AudioManager::AdBegan);
    AdManager::OnInterstitialClosed().RemoveListener(this, &AudioManager::AdEnded);
    // With the listeners removed the ad's end can no longer arrive, so a pause still held is
    // lifted here; otherwise the sound would stay off.
    if (_adPaused) AdEnded();
}

void AudioManager::Start() {
    if (!IsRegisteredInstance() || _isInitialized) return;
    AudioController::Init(musicController, sfxController, audioMixer, groupValues);
    _isInitialized = true;
}

void AudioManager::OnDestroy() {
    // A second manager that was turned away in Start has the flag unset, so destroying it leaves
    // the active configuration in place.
    if (_isInitialized) AudioController::Release();
    _isInitialized = false;
}

MusicController* AudioManager::Music() const {
    return musicController.Get();
}
SFXController* AudioManager::SFX() const {
    return sfxController.Get();
}

void AudioManager::PlaySFX(std::string_view key) {
    if (auto* manager = Instance())
        if (auto* sfx = manager->SFX()) sfx->Play(key);
}

void AudioManager::AdBegan() {
    _adPaused = true;
    engine::AudioListener::SetPause(true);
}

void AudioManager::AdEnded() {
    // An end without a matching begin leaves the listener's pause state alone.
    if (!_adPaused) return;
    _adPaused = false;
    engine::AudioListener::SetPause(false);
}

} // namespace Kaldor::Audio

CF_REGISTER_COMPONENT(Kaldor::Audio::AudioManager);
