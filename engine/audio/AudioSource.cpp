/*
 * Keeps the playback state of one source: a main clip with its position, and a list of one-shots
 * that run beside it. Starting either one registers the source with the audio system if needed and
 * puts it on the list of sounding sources, whose positions Advance then moves. Disabling stops
 * everything before leaving the system. The listener switches forward to the current system;
 * without one, setters do nothing and getters report unpaused at volume 1.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioSource::Serialize(Fields& f) {
    f("clip", clip)("outputAudioMixerGroup", outputAudioMixerGroup)("volume", volume)("pitch", pitch)(
        "loop", loop)("playOnAwake", playOnAwake)("mute", mute);
    if (!std::isfinite(volume)) f.Fail(f.Child("volume"), "must be a finite number");
    if (!std::isfinite(pitch)) f.Fail(f.Child("pitch"), "must be a finite number");
}

void AudioSource::OnEnable() {
    Attach();
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    Detach();
}

// Without a current system _system stays null and the next Play or PlayOneShot tries again; the
// playback state is still set meanwhile.
void AudioSource::Attach() {
    if (_system) return;
    _system = AudioSystem::Current();
    if (_system) _system->Register(this);
}

void AudioSource::Detach() {
    if (!_system) return;
    _system->Unregister(this);
    _system = nullptr;
}

bool AudioSource::CanPlay(const char* what) const {
    // A source that has not woken yet (its object is still being built) may play:
    // only a disabled component or an inactive object refuses.
    if (Enabled() && gameObject() && gameObject()->ActiveInHierarchy()) return true;
    Log::Warning("AudioSource on \"" + Name() + "\": cannot " + what + " while disabled");
    return false;
}

float AudioSource::EffectivePitch() const {
    // NaN fails the comparison too and counts as 0.
    return pitch > 0.f ? pitch : 0.f;
}

void AudioSource::Play() {
    if (!CanPlay("play")) return;
    if (!clip) {
        Log::Warning("AudioSource on \"" + Name() + "\" has no clip to play");
        return;
    }
    Attach();
    // Resuming keeps the voice id and seek count, so the mixer carries on from its own cursor. If
    // `clip` was changed during the pause, the new clip starts at 0 instead.
    if (_playing && _paused && _main.clip == clip) {
        _paused = false;
        return;
    }
    // A position set while stopped is honoured if it lies inside the clip: after SetTime(2), a 5
    // second clip starts at 2, but a 1.5 second clip put in its place starts at 0.
    double start = _playing ? 0.0 : _main.position;
    if (start >= double(clip->length)) start = 0.0;
    const std::uint32_t seek = _main.seek + 1;
    _main = Playback{_system ? _system->NextVoiceId() : 0, clip, start, 1.f, seek};
    _playing = true;
    _paused = false;
    if (_system) _system->StartedSounding(this);
}

void AudioSource::Pause() {
    // An idle source does not become paused.
    if (_playing || !_oneShots.empty()) _paused = true;
}

void AudioSource::UnPause() {
    _paused = false;
}

void AudioSource::Stop() {
    _playing = false;
    _paused = false;
    _main.position = 0.0;
    // The mixer keeps its own cursor per voice and takes over the model's position only when this
    // count differs.
    ++_main.seek;
    _oneShots.clear();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShotClip, float volumeScale) {
    if (!CanPlay("play a one-shot")) return;
    if (!oneShotClip) {
        Log::Warning("AudioSource on \"" + Name() + "\": PlayOneShot was given no clip");
        return;
    }
    if (!std::isfinite(volumeScale)) volumeScale = 1.f;
    Attach();
    _oneShots.push_back(Playback{_system ? _system->NextVoiceId() : 0, std::move(oneShotClip), 0.0,
                                 std::max(volumeScale, 0.f), 0});
    if (_system) _system->StartedSounding(this);
}

bool AudioSource::isPlaying() const {
    return !_paused && (_playing || !_oneShots.empty());
}

void AudioSource::SetTime(float seconds) {
    if (!std::isfinite(seconds)) {
        Log::Warning("AudioSource on \"" + Name() +
                     "\": SetTime refused a value that is not a finite number");
        return;
    }
    // While playing, the limit comes from the clip that sounds, since `clip` may already name the
    // next one. With no clip the length is 0 and so is the position.
    const auto& c = _playing ? _main.clip : clip;
    const double len = c ? double(c->length) : 0.0;
    _main.position = std::clamp(double(seconds), 0.0, len);
    ++_main.seek;
}

void AudioSource::Advance(double seconds) {
    if (_paused) return;
    // At pitch 0 the step is 0, so the source counts as playing but never reaches its end.
    const double step = seconds * double(EffectivePitch());
    if (_playing) {
        _main.position += step;
        const double len = double(_main.clip->length);
        if (_main.position >= len) {
            if (loop && len > 0.0) {
                // Keeps the overshoot so the loop stays in time: in a 2 second clip, 1.9 plus a
                // step of 0.3 lands at 0.2. A clip of length 0 ends even when looping, as fmod by
                // 0 would give NaN.
                _main.position = std::fmod(_main.position, len);
            } else {
                _playing = false;
                _main.position = 0.0;
            }
        }
    }
    // One-shots ignore `loop` and are dropped once they reach their end.
    for (auto& s : _oneShots)
        s.position += step;
    std::erase_if(_oneShots, [](const Playback& s) { return s.position >= double(s.clip->length); });
}

// ---- listener ----------------------------------------------------------------------------

void AudioListener::SetPause(bool paused) {
    if (auto* s = AudioSystem::Current()) s->SetListenerPause(paused);
}
bool AudioListener::pause() {
    auto* s = AudioSystem::Current();
    return s && s->ListenerPaused();
}
void AudioListener::SetVolume(float v) {
    if (auto* s = AudioSystem::Current()) s->SetListenerVolume(v);
}
float AudioListener::volume() {
    auto* s = AudioSystem::Current();
    return s ? s->ListenerVolume() : 1.f;
}

CF_REGISTER_COMPONENT(engine::AudioSource);
CF_REGISTER_COMPONENT(engine::AudioListener);

} // namespace engine
