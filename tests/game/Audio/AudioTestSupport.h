#pragma once
// Shared by the audio, haptics and game tests: the audio objects the base object carries, built
// into a running scene; a probe that notes, frame by frame, every effect and track that starts
// sounding (by the clips of the effect assets); and the recording haptics backend.
#include "engine/audio/AudioSystem.h"
#include "engine/content/Json.h"
#include "engine/content/Resources.h"
#include "engine/content/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/haptics/Haptics.h"
#include "game/Audio/AudioManager.h"
#include "game/Audio/MusicController.h"
#include "game/Audio/SFXController.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace audio_testing {

/// An audio manager with its music and effect controllers on the content's mixer (when
/// `mixer`), loading the content's music lists and effects; `startList` plays at once.
inline engine::GameObject* BuildAudioRig(const std::string& startList = "", bool mixer = true) {
    auto groupOf = [&](const char* g) {
        return mixer ? std::string(R"("audioMixerGroup": "KaldorBase/Audio/Mixer/)") + g + "\", "
                     : std::string();
    };
    const std::string text = std::string(R"({"name": "Audio", "components": [{"type": "AudioManager", )") +
                             (mixer ? R"("audioMixer": "KaldorBase/Audio/Mixer", )" : "") +
                             R"("groupValues": [{"audioGroup": "Master", "exposedName": "MasterVolume"},
                                 {"audioGroup": "Music", "exposedName": "MusicVolume"},
                                 {"audioGroup": "SFX", "exposedName": "SFXVolume"}],
                 "musicController": {"ref": "Music"}, "sfxController": {"ref": "SFX"}}],
  "children": [
    {"name": "Music", "components": [{"type": "MusicController", )" +
                             groupOf("Music") + R"("audioManager": {"ref": ""}, "startListKey": ")" +
                             startList +
                             R"("}]},
    {"name": "SFX", "components": [{"type": "SFXController", )" +
                             groupOf("SFX") + R"("audioManager": {"ref": ""}}]}]})";
    engine::Template t("Tests/AudioRig", engine::ParseJsonText(text, "audio rig"));
    return engine::Instantiate(t);
}

/// Notes every voice that starts sounding, by the key of the effect (or music list) whose clip
/// it plays, with the frame it started in. Put it on an object after the audio rig exists.
class SoundProbe final : public engine::Component {
public:
    struct Heard {
        std::string key;
        long long frame;
    };
    std::vector<Heard> starts;

    void LateUpdate() override {
        if (_clipKeys.empty()) Learn();
        auto* sys = engine::AudioSystem::Current();
        if (!sys) return;
        for (const auto& v : sys->ActiveVoices()) {
            if (!_seen.insert(v.id).second) continue;
            auto it = _clipKeys.find(v.clip.get());
            starts.push_back(
                {it == _clipKeys.end() ? std::string("?") : it->second, engine::Time::FrameCount()});
        }
    }
    std::vector<long long> FramesOf(const std::string& key) const {
        std::vector<long long> out;
        for (auto& s : starts)
            if (s.key == key) out.push_back(s.frame);
        return out;
    }
    int Count(const std::string& key) const { return int(FramesOf(key).size()); }

private:
    void Learn() {
        auto* manager = Kaldor::Audio::AudioManager::Instance();
        if (!manager) return;
        if (auto* sfx = manager->SFX())
            for (auto& data :
                 engine::Resources::LoadAll<Kaldor::Audio::SFXData>(Kaldor::Audio::SFXController::FolderPath))
                if (auto* e = sfx->Effect(data->sfxKey))
                    for (auto& s : e->Data()->sounds)
                        _clipKeys[s.clip.get()] = data->sfxKey;
        for (auto& data : engine::Resources::LoadAll<Kaldor::Audio::MusicListData>(
                 Kaldor::Audio::MusicController::FolderPath))
            for (auto& s : data->musics)
                _clipKeys[s.clip.get()] = "Music:" + data->listKey;
    }
    std::map<const engine::AudioClip*, std::string> _clipKeys;
    std::set<std::uint64_t> _seen;
};

inline SoundProbe* AddSoundProbe() {
    auto* go = new engine::GameObject("SoundProbe");
    return go->AddComponent<SoundProbe>();
}

/// Installs a recording haptics backend on the current engine.
inline std::shared_ptr<engine::RecordingHaptics> RecordHaptics() {
    auto rec = std::make_shared<engine::RecordingHaptics>();
    if (auto* sys = engine::HapticsSystem::Current()) sys->Use(rec);
    return rec;
}

} // namespace audio_testing

#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

namespace audio_testing {

/// A small project: the game's mixer layout, silent clips of given lengths, and whatever music
/// lists, effects and vibrations a test writes. The store outlives runners, so Restart() is a
/// new process on the same saved game.
struct AudioFixture : ::testing::Test {
    testing_support::TempDir dir;
    std::shared_ptr<engine::MemoryPreferenceBackend> store =
        std::make_shared<engine::MemoryPreferenceBackend>();
    std::unique_ptr<engine::Headless> h;

    void SetUp() override {
        Write("Project.json", R"({"productName": "Carry Factory", "scenes": []})");
        Write("Resources/KaldorBase/Audio/Mixer.json", R"({"type": "AudioMixer",
            "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master"}, {"name": "SFX", "parent": "Master"}],
            "exposedParameters": [{"name": "MasterVolume", "group": "Master"}, {"name": "MusicVolume", "group": "Music"},
                                  {"name": "SFXVolume", "group": "SFX"}]})");
    }
    void TearDown() override { h.reset(); }

    void Write(const std::string& relative, const std::string& text) const { dir.Write(relative, text); }
    /// A silent clip "KaldorBase/Audio/Clips/<name>" of `seconds`.
    void Clip(const std::string& name, float seconds) const {
        Write("Resources/KaldorBase/Audio/Clips/" + name + ".json",
              R"({"type": "AudioClip", "length": )" + std::to_string(seconds) + "}");
    }
    /// An engine on the project, 8 frames per second (exact in binary), booted; the previous one quits.
    engine::Headless& Run() {
        if (h) h->Quit();
        h.reset();
        engine::HeadlessOptions o;
        o.contentRoot = dir.Path();
        o.prefsBackend = store;
        o.frameTime = 0.125f;
        o.runStartupHooks = false;
        h = std::make_unique<engine::Headless>(o);
        h->Boot();
        return *h;
    }
    engine::AudioMixer& Mixer() const {
        return *engine::Resources::Load<engine::AudioMixer>("KaldorBase/Audio/Mixer");
    }
    float Db(const char* parameter) const {
        float db = 999.f;
        EXPECT_TRUE(Mixer().GetFloat(parameter, db)) << parameter;
        return db;
    }
};

} // namespace audio_testing
