/*
 * Runs the guide as steps driven by game events. Money and player events first make an
 * IndicatorPoint usable and, once it is active, finish it; its flags are saved at activation and
 * at completion. While it has no target, IndicatorManager asks for the first usable point in list
 * order, activates it and hands its transform to Indicator. A finished point removes itself from
 * the manager, which clears the target, so a later Update picks again. Indicator follows the
 * player in FixedUpdate and places the edge arrow in LateUpdate.
 */
#include "game/UI/Indicators.h"

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "game/Framework/MyPrefs.h"
#include "game/Money/MoneySystem.h"
#include "game/Production/Player.h"

#include <cmath>
#include <cstring>

using Wexa::Utilities::MyPrefs;

// ---- IndicatorPoint ------------------------------------------------------------------------

void IndicatorPoint::Serialize(engine::Fields& f) {
    f("key", key)("condition", condition)("pointer", pointer);
    // Steps without a key would all read and write the same "_isItUsed" and "_isActive" entries.
    if (key.empty()) f.Fail(f.Child("key"), "a guide step needs a key (it names the step's saved state)");
}

void IndicatorPoint::Start() {
    Init();
}

// Runs once, however often it is called. The saved flags are read after the defaults are set, so a
// step that was active in an earlier session becomes usable again without waiting for its event.
void IndicatorPoint::Init() {
    if (_initialized) return;
    _initialized = true;
    MoneySystem::OnMoneyChanged().AddListener(this, &IndicatorPoint::MoneyControl);
    if (Player* p = Player::Instance()) {
        _player = engine::Handle<Player>(p);
        p->Load().AddListener(this, &IndicatorPoint::LoadControl);
        p->Unload().AddListener(this, &IndicatorPoint::UnloadControl);
        p->Production().AddListener(this, &IndicatorPoint::ProductionControl);
    } else {
        engine::Log::Warning("IndicatorPoint \"" + key +
                             "\": no player in the level; the step waits for money only");
    }
    // Picking up items needs no earlier event, so this kind of step is usable at once.
    if (condition == Conditions::CollectItem) _canBeUse = true;
    if (auto* marker = pointer.Get()) marker->SetActive(false);
    Load();
    if (_isActive) _canBeUse = true;
    // Finished in an earlier session: the step leaves the manager's list before its object is
    // destroyed, so it cannot be chosen again.
    if (_isItUsed) {
        if (auto* manager = IndicatorManager::Instance()) manager->RemovePoint(this);
        engine::Object::Destroy(gameObject());
    }
}

void IndicatorPoint::Unsubscribe() {
    MoneySystem::OnMoneyChanged().RemoveListener(this, &IndicatorPoint::MoneyControl);
    if (Player* p = _player.Get()) {
        p->Load().RemoveListener(this, &IndicatorPoint::LoadControl);
        p->Unload().RemoveListener(this, &IndicatorPoint::UnloadControl);
        p->Production().RemoveListener(this, &IndicatorPoint::ProductionControl);
    }
    _player = {};
}

void IndicatorPoint::OnDestroy() {
    Unsubscribe();
}

void IndicatorPoint::Activate() {
    // The baseline that MoneyControl compares with. It is not saved, so a resumed step takes a new
    // one here.
    _currentMoney = MoneySystem::CurrentMoney();
    _isActive = true;
    Save();
    if (auto* marker = pointer.Get()) marker->SetActive(true);
}

// Saves and leaves the list at once, so the arrow can move on while the object stays for another
// half second. The flag set here makes events in that time do nothing.
void IndicatorPoint::Used() {
    if (_isItUsed) return;
    _isItUsed = true;
    Save();
    if (auto* manager = IndicatorManager::Instance()) manager->RemovePoint(this);
    engine::Object::Destroy(gameObject(), 0.5f);
}

