#pragma once
// A sound emitter on a game object, and the listener switches of the whole game.
//
// Playback is modelled, not just forwarded: every source knows whether it plays and
// where in its clip it is. AudioSystem moves the positions on with real (unscaled)
// time at the start of each frame, so a sound started in frame N has played k frame
// times by frame N + k, and sounds keep going while the game's time scale is 0. The
// output backend mixes what the model says is playing (see AudioSystem).
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioSystem;

class AudioSource final : public Component {
public:
    CF_COMPONENT_NAME("AudioSource")

    /// The clip Play() plays. Changing it does not affect what is sounding: the new clip
    /// is used by the next Play().
    std::shared_ptr<AudioClip> clip;
    /// Where the sound goes; empty sends it straight to the listener.
    AudioMixerGroup outputAudioMixerGroup;
    /// 0..1 (clamped when used).
    float volume = 1.f;
    /// Playback speed: 2 plays twice as fast (and an octave higher). Below 0 counts as 0.
    float pitch = 1.f;
    /// Read while playing: turning it off lets the clip end at its end.
    bool loop = false;
    /// Play the clip whenever the source becomes enabled.
    bool playOnAwake = true;
    /// Silences the source; it still plays on (positions advance).
    bool mute = false;

    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

    /// Plays `clip`: from the start when it is already playing, from where it was when
    /// paused with the same clip, from time() when stopped (0 unless SetTime moved it).
    /// Refused with a warning when there is no clip or the source is disabled.
    void Play();
    /// Holds everything the source plays (its clip and one-shots) where it is.
    void Pause();
    void UnPause();
    /// Ends the clip and every one-shot; time() returns to 0.
    void Stop();
    /// Plays `oneShotClip` once on top of whatever the source plays, at volume × volumeScale,
    /// with the source's pitch, group and mute. Several may sound at once. Stop() ends them.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShotClip, float volumeScale = 1.f);

    /// The clip or a one-shot is sounding (false while paused).
    bool isPlaying() const;
    bool IsPaused() const { return _paused; }
    /// Playback position of the clip in seconds (0 when stopped; held while paused).
    float time() const { return float(_main.position); }
    /// Moves the clip's playback position (clamped to 0..clip length).
    void SetTime(float seconds);
    /// One-shots still sounding.
    int OneShotCount() const { return int(_oneShots.size()); }

private:
    friend class AudioSystem;
    struct Playback {
        std::uint64_t id = 0;
        std::shared_ptr<AudioClip> clip;
        double position = 0.0; // seconds into the clip
        float scale = 1.f;
        std::uint32_t seek = 0; // bumped when code moves the position
    };

    bool CanPlay(const char* what) const;
    void Attach();
    void Detach();
    /// Called by AudioSystem: real seconds since the last advance.
    void Advance(double seconds);
    float EffectivePitch() const;

    /// Playing its clip or a one-shot (paused or not): what the system advances and mixes.
    bool Sounding() const { return _playing || !_oneShots.empty(); }

    Playback _main;
    bool _playing = false;
    bool _paused = false;
    std::vector<Playback> _oneShots;
    AudioSystem* _system = nullptr;
    std::uint64_t _registration = 0; // the system's count of registrations when this one joined
    bool _inSoundingList = false;     // in the system's list of sources that sound
};

/// The ear of the game. The component marks where sound is heard (all sound is 2D for
/// now, so it has no settings); the two switches act on all sound at once.
class AudioListener final : public Component {
public:
    CF_COMPONENT_NAME("AudioListener")

    /// Pauses all sound: positions stop advancing and the output is silent until resumed.
    /// Used while an ad is on screen and while the application is paused.
    static void SetPause(bool paused);
    static bool pause();
    /// Master volume 0..1 over all sound (clamped; NaN is ignored).
    static void SetVolume(float volume);
    static float volume();
};

} // namespace engine
