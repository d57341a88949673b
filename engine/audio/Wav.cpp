/*
 * Turns WAV bytes into interleaved float samples, and float samples back into 16-bit WAV bytes.
 * Files and memory buffers are both read through ByteSource, so one header parser and one decoder
 * serve every reading entry point. The parser walks the chunks into a WavInfo, and the decoder
 * takes its data offset, frame count and format from there to fetch the samples in one read.
 * Writing builds the complete file image in memory first and then stores it. Calls share no state;
 * each one opens or wraps its own source.
 */
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace engine {

namespace {

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
// Marks a header whose real format tag sits further inside the chunk; ParseHeader swaps it for
// that tag before the format is judged.
constexpr std::uint16_t FormatExtensible = 0xFFFE;
constexpr int MaxChannels = 8;
constexpr int MaxSampleRate = 384000;

/// Random access to the bytes of a file or of a buffer.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    /// Reads exactly n bytes at `offset`; false when they are not there.
    virtual bool Read(std::uint64_t offset, std::uint8_t* out, std::size_t n) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> b) : _b(b) {}
    std::uint64_t Size() const override { return _b.size(); }
    bool Read(std::uint64_t offset, std::uint8_t* out, std::size_t n) override {
        // Compares by subtraction because offset + n could wrap around. The first test keeps the
        // subtraction from going below zero: with 100 bytes, offset 96 and n 8, 8 > 4 refuses the
        // read.
        if (offset > _b.size() || n > _b.size() - offset) return false;
        // An empty span may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (n) std::memcpy(out, _b.data() + offset, n);
        return true;
    }

private:
    // A view only: the caller's buffer has to outlive this source.
    std::span<const std::uint8_t> _b;
};

class FileSource final : public ByteSource {
public:
    // Measures the size once by seeking to the end. If the open fails, the size stays 0 and Ok()
    // stays false.
    explicit FileSource(const std::filesystem::path& p) : _in(p, std::ios::binary) {
        if (!_in) return;
        _in.seekg(0, std::ios::end);
        const auto end = _in.tellg();
        // tellg reports failure as -1, which would become an enormous size if it were cast
        // unchecked.
        _size = end < 0 ? 0 : std::uint64_t(end);
        _ok = end >= 0;
    }
    bool Ok() const { return _ok; }
    std::uint64_t Size() const override { return _size; }
    bool Read(std::uint64_t offset, std::uint8_t* out, std::size_t n) override {
        if (offset > _size || n > _size - offset) return false;
        // A short read leaves the stream's fail bit set, and every later read would then fail at
        // once.
        _in.clear();
        _in.seekg(std::streamoff(offset));
        _in.read(reinterpret_cast<char*>(out), std::streamsize(n));
        // The file may have shrunk since it was measured, so the count actually read decides.
        return _in.gcount() == std::streamsize(n);
    }

private:
    std::ifstream _in;
    std::uint64_t _size = 0;
    bool _ok = false;
};

// Builds the value from single bytes, low byte first, so neither the host's byte order nor the
// pointer's alignment matters: 0x44 0xAC gives 0xAC44, 44100.
std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

/// A chunk id for messages; bytes that are not printable show as '?'.
std::string Id(const std::uint8_t* p) {
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i)
        if (p[i] >= 0x20 && p[i] < 0x7f) s[i] = char(p[i]);
    return s;
}

/// Walks sample bytes `width` at a time and reads each as a float: what std::vector::assign needs
/// to size the vector once and build each sample in place.
template <class Decode>
class SampleReader {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = float;
    using difference_type = std::ptrdiff_t;
    using pointer = const float*;
    using reference = float;

