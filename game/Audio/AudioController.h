#pragma once
// The player's volume and mute choice for each of the three mixer groups (master, music,
// effects), kept in the preference store and applied to the mixer's exposed decibel
// parameters. AudioManager hands it the mixer and the group list when it starts.
//
// Stored keys, per group, under its exposed parameter name (the settings panel writes them
// through SetVolume / SetMute):
//   "Audio_" + exposedName            float, linear volume 0..1, default 1
//   "Audio_" + exposedName + "_Mute"  boolean, default false
//
// Process-wide state: the group map and the mixer. The AudioManager that filled them empties
// them again when it goes away (Release), so a later engine in the same process starts clean.
#include "engine/audio/AudioMixer.h"
#include "engine/content/Fields.h"
#include "engine/core/Object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kaldor::Audio {

class MusicController;
class SFXController;

enum class AudioGroup { Master = 0, Music = 1, SFX = 2 };

const char* AudioGroupName(AudioGroup group);

class AudioController {
public:
    AudioController() = delete;

    struct GroupValue {
        Kaldor::Audio::AudioGroup AudioGroup = Kaldor::Audio::AudioGroup::Master;
        /// The mixer parameter carrying this group's attenuation; stem of its stored keys.
        std::string ExposedName;
        float Volume = 1.f;
        bool Mute = false;
        void Serialize(engine::Fields& f);
    };

    /// Keeps the references and loads every group's stored volume and mute onto the mixer.
    /// A group listed twice keeps its first entry (the later one is logged and skipped).
    static void Init(engine::Handle<MusicController> musicController,
                     engine::Handle<SFXController> sfxController,
                     std::shared_ptr<engine::AudioMixer> audioMixer, std::vector<GroupValue> groupValues);
    /// Forgets everything Init kept (the manager that called Init is going away).
    static void Release();
    static bool IsInitialized() { return _audioMixer != nullptr; }

    /// Records, stores and applies a volume (0..1; the mute switch is not consulted).
    static void SetVolume(AudioGroup audioGroup, float volume);
    static float GetVolume(AudioGroup audioGroup);
    /// Records, stores and applies the mute switch (muted: -80 dB; unmuted: the volume).
    static void SetMute(AudioGroup audioGroup, bool mute);
    static bool GetMute(AudioGroup audioGroup);
    /// Whether the group is configured (queries on other groups log an error and answer the
    /// first-run defaults).
    static bool HasGroup(AudioGroup audioGroup);

    static std::string VolumeKey(const GroupValue& groupValue) { return "Audio_" + groupValue.ExposedName; }
    static std::string MuteKey(const GroupValue& groupValue) { return VolumeKey(groupValue) + "_Mute"; }

    static MusicController* Music();
    static SFXController* SFX();

private:
    static GroupValue* Find(AudioGroup group, const char* operation);
    static void Apply(const GroupValue& value, float volume);

    static inline std::shared_ptr<engine::AudioMixer> _audioMixer;
    static inline std::vector<GroupValue> _groupValues;
    static inline std::map<AudioGroup, GroupValue> GroupValuesMap;
    static inline engine::Handle<MusicController> _music;
    static inline engine::Handle<SFXController> _sfx;
};

} // namespace Kaldor::Audio

CF_ENUM_NAMES(Kaldor::Audio::AudioGroup, {"Master", Kaldor::Audio::AudioGroup::Master},
              {"Music", Kaldor::Audio::AudioGroup::Music}, {"SFX", Kaldor::Audio::AudioGroup::SFX});