void IndicatorPoint::Save() const {
    MyPrefs::SetBool(UsedKey(), _isItUsed);
    MyPrefs::SetBool(ActiveKey(), _isActive);
}

void IndicatorPoint::Load() {
    _isItUsed = MyPrefs::GetBool(UsedKey(), false);
    _isActive = MyPrefs::GetBool(ActiveKey(), false);
}

// Ignores the event's argument and reads the balance itself. A CollectMoney step activated at 40
// finishes at 41 or more. An Upgrade step waiting for its turn is judged anew at each event: 76
// makes it usable, 75 takes that back. Once active, any balance below its baseline finishes it.
void IndicatorPoint::MoneyControl(BigInteger) {
    if (_isItUsed) return;
    const BigInteger money = MoneySystem::CurrentMoney();
    switch (condition) {
    case Conditions::CollectMoney:
        if (_isActive && money > _currentMoney) Used();
        break;
    case Conditions::Upgrade:
        if (!_isActive)
            _canBeUse = money > MoneyThreshold;
        else if (money < _currentMoney)
            Used(); // money was spent
        break;
    default:
        break;
    }
}

// One load event can serve two steps: it finishes an active CollectItem step and unlocks a waiting
// Unload step, which the manager can then pick.
void IndicatorPoint::LoadControl() {
    if (_isItUsed) return;
    if (condition == Conditions::CollectItem && _isActive) Used();
    if (condition == Conditions::Unload && !_isActive) _canBeUse = true;
}

void IndicatorPoint::UnloadControl() {
    if (_isItUsed) return;
    if (condition == Conditions::Unload && _isActive) Used();
}

// Production only unlocks the CollectMoney step; MoneyControl finishes it when the balance rises.
void IndicatorPoint::ProductionControl() {
    if (_isItUsed) return;
    if (condition == Conditions::CollectMoney) _canBeUse = true;
}

// ---- Indicator -----------------------------------------------------------------------------

void Indicator::Serialize(engine::Fields& f) {
    f("icon", icon)("screenArrow", screenArrow)("edgeMargin", edgeMargin);
    if (!std::isfinite(edgeMargin) || edgeMargin < 0.f || edgeMargin > 1000.f)
        f.Fail(f.Child("edgeMargin"), "must be between 0 and 1000");
}

void Indicator::Start() {
    _t = engine::Handle<engine::Transform>(transform());
    if (Player* p = Player::Instance()) _player = engine::Handle<engine::Transform>(p->transform());
    // The manager may already have set a target before this Start runs, so the icon is hidden only
    // when there is none.
    if (!_target) ShowIcon(false);
}

void Indicator::ShowIcon(bool shown) {
    if (auto* i = icon.Get()) i->SetActive(shown);
}

void Indicator::SetTarget(engine::Transform* target) {
    _target = engine::Handle<engine::Transform>(target);
    ShowIcon(target != nullptr);
}

void Indicator::Deactivate() {
    _target = {};
    ShowIcon(false);
    if (auto* a = screenArrow.Get()) a->gameObject()->SetActive(false);
}

void Indicator::Destroy() {
    // The edge arrow is an object of its own on a canvas, so it has to be destroyed separately.
    if (auto* a = screenArrow.Get()) engine::Object::Destroy(a->gameObject());
    engine::Object::Destroy(gameObject());
}

void Indicator::FixedUpdate() {
    engine::Transform* target = _target.Get();
    engine::Transform* t = _t.Get();
    if (!target || !t) {
        ShowIcon(false);
        return;
    }
    engine::Vector3 dir = target->Position() - t->Position();
    // Height is dropped so that the arrow stays level. If nothing is left, the arrow stands over
    // the target and no heading exists, so it keeps its last rotation.
    dir.y = 0.f;
    const bool turn = !(engine::Mathf::Approximately(dir.x, 0.f) && engine::Mathf::Approximately(dir.z, 0.f));
    engine::Transform* player = _player.Get();
    // Following the player and turning are one change of placement: its subtree is marked once.
    if (player && turn)
        t->SetPositionAndRotation(player->Position(), engine::Mathf::LookRotation(dir));
    else if (player)
        t->SetPosition(player->Position());
    else if (turn)
        t->SetRotation(engine::Mathf::LookRotation(dir));
}

