/*
 * Loads each playlist asset into a child object with its own source, then switches between the
 * lists and moves them through their tracks. MusicController::Play checks the key, pauses the
 * current list and starts the requested one; from there MusicList::Update watches for the track's
 * end and calls Next. A source's clip doubles as a mark: while it is empty, the list has not
 * started or was stopped, and playing begins with Next. Init must come before Play, which looks
 * lists up in the map that Init fills.
 */
#include "game/Audio/MusicController.h"

#include "engine/content/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/Audio/AudioManager.h"
#include "game/Framework/DebugColoring.h"
#include "game/Framework/DebugLogExtensions.h"

#include <cmath>

namespace Kaldor::Audio {

using Kaldor::Extensions::DebugLogExtensions;

// ---- MusicListData -------------------------------------------------------------------------

void MusicListData::Serialize(engine::Fields& f) {
    f("musics", musics)("listKey", listKey)("listVolume", listVolume)("clipPlayOrder", clipPlayOrder);
    if (listKey.empty()) f.Fail(f.Child("listKey"), "a music list needs a key");
    if (!std::isfinite(listVolume) || listVolume < 0.f || listVolume > 1.f)
        f.Fail(f.Child("listVolume"), "must be between 0 and 1");
    for (std::size_t i = 0; i < musics.size(); ++i)
        if (!musics[i].clip)
            f.Fail(f.Child("musics") + "[" + std::to_string(i) + "].clip", "a track needs a clip");
}

// ---- MusicList -----------------------------------------------------------------------------

double MusicList::Now() {
    return engine::Time::TimeSinceStartAsDouble();
}

void MusicList::Init(std::shared_ptr<MusicListData> musicListData,
                     const engine::AudioMixerGroup& audioMixerGroup, float volume) {
    _musicListData = std::move(musicListData);
    // The list's share of the loudness, multiplied by each track's own volume in Next: listVolume
    // 0.6 with a passed volume of 0.5 gives 0.3, and a track at 0.5 then plays at 0.15.
    _volume = (_musicListData ? _musicListData->listVolume : 1.f) * volume;
    auto* source = gameObject()->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->loop = false;
    source->outputAudioMixerGroup = audioMixerGroup;
    _audioSource = engine::Handle<engine::AudioSource>(source);
    ResetIndex();
}

bool MusicList::KeyIs(std::string_view key) const {
    return _musicListData && _musicListData->listKey == key;
}

bool MusicList::MusicsNullOrEmpty() const {
    return !_musicListData || _musicListData->musics.empty();
}

void MusicList::SetClipPlayOrder(ClipPlayOrder playOrder) {
    if (!_musicListData) return;
    _musicListData->clipPlayOrder = playOrder;
    auto* source = _audioSource.Get();
    // A list with a clip keeps its place and takes its next step from the current track under the
    // new order.
    if (!source || !source->clip) ResetIndex();
}

// Next steps the index before reading a track, so the value set here is the point stepped from,
// not the track played.
void MusicList::ResetIndex() {
    const int count = MusicsNullOrEmpty() ? 0 : int(_musicListData->musics.size());
    _currentIndex =
        ResetClipIndex(_musicListData ? _musicListData->clipPlayOrder : ClipPlayOrder::InOrder, count);
}

int MusicList::GetNextIndex() const {
    if (MusicsNullOrEmpty()) return 0;
    return NextClipIndex(_musicListData->clipPlayOrder, _currentIndex, int(_musicListData->musics.size()));
}

const Sound& MusicList::GetNextMusic() {
    _currentIndex = GetNextIndex();
    return _musicListData->musics[std::size_t(_currentIndex)];
}

void MusicList::Next() {
    auto* source = _audioSource.Get();
    if (!source || MusicsNullOrEmpty()) return;
    const Sound& track = GetNextMusic();
    source->volume = track.volume * _volume;
    source->clip = track.clip;
    source->Stop();
    source->Play();
    // A 90 s clip started at 10 ends at 100. Without a clip the end is now, so the next Update
    // moves on.
    _currentMusicEndTime = Now() + (track.clip ? double(track.clip->length) : 0.0);
    _isPlaying = true;
}

void MusicList::Resume() {
    auto* source = _audioSource.Get();
    if (!source) return;
    if (!source->clip) {
        Next();
        return;
    }
    if (!source->isPlaying()) source->Play();
    // Game time may have gone on during a pause, so the end is worked out again from what is left:
    // at 200, a 90 s clip standing at 30 s ends at 260.
    _currentMusicEndTime = Now() + double(source->clip->length) - double(source->time());
    _isPlaying = true;
}

void MusicList::PlayLast() {
    auto* source = _audioSource.Get();
    if (!source) return;
    if (!source->clip) {
        Next();
        return;
    }
    source->Stop();
    source->Play();
    // The same clip plays from its beginning, with the index unmoved, so its whole length counts.
    _currentMusicEndTime = Now() + double(source->clip->length);
    _isPlaying = true;
}

void MusicList::PlayRestart() {
    // Has to precede Next, which would otherwise step on from where the list was.
    ResetIndex();
    if (auto* source = _audioSource.Get()) source->Stop();
    Next();
}

void MusicList::Pause() {
    // Update ignores the old end time while this is false. The clip stays on the source, which
    // lets Resume go on with it.
    _isPlaying = false;
    if (auto* source = _audioSource.Get(); source && source->isPlaying()) source->Pause();
}

void MusicList::Stop() {
    _isPlaying = false;
    if (auto* source = _audioSource.Get()) {
        source->Stop();
        // An empty clip sends Resume and PlayLast to Next, so after a stop the list begins afresh
        // by its play order.
        source->clip.reset();
    }
    ResetIndex();
}

void MusicList::Update() {
    // The track's end by the game clock, or by the source itself: sound runs on real time, so
    // after a stalled frame (or while the game clock is held) the source may finish first, and
    // waiting for the clock would leave a gap of silence. One track per frame at most, so a list
    // of zero-length clips cannot spin here.
    if (!_isPlaying) return;
    auto* source = _audioSource.Get();
    // A paused source is excluded so that a pause is not taken for the track's end.
    const bool ended = source && !source->isPlaying() && !source->IsPaused();
    if (Now() >= _currentMusicEndTime || ended) Next();
}

// ---- MusicController -----------------------------------------------------------------------

engine::Color MusicController::LogColor() {
    return Kaldor::Coloring::DebugColoring::GetColor("Audio/Music");
}

void MusicController::Serialize(engine::Fields& f) {
    f("controllerVolume", controllerVolume)("audioMixerGroup", audioMixerGroup)("audioManager", audioManager)(
        "startListKey", startListKey);
    if (!std::isfinite(controllerVolume) || controllerVolume < 0.f || controllerVolume > 1.f)
        f.Fail(f.Child("controllerVolume"), "must be between 0 and 1");
}

void MusicController::Awake() {
    Init();
    if (!startListKey.empty()) Play(startListKey, ResumeType::Resume);
}

void MusicController::Init() {
    if (_isInitialized) return;
    // Both volumes are folded into each list as it is created; changing them afterwards does not
    // reach lists already loaded.
    const float master = audioManager ? audioManager->MasterVolume() : 1.f;
    for (auto& data : engine::Resources::LoadAll<MusicListData>(FolderPath)) {
        if (_musicListsMap.count(data->listKey)) {
            DebugLogExtensions::LogError(this, "Music Double Key: " + data->listKey, LogColor());
            engine::Log::Error("MusicController: two music lists have the key \"" + data->listKey +
                               "\"; the first is kept");
            continue;
        }
        auto* child = new engine::GameObject(data->listKey);
        child->transform()->SetParent(transform(), false);
        auto* list = child->AddComponent<MusicList>();
        list->Init(data, audioMixerGroup, master * controllerVolume);
        _musicListsMap.emplace(data->listKey, engine::Handle<MusicList>(list));
    }
    _isInitialized = true;
}

MusicList* MusicController::List(std::string_view key) const {
    auto it = _musicListsMap.find(key);
    return it == _musicListsMap.end() ? nullptr : it->second.Get();
}

bool MusicController::IsKeyExist(std::string_view key) const {
    if (List(key)) return true;
    DebugLogExtensions::LogError(this, std::string(key) + " Music key does not exist", LogColor());
    return false;
}

bool MusicController::IsListNullOrEmpty(std::string_view key) const {
    auto* list = List(key);
    if (list && !list->MusicsNullOrEmpty()) return false;
    DebugLogExtensions::LogError(this, std::string(key) + " Playlist is Null or Empty", LogColor());
    return true;
}

bool MusicController::IsPlayingSameList(std::string_view key) const {
    auto* current = _currentPlayingList.Get();
    // After Pause the flag is false, so playing the same key again is let through and can resume
    // the list.
    if (!_isMusicPlaying || !current || !current->KeyIs(key)) return false;
    DebugLogExtensions::LogError(this, std::string(key) + " Trying to play same list", LogColor());
    return true;
}

void MusicController::Play(std::string_view key, ResumeType resumeType, ClipPlayOrder playOrder) {
    if (!IsKeyExist(key)) return;
    // Set before starting, so a first track is already chosen by the new order. It also takes
    // effect when the list is already playing and the call below turns the request down.
    List(key)->SetClipPlayOrder(playOrder);
    Play(key, resumeType);
}

void MusicController::Play(std::string_view key, ClipPlayOrder playOrder) {
    if (!IsKeyExist(key)) return;
    List(key)->SetClipPlayOrder(playOrder);
    Play(key, ResumeType::Resume);
}

void MusicController::Play(std::string_view key, ResumeType resumeType) {
    // These tests come before the current list is paused, so a refused request leaves the music
    // running.
    if (!IsKeyExist(key) || IsListNullOrEmpty(key) || IsPlayingSameList(key)) return;
    // Paused rather than stopped: its clip and position remain for a later Resume.
    if (auto* current = _currentPlayingList.Get()) current->Pause();
    MusicList* list = List(key);
    _currentPlayingList = engine::Handle<MusicList>(list);
    switch (resumeType) {
    case ResumeType::Restart:
        list->PlayRestart();
        break;
    case ResumeType::Last:
        list->PlayLast();
        break;
    case ResumeType::Resume:
        list->Resume();
        break;
    }
    _isMusicPlaying = true;
}

void MusicController::Resume() {
    auto* current = _currentPlayingList.Get();
    if (!current) {
        DebugLogExtensions::LogError(this, "Current Playing List is Null", LogColor());
        return;
    }
    current->Resume();
    _isMusicPlaying = true;
}

void MusicController::Pause() {
    _isMusicPlaying = false;
    auto* current = _currentPlayingList.Get();
    if (!current) {
        DebugLogExtensions::LogError(this, "Current Playing List is Null", LogColor());
        return;
    }
    current->Pause();
}

void MusicController::Stop() {
    _isMusicPlaying = false;
    // Lists left earlier are merely paused, so each is stopped, not just the current one. With no
    // current list, Resume has nothing to continue until the next Play.
    for (auto& [key, list] : _musicListsMap)
        if (auto* l = list.Get()) l->Stop();
    _currentPlayingList = {};
}

void MusicController::Next() {
    if (auto* current = _currentPlayingList.Get()) current->Next();
}

} // namespace Kaldor::Audio

CF_REGISTER_ASSET(Kaldor::Audio::MusicListData);
CF_REGISTER_COMPONENT(Kaldor::Audio::MusicList);
CF_REGISTER_COMPONENT(Kaldor::Audio::MusicController);
