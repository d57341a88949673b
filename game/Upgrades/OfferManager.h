#pragma once
// Decides when and which in-game offer appears, and restores the ones saved with the level.
// After a wait (remote "InGameOfferFirstTime", 240 s, before the first offer of an install;
// "InGameOfferSpawnRatio", 25 s, between offers) the next emptied spawn point gets an offer of
// the next kind of `offerTypes`: never the kind spawned last, never a kind already live.
//
//   OfferManager::Instance()->OfferControl(spawnPoint.Position());   // a spawn point emptied
//
// Settings (content): `offer` (the offer template, created under the manager), `offerTypes`.
// One per level scene.
#include "engine/content/Registry.h"
#include "engine/content/Template.h"
#include "game/Framework/Singleton.h"
#include "game/Upgrades/OfferType.h"

#include <string_view>
#include <vector>

class InGameOffer;

class OfferManager final : public Singleton<OfferManager> {
public:
    CF_COMPONENT_NAME("OfferManager")

    static constexpr std::string_view OfferFirstTimeKey = "OfferFirstTime";
    static constexpr std::string_view OfferCurrentIndexKey = "OfferCurrentIndex";

    engine::TemplateRef offer;
    std::vector<OfferType> offerTypes;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// A spawn chance at an emptied spawn point.
    void OfferControl(const engine::Vector3& pos);
    InGameOffer* SpawnOffer(OfferType type, const engine::Vector3& pos, bool isLoad);
    void RemoveInGameOfferList(InGameOffer* inGameOffer);
    void LoadInGameOffer();
    void Save();

    float ShowTime() const { return _showTime; }
    bool TimeIsUp() const { return _timeIsUp; }
    bool OfferFirstTimeIsUp() const { return _offerFirstTimeIsUp; }
    OfferType LastOfferType() const { return _lastOfferType; }
    int CurrentOfferCount() const { return _currentOfferCount; }
    const std::vector<OfferType>& ActiveOfferTypes() const { return _activeOfferTypes; }
    std::vector<InGameOffer*> LiveOffers() const;

private:
    void RestartWait();

    float _showFrequency = 0.f;
    float _showTime = 0.f;
    bool _offerFirstTimeIsUp = false;
    bool _timeIsUp = false;
    bool _started = false;
    OfferType _lastOfferType = OfferType::None;
    int _currentOfferCount = 0;
    std::vector<engine::Handle<InGameOffer>> _inGameOffers;
    std::vector<OfferType> _activeOfferTypes;
};