bool Indicator::EdgeArrowShown() const {
    auto* a = screenArrow.Get();
    return a && a->gameObject()->ActiveSelf();
}

void Indicator::LateUpdate() {
    PlaceEdgeArrow();
}

// Projects the target into the view, takes its offset from the screen centre and stretches or
// shrinks that offset until it meets a rectangle set in by edgeMargin.
void Indicator::PlaceEdgeArrow() {
    auto* arrow = screenArrow.Get();
    if (!arrow) return;
    engine::Transform* target = _target.Get();
    engine::Camera* camera = engine::Camera::Main();
    if (!target || !camera) {
        arrow->gameObject()->SetActive(false);
        return;
    }
    const engine::Vector3 vp = camera->WorldToViewportPoint(target->Position());
    const bool inView = vp.z > 0.f && vp.x >= 0.f && vp.x <= 1.f && vp.y >= 0.f && vp.y <= 1.f;
    if (inView) {
        arrow->gameObject()->SetActive(false);
        return;
    }
    // The canvas the arrow lives on, in its own units; the arrow is anchored at its centre.
    engine::Vector2 size{1080.f, 1920.f};
    if (auto* parent = arrow->transform()->Parent())
        if (auto* rect = parent->gameObject()->GetComponent<engine::RectTransform>()) size = rect->Size();
    engine::Vector2 d{(vp.x - 0.5f) * size.x, (vp.y - 0.5f) * size.y};
    if (vp.z <= 0.f) d = -d; // behind the camera the projection is mirrored
    // A target straight behind the camera projects to the centre and gives no direction, so the
    // arrow points down.
    if (std::abs(d.x) < 1e-3f && std::abs(d.y) < 1e-3f) d = {0.f, -1.f};
    // At least 1, so a margin wider than half the canvas cannot make the rectangle empty or
    // negative.
    const engine::Vector2 half{std::max(size.x * 0.5f - edgeMargin, 1.f),
                               std::max(size.y * 0.5f - edgeMargin, 1.f)};
    // The side reached first sets the scale; 1e9 means an axis sets no limit. On a 1080 x 1920
    // canvas with margin 90, half is (450, 870). A target in front at viewport (1.5, 0.75) gives d
    // = (1080, 480) and scale min(0.417, 1.81), so the arrow stands at (450, 200).
    const float scale = std::min(std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e9f,
                                 std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e9f);
    arrow->gameObject()->SetActive(true);
    arrow->SetAnchoredPosition(d * scale);
    // The sprite points up: turn it towards the target.
    const float degrees = std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg - 90.f;
    // For a target straight to the right, atan2 gives 0 and the sprite turns by -90 degrees; for
    // one straight up it stays at 0.
    arrow->transform()->SetLocalEulerAngles({0.f, 0.f, degrees});
}

// ---- IndicatorManager ----------------------------------------------------------------------

void IndicatorManager::Serialize(engine::Fields& f) {
    f("pointList", pointList)("indicator", indicator);
}

void IndicatorManager::DestroyGuide() {
    engine::Transform* parent = transform()->Parent();
    engine::Object::Destroy(parent ? parent->gameObject() : gameObject());
}

void IndicatorManager::Start() {
    if (!IsRegisteredInstance()) return;
    if (MoneySystem::TotalMoney() > IndicatorPoint::MoneyThreshold) {
        // A player who has already earned this much knows the loop.
        if (auto* i = indicator.Get()) i->Destroy();
        DestroyGuide();
        return;
    }
    PointsControl();
}

