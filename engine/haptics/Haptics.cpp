#include "engine/haptics/Haptics.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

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

void RecordingHaptics::PlayPreset(HapticPreset preset) {
    Event e;
    e.kind = Event::Kind::Preset;
    e.preset = preset;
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

IHapticsBackend& HapticsSystem::Backend() {
    static NullHaptics none;
    auto* s = Current();
    return s ? s->Get() : none;
}

void HapticsSystem::Use(std::shared_ptr<IHapticsBackend> backend) {
    _backend = backend ? std::move(backend) : std::make_shared<NullHaptics>();
}

CF_REGISTER_SYSTEM(HapticsSystem, 650);

} // namespace engine
