#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

AudioSystem::AudioSystem(Engine& engine) : _engine(engine) {}
AudioSystem::~AudioSystem() = default;

AudioSystem* AudioSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::Register(AudioSource* source) {
    for (auto& h : _sources)
        if (h.Get() == source) return;
    std::erase_if(_sources, [](const Handle<AudioSource>& h) { return !h; });
    _sources.emplace_back(source);
    source->_registration = ++_registrations;
    source->_inSoundingList = false;
    if (source->Sounding()) StartedSounding(source);
}

void AudioSystem::Unregister(AudioSource* source) {
    std::erase_if(_sources, [source](const Handle<AudioSource>& h) { return !h || h.Get() == source; });
    source->_registration = 0;
    if (source->_inSoundingList) {
        source->_inSoundingList = false;
        std::erase_if(_sounding, [source](const Handle<AudioSource>& h) { return !h || h.Get() == source; });
    }
}

void AudioSystem::StartedSounding(AudioSource* source) {
    if (source->_inSoundingList || source->_registration == 0) return; // listed, or not registered
    // Kept in registration order: the place is after every listed source that registered earlier.
    auto at = std::find_if(_sounding.begin(), _sounding.end(), [source](const Handle<AudioSource>& h) {
        AudioSource* other = h.Get();
        return other && other->_registration > source->_registration;
    });
    _sounding.emplace(at, source);
    source->_inSoundingList = true;
}

void AudioSystem::PruneSounding() {
    std::erase_if(_sounding, [](const Handle<AudioSource>& h) {
        AudioSource* s = h.Get();
        if (!s) return true;
        if (s->Sounding()) return false;
        s->_inSoundingList = false;
        return true;
    });
}

void AudioSystem::SetListenerVolume(float v) {
    if (std::isnan(v)) return;
    _listenerVolume = std::clamp(v, 0.f, 1.f);
}

void AudioSystem::OnFrameBegin() {
    // Only the sources that sound are looked at every frame; gone ones leave the registration
    // list at the next Register or Unregister.
    PruneSounding();
    if (_listenerPaused) {
        _lastAdvance = 0.0;
        return;
    }
    // Sound runs on real time: the time scale does not slow it down. A silent source has
    // nothing to advance.
    _lastAdvance = _engine.TimeData().unscaledDeltaTime;
    for (auto& h : _sounding)
        if (auto* s = h.Get()) s->Advance(_lastAdvance);
}

void AudioSystem::OnFrameEnd() {
    PublishSnapshot();
}

void AudioSystem::OnShutdown() {
    std::shared_ptr<const Snapshot> gone;
    {
        std::lock_guard lock(_snapshotLock);
        gone = std::move(_published);
    }
    gone.reset();
    _spare.reset();
    for (auto& h : _sounding)
        if (auto* s = h.Get()) s->_inSoundingList = false;
    _sounding.clear();
    _sources.clear();
    _voices.clear();
}

void AudioSystem::Build(std::vector<Voice>& out) {
    // Written over what `out` held: a voice that sounded in the same place before keeps its clip and
    // samples pointers, and copying a shared pointer is an atomic count each way.
    std::size_t n = 0;
    const float listener = _listenerPaused ? 0.f : _listenerVolume;
    for (auto& h : _sounding) {
        AudioSource* s = h.Get();
        if (!s || s->_paused) continue;
        if (!s->_playing && s->_oneShots.empty()) continue;
        const float volume = std::isfinite(s->volume) ? std::clamp(s->volume, 0.f, 1.f) : 0.f;
        const float base = (s->mute ? 0.f : volume) * s->outputAudioMixerGroup.Gain() * listener;
        auto add = [&](const AudioSource::Playback& p, bool oneShot) {
            if (n == out.size()) out.emplace_back();
            Voice& v = out[n++];
            v.id = p.id;
            if (v.clip != p.clip) v.clip = p.clip;
            if (const auto& samples = p.clip->Samples(); v.samples != samples) v.samples = samples;
            v.channels = p.clip->channels;
            v.frequency = p.clip->frequency;
            v.gain = base * (oneShot ? p.scale : 1.f);
            v.pitch = s->EffectivePitch();
            v.loop = !oneShot && s->loop;
            v.oneShot = oneShot;
            v.position = p.position * double(p.clip->frequency);
            v.seek = p.seek;
        };
        if (s->_playing) add(s->_main, false);
        for (auto& o : s->_oneShots)
            add(o, true);
    }
    out.erase(out.begin() + std::ptrdiff_t(n), out.end());
}

const std::vector<AudioSystem::Voice>& AudioSystem::ActiveVoices() {
    Build(_voices);
    return _voices;
}