// Points are not usable before their own Init has run, and later ones wait for events, so the
// question is repeated until a target is found.
void IndicatorManager::Update() {
    if (!_target) PointsControl();
}

IndicatorPoint* IndicatorManager::ActivePoint() const {
    engine::Transform* t = _target.Get();
    return t ? t->gameObject()->GetComponent<IndicatorPoint>() : nullptr;
}

// List order is priority: the first usable point wins. An empty list means that no step is left,
// and the arrow and the guide are destroyed. If points remain but none is usable, the target stays
// empty.
void IndicatorManager::PointsControl() {
    std::erase_if(pointList, [](const engine::Handle<IndicatorPoint>& p) { return !p; });
    if (pointList.empty()) {
        if (auto* i = indicator.Get()) i->Destroy();
        DestroyGuide();
        return;
    }
    for (auto& h : pointList) {
        IndicatorPoint* p = h.Get();
        if (!p || !p->CanBeUse()) continue;
        p->Activate();
        _target = engine::Handle<engine::Transform>(p->transform());
        if (auto* i = indicator.Get()) i->SetTarget(p->transform());
        return;
    }
}

// Clears the target whichever point is removed; the next choice starts again from the front of the
// list.
void IndicatorManager::RemovePoint(IndicatorPoint* point) {
    std::erase_if(pointList,
                  [point](const engine::Handle<IndicatorPoint>& p) { return !p || p.Get() == point; });
    SetTargetNull();
}

void IndicatorManager::SetTargetNull() {
    _target = {};
    if (auto* i = indicator.Get()) i->Deactivate();
}

// ---- IndicatorPointInfo --------------------------------------------------------------------

void IndicatorPointInfo::Serialize(engine::Fields& f) {
    f("arrow", arrow)("text", text)("endPosY", endPosY);
    if (!std::isfinite(endPosY) || std::abs(endPosY) > 100.f)
        f.Fail(f.Child("endPosY"), "must be within ±100");
}

// Bobs the arrow between its starting height and endPosY, half a second each way. The loop has no
// end, so OnDestroy must kill it.
void IndicatorPointInfo::Start() {
    if (auto* a = arrow.Get())
        _tween = engine::Tweens::LocalMoveY(a, endPosY, 0.5f)
                     .SetEase(engine::Ease::Linear)
                     .SetLoops(-1, engine::LoopType::Yoyo)
                     .SetTarget(this);
}

void IndicatorPointInfo::FixedUpdate() {
    auto* label = text.Get();
    engine::Camera* camera = engine::Camera::Main();
    if (!label || !camera) return;
    // Reading the label's position brings its world placement up to date, so from here on any
    // move of it or of a parent shows as a new PlacedAt().
    const float y = label->Position().y - 2.f * camera->transform()->Position().y;
    // The direction has no x part, so the label tilts but never turns sideways. With the label at
    // height 2 and the camera at 10, y is 2 - 20 = -18 and the direction (0, -18, 45) looks
    // slightly downwards.
    const engine::Quaternion& facing = _facing.Get({0.f, y, 45.f});
    if (_faced == text && label->PlacedAt() == _facedAt &&
        std::memcmp(&facing, &_facedRotation, sizeof(facing)) == 0)
        return; // the same facing asked of an unmoved label: setting it would change nothing
    // The number from before the set is kept: a set that turns the label gives it a new one, so
    // the next step sets again (a parent moving meanwhile would not renumber a label that waits
    // to be placed again); one that changed nothing leaves the number as read.
    _facedAt = label->PlacedAt();
    label->SetRotation(facing);
    _faced = text;
    _facedRotation = facing;
}

void IndicatorPointInfo::OnDestroy() {
    _tween.Kill();
}

CF_REGISTER_COMPONENT(IndicatorPoint);
CF_REGISTER_COMPONENT(Indicator);
CF_REGISTER_COMPONENT(IndicatorManager);
CF_REGISTER_COMPONENT(IndicatorPointInfo);
