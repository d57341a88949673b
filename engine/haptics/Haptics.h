#pragma once
// Haptic feedback: what the game asks of the device, behind one interface so that each
// platform brings its own (a game controller's rumble on the desktop, the browser's vibrate
// call on the web, a recorder in tests). Two operations, as phone haptics offer them: a
// standard preset, or one short emphasis pulse with an amplitude and a sharpness.
//
// Each engine holds one backend (HapticsSystem); without one installed it is the null
// backend, which does nothing. Install before Boot:
//
//   engine.GetSystem<engine::HapticsSystem>()->Use(std::make_shared<MyRumble>());
#include "engine/core/EngineSystem.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

/// The standard presets, numbered as content stores them.
enum class HapticPreset : int {
    None = -1,
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
};

/// True for the numbers -1..8.
bool IsHapticPreset(int value);
std::string_view HapticPresetName(HapticPreset preset);

/// How a motor plays one haptic event, the same for every backend: `taps` pulses of
/// `onMs` at `strength` (0..1), `gapMs` apart. Impacts are one tap whose strength goes
/// with the weight; notifications tap twice (success, warning) or three times (failure).
/// A motor that cannot pause within an event (a controller's rumble) plays the whole
/// span as one pulse; one that cannot set a strength (the browser's vibrate call) plays
/// the taps at its only strength.
struct HapticPulse {
    float strength = 0.f;
    int onMs = 0;
    int taps = 0;
    int gapMs = 0;

    /// Nothing to play.
    bool Silent() const { return strength <= 0.f || onMs <= 0 || taps <= 0; }
    /// From the first tap's start to the last one's end, in milliseconds.
    int SpanMs() const { return Silent() ? 0 : taps * onMs + (taps - 1) * gapMs; }
};

/// The pulse of a standard preset (None: silent).
HapticPulse PulseOf(HapticPreset preset);
/// The pulse of one emphasis: strength `amplitude`, and a sharper one is shorter. Values
/// outside 0..1 are clamped; a value that is not a number counts as 0.
HapticPulse EmphasisPulse(float amplitude, float frequency);
/// The pulse as on/off steps in milliseconds (on, off, on, ...), as the browser's vibrate
/// call takes them; empty when silent.
std::vector<int> VibrationSteps(const HapticPulse& pulse);

class IHapticsBackend {
public:
    virtual ~IHapticsBackend() = default;
    /// One short haptic event of the preset's kind (None plays nothing).
    virtual void PlayPreset(HapticPreset preset) = 0;
    /// One short pulse; both values 0..1 (callers clamp).
    virtual void PlayEmphasis(float amplitude, float frequency) = 0;
    /// Whether a device answers at all (false: every call is dropped).
    virtual bool Available() const = 0;
    /// For the log.
    virtual std::string Name() const = 0;
};

/// No device: every call is dropped.
class NullHaptics final : public IHapticsBackend {
public:
    void PlayPreset(HapticPreset) override {}
    void PlayEmphasis(float, float) override {}
    bool Available() const override { return false; }
    std::string Name() const override { return "none"; }
};

/// Keeps every call, for tests and tools.
class RecordingHaptics final : public IHapticsBackend {
public:
    struct Event {
        enum class Kind { Preset, Emphasis } kind = Kind::Preset;
        HapticPreset preset = HapticPreset::None;
        float amplitude = 0.f;
        float frequency = 0.f;
        /// Engine frame in which the call came (Time::FrameCount()).
        long long frame = 0;
    };

    void PlayPreset(HapticPreset preset) override;
    void PlayEmphasis(float amplitude, float frequency) override;
    bool Available() const override { return true; }
    std::string Name() const override { return "recording"; }

    const std::vector<Event>& Events() const { return _events; }
    void Clear() { _events.clear(); }

private:
    std::vector<Event> _events;
};

/// The engine's haptics backend.
class HapticsSystem final : public EngineSystem {
public:
    explicit HapticsSystem(Engine&) {}

    /// The system of the current engine, null when no engine runs.
    static HapticsSystem* Current();
    /// The current engine's backend; the null backend when no engine runs or none was installed.
    static IHapticsBackend& Backend();

    /// Installs a backend (null puts the null backend back).
    void Use(std::shared_ptr<IHapticsBackend> backend);
    IHapticsBackend& Get() const { return *_backend; }

    void OnShutdown() override { _backend = std::make_shared<NullHaptics>(); }

private:
    std::shared_ptr<IHapticsBackend> _backend = std::make_shared<NullHaptics>();
};

} // namespace engine
