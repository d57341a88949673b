#pragma once
// Sound effects by key. Every SFXData asset under "KaldorBase/Audio/SFX" becomes an SFX
// player with its own audio sources, built once at load; a play request creates nothing.
//
//   Resources/KaldorBase/Audio/SFX/PickUp.json
//   {"type": "SFXData", "sfxKey": "PickUp", "sfxVolume": 0.5, "clipPlayType": "Interval",
//    "intervalPeriod": 0.06, "maxVoices": 3, "clipPlayOrder": "Random",
//    "sounds": [{"clip": "KaldorBase/Audio/Clips/PickUpA"}, {"clip": "KaldorBase/Audio/Clips/PickUpB"}]}
//
// How a repeated request behaves (`clipPlayType`, when not looping): Overlap stacks one-shots,
// StopAndPlay cuts the sounding clip off, OneByOne ignores requests while one sounds, Interval
// ignores requests closer together than `intervalPeriod`. `maxVoices` (beyond those rules,
// 0 = no limit) caps the one-shots an Overlap or Interval effect has sounding at once, so a
// sweep of pick-ups stays a patter rather than a roar.
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/Registry.h"
#include "engine/math/Types.h"
#include "game/Audio/Sound.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Kaldor::Audio {

class AudioManager;
class SFXController;

enum class SourceMode { Single = 0, Separated = 1 };
enum class ClipPlayType { Overlap = 0, StopAndPlay = 1, OneByOne = 2, Interval = 3 };

class SFXData final : public engine::Asset {
public:
    CF_ASSET_NAME("SFXData")

    std::vector<Sound> sounds;
    std::string sfxKey;
    float sfxVolume = 1.f;
    bool loop = false;
    SourceMode sourceMode = SourceMode::Single;
    ClipPlayOrder clipPlayOrder = ClipPlayOrder::InOrder;
    ClipPlayType clipPlayType = ClipPlayType::Overlap;
    float intervalPeriod = 0.1f;
    int maxVoices = 0;

    bool IsSingle() const { return sourceMode == SourceMode::Single; }
    bool ShowClipPlayType() const { return !loop; }
    bool ShowIntervalPeriod() const { return !loop && clipPlayType == ClipPlayType::Interval; }

    void Serialize(engine::Fields& f) override;
};

class SFX final : public engine::Component {
public:
    CF_COMPONENT_NAME("SFX")

    /// `controller` keeps a single-source loop going from clip to clip (may be null: then nothing
    /// does, as for an effect outside a controller).
    void Init(std::shared_ptr<SFXData> sfxData, const engine::AudioMixerGroup& audioMixerGroup, float volume,
              SFXController* controller = nullptr);

    bool SoundsNullOrEmpty() const;
    void ResetIndex();
    int GetNextIndex() const;
    const Sound& GetNextSound();

    void Play();
    void Stop();

    const SFXData* Data() const { return _sfxData.get(); }
    float Volume() const { return _volume; }
    bool IsLoopPlaying() const { return _isLoopPlaying; }
    int CurrentIndex() const { return _currentIndex; }
    /// One source (Single) or one per clip (Separated).
    std::vector<engine::AudioSource*> Sources() const;

private:
    friend class SFXController;

    static double Now();
    /// A single-source loop: the next clip once this one has ended. False once the loop stopped.
    bool AdvanceSequential();
    void PlaySingle();
    void PlayTogether();
    void PlaySeparateLoop();
    void PlaySequentialLoop();
    void PlayNextSequential();
    bool AtVoiceLimit(const engine::AudioSource& source) const;

    std::shared_ptr<SFXData> _sfxData;
    int _currentIndex = -1;
    std::vector<engine::Handle<engine::AudioSource>> _audioSources;
    float _volume = 1.f;
    bool _isLoopPlaying = false;
    bool _sequential = false;
    bool _inControllerLoops = false;
    engine::Handle<SFXController> _controller;
    double _sequentialEndTime = 0.0;
    double _intervalPeriodEndTime = -1.0;
};

class SFXController final : public engine::Component {
public:
    CF_COMPONENT_NAME("SFXController")

    static constexpr std::string_view FolderPath = "KaldorBase/Audio/SFX";

    float controllerVolume = 1.f;
    engine::AudioMixerGroup audioMixerGroup;
    engine::Handle<AudioManager> audioManager;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    /// Moves the single-source loops on (one clip a frame at most, so clips of no length cannot
    /// spin). Only the effects looping that way are visited, so the many that are not cost nothing.
    void Update() override;

    void Init();
    /// An effect with this key and at least one clip.
    bool IsExist(std::string_view key) const;
    void Play(std::string_view key);
    void Stop(std::string_view key);

    SFX* Effect(std::string_view key) const;
    bool IsInitialized() const { return _isInitialized; }

    static engine::Color LogColor();

private:
    friend class SFX;
    void Looping(SFX& sfx);
    /// The effect under `key` when it has a clip to play; otherwise null, with IsExist's messages.
    SFX* Playable(std::string_view key) const;

    std::map<std::string, engine::Handle<SFX>, std::less<>> _sfxMap;
    std::vector<engine::Handle<SFX>> _loops; // single-source loops, in the order they started
    bool _isInitialized = false;
};

} // namespace Kaldor::Audio

CF_ENUM_NAMES(Kaldor::Audio::SourceMode, {"Single", Kaldor::Audio::SourceMode::Single},
              {"Separated", Kaldor::Audio::SourceMode::Separated});
CF_ENUM_NAMES(Kaldor::Audio::ClipPlayType, {"Overlap", Kaldor::Audio::ClipPlayType::Overlap},
              {"StopAndPlay", Kaldor::Audio::ClipPlayType::StopAndPlay},
              {"OneByOne", Kaldor::Audio::ClipPlayType::OneByOne},
              {"Interval", Kaldor::Audio::ClipPlayType::Interval});
