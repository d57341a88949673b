#pragma once
// Sound in the browser: a Web Audio context whose processing callback pulls
// interleaved float32 frames from one source (the game's AudioSystem::Mix). The
// browser allows sound only after the player has touched the page, so the
// context starts at the first touch, click or key. Single-threaded: the callback
// runs on the page's main thread, between frames.
#include <functional>

namespace engine {

/// Fills `frames` frames of `channels` interleaved samples at `sampleRate`.
using WebAudioPull = std::function<void(float* out, int frames, int channels, int sampleRate)>;

class WebAudio {
public:
    WebAudio() = default;
    ~WebAudio();
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    /// Arms the start on the first user gesture. False when the browser has no Web Audio.
    bool Open(WebAudioPull source);
    /// Suspends (hidden page) or resumes the context.
    void SetMuted(bool muted);
    /// "none", "suspended", "running" or "closed".
    const char* State() const;
    /// The largest sample magnitude pulled from the source so far (0 until there was sound).
    float Peak() const { return _peak; }
    /// Frames pulled so far with a sample at or above AudibleLevel (one 16-bit step).
    long long AudibleFrames() const { return _audibleFrames; }
    /// The largest magnitude read back after the processor, on the way to the speakers:
    /// nonzero only once the context ran and played sound.
    float Heard() const;
    static constexpr float AudibleLevel = 1.f / 32768.f;

    /// The processing callback's pull: `frames` stereo frames into an internal buffer.
    float* Fill(int frames, int sampleRate);

private:
    WebAudioPull _source;
    float* _buffer = nullptr;
    int _capacity = 0;
    float _peak = 0.f;
    long long _audibleFrames = 0;
};

} // namespace engine
