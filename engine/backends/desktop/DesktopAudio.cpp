#include "engine/backends/desktop/DesktopAudio.h"

#include <SDL.h>

#include <cctype>
#include <fstream>
#include <string>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

DesktopAudio::~DesktopAudio() {
    Close();
}

namespace {

/// Whether the kernel lists a sound card. Without one, opening ALSA only prints a screenful of
/// its own complaints before failing.
bool SoundCardListed() {
#if defined(__linux__)
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    while (std::getline(cards, line)) {
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first]))) return true;
    }
    return false;
#else
    return true;
#endif
}

/// The drivers to try, in SDL's order, without the ones that do not play (file output,
/// silence). Without a card only the sound servers are tried (a server may play elsewhere): the
/// others end up in ALSA, which prints a screenful of complaints before failing. Empty when none
/// is left.
std::string DriversToTry() {
    std::string list;
    const bool card = SoundCardListed();
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string name = SDL_GetAudioDriver(i);
        if (name == "disk" || name == "dummy") continue;
        if (!card && name != "pulseaudio" && name != "pipewire") continue;
        if (!list.empty()) list += ',';
        list += name;
    }
    return list;
}

} // namespace

bool DesktopAudio::Open(std::string* error, int sampleRate, int channels, int bufferFrames) {
    Close();
    // A driver chosen by the user (SDL_AUDIODRIVER) is used as given.
    if (!SDL_GetHint(SDL_HINT_AUDIODRIVER)) {
        const std::string drivers = DriversToTry();
        if (drivers.empty()) {
            if (error) *error = "no sound device";
            return false;
        }
        SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // Without a card the servers' own reasons (a library not installed) say little.
        if (error)
            *error = SoundCardListed() ? std::string(SDL_GetError()) : std::string("no sound device found");
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &DesktopAudio::Callback;
    want.userdata = this;
    // SDL converts if the device wants something else; the mixer always sees this format.
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    _device = dev;
    _rate = have.freq;
    _channels = have.channels;
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void DesktopAudio::Close() {
    if (_device == 0) return;
    SDL_CloseAudioDevice(_device);
    _device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DesktopAudio::SetSource(AudioPull source) {
    if (_device) SDL_LockAudioDevice(_device);
    _source = std::move(source);
    if (_device) SDL_UnlockAudioDevice(_device);
}

void DesktopAudio::Callback(void* self, unsigned char* stream, int bytes) {
    auto* a = static_cast<DesktopAudio*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    const int samples = bytes / static_cast<int>(sizeof(float));
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    if (a->_muted.load() || !a->_source || a->_channels <= 0) return;
    a->_source(out, samples / a->_channels, a->_channels, a->_rate);
    // A mixer bug must not blast the speakers: no NaNs, nothing past full scale.
    for (int i = 0; i < samples; ++i) {
        const float s = out[i];
        out[i] = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f;
    }
}

} // namespace engine
