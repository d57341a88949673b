/*
 * Turns a vibration key into haptic pulses. Awake loads the vibration assets into a map by key,
 * and each asset checks its own ranges as it is serialized. Play applies the on/off switch and the
 * per-key repeat limit, then sends a preset or single pulse straight to the haptics backend. A
 * continuous vibration is only armed there: Update counts time and Pulse sends each beat until the
 * count runs out or StopContinuous ends it.
 */
#include "game/Audio/VibrationManager.h"

#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/Framework/DebugColoring.h"
#include "game/Framework/DebugLogExtensions.h"
#include "game/Framework/MyPrefs.h"

#include <cmath>
#include <limits>

namespace Kaldor::Vibrations {

using Kaldor::Extensions::DebugLogExtensions;
using Wexa::Utilities::MyPrefs;

// Whole intervals that fit in the duration: time 1 with timeInterval 0.25 gives 4. The default
// interval of 0 gives 0 instead of a division by zero.
int VibrationData::TotalCount() const {
    return timeInterval > 0.f ? int(std::floor(time / timeInterval)) : 0;
}

void VibrationData::Serialize(engine::Fields& f) {
    f("key", key)("vibrationType", vibrationType)("presetType", presetType)("intensity", intensity)(
        "sharpness", sharpness)("continuous", continuous)("timeInterval", timeInterval)(
        "continuousType", continuousType)("count", count)("time", time);
    if (key.empty()) f.Fail(f.Child("key"), "a vibration needs a key");
    auto unit = [&](float v, const char* name) {
        // The finite test is needed because NaN would pass both range comparisons.
        if (!std::isfinite(v) || v < 0.f || v > 1.f) f.Fail(f.Child(name), "must be between 0 and 1");
    };
    unit(intensity, "intensity");
    unit(sharpness, "sharpness");
    // Presets and single pulses use no interval, count or time, so those stay unchecked and may
    // keep their defaults.
    if (vibrationType != VibrationType::Custom || !continuous) return;
    // Every limited repetition gives at least two pulses, and none comes faster than the
    // device can tell apart.
    if (!std::isfinite(timeInterval) || timeInterval < MinInterval || timeInterval > 60.f)
        f.Fail(f.Child("timeInterval"), "must be between " + std::to_string(MinInterval) + " and 60 seconds");
    if (continuousType == ContinuousType::CountLimit && (count < MinCount || count > 10000))
        f.Fail(f.Child("count"), "must be between " + std::to_string(MinCount) + " and 10000");
    // With timeInterval 0.5 the shortest time is 1, for which TotalCount gives 2 pulses.
    if (continuousType == ContinuousType::TimeLimit &&
        (!std::isfinite(time) || time < MinTime() || time > 3600.f))
        f.Fail(f.Child("time"), "must be at least twice timeInterval and at most 3600 seconds");
}

engine::Color VibrationManager::LogColor() {
    return Kaldor::Coloring::DebugColoring::GetColor("Vibration");
}

void VibrationManager::Awake() {
    Singleton<VibrationManager>::Awake();
    // An instance that is not the registered one stops here, with no vibrations loaded.
    if (!IsRegisteredInstance()) return;
    _canVibrate = MyPrefs::GetBool(SaveKey, true);
    for (auto& data : engine::Resources::LoadAll<VibrationData>(DataPath)) {
        // Assets come in path order; the first with a key is kept.
        if (_vibrationDataMap.count(data->key)) {
            engine::Log::Error("VibrationManager: two vibrations have the key \"" + data->key +
                               "\"; the first is kept (" + data->Path() + " is ignored)");
            continue;
        }
        _vibrationDataMap.emplace(data->key, data);
    }
}

// Null for an unknown key. The map keeps ownership of the returned asset.
const VibrationData* VibrationManager::Data(std::string_view key) const {
    auto it = _vibrationDataMap.find(key);
    return it == _vibrationDataMap.end() ? nullptr : it->second.get();
}

void VibrationManager::PlayVibration(std::string_view key) {
    if (auto* m = Instance()) m->Play(key);
}

void VibrationManager::Play(std::string_view key) {
    if (!_canVibrate) {
        DebugLogExtensions::LogWarning(this, "Vibration is inactive, can't play vibrations.", LogColor());
        return;
    }
    if (key.empty()) {
        DebugLogExtensions::LogError(this, "Key is null or empty.", LogColor());
        return;
    }
    const VibrationData* data = Data(key);
    if (!data) {
        DebugLogExtensions::LogError(this, "Key is not exist in dictionary.", LogColor());
        return;
    }
    const double now = engine::Time::UnscaledTime();
    if (auto it = _lastPlayed.find(key); it != _lastPlayed.end()) {
        // A request that is turned down leaves the stored time alone, so steady requests cannot
        // silence a key: of plays at 0, 0.03 and 0.06 s, the first and third go through.
        if (now - it->second < RepeatLimitSeconds) return;
        it->second = now;
    } else {
        _lastPlayed.emplace(std::string(key), now);
    }
    auto& haptics = engine::HapticsSystem::Backend();
    if (data->vibrationType == VibrationType::Preset) {
        DebugLogExtensions::Log(this, "Vibration => Preset", LogColor());
        haptics.PlayPreset(data->presetType);
    } else if (!data->continuous) {
        DebugLogExtensions::Log(this, "Vibration => Custom, " + data->key, LogColor());
        _amplitude = data->intensity;
        _frequency = data->sharpness;
        haptics.PlayEmphasis(_amplitude, _frequency);
    } else {
        StartContinuous(*data);
    }
}

void VibrationManager::StartContinuous(const VibrationData& data) {
    // There is one set of continuous fields, so a new vibration replaces the running one rather
    // than layering over it.
    if (_continuousVibration) {
        DebugLogExtensions::LogError(this, "Already vibrating constantly, old constant vibration is Stopped!",
                                     LogColor());
        StopContinuous();
    }
    _amplitude = data.intensity;
    _frequency = data.sharpness;
    _interval = data.timeInterval;
    _continuousInfinite = data.continuousType == ContinuousType::Endless;
    if (data.continuousType == ContinuousType::TimeLimit) _remainingCount = data.TotalCount();
    if (data.continuousType == ContinuousType::CountLimit) _remainingCount = data.count;
    // The largest float passes any interval, so the first pulse comes on the next Update instead
    // of one interval later.
    _timer = std::numeric_limits<float>::max();
    _continuousVibration = true;
}

void VibrationManager::Update() {
    if (!_continuousVibration) return;
    _timer += engine::Time::DeltaTime();
    if (_timer < _interval) return;
    // Time beyond the interval is dropped, so a long frame gives one pulse and no burst. With
    // interval 0.125 and frames of 0.05 s, pulses come every third frame, 0.15 s apart.
    _timer = 0.f;
    Pulse();
}

void VibrationManager::Pulse() {
    DebugLogExtensions::Log(this, "Vibration => Continuous", LogColor());
    engine::HapticsSystem::Backend().PlayEmphasis(_amplitude, _frequency);
    if (_continuousInfinite) return;
    // The pulse just sent is counted here: a count of 3 goes to 2, 1, 0 and ends with the third
    // pulse.
    if (--_remainingCount <= 0) _continuousVibration = false;
}

void VibrationManager::SetCanVibrate(bool isOn) {
    _canVibrate = isOn;
    MyPrefs::SetBool(SaveKey, isOn);
}

void VibrationManager::StopContinuous() {
    _continuousVibration = false;
    _remainingCount = 0;
}

} // namespace Kaldor::Vibrations

CF_REGISTER_ASSET(Kaldor::Vibrations::VibrationData);
CF_REGISTER_COMPONENT(Kaldor::Vibrations::VibrationManager);
