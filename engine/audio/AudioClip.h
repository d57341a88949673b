#pragma once
// A sound: a WAV file under content/ described by a small asset file under Resources/:
//   content/Resources/KaldorBase/Audio/Clips/Coin.json
//   { "type": "AudioClip", "file": "Sounds/coin.wav" }
// When the file exists its header gives `length`, `frequency` and `channels` (values in
// the asset are overwritten). A clip without a file, or whose file is missing, is a
// silent clip of the asset's `length`: the game's timing works the same, nothing sounds.
// A file that exists but is not a readable WAV rejects the asset with the path and reason.
#include "engine/content/Registry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip final : public Asset {
public:
    CF_ASSET_NAME("AudioClip")

    /// WAV file, relative to the content folder ("Sounds/coin.wav"); empty for a silent clip.
    std::string file;
    /// Seconds.
    float length = 0.f;
    /// Sample frames per second.
    int frequency = 44100;
    int channels = 1;

    void Serialize(Fields& f) override;
    void Validate(Fields& f) override;

    /// Number of sample frames (length × frequency for a silent clip).
    std::int64_t SampleFrames() const;
    /// True when the clip has sound to play (a readable file or samples given to Create).
    bool HasSamples() const;

    /// Reads the file's samples, interleaved, in -1..1. Empty for a silent clip; on a read
    /// failure empty too, with `error` set (logged when `error` is null).
    std::vector<float> LoadSamples(std::string* error = nullptr) const;
    /// The samples, read once and kept (main thread only). Never null; empty when silent.
    /// The output backend reads them through the voices of AudioSystem.
    const std::shared_ptr<const std::vector<float>>& Samples() const;

    /// A clip made in code from interleaved samples (procedural sounds, tests).
    static std::shared_ptr<AudioClip> Create(std::vector<float> samples, int channels, int frequency);
    /// A silent clip of a given length.
    static std::shared_ptr<AudioClip> CreateSilent(float length, int frequency = 44100, int channels = 1);

    /// Where `file` was found (empty when it was not).
    const std::filesystem::path& ResolvedPath() const { return _resolved; }

private:
    std::filesystem::path _resolved;
    mutable std::shared_ptr<const std::vector<float>> _samples;
    mutable bool _samplesRead = false;
};

} // namespace engine
