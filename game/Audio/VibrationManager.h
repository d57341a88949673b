#pragma once
// Haptic feedback by name. Each VibrationData asset under "KaldorBase/Vibration" is a preset
// of the device's haptics or a custom pulse (intensity, sharpness), played once or repeated
// at an interval (endlessly, a number of times, or for a duration). The player's switch is
// stored under "CanVibrate" (boolean, default on).
//
//   Resources/KaldorBase/Vibration/Unload.json
//   {"type": "VibrationData", "key": "Unload", "vibrationType": "Preset", "presetType": 4}
//
// Game code asks for "Unload" (a machine took an item), "Money" (a money pile was collected)
// and the item's key (an item was picked up). The pulses go to the engine's haptics backend.
//
// Beyond the asset's own rules, one key plays at most once per RepeatLimitSeconds of real
// time: a sweep that picks up ten items in a few frames gives the device one pulse, not ten.
#include "engine/content/Registry.h"
#include "engine/haptics/Haptics.h"
#include "engine/math/Types.h"
#include "game/Framework/Singleton.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Kaldor::Vibrations {

enum class VibrationType { Preset = 0, Custom = 1 };
enum class ContinuousType { Endless = 0, CountLimit = 1, TimeLimit = 2 };

class VibrationData final : public engine::Asset {
public:
    CF_ASSET_NAME("VibrationData")

    static constexpr float MinInterval = 0.125f;
    static constexpr int MinCount = 2;

    std::string key;
    VibrationType vibrationType = VibrationType::Preset;
    engine::HapticPreset presetType = engine::HapticPreset::Selection;
    float intensity = 0.5f;
    float sharpness = 0.5f;
    bool continuous = false;
    float timeInterval = 0.f;
    ContinuousType continuousType = ContinuousType::Endless;
    int count = 0;
    float time = 0.f;

    float MinTime() const { return timeInterval * 2.f; }
    float TotalTime() const { return timeInterval * float(count); }
    int TotalCount() const;

    void Serialize(engine::Fields& f) override;
};

class VibrationManager final : public Singleton<VibrationManager> {
public:
    CF_COMPONENT_NAME("VibrationManager")

    static constexpr std::string_view DataPath = "KaldorBase/Vibration";
    static constexpr std::string_view SaveKey = "CanVibrate";
    /// Shortest spacing of two plays of one key (real seconds).
    static constexpr double RepeatLimitSeconds = 0.05;

    void Awake() override;
    void Update() override;

    void Play(std::string_view key);
    /// Switches vibration on or off and stores the choice; a running continuous vibration goes on.
    void SetCanVibrate(bool isOn);
    void StopContinuous();
    bool CanVibrate() const { return _canVibrate; }

    /// Plays through the registered manager; nothing when there is none.
    static void PlayVibration(std::string_view key);

    bool IsContinuous() const { return _continuousVibration; }
    int RemainingCount() const { return _remainingCount; }
    const VibrationData* Data(std::string_view key) const;

    static engine::Color LogColor();

private:
    void StartContinuous(const VibrationData& data);
    void Pulse();

    bool _canVibrate = true;
    bool _continuousVibration = false;
    bool _continuousInfinite = false;
    float _amplitude = 0.f;
    float _frequency = 0.f;
    float _interval = 0.f;
    float _timer = 0.f;
    int _remainingCount = 0;
    std::map<std::string, std::shared_ptr<VibrationData>, std::less<>> _vibrationDataMap;
    std::map<std::string, double, std::less<>> _lastPlayed;
};

} // namespace Kaldor::Vibrations

CF_ENUM_NAMES(Kaldor::Vibrations::VibrationType, {"Preset", Kaldor::Vibrations::VibrationType::Preset},
              {"Custom", Kaldor::Vibrations::VibrationType::Custom});
CF_ENUM_NAMES(Kaldor::Vibrations::ContinuousType, {"Endless", Kaldor::Vibrations::ContinuousType::Endless},
              {"CountLimit", Kaldor::Vibrations::ContinuousType::CountLimit},
              {"TimeLimit", Kaldor::Vibrations::ContinuousType::TimeLimit});
CF_ENUM_NAMES(engine::HapticPreset, {"None", engine::HapticPreset::None},
              {"Selection", engine::HapticPreset::Selection}, {"Success", engine::HapticPreset::Success},
              {"Warning", engine::HapticPreset::Warning}, {"Failure", engine::HapticPreset::Failure},
              {"LightImpact", engine::HapticPreset::LightImpact},
              {"MediumImpact", engine::HapticPreset::MediumImpact},
              {"HeavyImpact", engine::HapticPreset::HeavyImpact},
              {"RigidImpact", engine::HapticPreset::RigidImpact},
              {"SoftImpact", engine::HapticPreset::SoftImpact});
