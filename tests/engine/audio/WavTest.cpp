// WAV reading: 16-bit and float files, the chunk layout, and a clear message naming the
// file for every kind of malformed file. Clip assets built on it.
#include "engine/audio/Wav.h"
#include "engine/audio/AudioClip.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

using namespace engine;
using testing_support::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Assembles WAV files byte by byte in memory, low byte first, and checks what the reader accepts,
// how it converts samples and what it says when it refuses. Small writers build chunk bodies, and
// Riff joins them into a whole file whose headers can be made to lie. The reader tests hand these
// bytes to ParseWavHeader and DecodeWav with a made-up path, since messages begin with the path.
// Later tests go through real files on disk and then through clip assets loaded from a content
// folder, where a WAV error surfaces as part of the asset's error.
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
// Low byte first: 8000 is 0x1F40 and is written as 40 1F 00 00.
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
// Copies exactly four characters without the terminator, so shorter names need padding, as in "fmt
// " and "cue ".
void PutId(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

// One chunk for Riff to write. Giving claimed a value makes the header disagree with the body,
// which is how truncated and oversized chunks are produced.
struct Chunk {
    std::string id;
    Bytes body;
    std::uint32_t claimed = 0xFFFFFFFFu; // size written in the header; default = real size
};

// Builds the 16-byte body of a plain fmt chunk. The values are not checked, so tests can ask for
// impossible layouts such as zero channels or a zero rate.
Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
          std::uint16_t blockAlign = 0) {
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    // Zero means derive it: 2 channels of 16 bits give 4 bytes per frame. Passing a value
    // overrides this, for instance 3 to provoke a mismatch.
    if (!blockAlign) blockAlign = std::uint16_t(channels * bits / 8);
    Put32(b, rate * blockAlign);
    Put16(b, blockAlign);
    Put16(b, bits);
    return b;
}

Bytes Riff(const std::vector<Chunk>& chunks, const char* form = "WAVE") {
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, 0); // patched below
    PutId(b, form);
    for (auto& c : chunks) {
        PutId(b, c.id.c_str());
        Put32(b, c.claimed == 0xFFFFFFFFu ? std::uint32_t(c.body.size()) : c.claimed);
        b.insert(b.end(), c.body.begin(), c.body.end());
        // Chunks start on even offsets, so an odd body gets one zero byte that its size field does
        // not count. A 5-byte body takes 6 bytes but still says 5.
        if (c.body.size() & 1) b.push_back(0);
    }
    // The size field leaves out the 8 bytes of the RIFF id and of the field itself. It replaces
    // the zero written at offset 4, since the total is known only now.
    const std::uint32_t riffSize = std::uint32_t(b.size() - 8);
    std::memcpy(b.data() + 4, &riffSize, 4);
    return b;
}

Bytes Floats(std::initializer_list<float> v) {
    Bytes b;
    for (float f : v) {
        std::uint32_t u;
        // Copies the bit pattern rather than converting the value, so NaN and infinity reach the
        // file unchanged.
        std::memcpy(&u, &f, 4);
        Put32(b, u);
    }
    return b;
}

Bytes Pcm16(std::initializer_list<int> v) {
    Bytes b;
    // Going through int16_t keeps the two's complement form: -16384 becomes 0xC000 and is stored
    // as 00 C0.
    for (int s : v)
        Put16(b, std::uint16_t(std::int16_t(s)));
    return b;
}

} // namespace

TEST(WavReader, SixteenBitRoundTripKeepsSamplesAndReportsTheLayout) {
    std::vector<float> in;
    for (int i = 0; i < 300; ++i)
        in.push_back(std::sin(float(i) * 0.1f) * 0.8f);
    // Full scale in both directions. Here a wrong scale or a wrap past the 16-bit range would show
    // most clearly.
    in.push_back(1.f);
    in.push_back(-1.f);
    const Bytes bytes = EncodeWav16(in, 2, 22050);

    std::string error;
    const auto info = ParseWavHeader(bytes, "mem.wav", &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->format, WavSampleFormat::Pcm16);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->sampleRate, 22050);
    // 300 sine values plus the two extremes are 302 samples, or 151 stereo frames.
    EXPECT_EQ(info->frames, 151u);
    EXPECT_DOUBLE_EQ(info->LengthSeconds(), 151.0 / 22050.0);

    std::vector<float> out;
    ASSERT_TRUE(DecodeWav(bytes, "mem.wav", out, nullptr, &error)) << error;
    ASSERT_EQ(out.size(), in.size());
    // Written with 32767 steps per unit, read back with 32768: within two steps.
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(out[i], in[i], 2.0 / 32768.0) << i;
}

