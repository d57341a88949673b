/*
 * Checks a mixer's groups and exposed parameters, resolves parent names to indices, and turns
 * decibel settings into linear gains. Validate finishes with Build, which sizes the per-group
 * tables that the setters and the walk up the tree depend on. Every volume change raises _setting,
 * and a remembered gain counts only while its stored setting still equals that number. A group
 * handle is a mixer plus an index; lookups from code and from content both split the path at its
 * last slash and end in Find.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/audio/Decibels.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"

#include <cmath>

namespace engine {

namespace {
// Used in error texts, so that a misspelled group name is answered with the names that would work.
std::string GroupNames(const AudioMixer& m) {
    std::string s;
    for (auto& g : m.groups)
        s += (s.empty() ? "" : ", ") + g.name;
    return s.empty() ? "none" : s;
}
} // namespace

// The passes build on each other: the ancestor walk indexes groups with an unchecked GroupIndex
// result, so the pass that proves each parent exists has to come before it.
void AudioMixer::Validate(Fields& f) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::string at = "groups[" + std::to_string(i) + "]";
        const auto& g = groups[i];
        if (g.name.empty()) f.Fail(at + ".name", "a group needs a name");
        // Paths are split at the last slash, so "A/B/Music" means group "Music" of mixer "A/B"; a
        // slash inside a group name would move that split.
        if (g.name.find('/') != std::string::npos) f.Fail(at + ".name", "a group name cannot contain '/'");
        if (!std::isfinite(g.volume)) f.Fail(at + ".volume", "must be a finite number of decibels");
        for (std::size_t k = 0; k < i; ++k)
            if (groups[k].name == g.name) f.Fail(at + ".name", "a second group named \"" + g.name + "\"");
    }
    // A separate pass over the finished list, because a parent may be listed after its child.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (!groups[i].parent.empty() && GroupIndex(groups[i].parent) < 0)
            f.Fail("groups[" + std::to_string(i) + "].parent", "no group named \"" + groups[i].parent + "\"");
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& g = groups[i];
        const std::string at = "groups[" + std::to_string(i) + "].parent";
        // Walk up: a chain longer than the group count has a cycle.
        std::string p = g.parent;
        // Comparing with the starting name alone misses a loop further up. With three groups where
        // A is under B, B under C and C under B, the walk from A sees B, C, B and never A; the
        // step count stops it at step 3.
        for (std::size_t steps = 0; !p.empty(); ++steps) {
            if (steps >= groups.size() || p == g.name)
                f.Fail(at, "group \"" + g.name + "\" is its own ancestor");
            p = groups[std::size_t(GroupIndex(p))].parent;
        }
    }
    for (std::size_t i = 0; i < exposedParameters.size(); ++i) {
        const std::string at = "exposedParameters[" + std::to_string(i) + "]";
        const auto& e = exposedParameters[i];
        if (e.name.empty()) f.Fail(at + ".name", "a parameter needs a name");
        const int gi = GroupIndex(e.group);
        if (gi < 0)
            f.Fail(at + ".group", "no group named \"" + e.group + "\" (groups: " + GroupNames(*this) + ")");
        // One name must lead to one group, and one group takes one parameter, because overrides
        // are stored per group and two parameters would overwrite each other's value.
        for (std::size_t k = 0; k < i; ++k) {
            if (exposedParameters[k].name == e.name)
                f.Fail(at + ".name", "a second parameter named \"" + e.name + "\"");
            if (exposedParameters[k].group == e.group)
                f.Fail(at + ".group", "group \"" + e.group + "\" already has the parameter \"" +
                                          exposedParameters[k].name + "\"");
        }
    }
    Build();
}

// Drops every value set through a parameter, since the override slots are positional and the
// groups may have changed.
void AudioMixer::Build() {
    _parent.assign(groups.size(), -1);
    for (std::size_t i = 0; i < groups.size(); ++i)
        _parent[i] = GroupIndex(groups[i].parent);
    _override.assign(groups.size(), std::nullopt);
    // Makes all remembered gains stale without touching them; they are worked out again when next
    // asked for.
    ++_setting;
}

int AudioMixer::GroupIndex(std::string_view name) const {
    // A top group has an empty parent, which must come out as -1 even if a mixer built by hand
    // holds a group without a name.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == name) return int(i);
    return -1;
}

int AudioMixer::ParentIndex(int group) const {
    return group >= 0 && std::size_t(group) < _parent.size() ? _parent[std::size_t(group)] : -1;
}

int AudioMixer::ParameterGroup(std::string_view name) const {
    for (auto& e : exposedParameters)
        if (e.name == name) return GroupIndex(e.group);
    return -1;
}

bool AudioMixer::HasParameter(std::string_view name) const {
    return ParameterGroup(name) >= 0;
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    const int g = ParameterGroup(name);
    // The override table has the size it got in the last Build, so a group added since then is
    // refused here as well.
    if (g < 0 || std::size_t(g) >= _override.size()) {
        Log::Warning("Mixer \"" + Path() + "\" has no exposed parameter \"" + std::string(name) + "\"");
        return false;
    }
    if (!std::isfinite(decibels)) {
        Log::Warning("Mixer \"" + Path() + "\": parameter \"" + std::string(name) +
                     "\" refused a value that is not a finite number");
        return false;
    }
    _override[std::size_t(g)] = decibels;
    ++_setting;
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    const int g = ParameterGroup(name);
    if (g < 0) return false;
    // This is the group's own setting; the volumes of its parents are not included.
    decibels = GroupVolume(g);
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    const int g = ParameterGroup(name);
    if (g < 0 || std::size_t(g) >= _override.size()) return false;
    _override[std::size_t(g)].reset();
    // Raised even when no override was set; the only cost is working the gains out again.
    ++_setting;
    return true;
}

float AudioMixer::GroupVolume(int group) const {
    if (group < 0 || std::size_t(group) >= groups.size()) return 0.f;
    if (std::size_t(group) < _override.size() && _override[std::size_t(group)])
        return *_override[std::size_t(group)];
    return groups[std::size_t(group)].volume;
}

// Slow path of GroupGain: multiplies the factors from the group up to its top group, so 0.5 under
// a parent of 0.5 gives 0.25. An index outside the groups gives 1 or, if negative, skips the walk
// and also gives 1, and is not remembered.
float AudioMixer::WorkOutGain(int group) const {
    const bool known = group >= 0 && std::size_t(group) < groups.size();
    if (known) {
        // New slots carry setting 0 while _setting starts at 1, so a fresh slot cannot pass for a
        // valid gain.
        if (_gains.size() != groups.size()) _gains.assign(groups.size(), GainMemo{});
        if (const GainMemo& m = _gains[std::size_t(group)]; m.setting == _setting) return m.gain;
    }
    const int asked = group;
    float gain = 1.f;
    // Bounded by the group count: Validate has ruled out cycles, this guards hand-built mixers.
    for (std::size_t steps = 0; group >= 0 && steps <= groups.size(); ++steps) {
        const float db = GroupVolume(group);
        // One silent group anywhere on the way up silences the result, so the groups above it need
        // no look.
        if (db <= Audio::MinDecibels) {
            gain = 0.f;
            break;
        }
        gain *= Audio::DecibelToLinear(db);
        group = ParentIndex(group);
    }
    // By now `group` has moved up the tree, so the result is stored under the index that was asked
    // for.
    if (known) _gains[std::size_t(asked)] = {_setting, gain};
    return gain;
}

// ---- groups as values ----------------------------------------------------------------

AudioMixerGroup AudioMixerGroup::Find(const std::shared_ptr<AudioMixer>& mixer, std::string_view groupName) {
    if (!mixer) return {};
    const int i = mixer->GroupIndex(groupName);
    if (i < 0) {
        Log::Warning("Mixer \"" + mixer->Path() + "\" has no group \"" + std::string(groupName) +
                     "\" (groups: " + GroupNames(*mixer) + ")");
        return {};
    }
    return AudioMixerGroup(mixer, i);
}

AudioMixerGroup AudioMixerGroup::FromPath(std::string_view path) {
    const auto slash = path.rfind('/');
    // Both halves must be non-empty: "/Music" and "Mixer/" are refused.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == path.size()) {
        Log::Error("Mixer group \"" + std::string(path) + "\" is not of the form \"MixerPath/GroupName\"");
        return {};
    }
    auto mixer = Resources::Load<AudioMixer>(path.substr(0, slash));
    if (!mixer) return {};
    return Find(mixer, path.substr(slash + 1));
}

// Returns a reference, so the no-group case needs a string that outlives the call. The index is
// used unchecked: reordering or shrinking the mixer's groups changes what existing handles mean.
const std::string& AudioMixerGroup::Name() const {
    static const std::string empty;
    return _mixer ? _mixer->groups[std::size_t(_index)].name : empty;
}

std::string AudioMixerGroup::Path() const {
    return _mixer ? _mixer->Path() + "/" + Name() : std::string();
}

AudioMixerGroup AudioMixerGroup::Parent() const {
    if (!_mixer) return {};
    const int p = _mixer->ParentIndex(_index);
    return p < 0 ? AudioMixerGroup() : AudioMixerGroup(_mixer, p);
}

void FieldCodec<AudioMixerGroup>::Read(const Json& j, AudioMixerGroup& v, Fields& f, const std::string& p) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) ThrowFieldError(f, p, "a mixer group path (\"MixerPath/GroupName\")", j);
    const std::string s = j.get<std::string>();
    const auto slash = s.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == s.size())
        f.Fail(p, "\"" + s + "\" is not of the form \"MixerPath/GroupName\"");
    auto asset = LoadAssetForField(s.substr(0, slash), f, p);
    // A null asset and an asset of another type both give null here and fail with the same
    // message.
    auto mixer = std::dynamic_pointer_cast<AudioMixer>(asset);
    if (!mixer) f.Fail(p, "\"" + s.substr(0, slash) + "\" is not an AudioMixer");
    const std::string group = s.substr(slash + 1);
    // Checked before Find, which would only warn and return an empty group; in content a wrong
    // name has to fail the field.
    if (mixer->GroupIndex(group) < 0)
        f.Fail(p, "mixer \"" + mixer->Path() + "\" has no group \"" + group +
                      "\" (groups: " + GroupNames(*mixer) + ")");
    v = AudioMixerGroup::Find(mixer, group);
}

CF_REGISTER_ASSET(engine::AudioMixer);

} // namespace engine