    // Holds a bare pointer into the caller's buffer, which must stay alive while the samples are
    // being built.
    SampleReader(const std::uint8_t* p, std::ptrdiff_t width, Decode decode) : _p(p), _width(width), _decode(decode) {}
    float operator*() const { return _decode(_p); }
    SampleReader& operator++() {
        _p += _width;
        return *this;
    }
    SampleReader operator++(int) {
        SampleReader before = *this;
        _p += _width;
        return before;
    }
    SampleReader& operator--() {
        _p -= _width;
        return *this;
    }
    SampleReader& operator+=(difference_type n) {
        _p += n * _width;
        return *this;
    }
    // Counts samples, not bytes: 8 bytes apart at width 2 is 4. The vector gets its size from
    // this.
    difference_type operator-(const SampleReader& o) const { return (_p - o._p) / _width; }
    bool operator==(const SampleReader& o) const { return _p == o._p; }

private:
    const std::uint8_t* _p;
    std::ptrdiff_t _width;
    Decode _decode;
};

// Always returns false, so a caller can report and leave in one statement. A null error just drops
// the message.
bool Fail(std::string* error, std::string_view origin, const std::string& what) {
    if (error) *error = std::string(origin) + ": " + what;
    return false;
}

// Fills info in stages: the data offset and length are set during the walk, the rest only after
// every check has passed. On failure info may be half filled, so callers discard it.
bool ParseHeader(ByteSource& src, std::string_view origin, WavInfo& info, std::string* error) {
    const std::uint64_t size = src.Size();
    std::uint8_t head[12];
    if (size < 12 || !src.Read(0, head, 12))
        return Fail(error, origin,
                    "truncated: the file is " + std::to_string(size) + " bytes, too short for a WAV header");
    if (std::memcmp(head, "RIFF", 4) != 0)
        return Fail(error, origin, "not a WAV file: it does not start with \"RIFF\"");
    if (std::memcmp(head + 8, "WAVE", 4) != 0)
        return Fail(error, origin, "not a WAV file: the RIFF form is \"" + Id(head + 8) + "\", not \"WAVE\"");

    bool haveFmt = false, haveData = false;
    std::uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    std::uint64_t offset = 12;
    // Accepts the two needed chunks in either order and stops once it has both, so whatever
    // follows them is not examined. A tail shorter than a chunk header ends the walk too.
    while (offset + 8 <= size && !(haveFmt && haveData)) {
        std::uint8_t ch[8];
        if (!src.Read(offset, ch, 8)) break;
        const std::uint64_t body = offset + 8;
        const std::uint64_t length = U32(ch + 4);
        const std::string id = Id(ch);
        // The length comes from 32 bits and the sum is made in 64, so an inflated length cannot
        // wrap past this test.
        if (body + length > size) {
            if (std::memcmp(ch, "data", 4) == 0)
                return Fail(error, origin,
                            "truncated: the \"data\" chunk claims " + std::to_string(length) +
                                " bytes but only " + std::to_string(size - body) + " follow");
            return Fail(error, origin,
                        "chunk \"" + id + "\" at byte " + std::to_string(offset) + " claims " +
                            std::to_string(length) + " bytes, past the end of the file (" +
                            std::to_string(size) + " bytes)");
        }
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            if (length < 16)
                return Fail(error, origin,
                            "the \"fmt \" chunk is " + std::to_string(length) +
                                " bytes, expected at least 16");
            // Zero-filled and capped at 40 bytes: shorter chunks of 16 or more fit, and the excess
            // of a longer one is skipped.
            std::uint8_t f[40] = {};
            const std::size_t n = std::size_t(std::min<std::uint64_t>(length, 40));
            if (!src.Read(body, f, n)) return Fail(error, origin, "cannot read the \"fmt \" chunk");
            tag = U16(f);
            channels = U16(f + 2);
            rate = U32(f + 4);
            blockAlign = U16(f + 12);
            bits = U16(f + 14);
            if (tag == FormatExtensible) {
                if (n < 40)
                    return Fail(error, origin,
                                "the extensible \"fmt \" chunk is " + std::to_string(length) +
                                    " bytes, expected 40");
                tag = U16(f + 24); // the sub-format GUID starts with the plain format tag
            }
            haveFmt = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            info.dataOffset = body;
            info.dataBytes = length;
            haveData = true;
        }
        // Also steps over unknown chunks. A 5-byte chunk at 12 has its body at 20, and the next
        // one starts at 26, after one pad byte.
        offset = body + length + (length & 1); // chunks are padded to even sizes
    }
    if (!haveFmt) return Fail(error, origin, "no \"fmt \" chunk");
    if (!haveData) return Fail(error, origin, "no \"data\" chunk");

    if (tag == FormatPcm && bits == 16)
        info.format = WavSampleFormat::Pcm16;
    else if (tag == FormatFloat && bits == 32)
        info.format = WavSampleFormat::Float32;
    else
        return Fail(error, origin,
                    "unsupported sample format: format tag " + std::to_string(tag) + " with " +
                        std::to_string(bits) +
                        " bits per sample (only 16-bit PCM and 32-bit float are read)");
    if (channels == 0) return Fail(error, origin, "the channel count is 0");
    if (channels > MaxChannels)
        return Fail(error, origin,
                    std::to_string(channels) + " channels (at most " + std::to_string(MaxChannels) +
                        " are read)");
    if (rate == 0 || rate > std::uint32_t(MaxSampleRate))
        return Fail(error, origin, "sample rate " + std::to_string(rate) + " is out of range (1 to 384000)");
    // For 16-bit stereo this must be 2 * 2 = 4. Passing it also proves blockAlign is not zero,
    // which the division below relies on.
    if (blockAlign != channels * (bits / 8))
        return Fail(error, origin,
                    "block size " + std::to_string(blockAlign) + " does not match " +
                        std::to_string(channels) + " channel(s) of " + std::to_string(bits) + " bits");
    info.channels = channels;
    info.sampleRate = int(rate);
    info.bitsPerSample = bits;
    // Whole frames only: 10 data bytes in blocks of 4 give 2 frames.
    info.frames = info.dataBytes / blockAlign;
    return true;
}