TEST(WavReader, ReadsFloatAndExtensibleFilesAndSkipsOtherChunks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A LIST chunk of odd size (padded) before fmt, and a cue chunk between fmt and data.
    Bytes list = {'I', 'N', 'F', 'O', 'x'};
    // The reader has to step over the pad byte after the 5-byte LIST body; otherwise it would look
    // for "fmt " one byte too early.
    const Bytes plain = Riff({{"LIST", list},
                              {"fmt ", Fmt(3, 1, 8000, 32)},
                              {"cue ", Bytes(4, 0)},
                              {"data", Floats({0.25f, -0.5f, nan, inf, 1.5f, -7.f})}});
    std::vector<float> out;
    WavInfo info;
    std::string error;
    ASSERT_TRUE(DecodeWav(plain, "float.wav", out, &info, &error)) << error;
    EXPECT_EQ(info.format, WavSampleFormat::Float32);
    EXPECT_EQ(info.sampleRate, 8000);
    // Non-finite samples would poison the mix: they read as silence. Others pass as they are.
    EXPECT_EQ(out, (std::vector<float>{0.25f, -0.5f, 0.f, 0.f, 1.f, -1.f})) << "overs are clamped to full scale";

    // WAVE_FORMAT_EXTENSIBLE: the real format tag is the start of the sub-format GUID.
    Bytes ext = Fmt(0xFFFE, 2, 44100, 16);
    Put16(ext, 22);    // extension size
    Put16(ext, 16);    // valid bits
    Put32(ext, 3);     // channel mask
    Put16(ext, 1);     // sub-format: PCM
    // Fmt wrote 16 bytes and the lines above add 10, so this appends 14 zeros to reach the 40-byte
    // extensible layout.
    ext.resize(40, 0); // rest of the GUID
    const Bytes extensible = Riff({{"fmt ", ext}, {"data", Pcm16({16384, -16384, 0, 32767})}});
    ASSERT_TRUE(DecodeWav(extensible, "ext.wav", out, &info, &error)) << error;
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 2u);
    // 16-bit samples are divided by 32768: 16384 reads as 0.5, and 32767 stays just below 1. The
    // vector held six samples from the previous decode, so decoding replaces its contents instead
    // of appending.
    EXPECT_EQ(out, (std::vector<float>{0.5f, -0.5f, 0.f, 32767.f / 32768.f}));

    // A trailing partial frame is dropped, not read past.
    const Bytes partial = Riff({{"fmt ", Fmt(1, 2, 8000, 16)}, {"data", Pcm16({1, 2, 3})}});
    ASSERT_TRUE(DecodeWav(partial, "partial.wav", out, &info, &error)) << error;
    // Three 16-bit samples are 6 bytes, and a stereo frame takes 4, so one frame is whole and 2
    // bytes remain.
    EXPECT_EQ(info.frames, 1u);
    EXPECT_EQ(out.size(), 2u);
}

