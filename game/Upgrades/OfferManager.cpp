/*
 * Paces the offers and tracks which kinds are live. Update only runs the wait down and raises a
 * flag; the spawn itself happens in the next OfferControl call, which searches the kind list from
 * the stored index and restarts the wait after a successful spawn. Offers report back through
 * RemoveInGameOfferList when they end, which frees their kind. Start restores saved offers before
 * it picks the first wait, and OnDestroy stores the index from which the next Start resumes.
 */
#include "game/Upgrades/OfferManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Services/Analytics.h"
#include "game/Services/RemoteManager.h"
#include "game/Upgrades/InGameOffer.h"

#include <algorithm>

using Wexa::Utilities::MyPrefs;

CF_REGISTER_COMPONENT(OfferManager);

void OfferManager::Serialize(engine::Fields& f) {
    f("offer", offer)("offerTypes", offerTypes);
}

void OfferManager::Awake() {
    Singleton<OfferManager>::Awake();
    if (!IsRegisteredInstance()) return;
    _showFrequency = static_cast<float>(RemoteManager::GetOfferSpawnFrequency());
}

void OfferManager::Start() {
    // An instance that is not the registered one stops here with _started false, so its Update
    // does not count and its OnDestroy does not save.
    if (!IsRegisteredInstance()) return;
    _lastOfferType = OfferType::None;
    LoadInGameOffer();
    if (MyPrefs::GetInt(OfferFirstTimeKey, 0) == 1) {
        _offerFirstTimeIsUp = true;
        _showTime = _showFrequency;
    } else {
        _showTime = static_cast<float>(RemoteManager::GetOfferFirstTime());
    }
    _started = true;
}

void OfferManager::Update() {
    if (!_started || _timeIsUp) return;
    _showTime -= engine::Time::DeltaTime();
    // The flag stays up until RestartWait, so a chance that finds no spawn point is kept for the
    // next one.
    if (_showTime <= 0.f) _timeIsUp = true;
}

void OfferManager::RestartWait() {
    _timeIsUp = false;
    _showTime = _showFrequency;
}

// Spawns the first listed kind that passes the checks below. If none does, the wait is not
// restarted and the next emptied spawn point tries again.
void OfferManager::OfferControl(const engine::Vector3& pos) {
    if (!_timeIsUp || offerTypes.empty()) return;
    int i = _currentOfferCount;
    // Starting at the index spawned last is fine because _lastOfferType skips that entry. With
    // three kinds, index 0 leads to 1 and 1 to 2; at 2 the search wraps and starts from 0.
    if (i >= static_cast<int>(offerTypes.size()) - 1) {
        _currentOfferCount = 0;
        i = 0;
    }
    for (; i < static_cast<int>(offerTypes.size()); ++i) {
        const OfferType kind = offerTypes[static_cast<std::size_t>(i)];
        if (kind == OfferType::None) continue;
        if (std::find(_activeOfferTypes.begin(), _activeOfferTypes.end(), kind) != _activeOfferTypes.end())
            continue;
        if (kind == _lastOfferType) continue;
        // A failed spawn changes neither the index nor the active kinds nor the wait, so the next
        // call can retry.
        if (!SpawnOffer(kind, pos, false)) return;
        _activeOfferTypes.push_back(kind);
        _lastOfferType = kind;
        _currentOfferCount = i;
        if (!_offerFirstTimeIsUp) {
            _offerFirstTimeIsUp = true;
            MyPrefs::SetInt(OfferFirstTimeKey, 1);
        }
        RestartWait();
        return;
    }
}

InGameOffer* OfferManager::SpawnOffer(OfferType type, const engine::Vector3& pos, bool isLoad) {
    // A restored CollectSpeed offer is passed on as "Load_CollectSpeed", a new one as plain
    // "CollectSpeed".
    const std::string name = (isLoad ? "Load_" : "") + std::string(OfferTypeName(type));
    Analytics::Offer(name);
    if (!offer) {
        engine::Log::Error("OfferManager: no offer template is set");
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(*offer, transform());
    auto* inGameOffer = go ? go->GetComponent<InGameOffer>() : nullptr;
    if (!inGameOffer) {
        engine::Log::Error("OfferManager: the offer template \"" + offer->Path() + "\" has no InGameOffer");
        // Without the component nothing would track or expire this object, so it is removed at
        // once.
        if (go) engine::Object::Destroy(go);
        return nullptr;
    }
    if (isLoad)
        inGameOffer->Load(type);
    else
        inGameOffer->Init(type, pos, false);
    _inGameOffers.emplace_back(inGameOffer);
    return inGameOffer;
}

// Frees the kind for later spawns. _lastOfferType is left alone, so if this kind was also the last
// one spawned, another has to come before it.
void OfferManager::RemoveInGameOfferList(InGameOffer* inGameOffer) {
    if (!inGameOffer) return;
    const OfferType kind = inGameOffer->GetOfferType();
    if (auto it = std::find(_activeOfferTypes.begin(), _activeOfferTypes.end(), kind);
        it != _activeOfferTypes.end())
        _activeOfferTypes.erase(it);
    std::erase_if(_inGameOffers, [inGameOffer](const engine::Handle<InGameOffer>& h) {
        // Handles whose offer no longer exists are swept out along the way.
        return !h || h.Get() == inGameOffer;
    });
}

std::vector<InGameOffer*> OfferManager::LiveOffers() const {
    std::vector<InGameOffer*> live;
    for (const auto& h : _inGameOffers)
        if (auto* o = h.Get(); o && !o->IsNormalDestroy()) live.push_back(o);
    return live;
}

void OfferManager::LoadInGameOffer() {
    // A negative stored index is raised to 0. One beyond the list, as after the list was
    // shortened, restores nothing here, and OfferControl wraps it to 0.
    int i = std::max(0, MyPrefs::GetInt(OfferCurrentIndexKey, 0));
    _currentOfferCount = i;
    const auto* levels = LevelManager::Instance();
    const int level = levels ? levels->FakeLevel() : 1;
    while (i < static_cast<int>(offerTypes.size())) {
        const OfferType listed = offerTypes[static_cast<std::size_t>(i)];
        const OfferType v =
            OfferTypeFromInt(MyPrefs::GetInt(InGameOffer::KeyFor(level, InGameOffer::TypeKey, listed), 0));
        // An absent or cleared entry reads as None and ends the walk. With index 1, kind 1 stored
        // and kind 2 cleared, just kind 1 is restored and the index stays at 1.
        if (v == OfferType::None) break;
        _lastOfferType = v;
        _activeOfferTypes.push_back(v);
        SpawnOffer(v, engine::Vector3(0.f), true);
        _currentOfferCount = i;
        ++i;
    }
}

void OfferManager::Save() {
    MyPrefs::SetInt(OfferCurrentIndexKey, _currentOfferCount);
}

void OfferManager::OnDestroy() {
    // Before Start the stored index has not been read, and saving would replace it with 0.
    if (_started) Save();
}