// Empties samples before anything can fail, and writes infoOut only on success.
bool Decode(ByteSource& src, std::string_view origin, std::vector<float>& samples, WavInfo* infoOut,
            std::string* error) {
    samples.clear();
    WavInfo info;
    if (!ParseHeader(src, origin, info, error)) return false;
    // Counted from whole frames rather than dataBytes, so a trailing partial frame is never read.
    const std::size_t count = std::size_t(info.frames) * std::size_t(info.channels);
    const std::size_t width = std::size_t(info.bitsPerSample / 8);
    // Neither buffer is cleared first: every byte of `raw` is read into and every sample is built
    // straight from it. Clearing them was most of the work of a clip's first play.
    // `new[]` without an initialiser leaves the bytes as they are (the web's library has no
    // make_unique_for_overwrite).
    const std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[count * width]);
    if (!src.Read(info.dataOffset, raw.get(), count * width))
        return Fail(error, origin, "cannot read the sample data");
    if (info.format == WavSampleFormat::Pcm16) {
        // The cast to a signed type restores the sign before dividing: 0x8000 becomes -32768 and
        // so -1, while 0x7FFF gives just under 1.
        const auto decode = [](const std::uint8_t* p) { return float(std::int16_t(U16(p))) / 32768.f; };
        samples.assign(SampleReader(raw.get(), 2, decode), SampleReader(raw.get() + count * 2, 2, decode));
    } else {
        const auto decode = [](const std::uint8_t* p) {
            const std::uint32_t u = U32(p);
            float v;
            // Reinterprets the bit pattern as a float; a numeric conversion would change the
            // value, and a pointer cast would break aliasing rules.
            std::memcpy(&v, &u, sizeof v);
            // Float files may carry overs (beyond full scale); what leaves here is promised
            // to lie in -1..1, so the mixer never sums values that clip the output unexpectedly.
            return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
        };
        samples.assign(SampleReader(raw.get(), 4, decode), SampleReader(raw.get() + count * 4, 4, decode));
    }
    if (infoOut) *infoOut = info;
    return true;
}