// Each case departs from a small valid file in one respect, and the message has to carry both the
// path and a detail that identifies the fault.
TEST(WavReader, MalformedFilesAreRefusedWithThePathAndTheReason) {
    const Bytes goodFmt = Fmt(1, 1, 8000, 16);
    const Bytes goodData = Pcm16({1, 2, 3, 4});
    auto withRiffForm = [&](const char* form) { return Riff({{"fmt ", goodFmt}, {"data", goodData}}, form); };
    Bytes notRiff = Riff({{"fmt ", goodFmt}, {"data", goodData}});
    std::memcpy(notRiff.data(), "RIFX", 4);
    // The body is 8 bytes long but its header claims 400.
    Bytes truncatedData = Riff({{"fmt ", goodFmt}, {"data", goodData, 400}});
    Bytes pastEnd = Riff({{"fmt ", goodFmt}, {"data", goodData}});
    // A tail after a complete data chunk: its header asks for 16 bytes and only 2 follow. It is
    // appended after Riff has filled in the size, so it also lies outside the declared RIFF size.
    pastEnd.insert(pastEnd.end(), {'J', 'U', 'N', 'K', 0x10, 0, 0, 0, 1, 2});

    struct Case {
        const char* name;
        Bytes bytes;
        // Only a fragment of the message, so the wording around it may change without breaking the
        // case.
        const char* expected;
    };
    // For the chunk that runs past the end, byte 12 is the offset of the first chunk, right after
    // the RIFF id, the size and the form. A bad chunk there is refused even though valid fmt and
    // data chunks follow it.
    const std::vector<Case> cases = {
        {"empty file", {}, "too short for a WAV header"},
        {"text file", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
         "does not start with \"RIFF\""},
        {"big-endian RIFX", notRiff, "does not start with \"RIFF\""},
        {"other RIFF form", withRiffForm("AVI "), "the RIFF form is \"AVI \", not \"WAVE\""},
        {"no fmt chunk", Riff({{"data", goodData}}), "no \"fmt \" chunk"},
        {"no data chunk", Riff({{"fmt ", goodFmt}}), "no \"data\" chunk"},
        {"short fmt chunk", Riff({{"fmt ", Bytes(12, 0)}, {"data", goodData}}),
         "is 12 bytes, expected at least 16"},
        {"8-bit PCM", Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", goodData}}), "format tag 1 with 8 bits"},
        {"24-bit PCM", Riff({{"fmt ", Fmt(1, 1, 8000, 24)}, {"data", goodData}}),
         "format tag 1 with 24 bits"},
        {"ADPCM", Riff({{"fmt ", Fmt(2, 1, 8000, 4, 256)}, {"data", goodData}}), "unsupported sample format"},
        {"64-bit float", Riff({{"fmt ", Fmt(3, 1, 8000, 64)}, {"data", goodData}}),
         "format tag 3 with 64 bits"},
        {"no channels", Riff({{"fmt ", Fmt(1, 0, 8000, 16, 2)}, {"data", goodData}}),
         "the channel count is 0"},
        {"too many channels", Riff({{"fmt ", Fmt(1, 12, 8000, 16)}, {"data", goodData}}), "12 channels"},
        {"no sample rate", Riff({{"fmt ", Fmt(1, 1, 0, 16)}, {"data", goodData}}),
         "sample rate 0 is out of range"},
        {"wrong block size", Riff({{"fmt ", Fmt(1, 2, 8000, 16, 3)}, {"data", goodData}}),
         "block size 3 does not match 2 channel(s) of 16 bits"},
        {"truncated data", truncatedData, "the \"data\" chunk claims 400 bytes but only 8 follow"},
        {"chunk past the end", Riff({{"LIST", Bytes(4, 0), 9999}, {"fmt ", goodFmt}, {"data", goodData}}),
         "chunk \"LIST\" at byte 12 claims 9999 bytes, past the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ParseWavHeader(c.bytes, "Sounds/bad.wav", &error));
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.rfind("Sounds/bad.wav: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // Starts with one sample so that the check below proves a refused decode empties the
        // output instead of leaving old data in it.
        std::vector<float> samples{1.f};
        EXPECT_FALSE(DecodeWav(c.bytes, "Sounds/bad.wav", samples, nullptr, &error));
        EXPECT_TRUE(samples.empty());
    }
    // Extra bytes after the data chunk that do not form a chunk do no harm.
    EXPECT_TRUE(ParseWavHeader(pastEnd, "tail.wav"));
}

TEST(WavReader, FilesOnDiskNameTheirPath) {
    TempDir dir;
    const auto good = dir.Path() / "good.wav";
    std::string error;
    const std::vector<float> samples(2205, 0.5f);
    ASSERT_TRUE(WriteWav16(good, samples, 1, 22050, &error)) << error;
    const auto info = ReadWavHeader(good, &error);
    ASSERT_TRUE(info) << error;
    // 2205 mono frames at 22050 Hz last 0.1 s.
    EXPECT_NEAR(info->LengthSeconds(), 0.1, 1e-9);
    std::vector<float> read;
    ASSERT_TRUE(ReadWavSamples(good, read, nullptr, &error)) << error;
    EXPECT_EQ(read.size(), samples.size());

    const auto bad = dir.Path() / "bad.wav";
    // The explicit length of 12 is needed because the text contains zero bytes, at which the
    // string would otherwise end. The result is a valid RIFF/WAVE header with no chunks after it.
    dir.Write("bad.wav", std::string("RIFF\x04\x00\x00\x00WAVE", 12));
    EXPECT_FALSE(ReadWavHeader(bad, &error));
    EXPECT_EQ(error, bad.string() + ": no \"fmt \" chunk");
    EXPECT_FALSE(ReadWavSamples(dir.Path() / "missing.wav", read, nullptr, &error));
    EXPECT_EQ(error, (dir.Path() / "missing.wav").string() + ": cannot open the file");
}

// ---- clip assets -----------------------------------------------------------------------

struct ClipAssets : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Headless> h;
    void SetUp() override {
        std::vector<float> s;
        // 11025 samples at 22050 Hz make 0.5 s. The pattern repeats every 100 samples and runs
        // from -0.5 up to 0.49.
        for (int i = 0; i < 11025; ++i)
            s.push_back(float(i % 100) / 100.f - 0.5f);
        // The sound is written straight to disk before dir.Write puts anything into this folder,
        // so the folder is created first.
        std::filesystem::create_directories(dir.Path() / "Sounds");
        ASSERT_TRUE(WriteWav16(dir.Path() / "Sounds" / "tone.wav", s, 1, 22050));
        dir.Write("Resources/Clips/Tone.json",
                  R"({"type": "AudioClip", "file": "Sounds/tone.wav", "length": 9})");
        dir.Write("Resources/Clips/Silent.json", R"({"type": "AudioClip", "length": 2.5})");
        dir.Write("Resources/Clips/Missing.json",
                  R"({"type": "AudioClip", "file": "Sounds/none.wav", "length": 1.5})");
        // Has the right ids at the start but breaks off after the "fmt " id, so the file exists
        // and still cannot be parsed.
        dir.Write("Sounds/broken.wav", "RIFF....WAVEfmt ");
        dir.Write("Resources/Clips/Broken.json", R"({"type": "AudioClip", "file": "Sounds/broken.wav"})");
        dir.Write("Resources/Clips/Outside.json", R"({"type": "AudioClip", "file": "../secret.wav"})");
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        h = std::make_unique<Headless>(o);
    }
};

TEST_F(ClipAssets, FileClipTakesItsLayoutFromTheHeader) {
    auto clip = Resources::Load<AudioClip>("Clips/Tone");
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->length, 0.5f); // the header wins over the asset's 9 s
    EXPECT_EQ(clip->frequency, 22050);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->SampleFrames(), 11025);
    EXPECT_TRUE(clip->HasSamples());
    const auto samples = clip->LoadSamples();
    ASSERT_EQ(samples.size(), 11025u);
    // 150 % 100 is 50, and 50 / 100 - 0.5 is 0; the tolerance covers 16-bit rounding.
    EXPECT_NEAR(samples[150], 0.0f, 1e-4);
    // Samples() hands out a pointer to the data, while LoadSamples() returns a vector; both must
    // agree.
    EXPECT_EQ(*clip->Samples(), samples);
}

