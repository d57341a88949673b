/*
 * Loads each effect asset into an SFX child and plays it by key in one of four ways, depending on
 * whether the effect uses a single source and whether it loops. A call goes from
 * SFXController::Play through Playable to SFX::Play, which picks the way; clip play type, interval
 * and voice limit can then refuse a request that does not loop. Sequential loops need a step per
 * frame: they register with the controller, whose Update advances them and drops those that
 * stopped. Init must run before lookups, as it fills the map.
 */
#include "game/Audio/SFXController.h"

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

// ---- SFXData -------------------------------------------------------------------------------

void SFXData::Serialize(engine::Fields& f) {
    f("sounds", sounds)("sfxKey", sfxKey)("sfxVolume", sfxVolume)("loop", loop)("sourceMode", sourceMode)(
        "clipPlayOrder", clipPlayOrder)("clipPlayType", clipPlayType)("intervalPeriod",
                                                                      intervalPeriod)("maxVoices", maxVoices);
    if (sfxKey.empty()) f.Fail(f.Child("sfxKey"), "an effect needs a key");
    if (!std::isfinite(sfxVolume) || sfxVolume < 0.f || sfxVolume > 1.f)
        f.Fail(f.Child("sfxVolume"), "must be between 0 and 1");
    if (!std::isfinite(intervalPeriod) || intervalPeriod < 0.f || intervalPeriod > 60.f)
        f.Fail(f.Child("intervalPeriod"), "must be between 0 and 60 seconds");
    if (maxVoices < 0 || maxVoices > 64) f.Fail(f.Child("maxVoices"), "must be between 0 (no limit) and 64");
    for (std::size_t i = 0; i < sounds.size(); ++i)
        if (!sounds[i].clip)
            f.Fail(f.Child("sounds") + "[" + std::to_string(i) + "].clip", "a sound needs a clip");
}

// ---- SFX -----------------------------------------------------------------------------------

double SFX::Now() {
    return engine::Time::TimeSinceStartAsDouble();
}

void SFX::Init(std::shared_ptr<SFXData> sfxData, const engine::AudioMixerGroup& audioMixerGroup, float volume,
               SFXController* controller) {
    _controller = engine::Handle<SFXController>(controller);
    _sfxData = std::move(sfxData);
    // The asset must not be null here, though some later queries tolerate that. An sfxVolume of
    // 0.8 with a passed volume of 0.5 gives 0.4, which each sound's own volume scales further.
    _volume = _sfxData->sfxVolume * volume;
    auto* holder = new engine::GameObject(_sfxData->sfxKey);
    holder->transform()->SetParent(transform(), false);
    auto setUp = [&](engine::AudioSource* s) {
        s->playOnAwake = false;
        // Separated sources repeat their own clip. A single-source loop keeps this off, since it
        // goes through its sounds one after another and needs each to end.
        s->loop = _sfxData->sourceMode == SourceMode::Separated && _sfxData->loop;
        s->outputAudioMixerGroup = audioMixerGroup;
        _audioSources.emplace_back(s);
    };
    if (_sfxData->IsSingle()) {
        setUp(holder->AddComponent<engine::AudioSource>());
    } else {
        for (const Sound& sound : _sfxData->sounds) {
            auto* clipObject = new engine::GameObject(sound.clip ? sound.clip->Name() : std::string("Clip"));
            clipObject->transform()->SetParent(holder->transform(), false);
            auto* s = clipObject->AddComponent<engine::AudioSource>();
            s->clip = sound.clip;
            s->volume = _volume * sound.volume;
            setUp(s);
        }
    }
    ResetIndex();
}

std::vector<engine::AudioSource*> SFX::Sources() const {
    std::vector<engine::AudioSource*> out;
    for (auto& h : _audioSources)
        if (auto* s = h.Get()) out.push_back(s);
    return out;
}

bool SFX::SoundsNullOrEmpty() const {
    return !_sfxData || _sfxData->sounds.empty();
}

void SFX::ResetIndex() {
    _currentIndex = ResetClipIndex(_sfxData ? _sfxData->clipPlayOrder : ClipPlayOrder::InOrder,
                                   SoundsNullOrEmpty() ? 0 : int(_sfxData->sounds.size()));
}

int SFX::GetNextIndex() const {
    if (SoundsNullOrEmpty()) return 0;
    return NextClipIndex(_sfxData->clipPlayOrder, _currentIndex, int(_sfxData->sounds.size()));
}

