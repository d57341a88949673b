#include "engine/backends/web/WebAudio.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

WebAudio* g_audio = nullptr;

// The context and its processor live on Module.cfAudio. A ScriptProcessorNode
// runs on the main thread, which is where the mixer's snapshot lives; 2048 frames
// (about 43 ms at 48 kHz) keeps it fed between animation frames.
// clang-format off
EM_JS(int, cf_web_audio_open, (), {
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return 0;
    var a = Module.cfAudio = {ctx : null, node : null, probe : null, muted : false, heard : 0};
    function start() {
        if (!a.ctx) {
            try {
                a.ctx = new AC();
            } catch (e) {
                return;
            }
            a.node = a.ctx.createScriptProcessor(2048, 0, 2);
            // The analyser sits between the processor and the speakers, so what it reads is
            // what the graph really played: a page test can tell sound from silence.
            var analyser = a.ctx.createAnalyser();
            analyser.fftSize = 2048;
            a.probe = new Float32Array(analyser.fftSize);
            a.node.onaudioprocess = function(ev) {
                var out = ev.outputBuffer;
                var n = out.length;
                var ptr = Module._cf_web_audio_fill(n, a.ctx.sampleRate);
                var l = out.getChannelData(0), r = out.getChannelData(1);
                if (!ptr) {
                    l.fill(0);
                    r.fill(0);
                } else {
                    var base = ptr >> 2;
                    for (var i = 0; i < n; i++) {
                        l[i] = HEAPF32[base + 2 * i];
                        r[i] = HEAPF32[base + 2 * i + 1];
                    }
                }
                analyser.getFloatTimeDomainData(a.probe);
                for (var j = 0; j < a.probe.length; j++) {
                    var m = Math.abs(a.probe[j]);
                    if (m > a.heard) a.heard = m;
                }
            };
            a.node.connect(analyser);
            analyser.connect(a.ctx.destination);
        }
        if (!a.muted && a.ctx.state !== 'running') a.ctx.resume();
    }
    a.start = start;
    [ 'pointerdown', 'pointerup', 'touchstart', 'touchend', 'mousedown', 'keydown', 'click' ].forEach(
        function(t) { window.addEventListener(t, start, {capture : true, passive : true}); });
    // clang-format on
    return 1;
});

// clang-format off
EM_JS(void, cf_web_audio_mute, (int muted), {
    var a = Module.cfAudio;
    if (!a) return;
    a.muted = !!muted;
    if (!a.ctx) return;
    if (muted)
        a.ctx.suspend();
    else
        a.ctx.resume();
});
// clang-format on

// clang-format off
EM_JS(int, cf_web_audio_state, (), {
    var a = Module.cfAudio;
    if (!a) return 0;
    if (!a.ctx) return 1;
    return a.ctx.state === 'running' ? 2 : a.ctx.state === 'closed' ? 3 : 1;
});
// clang-format on

// clang-format off
EM_JS(float, cf_web_audio_heard, (), {
    var a = Module.cfAudio;
    return a ? a.heard : 0;
});
// clang-format on

} // namespace

float WebAudio::Heard() const {
    return cf_web_audio_heard();
}

WebAudio::~WebAudio() {
    if (g_audio == this) g_audio = nullptr;
    std::free(_buffer);
}

bool WebAudio::Open(WebAudioPull source) {
    _source = std::move(source);
    g_audio = this;
    return cf_web_audio_open() != 0;
}

void WebAudio::SetMuted(bool muted) {
    cf_web_audio_mute(muted ? 1 : 0);
}

const char* WebAudio::State() const {
    switch (cf_web_audio_state()) {
    case 1:
        return "suspended";
    case 2:
        return "running";
    case 3:
        return "closed";
    default:
        return "none";
    }
}

float* WebAudio::Fill(int frames, int sampleRate) {
    if (frames <= 0 || frames > 16384) return nullptr;
    const int samples = frames * 2;
    if (samples > _capacity) {
        std::free(_buffer);
        _buffer = static_cast<float*>(std::malloc(sizeof(float) * static_cast<std::size_t>(samples)));
        _capacity = _buffer ? samples : 0;
        if (!_buffer) return nullptr;
    }
    std::fill(_buffer, _buffer + samples, 0.f);
    if (_source) _source(_buffer, frames, 2, sampleRate);
    // A mixer bug must not blast the speakers: no NaNs, nothing past full scale.
    for (int i = 0; i < samples; ++i) {
        const float s = _buffer[i];
        _buffer[i] = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f;
        _peak = std::max(_peak, std::fabs(_buffer[i]));
    }
    for (int f = 0; f < frames; ++f)
        if (std::fabs(_buffer[2 * f]) >= AudibleLevel || std::fabs(_buffer[2 * f + 1]) >= AudibleLevel)
            ++_audibleFrames;
    return _buffer;
}

} // namespace engine

// Called by the audio processor.
extern "C" EMSCRIPTEN_KEEPALIVE float* cf_web_audio_fill(int frames, int sampleRate) {
    return engine::g_audio ? engine::g_audio->Fill(frames, sampleRate) : nullptr;
}
