#pragma once
// The audio model's clock and the boundary to the sound output.
//
// Main thread: at the start of each frame the system advances every playing source by
// the frame's unscaled delta × its pitch (nothing advances while AudioListener is
// paused). At the end of the frame it publishes a snapshot of the active voices.
//
// Output thread: the backend's audio callback calls Mix(), which sums the voices of
// the latest snapshot into its buffer. Mix keeps its own cursor per voice, so the
// sound runs smoothly between snapshots; a cursor starts from the model's position
// when a voice first appears, and jumps to it again only when game code moves the
// position (AudioSource::SetTime). The snapshot is swapped under a mutex and holds
// shared, immutable sample buffers, so Mix never touches components or assets.
// Mix must be called from one thread at a time; the backend stops calling it (closes
// its device) before the Engine is destroyed.
#include "engine/audio/AudioClip.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Object.h"
#include "engine/core/SpinLock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class AudioSource;
class Engine;

/// One sound being played: a source's clip or one of its one-shots.
struct AudioVoice {
    /// Unique per playback: Play() after Stop() or a new one-shot gets a new id.
    std::uint64_t id = 0;
    std::shared_ptr<const AudioClip> clip;
    /// Interleaved samples; empty for a silent clip.
    std::shared_ptr<const std::vector<float>> samples;
    int channels = 1;
    int frequency = 44100;
    /// Everything multiplied: source volume (0 when muted), one-shot scale, mixer group
    /// chain, listener volume (0 while the listener is paused).
    float gain = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool oneShot = false;
    /// Playback position in sample frames of the clip.
    double position = 0.0;
    /// Changes when game code moves the position; the mixer then jumps to it.
    std::uint32_t seek = 0;
};

class AudioSystem final : public EngineSystem {
public:
    using Voice = AudioVoice;

    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    /// The system of the current engine, null when no engine runs.
    static AudioSystem* Current();

    void OnFrameBegin() override;
    void OnFrameEnd() override;
    void OnShutdown() override;

    /// The voices playing now, built from the sources (main thread).
    const std::vector<Voice>& ActiveVoices();
    /// Hands the current voices to Mix. Runs at the end of every frame; call it yourself
    /// after changing sources outside a frame.
    void PublishSnapshot();

    /// Writes `frames` frames of `channels` interleaved floats at `sampleRate` into `out`
    /// (overwriting it): the sum of the published voices, resampled linearly, through a
    /// peak limiter so that no sample exceeds LimiterCeiling() (-1 dBFS): the output never
    /// clips however many voices sound at once. Mono clips go to every channel; on a mono output the clip's
    /// channels are averaged; otherwise output channel c takes clip channel min(c, clip channels - 1).
    void Mix(float* out, int frames, int channels, int sampleRate);

    /// The loudest sample Mix writes: -1 dBFS.
    static float LimiterCeiling() { return 0.89125094f; }
    /// How long the limiter takes to come back to full gain after a peak.
    static constexpr float LimiterReleaseSeconds = 0.08f;

    void SetListenerPause(bool paused) { _listenerPaused = paused; }
    bool ListenerPaused() const { return _listenerPaused; }
    void SetListenerVolume(float v);
    float ListenerVolume() const { return _listenerVolume; }

    /// Sources tell the system they exist (when enabled or first played).
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    /// A registered source started its clip or a one-shot. Only sources that sound are advanced
    /// and mixed each frame; most sources of a game wait silent most of the time.
    void StartedSounding(AudioSource* source);
    std::uint64_t NextVoiceId() { return ++_nextVoiceId; }
    /// Real seconds the sources were last advanced by (for tools and tests).
    double LastAdvance() const { return _lastAdvance; }

private:
    struct Snapshot {
        std::vector<Voice> voices;
        bool paused = false;
    };
    struct Cursor {
        std::uint64_t id;
        double position;
        std::uint32_t seek;
        bool done;
    };

    void Build(std::vector<Voice>& out);
    void Limit(float* out, int frames, int channels, int sampleRate);

    /// Drops sources that are gone or have fallen silent from the sounding list.
    void PruneSounding();

    Engine& _engine;
    std::vector<Handle<AudioSource>> _sources;
    /// The registered sources that sound (or did when last looked at), in registration order:
    /// the order of _sources, so voices come out in the order they always did.
    std::vector<Handle<AudioSource>> _sounding;
    std::uint64_t _registrations = 0;
    std::vector<Voice> _voices;
    bool _listenerPaused = false;
    float _listenerVolume = 1.f;
    std::uint64_t _nextVoiceId = 0;
    double _lastAdvance = 0.0;

    SpinLock _snapshotLock; // held only to copy or swap _published
    std::shared_ptr<const Snapshot> _published;
    std::shared_ptr<Snapshot> _spare; // main thread: the next snapshot to fill

    std::mutex _mixMutex; // cursors belong to the mixing thread; the lock only guards misuse
    std::vector<Cursor> _cursors, _nextCursors;
    float _limiterGain = 1.f; // mixing thread
};

} // namespace engine