// Needs at least one sound: GetNextIndex answers 0 for an empty list, and indexing would read past
// the end. Play checks this before choosing a way.
const Sound& SFX::GetNextSound() {
    _currentIndex = GetNextIndex();
    return _sfxData->sounds[std::size_t(_currentIndex)];
}

bool SFX::AtVoiceLimit(const engine::AudioSource& source) const {
    // Counts voices before adding one: with a limit of 3, a request is taken at 2 and refused at
    // 3. A limit of 0 turns the test off.
    return _sfxData->maxVoices > 0 && source.OneShotCount() >= _sfxData->maxVoices;
}

void SFX::Play() {
    if (SoundsNullOrEmpty() || _audioSources.empty()) return;
    if (_sfxData->IsSingle())
        _sfxData->loop ? PlaySequentialLoop() : PlaySingle();
    else
        _sfxData->loop ? PlaySeparateLoop() : PlayTogether();
}

void SFX::PlaySingle() {
    auto* source = _audioSources.front().Get();
    if (!source) return;
    const ClipPlayType type = _sfxData->clipPlayType;
    // With an interval of 0.5 s, a play at 10 refuses further ones until 10.5.
    if (type == ClipPlayType::Interval && Now() < _intervalPeriodEndTime) return;
    if (type == ClipPlayType::OneByOne && source->isPlaying()) return;
    const bool oneShot = type == ClipPlayType::Overlap || type == ClipPlayType::Interval;
    // Tested before GetNextSound, so a refused request does not use up a turn in the play order,
    // nor start a new interval.
    if (oneShot && AtVoiceLimit(*source)) return;
    const Sound& sound = GetNextSound();
    source->volume = sound.volume * _volume;
    if (oneShot) {
        source->PlayOneShot(sound.clip);
    } else {
        // The remaining types use the source's own clip, replacing what it was playing; OneByOne
        // gets here just when the source is idle.
        source->clip = sound.clip;
        source->Stop();
        source->Play();
    }
    if (type == ClipPlayType::Interval) _intervalPeriodEndTime = Now() + double(_sfxData->intervalPeriod);
}

void SFX::PlayTogether() {
    const ClipPlayType type = _sfxData->clipPlayType;
    if (type == ClipPlayType::Interval && Now() < _intervalPeriodEndTime) return;
    // One source still sounding holds back the whole group, so its sounds start together again.
    if (type == ClipPlayType::OneByOne)
        for (auto& h : _audioSources)
            if (auto* s = h.Get(); s && s->isPlaying()) return;
    const bool oneShot = type == ClipPlayType::Overlap || type == ClipPlayType::Interval;
    for (auto& h : _audioSources) {
        auto* s = h.Get();
        if (!s || !s->clip) continue;
        if (oneShot) {
            // The limit is per source: a full one is skipped while the others still play.
            if (!AtVoiceLimit(*s)) s->PlayOneShot(s->clip);
        } else {
            s->Stop();
            s->Play();
        }
    }
    if (type == ClipPlayType::Interval) _intervalPeriodEndTime = Now() + double(_sfxData->intervalPeriod);
}

void SFX::PlaySeparateLoop() {
    if (_isLoopPlaying) {
        DebugLogExtensions::LogError(this, "Is currently loop playing.", SFXController::LogColor());
        return;
    }
    for (auto& h : _audioSources)
        if (auto* s = h.Get()) s->Play();
    _isLoopPlaying = true;
}

void SFX::PlaySequentialLoop() {
    if (_isLoopPlaying) {
        DebugLogExtensions::LogError(this, "Is currently loop playing.", SFXController::LogColor());
        return;
    }
    PlayNextSequential();
    _isLoopPlaying = true;
    _sequential = true;
    // Stop leaves the effect in the controller's list until a later Update. If it is played again
    // before then, this flag keeps it from being listed, and advanced, twice.
    if (auto* controller = _controller.Get(); controller && !_inControllerLoops) {
        _inControllerLoops = true;
        controller->Looping(*this);
    }
}

void SFX::PlayNextSequential() {
    auto* source = _audioSources.front().Get();
    if (!source) return;
    const Sound& sound = GetNextSound();
    source->volume = sound.volume * _volume;
    source->clip = sound.clip;
    source->Stop();
    source->Play();
    // Started at 20, a 1.5 s clip hands over at 21.5. A sound without a clip ends at once, and the
    // next step is left to a later AdvanceSequential call rather than a loop here.
    _sequentialEndTime = Now() + (sound.clip ? double(sound.clip->length) : 0.0);
}

