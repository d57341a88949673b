#pragma once
// One floating offer on the factory floor. It grows in, bobs, and counts its lifetime down
// (remote "InGameOfferShowDuration", default 30 s, in physics steps); the player walking in opens
// the offer pop-up, walking out closes it. Accepted or expired, it clears its stored entry and
// goes; destroyed any other way (the scene ends) it stores its kind, time left and position under
// the level's keys, and the offer manager restores it when the level loads again.
//
// Settings (content): `moveAnimEndY`, `moveAnimDuration` (bob height and half period),
// `rotateAnimDuration` (not read), the three kind visuals `characterSpeedObject`,
// `collectSpeedObject`, `collectCapacityObject` with their bobbing pivots.
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "game/Upgrades/OfferType.h"

#include <string>

class InGameOffer final : public engine::Component {
public:
    CF_COMPONENT_NAME("InGameOffer")

    float moveAnimEndY = 0.5f;
    float moveAnimDuration = 1.f;
    float rotateAnimDuration = 0.f;
    engine::Handle<engine::GameObject> characterSpeedObject, collectSpeedObject, collectCapacityObject;
    engine::Handle<engine::Transform> characterSpeedTransform, collectSpeedTransform,
        collectCapacityTransform;
    engine::Handle<engine::Transform> characterSpeedPivot, collectSpeedPivot, collectCapacityPivot;

    // Stored keys, each prefixed with the level number and followed by the kind's name.
    static constexpr std::string_view TypeKey = "InGameOfferType_";
    static constexpr std::string_view TimerKey = "InGameOfferTimer_";
    static constexpr std::string_view PosKey = "InGameOfferPos_";
    static std::string KeyFor(int level, std::string_view stem, OfferType type);

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnDestroy() override;

    void Init(OfferType type, const engine::Vector3& pos, bool isLoad);
    void Load(OfferType type);
    void Save();
    void DestroyOfferObject();
    void OfferAnim(engine::GameObject* offerObj, engine::Transform* pivot);

    OfferType GetOfferType() const { return _type; }
    float Timer() const { return _timer; }
    bool IsNormalDestroy() const { return _isNormalDestroy; }

private:
    std::string Key(std::string_view stem, OfferType type) const;

    std::string _levelKey;
    OfferType _type = OfferType::None;
    float _timer = 0.f;
    bool _isNormalDestroy = false;
    bool _initialized = false;
    engine::Tween _anim;
};