// Both kinds of clip keep the length from the asset and give an empty sample list, never a null
// pointer. They differ in the log: leaving out the file is normal, while naming one that does not
// exist brings a warning.
TEST_F(ClipAssets, ClipsWithoutAFileAreSilentForTheirLength) {
    LogCapture log;
    auto silent = Resources::Load<AudioClip>("Clips/Silent");
    ASSERT_TRUE(silent);
    EXPECT_FLOAT_EQ(silent->length, 2.5f);
    EXPECT_FALSE(silent->HasSamples());
    EXPECT_TRUE(silent->Samples()->empty());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);

    auto missing = Resources::Load<AudioClip>("Clips/Missing");
    ASSERT_TRUE(missing);
    EXPECT_FLOAT_EQ(missing->length, 1.5f);
    EXPECT_TRUE(missing->Samples()->empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Missing.json: file: sound \"Sounds/none.wav\" not found"));
}

// Unlike a missing sound, which only warns, a file that cannot be parsed or a path that leaves the
// content folder makes the whole asset fail to load.
TEST_F(ClipAssets, BrokenOrEscapingFilesRejectTheAssetWithThePath) {
    std::string error;
    EXPECT_FALSE(Resources::LoadAsset("Clips/Broken", &error));
    // The message is nested: the asset, then the field, then the full path of the sound, followed
    // by the WAV reader's own reason.
    EXPECT_NE(error.find("Broken.json: file: " + (dir.Path() / "Sounds/broken.wav").string() + ": "),
              std::string::npos)
        << error;
    EXPECT_FALSE(Resources::LoadAsset("Clips/Outside", &error));
    // Here the path is quoted as the asset wrote it, not resolved to a place on disk.
    EXPECT_NE(error.find("Outside.json: file: \"../secret.wav\" must be a path inside the content folder"),
              std::string::npos)
        << error;
}
