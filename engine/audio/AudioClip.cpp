/*
 * Describes a sound's format and supplies its samples, either from a WAV file in the content
 * folder or from memory. Validate works on the serialized fields, takes the real format from the
 * file's header and remembers the path; sample data is read only when first requested through
 * Samples, then kept. Create fills that cache directly, while CreateSilent leaves both path and
 * cache empty.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/Wav.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <cmath>

namespace engine {

namespace {
/// A content-relative path that stays inside the content folder.
bool InsideContent(const std::string& p) {
    if (p.empty() || p.front() == '/' || p.front() == '\\') return false;
    if (p.find(':') != std::string::npos || p.find('\\') != std::string::npos) return false;
    // Compares whole path parts, so "a/../b.wav" is refused but "a..b.wav" passes.
    for (const auto& part : std::filesystem::path(p))
        if (part == "..") return false;
    return true;
}
} // namespace

void AudioClip::Serialize(Fields& f) {
    f("file", file)("length", length)("frequency", frequency)("channels", channels);
}

void AudioClip::Validate(Fields& f) {
    if (!std::isfinite(length) || length < 0.f) f.Fail("length", "must be 0 or more seconds");
    if (frequency <= 0) f.Fail("frequency", "must be above 0");
    if (channels < 1 || channels > 8) f.Fail("channels", "must be 1 to 8");
    // Cleared first so that the early returns below leave no path from a previous validation.
    _resolved.clear();
    if (file.empty()) return;
    if (!InsideContent(file)) f.Fail("file", "\"" + file + "\" must be a path inside the content folder");
    const auto path = Engine::Get().ContentRoot() / file;
    std::error_code ec;
    // The error_code overload makes a file system error count as not found instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log::Warning(f.Context().file + ": file: sound \"" + file + "\" not found (" + path.string() +
                     "); the clip is silent for its length of " + std::to_string(length) + " s");
        return;
    }
    std::string error;
    const auto info = ReadWavHeader(path, &error);
    if (!info) f.Fail("file", error);
    // The header's values replace those declared in the content, which matter only when there is
    // no file to read.
    length = float(info->LengthSeconds());
    frequency = info->sampleRate;
    channels = info->channels;
    _resolved = path;
}

std::int64_t AudioClip::SampleFrames() const {
    // Samples are interleaved, so 8 values in 2 channels are 4 frames. Until they are read, the
    // count is estimated: 0.5 s at 44100 Hz gives 22050.
    if (_samplesRead && _samples && !_samples->empty()) return std::int64_t(_samples->size()) / channels;
    return std::llround(double(length) * double(frequency));
}

bool AudioClip::HasSamples() const {
    // Doesn't trigger a read. A resolved file counts as having samples until loading shows
    // otherwise, so the answer can turn false after a failed read.
    if (_samplesRead) return !_samples->empty();
    return !_resolved.empty();
}

std::vector<float> AudioClip::LoadSamples(std::string* error) const {
    std::vector<float> out;
    if (_samplesRead && _resolved.empty()) return *_samples; // made in code
    if (_resolved.empty()) return out;
    WavInfo info;
    std::string e;
    // The empty branch keeps a failed read away from the format check; its message is reported
    // below.
    if (!ReadWavSamples(_resolved, out, &info, &e)) {
    } else if (info.channels != channels || info.sampleRate != frequency) {
        e = _resolved.string() + ": changed since it was loaded (now " + std::to_string(info.channels) +
            " channel(s) at " + std::to_string(info.sampleRate) + " Hz)";
        out.clear();
    }
    if (!e.empty()) {
        if (error)
            *error = e;
        else
            Log::Error(e);
    }
    return out;
}

const std::shared_ptr<const std::vector<float>>& AudioClip::Samples() const {
    if (!_samplesRead) {
        // A failed load is cached as an empty vector, so it is logged once and not retried.
        _samples = std::make_shared<const std::vector<float>>(LoadSamples());
        _samplesRead = true;
    }
    return _samples;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::vector<float> samples, int ch, int freq) {
    auto c = std::make_shared<AudioClip>();
    c->channels = std::max(ch, 1);
    c->frequency = std::max(freq, 1);
    // Drops a trailing partial frame: 7 values in stereo become 6, or 3 frames. The clamp to at
    // least 1 channel above keeps the modulo valid.
    samples.resize(samples.size() - samples.size() % std::size_t(c->channels));
    c->length = float(double(samples.size() / std::size_t(c->channels)) / double(c->frequency));
    c->_samples = std::make_shared<const std::vector<float>>(std::move(samples));
    // Marks the cache as filled, so Samples never looks for a file.
    c->_samplesRead = true;
    return c;
}

std::shared_ptr<AudioClip> AudioClip::CreateSilent(float len, int freq, int ch) {
    auto c = std::make_shared<AudioClip>();
    // NaN, infinite and negative lengths become 0.
    c->length = std::isfinite(len) && len > 0.f ? len : 0.f;
    c->frequency = std::max(freq, 1);
    c->channels = std::max(ch, 1);
    return c;
}

} // namespace engine

namespace engine {
CF_REGISTER_ASSET(engine::AudioClip);
}