void AudioSystem::PublishSnapshot() {
    // A snapshot goes out every frame: the one published before last is refilled when the mixer
    // has let go of it, so a frame allocates nothing once the voice lists have grown.
    std::shared_ptr<Snapshot> snap = std::move(_spare);
    if (!snap) snap = std::make_shared<Snapshot>();
    Build(snap->voices);
    snap->paused = _listenerPaused;
    std::shared_ptr<const Snapshot> old;
    {
        std::lock_guard lock(_snapshotLock);
        old = std::move(_published);
        _published = std::move(snap);
    }
    // Mix takes its copy only under the lock, so once the old snapshot is out of _published a count
    // of one stays one. The fence orders the mixer's last reads of it before the refill.
    if (old && old.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);
        // Its voices stay until the refill writes over them (a frame from now).
        _spare = std::const_pointer_cast<Snapshot>(std::move(old));
    }
}

void AudioSystem::Mix(float* out, int frames, int channels, int sampleRate) {
    if (!out || frames <= 0 || channels <= 0) return;
    std::fill(out, out + std::size_t(frames) * std::size_t(channels), 0.f);
    if (sampleRate <= 0) return;
    std::shared_ptr<const Snapshot> snap;
    {
        std::lock_guard lock(_snapshotLock);
        snap = _published;
    }
    std::lock_guard lock(_mixMutex);
    if (!snap) {
        _cursors.clear();
        return;
    }
    if (snap->paused) return; // cursors stay where they are until the listener resumes

    _nextCursors.clear();
    for (const Voice& v : snap->voices) {
        if (!v.samples || v.samples->empty() || v.channels <= 0) continue;
        Cursor c{v.id, v.position, v.seek, false};
        for (const Cursor& old : _cursors)
            if (old.id == v.id) {
                if (old.seek == v.seek) c = old;
                break;
            }
        const double step = double(v.frequency) / double(sampleRate) * double(v.pitch);
        const int cc = v.channels;
        const std::size_t n = v.samples->size() / std::size_t(cc);
        if (c.position < 0.0) c.position = 0.0;
        if (v.loop && c.position >= double(n)) c.position = std::fmod(c.position, double(n));
        if (c.position >= double(n)) c.done = true;
        if (!c.done && step > 0.0) {
            const float* s = v.samples->data();
            double pos = c.position;
            for (int i = 0; i < frames; ++i) {
                const std::size_t i0 = std::size_t(pos);
                std::size_t i1 = i0 + 1;
                if (i1 >= n) i1 = v.loop ? 0 : i0;
                const float t = float(pos - double(i0));
                auto at = [&](int ch) {
                    const float a = s[i0 * std::size_t(cc) + std::size_t(ch)];
                    const float b = s[i1 * std::size_t(cc) + std::size_t(ch)];
                    return a + (b - a) * t;
                };
                float* o = out + std::size_t(i) * std::size_t(channels);
                if (v.gain != 0.f) {
                    if (cc == 1) {
                        const float x = at(0) * v.gain;
                        for (int ch = 0; ch < channels; ++ch)
                            o[ch] += x;
                    } else if (channels == 1) {
                        float sum = 0.f;
                        for (int ch = 0; ch < cc; ++ch)
                            sum += at(ch);
                        o[0] += sum / float(cc) * v.gain;
                    } else {
                        for (int ch = 0; ch < channels; ++ch)
                            o[ch] += at(std::min(ch, cc - 1)) * v.gain;
                    }
                }
                pos += step;
                if (pos >= double(n)) {
                    if (v.loop) {
                        pos = std::fmod(pos, double(n));
                    } else {
                        c.done = true;
                        break;
                    }
                }
            }
            c.position = pos;
        }
        _nextCursors.push_back(c);
    }
    std::swap(_cursors, _nextCursors);
    Limit(out, frames, channels, sampleRate);
}

void AudioSystem::Limit(float* out, int frames, int channels, int sampleRate) {
    // Instant attack: a frame never leaves louder than the ceiling. The gain then recovers
    // towards 1 over LimiterReleaseSeconds, so a burst of effects dips the mix smoothly
    // instead of clipping it.
    const float ceiling = LimiterCeiling();
    const float release = 1.f / (LimiterReleaseSeconds * float(sampleRate));
    float g = _limiterGain;
    for (int i = 0; i < frames; ++i) {
        float* o = out + std::size_t(i) * std::size_t(channels);
        float peak = 0.f;
        for (int ch = 0; ch < channels; ++ch) {
            if (!std::isfinite(o[ch])) o[ch] = 0.f;
            peak = std::max(peak, std::abs(o[ch]));
        }
        const float target = peak > ceiling ? ceiling / peak : 1.f;
        g = target < g ? target : std::min(target, g + release);
        if (g < 1.f)
            for (int ch = 0; ch < channels; ++ch)
                o[ch] *= g;
    }
    _limiterGain = g;
}

CF_REGISTER_SYSTEM(AudioSystem, 600);

} // namespace engine
