#pragma once
// The scene's audio configuration: the mixer, its groups and the music and effect
// controllers. At its start it hands them to AudioController, which applies the player's
// stored volumes and mutes. Game code plays effects through it:
//
//   if (auto* sfx = Kaldor::Audio::AudioManager::PlaySFX("Coin")) ...
//
//   {"type": "AudioManager", "masterVolume": 1, "audioMixer": "KaldorBase/Audio/Mixer",
//    "groupValues": [{"audioGroup": "Master", "exposedName": "MasterVolume"}, ...],
//    "musicController": {"ref": "Music"}, "sfxController": {"ref": "SFX"}}
//
// While a full-screen ad shows (the ad manager's rewarded and interstitial channels) the
// game's sound is paused at the listener and resumes after.
#include "engine/audio/AudioMixer.h"
#include "engine/content/Registry.h"
#include "game/Audio/AudioController.h"
#include "game/Framework/Singleton.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Kaldor::Audio {

class MusicController;
class SFXController;

class AudioManager final : public Singleton<AudioManager> {
public:
    CF_COMPONENT_NAME("AudioManager")

    float masterVolume = 1.f;
    std::vector<AudioController::GroupValue> groupValues;
    std::shared_ptr<engine::AudioMixer> audioMixer;
    engine::Handle<MusicController> musicController;
    engine::Handle<SFXController> sfxController;

    void Serialize(engine::Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

    float MasterVolume() const { return masterVolume; }
    MusicController* Music() const;
    SFXController* SFX() const;
    bool IsInitialized() const { return _isInitialized; }

    /// Plays an effect of the scene's audio manager; nothing when there is none.
    static void PlaySFX(std::string_view key);

private:
    void AdBegan();
    void AdEnded();

    bool _isInitialized = false;
    bool _adPaused = false;
};

} // namespace Kaldor::Audio
