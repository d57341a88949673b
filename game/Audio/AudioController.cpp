/*
 * Holds the volume and mute flag of each configured mixer group in static state and keeps the
 * preferences and the mixer in step with it. Init reads the stored values into the map and pushes
 * them to the mixer; it has to run before the setters, which otherwise find no group, log an error
 * and change nothing. Each setter looks up its entry, changes it, writes the preference and sends
 * the resulting linear volume to the mixer. Release empties the state for the next Init.
 */
#include "game/Audio/AudioController.h"

#include "engine/core/Log.h"
#include "game/Audio/AudioExtensions.h"
#include "game/Audio/MusicController.h"
#include "game/Audio/SFXController.h"
#include "game/Framework/MyPrefs.h"

#include <cmath>

namespace Kaldor::Audio {

using Wexa::Utilities::MyPrefs;

const char* AudioGroupName(AudioGroup group) {
    switch (group) {
    case AudioGroup::Master:
        return "Master";
    case AudioGroup::Music:
        return "Music";
    case AudioGroup::SFX:
        return "SFX";
    }
    return "Unknown";
}

void AudioController::GroupValue::Serialize(engine::Fields& f) {
    f("audioGroup", AudioGroup)("exposedName", ExposedName);
    // Both preference keys are built from this name, so groups without one would share "Audio_"
    // and "Audio__Mute" and overwrite each other's settings.
    if (ExposedName.empty()) f.Fail(f.Child("exposedName"), "must name a parameter of the mixer");
}

void AudioController::Init(engine::Handle<MusicController> musicController,
                           engine::Handle<SFXController> sfxController,
                           std::shared_ptr<engine::AudioMixer> audioMixer,
                           std::vector<GroupValue> groupValues) {
    _music = musicController;
    _sfx = sfxController;
    _audioMixer = std::move(audioMixer);
    _groupValues = std::move(groupValues);
    // Works on a copy: the loaded volume and mute land in the map's entry, while _groupValues
    // keeps the configured values.
    for (GroupValue value : _groupValues) {
        if (GroupValuesMap.count(value.AudioGroup)) {
            engine::Log::Error(std::string("AudioController GroupValuesMap contains: ") +
                               AudioGroupName(value.AudioGroup));
            continue;
        }
        float volume = MyPrefs::GetFloat(VolumeKey(value), 1.f);
        // NaN passes both range comparisons, hence the separate finite test.
        if (!std::isfinite(volume) || volume < 0.f || volume > 1.f) {
            // A damaged or foreign store: the player gets the first-run volume back.
            engine::Log::Warning("AudioController: stored " + VolumeKey(value) + " is out of 0..1 (" +
                                 std::to_string(volume) + "); using 1");
            volume = 1.f;
        }
        value.Volume = volume;
        value.Mute = MyPrefs::GetBool(MuteKey(value), false);
        if (_audioMixer && !_audioMixer->HasParameter(value.ExposedName))
            engine::Log::Error(std::string("AudioController: the mixer has no parameter \"") +
                               value.ExposedName + "\" for the " + AudioGroupName(value.AudioGroup) +
                               " group");
        // A muted group still keeps its volume in the entry. With 0.5 stored and mute on, the
        // mixer gets 0 now and SetMute(false) later sends 0.5.
        Apply(value, value.Mute ? 0.f : value.Volume);
        GroupValuesMap.emplace(value.AudioGroup, value);
    }
}

void AudioController::Release() {
    _audioMixer.reset();
    _groupValues.clear();
    GroupValuesMap.clear();
    _music = {};
    _sfx = {};
}

// The returned pointer refers into the map and stays valid until Release clears it; null means the
// group is absent and the error is already logged.
AudioController::GroupValue* AudioController::Find(AudioGroup group, const char* operation) {
    auto it = GroupValuesMap.find(group);
    if (it != GroupValuesMap.end()) return &it->second;
    engine::Log::Error(std::string("AudioController.") + operation + ": no " + AudioGroupName(group) +
                       " group is configured");
    return nullptr;
}

void AudioController::Apply(const GroupValue& value, float volume) {
    if (_audioMixer) Kaldor::Extensions::AudioExtensions::SetVolume(*_audioMixer, value.ExposedName, volume);
}

void AudioController::SetVolume(AudioGroup audioGroup, float volume) {
    GroupValue* value = Find(audioGroup, "SetVolume");
    if (!value) return;
    // Refused before anything is recorded, so the previous volume stands. Finite values are taken
    // as given: keep them in 0..1, since Init replaces a stored 1.5 with 1.
    if (!std::isfinite(volume)) {
        engine::Log::Warning("AudioController.SetVolume: refused a volume that is not a number");
        return;
    }
    value->Volume = volume;
    MyPrefs::SetFloat(VolumeKey(*value), volume);
    Apply(*value, volume);
}

float AudioController::GetVolume(AudioGroup audioGroup) {
    const GroupValue* value = Find(audioGroup, "GetVolume");
    return value ? value->Volume : 1.f;
}

void AudioController::SetMute(AudioGroup audioGroup, bool mute) {
    GroupValue* value = Find(audioGroup, "SetMute");
    if (!value) return;
    value->Mute = mute;
    MyPrefs::SetBool(MuteKey(*value), mute);
    Apply(*value, mute ? 0.f : value->Volume);
}

bool AudioController::GetMute(AudioGroup audioGroup) {
    const GroupValue* value = Find(audioGroup, "GetMute");
    return value && value->Mute;
}

bool AudioController::HasGroup(AudioGroup audioGroup) {
    return GroupValuesMap.count(audioGroup) != 0;
}

MusicController* AudioController::Music() {
    return _music.Get();
}
SFXController* AudioController::SFX() {
    return _sfx.Get();
}

} // namespace Kaldor::Audio
