#pragma once
// The new player's guide: an arrow at the character's feet points to the next place to go, and a
// marker stands there, one step after another (pick up items, unload them, collect the money,
// buy an upgrade). A step is an IndicatorPoint in the level; IndicatorManager keeps the steps in
// order and hands the arrow (Indicator) to the first step that may be shown; IndicatorPointInfo
// bobs a step's marker. Finished steps are stored and never come back, and a player who has
// earned more than 75 in total never sees the guide again.
//
//   {"name": "Guide", "children": [
//     {"name": "Manager", "components": [{"type": "IndicatorManager",
//        "pointList": [{"ref": "Guide/Collect"}, ...], "indicator": {"ref": "Guide/Arrow"}}]},
//     {"name": "Arrow", "components": [{"type": "Indicator", "icon": {"ref": "Guide/Arrow/Icon"},
//        "screenArrow": {"ref": "Guide/Canvas/EdgeArrow"}}], ...},
//     {"name": "Collect", "position": [-5, 0, 6], "components": [{"type": "IndicatorPoint",
//        "key": "Guide_Collect", "condition": "CollectItem", "pointer": {"ref": "Guide/Collect/Marker"}}],
//        ...}]}
//
// Stored per step: key + "_isItUsed" (finished) and key + "_isActive" (was the arrow's target).
//
// When the step's place is off screen, `screenArrow` (an element of a screen canvas, anchored
// at its centre) stands at the screen's edge pointing towards it; it hides while the place is in
// view.
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/Framework/Singleton.h"
#include "game/Utilities/BigInteger.h"
#include "game/Utilities/QuaternionExtensions.h"

#include <cstdint>
#include <string>
#include <vector>

class Player;

class IndicatorPoint final : public engine::Component {
public:
    CF_COMPONENT_NAME("IndicatorPoint")

    enum class Conditions { CollectItem = 0, Unload = 1, CollectMoney = 2, Upgrade = 3 };
    /// The balance above which the upgrade step may show, and above which (in total earnings)
    /// the guide is not shown at all.
    static constexpr int MoneyThreshold = 75;

    std::string key;
    Conditions condition = Conditions::CollectItem;
    engine::Handle<engine::GameObject> pointer;

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void OnDestroy() override;

    void Init();
    void Activate();
    void Used();
    void Save() const;
    void Load();

    void MoneyControl(BigInteger money);
    void LoadControl();
    void UnloadControl();
    void ProductionControl();

    bool CanBeUse() const { return _canBeUse; }
    bool IsUsed() const { return _isItUsed; }
    bool IsActive() const { return _isActive; }
    std::string UsedKey() const { return key + "_isItUsed"; }
    std::string ActiveKey() const { return key + "_isActive"; }

private:
    void Unsubscribe();

    bool _canBeUse = false;
    bool _isItUsed = false;
    bool _isActive = false;
    bool _initialized = false;
    BigInteger _currentMoney = 0;
    engine::Handle<Player> _player;
};

class Indicator final : public engine::Component {
public:
    CF_COMPONENT_NAME("Indicator")

    engine::Handle<engine::GameObject> icon;
    engine::Handle<engine::RectTransform> screenArrow;
    /// Distance of the edge arrow from the screen's border, in the canvas's units.
    float edgeMargin = 90.f;

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    void SetTarget(engine::Transform* target);
    void Deactivate();
    void Destroy();

    engine::Transform* Target() const { return _target.Get(); }
    /// The edge arrow shows (the target is off screen).
    bool EdgeArrowShown() const;

private:
    void ShowIcon(bool shown);
    void PlaceEdgeArrow();

    engine::Handle<engine::Transform> _t;
    engine::Handle<engine::Transform> _target;
    engine::Handle<engine::Transform> _player;
};

class IndicatorManager final : public Singleton<IndicatorManager> {
public:
    CF_COMPONENT_NAME("IndicatorManager")

    std::vector<engine::Handle<IndicatorPoint>> pointList;
    engine::Handle<Indicator> indicator;

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void Update() override;

    void PointsControl();
    void RemovePoint(IndicatorPoint* point);
    void SetTargetNull();

    engine::Transform* CurrentTarget() const { return _target.Get(); }
    /// The step the arrow points to, or null.
    IndicatorPoint* ActivePoint() const;

private:
    void DestroyGuide();

    engine::Handle<engine::Transform> _target;
};

class IndicatorPointInfo final : public engine::Component {
public:
    CF_COMPONENT_NAME("IndicatorPointInfo")

    engine::Handle<engine::Transform> arrow;
    engine::Handle<engine::Transform> text;
    float endPosY = 1.f;

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    engine::Tween _tween;
    // The camera rarely changes height, so the label is asked to face the same way step after step.
    Kaldor::Extensions::LookRotationMemo _facing;
    engine::Handle<engine::Transform> _faced;
    std::uint64_t _facedAt = 0;
    engine::Quaternion _facedRotation{1.f, 0.f, 0.f, 0.f};
};

CF_ENUM_NAMES(IndicatorPoint::Conditions, {"CollectItem", IndicatorPoint::Conditions::CollectItem},
              {"Unload", IndicatorPoint::Conditions::Unload},
              {"CollectMoney", IndicatorPoint::Conditions::CollectMoney},
              {"Upgrade", IndicatorPoint::Conditions::Upgrade});