bool SFX::AdvanceSequential() {
    // False tells the controller to drop this effect from its list; true keeps it there, whether
    // or not a new sound started.
    if (!_sequential) return false;
    if (Now() >= _sequentialEndTime) PlayNextSequential();
    return true;
}

void SFX::Stop() {
    _isLoopPlaying = false;
    _sequential = false;
    for (auto& h : _audioSources)
        if (auto* s = h.Get()) s->Stop();
    ResetIndex();
}

// ---- SFXController -------------------------------------------------------------------------

engine::Color SFXController::LogColor() {
    return Kaldor::Coloring::DebugColoring::GetColor("Audio/SFX");
}

void SFXController::Serialize(engine::Fields& f) {
    f("controllerVolume", controllerVolume)("audioMixerGroup", audioMixerGroup)("audioManager", audioManager);
    if (!std::isfinite(controllerVolume) || controllerVolume < 0.f || controllerVolume > 1.f)
        f.Fail(f.Child("controllerVolume"), "must be between 0 and 1");
}

void SFXController::Awake() {
    Init();
}

void SFXController::Init() {
    if (_isInitialized) return;
    // Read once: later changes to either volume do not reach effects already created.
    const float master = audioManager ? audioManager->MasterVolume() : 1.f;
    for (auto& data : engine::Resources::LoadAll<SFXData>(FolderPath)) {
        if (_sfxMap.count(data->sfxKey)) {
            DebugLogExtensions::LogError(this, "SFX Double Key: " + data->sfxKey, LogColor());
            engine::Log::Error("SFXController: two effects have the key \"" + data->sfxKey +
                               "\"; the first is kept");
            continue;
        }
        auto* child = new engine::GameObject(data->sfxKey);
        child->transform()->SetParent(transform(), false);
        auto* sfx = child->AddComponent<SFX>();
        sfx->Init(data, audioMixerGroup, master * controllerVolume, this);
        _sfxMap.emplace(data->sfxKey, engine::Handle<SFX>(sfx));
    }
    _isInitialized = true;
}

void SFXController::Looping(SFX& sfx) {
    _loops.emplace_back(&sfx);
}

void SFXController::Update() {
    if (_loops.empty()) return;
    // Compacts the list in place, keeping its order: of three loops with the second stopped,
    // entries 0 and 2 end up at 0 and 1 and the size becomes 2. Writing stays level with or behind
    // reading, so no unread entry is lost.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _loops.size(); ++i) {
        SFX* sfx = _loops[i].Get();
        if (!sfx) continue;
        // An effect whose object is switched off waits, as its own frame step would have.
        if (sfx->IsActiveAndEnabled() && !sfx->AdvanceSequential()) {
            // Cleared so that the next PlaySequentialLoop registers the effect again.
            sfx->_inControllerLoops = false;
            continue;
        }
        _loops[kept++] = _loops[i];
    }
    _loops.resize(kept);
}

SFX* SFXController::Effect(std::string_view key) const {
    auto it = _sfxMap.find(key);
    return it == _sfxMap.end() ? nullptr : it->second.Get();
}

// Shared gate for play, stop and existence checks. An unknown key is logged as an error, a known
// effect without sounds as a plain message; either gives null.
SFX* SFXController::Playable(std::string_view key) const {
    SFX* sfx = Effect(key);
    if (!sfx) {
        DebugLogExtensions::LogError(this, std::string(key) + " SFX key does not exist", LogColor());
        return nullptr;
    }
    if (sfx->SoundsNullOrEmpty()) {
        DebugLogExtensions::Log(this, std::string(key) + " SFX is Null or Empty", LogColor());
        return nullptr;
    }
    return sfx;
}

bool SFXController::IsExist(std::string_view key) const {
    // Goes through Playable, so a miss is logged and an effect without sounds counts as absent.
    // Effect does the lookup without logging.
    return Playable(key) != nullptr;
}

void SFXController::Play(std::string_view key) {
    if (SFX* sfx = Playable(key)) sfx->Play();
}

void SFXController::Stop(std::string_view key) {
    if (SFX* sfx = Playable(key)) sfx->Stop();
}

} // namespace Kaldor::Audio

CF_REGISTER_ASSET(Kaldor::Audio::SFXData);
CF_REGISTER_COMPONENT(Kaldor::Audio::SFX);
CF_REGISTER_COMPONENT(Kaldor::Audio::SFXController);