// Low byte first, the mirror of U16.
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v & 0xff));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t((v >> (8 * i)) & 0xff));
}
void PutText(std::vector<std::uint8_t>& b, std::string_view s) {
    for (char c : s)
        b.push_back(std::uint8_t(c));
}

} // namespace

std::optional<WavInfo> ReadWavHeader(const std::filesystem::path& file, std::string* error) {
    FileSource src(file);
    if (!src.Ok()) {
        Fail(error, file.string(), "cannot open the file");
        return std::nullopt;
    }
    WavInfo info;
    if (!ParseHeader(src, file.string(), info, error)) return std::nullopt;
    return info;
}

std::optional<WavInfo> ParseWavHeader(std::span<const std::uint8_t> bytes, std::string_view origin,
                                      std::string* error) {
    MemorySource src(bytes);
    WavInfo info;
    if (!ParseHeader(src, origin, info, error)) return std::nullopt;
    return info;
}

bool ReadWavSamples(const std::filesystem::path& file, std::vector<float>& samples, WavInfo* info,
                    std::string* error) {
    // Needed here as well, because a failed open returns before Decode can clear the vector.
    samples.clear();
    FileSource src(file);
    if (!src.Ok()) return Fail(error, file.string(), "cannot open the file");
    return Decode(src, file.string(), samples, info, error);
}

bool DecodeWav(std::span<const std::uint8_t> bytes, std::string_view origin, std::vector<float>& samples,
               WavInfo* info, std::string* error) {
    MemorySource src(bytes);
    return Decode(src, origin, samples, info, error);
}

std::vector<std::uint8_t> EncodeWav16(std::span<const float> samples, int channels, int sampleRate) {
    // Counts below 1 are treated as mono, which also keeps the division below from dividing by
    // zero.
    channels = std::max(channels, 1);
    // Drops an incomplete last frame: 7 stereo samples make 3 frames, 12 data bytes.
    const std::size_t frames = samples.size() / std::size_t(channels);
    const std::uint32_t dataBytes = std::uint32_t(frames * std::size_t(channels) * 2);
    std::vector<std::uint8_t> b;
    b.reserve(44 + dataBytes);
    PutText(b, "RIFF");
    // The RIFF size leaves out its own 8-byte chunk header, so the 44 header bytes count as 36.
    Put32(b, 36 + dataBytes);
    PutText(b, "WAVEfmt ");
    Put32(b, 16);
    Put16(b, FormatPcm);
    Put16(b, std::uint16_t(channels));
    Put32(b, std::uint32_t(sampleRate));
    // Bytes per second: 44100 Hz stereo gives 176400.
    Put32(b, std::uint32_t(sampleRate * channels * 2));
    Put16(b, std::uint16_t(channels * 2));
    Put16(b, 16);
    PutText(b, "data");
    Put32(b, dataBytes);
    for (std::size_t i = 0; i < frames * std::size_t(channels); ++i) {
        // clamp passes NaN through and lround has no defined result for it, so non-finite samples
        // become 0 first.
        const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.f, 1.f) : 0.f;
        // Scales by 32767 so that 1.0 still fits in 16 bits. Reading divides by 32768, so full
        // scale comes back slightly below 1, while 0.5 is stored as 16384 and returns exactly.
        const long q = std::lround(v * 32767.f);
        Put16(b, std::uint16_t(std::int16_t(q)));
    }
    return b;
}

bool WriteWav16(const std::filesystem::path& file, std::span<const float> samples, int channels,
                int sampleRate, std::string* error) {
    const auto bytes = EncodeWav16(samples, channels, sampleRate);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(error, file.string(), "cannot open the file for writing");
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so an error such as a full disk may only show in the
    // check after it.
    out.close();
    if (!out) return Fail(error, file.string(), "writing the file failed");
    return true;
}

} // namespace engine
