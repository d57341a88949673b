/*
 * Turns haptic presets and emphasis values into motor pulses, and routes the game's requests to
 * the backend of the running engine. PulseOf and EmphasisPulse produce a HapticPulse, which
 * VibrationSteps unrolls into on and off times. HapticsSystem holds a backend that is never null,
 * and Backend() falls back to a shared null one when no engine runs, so callers need no check.
 * RecordingHaptics appends each call to a list with its frame number.
 */
#include "engine/haptics/Haptics.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool IsHapticPreset(int value) {
    return value >= -1 && value <= 8;
}

std::string_view HapticPresetName(HapticPreset preset) {
    switch (preset) {
    case HapticPreset::None:
        return "None";
    case HapticPreset::Selection:
        return "Selection";
    case HapticPreset::Success:
        return "Success";
    case HapticPreset::Warning:
        return "Warning";
    case HapticPreset::Failure:
        return "Failure";
    case HapticPreset::LightImpact:
        return "LightImpact";
    case HapticPreset::MediumImpact:
        return "MediumImpact";
    case HapticPreset::HeavyImpact:
        return "HeavyImpact";
    case HapticPreset::RigidImpact:
        return "RigidImpact";
    case HapticPreset::SoftImpact:
        return "SoftImpact";
    }
    return "Unknown";
}

HapticPulse PulseOf(HapticPreset preset) {
    // Notifications keep the length they had as one pulse (a rumble plays the span):
    // success 60 ms, warning 90 ms, failure 120 ms.
    switch (preset) {
    case HapticPreset::Selection:
        return {0.25f, 15, 1, 0};
    case HapticPreset::Success:
        return {0.5f, 20, 2, 20};
    case HapticPreset::Warning:
        return {0.65f, 35, 2, 20};
    case HapticPreset::Failure:
        return {0.8f, 30, 3, 15};
    case HapticPreset::LightImpact:
        return {0.3f, 20, 1, 0};
    case HapticPreset::MediumImpact:
        return {0.55f, 30, 1, 0};
    case HapticPreset::HeavyImpact:
        return {0.85f, 40, 1, 0};
    case HapticPreset::RigidImpact:
        return {0.7f, 15, 1, 0};
    case HapticPreset::SoftImpact:
        return {0.4f, 45, 1, 0};
    case HapticPreset::None:
        break;
    }
    // None, or a number outside the enum, gives the default pulse, whose zero strength makes it
    // Silent().
    return {};
}

HapticPulse EmphasisPulse(float amplitude, float frequency) {
    // NaN is tested first because clamp would let it through, and lround has no defined result for
    // it.
    const auto unit = [](float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); };
    const float strength = unit(amplitude);
    if (strength <= 0.f) return {};
    // A motor has no pitch: 40 ms for the dullest pulse down to 15 ms for the sharpest.
    return {strength, static_cast<int>(std::lround(40.f - 25.f * unit(frequency))), 1, 0};
}

// A gap goes before each tap but the first, so the list starts and ends with an on time. Failure
// (30 ms, 3 taps, 15 ms gap) gives 30, 15, 30, 15, 30, which adds up to SpanMs() = 120.
std::vector<int> VibrationSteps(const HapticPulse& pulse) {
    std::vector<int> steps;
    if (pulse.Silent()) return steps;
    for (int i = 0; i < pulse.taps; ++i) {
        if (i > 0) steps.push_back(pulse.gapMs);
        steps.push_back(pulse.onMs);
    }
    return steps;
}

void RecordingHaptics::PlayPreset(HapticPreset preset) {
    Event e;
    e.kind = Event::Kind::Preset;
    e.preset = preset;
    // The recorder also works without an engine; such events get frame 0.
    e.frame = Engine::Current() ? Time::FrameCount() : 0;
    _events.push_back(e);
}

void RecordingHaptics::PlayEmphasis(float amplitude, float frequency) {
    Event e;
    e.kind = Event::Kind::Emphasis;
    e.amplitude = amplitude;
    e.frequency = frequency;
    e.frame = Engine::Current() ? Time::FrameCount() : 0;
    _events.push_back(e);
}

HapticsSystem* HapticsSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<HapticsSystem>() : nullptr;
}

// Don't keep the reference across Use() or OnShutdown(): both replace the system's backend and may
// destroy the old one.
IHapticsBackend& HapticsSystem::Backend() {
    static NullHaptics none;
    auto* s = Current();
    return s ? s->Get() : none;
}

void HapticsSystem::Use(std::shared_ptr<IHapticsBackend> backend) {
    // Get() dereferences the pointer unchecked, so null is swapped for a NullHaptics here.
    _backend = backend ? std::move(backend) : std::make_shared<NullHaptics>();
}

CF_REGISTER_SYSTEM(HapticsSystem, 650);

} // namespace engine
