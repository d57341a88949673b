#pragma once
// Reading and writing WAV files: RIFF/WAVE with 16-bit integer PCM or 32-bit float
// samples (WAVE_FORMAT_EXTENSIBLE wrapping either is accepted too). Every problem is
// reported as one line that starts with the file's path and says what is wrong.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class WavSampleFormat { Pcm16, Float32 };

struct WavInfo {
    WavSampleFormat format = WavSampleFormat::Pcm16;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    /// Sample frames (one sample per channel each). A trailing partial frame is ignored.
    std::uint64_t frames = 0;
    /// Where the sample data starts in the file, and its length in bytes.
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;

    double LengthSeconds() const { return sampleRate > 0 ? double(frames) / double(sampleRate) : 0.0; }
};

/// Reads only the header of a WAV file. On failure returns nothing and sets `error`
/// ("<path>: <what is wrong>").
std::optional<WavInfo> ReadWavHeader(const std::filesystem::path& file, std::string* error = nullptr);
/// The same for a file already in memory; `origin` names it in messages.
std::optional<WavInfo> ParseWavHeader(std::span<const std::uint8_t> bytes, std::string_view origin,
                                      std::string* error = nullptr);

/// Reads a whole WAV file into interleaved float samples in -1..1 (16-bit values are
/// divided by 32768; float samples beyond full scale are clamped, non-finite ones
/// become 0). On failure `samples` is left empty and `error` set.
bool ReadWavSamples(const std::filesystem::path& file, std::vector<float>& samples, WavInfo* info = nullptr,
                    std::string* error = nullptr);
bool DecodeWav(std::span<const std::uint8_t> bytes, std::string_view origin, std::vector<float>& samples,
               WavInfo* info = nullptr, std::string* error = nullptr);

/// A 16-bit PCM WAV file of interleaved samples (clamped to -1..1, rounded to nearest).
std::vector<std::uint8_t> EncodeWav16(std::span<const float> samples, int channels, int sampleRate);
bool WriteWav16(const std::filesystem::path& file, std::span<const float> samples, int channels,
                int sampleRate, std::string* error = nullptr);

} // namespace engine
