// The WAV reader: any bytes give a decoded clip whose samples are finite and in -1..1, or an
// error message; never a crash or a read past the buffer.
#include "FuzzSupport.h"
#include "engine/audio/Wav.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    engine::ParseWavHeader(bytes, "fuzz.wav", &error);
    std::vector<float> samples;
    engine::WavInfo info;
    if (engine::DecodeWav(bytes, "fuzz.wav", samples, &info, &error)) {
        for (float s : samples)
            if (!std::isfinite(s) || s < -1.f || s > 1.f) std::abort();
    }
    return 0;
}
