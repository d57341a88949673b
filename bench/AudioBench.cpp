// The sound output's cost on the audio thread (one device buffer of the mix, limiter included)
// and a burst of effect requests on the main thread.
#include "bench/BenchSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/content/Json.h"
#include "engine/content/Template.h"
#include "engine/core/GameObject.h"
#include "engine/runtime/Headless.h"
#include "game/Audio/AudioManager.h"
#include "game/Audio/SFXController.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// One 1024-frame stereo buffer at 48 kHz from N looping voices of a 22.05 kHz mono clip (a
// buffer lasts 21.3 ms; the mix must take a small fraction of that).
void BM_MixBuffer(benchmark::State& state) {
    Headless h(bench_support::EngineOnly());
    std::vector<float> samples(22050);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * std::sin(float(i) * 0.05f);
    auto clip = AudioClip::Create(samples, 1, 22050);
    for (int i = 0; i < state.range(0); ++i) {
        auto* s = (new GameObject("Voice"))->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->loop = true;
        s->clip = clip;
        s->Play();
    }
    AudioSystem::Current()->PublishSnapshot();
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        AudioSystem::Current()->Mix(out.data(), 1024, 2, 48000);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixBuffer)->Arg(2)->Arg(16)->Arg(64);

// Ten pick-up requests in one frame, as a sweep makes them, on the game's effects.
void BM_PickUpBurst(benchmark::State& state) {
    Headless h(bench_support::EngineOnly());
    const std::string rig = R"({"name": "Audio", "components": [{"type": "AudioManager",
        "audioMixer": "KaldorBase/Audio/Mixer", "sfxController": {"ref": "SFX"}}],
        "children": [{"name": "SFX", "components": [{"type": "SFXController",
          "audioMixerGroup": "KaldorBase/Audio/Mixer/SFX", "audioManager": {"ref": ""}}]}]})";
    Template t("Bench/AudioRig", ParseJsonText(rig, "bench"));
    Instantiate(t);
    auto* sfx = Kaldor::Audio::AudioManager::Instance()->SFX();
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i)
            sfx->Play("PickUp");
        h.Step();
    }
}
BENCHMARK(BM_PickUpBurst);

} // namespace
