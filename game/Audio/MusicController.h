#pragma once
// Music in named playlists. Every MusicListData asset under "KaldorBase/Audio/Music" becomes
// a child object with one audio source (MusicList); one list plays at a time, its tracks
// following one another by the list's play order, and a list that was left for another can
// later resume where it paused, replay its track, or start over.
//
//   Resources/KaldorBase/Audio/Music/Factory.json
//   {"type": "MusicListData", "listKey": "Factory", "listVolume": 0.6, "clipPlayOrder": "InOrder",
//    "musics": [{"clip": "KaldorBase/Audio/Clips/MusicA", "volume": 1}, ...]}
//
//   {"type": "MusicController", "audioMixerGroup": "KaldorBase/Audio/Mixer/Music",
//    "audioManager": {"ref": "/Base/Audio"}, "startListKey": "Factory"}
//
// `startListKey` (optional) is played as soon as the lists are loaded, so the game has music
// from its first frame.
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/Registry.h"
#include "engine/math/Types.h"
#include "game/Audio/Sound.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Kaldor::Audio {

class AudioManager;

enum class ResumeType { Resume = 0, Last = 1, Restart = 2 };

class MusicListData final : public engine::Asset {
public:
    CF_ASSET_NAME("MusicListData")

    std::vector<Sound> musics;
    std::string listKey;
    float listVolume = 1.f;
    ClipPlayOrder clipPlayOrder = ClipPlayOrder::InOrder;

    void Serialize(engine::Fields& f) override;
};

class MusicList final : public engine::Component {
public:
    CF_COMPONENT_NAME("MusicList")

    void Init(std::shared_ptr<MusicListData> musicListData, const engine::AudioMixerGroup& audioMixerGroup,
              float volume);
    void Update() override;

    bool KeyIs(std::string_view key) const;
    bool MusicsNullOrEmpty() const;
    /// Changes the asset's play order; a list that has not played yet starts over by it.
    void SetClipPlayOrder(ClipPlayOrder playOrder);
    void ResetIndex();
    int GetNextIndex() const;
    const Sound& GetNextMusic();

    void Next();
    void Resume();
    void PlayLast();
    void PlayRestart();
    void Pause();
    void Stop();

    bool IsPlaying() const { return _isPlaying; }
    int CurrentIndex() const { return _currentIndex; }
    float Volume() const { return _volume; }
    engine::AudioSource* Source() const { return _audioSource.Get(); }
    const MusicListData* Data() const { return _musicListData.get(); }

private:
    static double Now();

    std::shared_ptr<MusicListData> _musicListData;
    int _currentIndex = -1;
    engine::Handle<engine::AudioSource> _audioSource;
    float _volume = 1.f;
    bool _isPlaying = false;
    double _currentMusicEndTime = 0.0;
};

class MusicController final : public engine::Component {
public:
    CF_COMPONENT_NAME("MusicController")

    static constexpr std::string_view FolderPath = "KaldorBase/Audio/Music";

    float controllerVolume = 1.f;
    engine::AudioMixerGroup audioMixerGroup;
    engine::Handle<AudioManager> audioManager;
    std::string startListKey;

    void Serialize(engine::Fields& f) override;
    void Awake() override;

    /// Loads the lists (once).
    void Init();
    bool IsKeyExist(std::string_view key) const;
    bool IsListNullOrEmpty(std::string_view key) const;
    bool IsPlayingSameList(std::string_view key) const;

    void Play(std::string_view key, ResumeType resumeType, ClipPlayOrder playOrder);
    void Play(std::string_view key, ClipPlayOrder playOrder);
    void Play(std::string_view key, ResumeType resumeType = ResumeType::Resume);
    void Resume();
    void Pause();
    void Stop();
    void Next();

    bool IsMusicPlaying() const { return _isMusicPlaying; }
    MusicList* CurrentList() const { return _currentPlayingList.Get(); }
    MusicList* List(std::string_view key) const;
    bool IsInitialized() const { return _isInitialized; }

    static engine::Color LogColor();

private:
    std::map<std::string, engine::Handle<MusicList>, std::less<>> _musicListsMap;
    bool _isMusicPlaying = false;
    engine::Handle<MusicList> _currentPlayingList;
    bool _isInitialized = false;
};

} // namespace Kaldor::Audio

CF_ENUM_NAMES(Kaldor::Audio::ResumeType, {"Resume", Kaldor::Audio::ResumeType::Resume},
              {"Last", Kaldor::Audio::ResumeType::Last}, {"Restart", Kaldor::Audio::ResumeType::Restart});
