#pragma once
// Sound output on the SDL2 audio device: interleaved float32 frames pulled from
// one source function (the game's mixer). The source runs on the audio thread;
// SetSource and SetMuted may be called from the main thread at any time.
#include <atomic>
#include <functional>
#include <string>

namespace engine {

/// Fills `frames` frames of `channels` interleaved samples at `sampleRate`.
using AudioPull = std::function<void(float* out, int frames, int channels, int sampleRate)>;

class DesktopAudio {
public:
    DesktopAudio() = default;
    ~DesktopAudio();
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;

    /// Opens the default output device and starts it. False (with the reason) when
    /// there is no sound device; the game then runs silently.
    bool Open(std::string* error, int sampleRate = 48000, int channels = 2, int bufferFrames = 1024);
    void Close();
    bool IsOpen() const { return _device != 0; }

    void SetSource(AudioPull source);
    /// Silence without stopping the device (the window is paused).
    void SetMuted(bool muted) { _muted.store(muted); }
    bool Muted() const { return _muted.load(); }

    int SampleRate() const { return _rate; }
    int Channels() const { return _channels; }

private:
    static void Callback(void* self, unsigned char* stream, int bytes);

    unsigned _device = 0;
    int _rate = 0, _channels = 0;
    std::atomic<bool> _muted{false};
    AudioPull _source;
};

} // namespace engine
