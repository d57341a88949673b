#pragma once
// The mixer: a tree of groups, each with a volume in decibels, and exposed parameters
// that let code set a group's volume by name. A source routed to a group is scaled by
// the linear gain of that group and of every group above it.
//
//   content/Resources/KaldorBase/Audio/Mixer.json
//   { "type": "AudioMixer",
//     "groups": [ {"name": "Master"}, {"name": "Music", "parent": "Master"}, {"name": "SFX", "parent":
//     "Master"} ], "exposedParameters": [ {"name": "MasterVolume", "group": "Master"}, ... ] }
//
// Content names a group by the mixer's resource path and the group name:
//   "outputAudioMixerGroup": "KaldorBase/Audio/Mixer/Music"
//
// Mixer state (values set through exposed parameters) lives in the loaded asset, so it
// lasts as long as the engine keeps the asset, like any loaded resource.
#include "engine/content/Registry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioMixerGroup;

class AudioMixer final : public Asset {
public:
    CF_ASSET_NAME("AudioMixer")

    struct Group {
        std::string name;
        /// Name of the parent group; empty for a top group.
        std::string parent;
        /// Volume in decibels while no exposed parameter overrides it.
        float volume = 0.f;
        void Serialize(Fields& f) { f("name", name)("parent", parent)("volume", volume); }
    };
    struct ExposedParameter {
        std::string name;
        /// The group whose volume this parameter sets.
        std::string group;
        void Serialize(Fields& f) { f("name", name)("group", group); }
    };

    std::vector<Group> groups;
    std::vector<ExposedParameter> exposedParameters;

    void Serialize(Fields& f) override { f("groups", groups)("exposedParameters", exposedParameters); }
    void Validate(Fields& f) override;

    /// Sets an exposed parameter (decibels). Unknown names and non-finite values are
    /// refused with a warning and return false.
    bool SetFloat(std::string_view name, float decibels);
    /// The parameter's current value (the set value, else the group's configured volume).
    /// False for unknown names.
    bool GetFloat(std::string_view name, float& decibels) const;
    /// Returns the parameter to the group's configured volume. False for unknown names.
    bool ClearFloat(std::string_view name);
    bool HasParameter(std::string_view name) const;

    int GroupCount() const { return int(groups.size()); }
    /// Index of a group by name, -1 when there is none.
    int GroupIndex(std::string_view name) const;
    /// Index of the parent group, -1 for a top group.
    int ParentIndex(int group) const;
    /// The group's volume now, in decibels.
    float GroupVolume(int group) const;
    /// Linear gain of the group: the product of DecibelToLinear over the group and its
    /// parents. A group at or below -80 dB is silent (gain 0).
    float GroupGain(int group) const {
        // The remembered gain, when the volumes are as they were; the rest is out of line, so this
        // stays a few instructions in every sounding voice's frame.
        if (group >= 0 && std::size_t(group) < _gains.size() && _gains.size() == groups.size())
            if (const GainMemo& m = _gains[std::size_t(group)]; m.setting == _setting) return m.gain;
        return WorkOutGain(group);
    }

    /// Used by Validate, and by code that builds a mixer without a file; call it again after
    /// changing `groups` by hand.
    void Build();

private:
    std::vector<int> _parent;
    std::vector<std::optional<float>> _override; // per group, set by an exposed parameter
    /// Per group, its gain and the volume setting it was worked out at: every sounding voice asks
    /// for its group's gain every frame, and the volumes seldom change.
    struct GainMemo {
        std::uint64_t setting = 0;
        float gain = 1.f;
    };
    mutable std::vector<GainMemo> _gains;
    std::uint64_t _setting = 1; // grows with every change of a volume (SetFloat, ClearFloat, Build)
    int ParameterGroup(std::string_view name) const;
    float WorkOutGain(int group) const;
};

/// A group of a mixer, as a value: what an audio source outputs to. Empty means no
/// group (gain 1).
class AudioMixerGroup {
public:
    AudioMixerGroup() = default;
    /// The named group of `mixer`; empty (and a warning) when the mixer has none by that name.
    static AudioMixerGroup Find(const std::shared_ptr<AudioMixer>& mixer, std::string_view groupName);
    /// Loads a group by "MixerResourcePath/GroupName"; empty (and an error) on failure.
    static AudioMixerGroup FromPath(std::string_view path);

    bool IsValid() const { return _mixer != nullptr; }
    explicit operator bool() const { return IsValid(); }
    const std::shared_ptr<AudioMixer>& Mixer() const { return _mixer; }
    int Index() const { return _index; }
    const std::string& Name() const;
    /// "MixerResourcePath/GroupName", empty for no group.
    std::string Path() const;
    AudioMixerGroup Parent() const;
    /// The linear gain a source on this group gets from the mixer (1 for no group).
    float Gain() const { return _mixer ? _mixer->GroupGain(_index) : 1.f; }

    friend bool operator==(const AudioMixerGroup& a, const AudioMixerGroup& b) {
        return a._mixer == b._mixer && a._index == b._index;
    }

private:
    AudioMixerGroup(std::shared_ptr<AudioMixer> m, int i) : _mixer(std::move(m)), _index(i) {}
    std::shared_ptr<AudioMixer> _mixer;
    int _index = -1;
};

/// Content form of a group: "MixerResourcePath/GroupName", or null for none.
template <> struct FieldCodec<AudioMixerGroup> {
    static void Read(const Json& j, AudioMixerGroup& v, Fields& f, const std::string& p);
};

} // namespace engine
