/*
 * Runs one offer object from spawn to removal. Awake has to come first, since it fixes the level
 * prefix used by the key lookups; then Init sets up a new offer, or Load reads the stored time and
 * position and goes through Init as well. The countdown stays idle until Init is done.
 * DestroyOfferObject marks the offer as finished, and OnDestroy uses that mark to tell it from an
 * offer torn down while still running, which alone gets saved.
 */
#include "game/Upgrades/InGameOffer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Services/RemoteManager.h"
#include "game/Upgrades/OfferManager.h"
#include "game/Upgrades/OfferPopUp.h"

using Wexa::Utilities::MyPrefs;

CF_REGISTER_COMPONENT(InGameOffer);

namespace {
int CurrentLevelNumber() {
    // Level 1 without a LevelManager is the same fallback as in OfferManager::LoadInGameOffer; the
    // two must agree or saved offers are looked up under other keys.
    const auto* levels = LevelManager::Instance();
    return levels ? levels->FakeLevel() : 1;
}
} // namespace

// Joins the parts as they are: level 12, TimerKey and StackCapacity give
// "12InGameOfferTimer_StackCapacity". It is static so that OfferManager can check an entry before
// an offer object exists.
std::string InGameOffer::KeyFor(int level, std::string_view stem, OfferType type) {
    return std::to_string(level) + std::string(stem) + std::string(OfferTypeName(type));
}

// Takes the prefix stored in Awake instead of asking LevelManager again, so a save during teardown
// still lands on the level the offer was created in.
std::string InGameOffer::Key(std::string_view stem, OfferType type) const {
    return _levelKey + std::string(stem) + std::string(OfferTypeName(type));
}

void InGameOffer::Serialize(engine::Fields& f) {
    f("moveAnimEndY", moveAnimEndY)("moveAnimDuration", moveAnimDuration)(
        "rotateAnimDuration", rotateAnimDuration)("characterSpeedObject", characterSpeedObject)(
        "collectSpeedObject", collectSpeedObject)("collectCapacityObject", collectCapacityObject)(
        "characterSpeedTransform", characterSpeedTransform)("collectSpeedTransform", collectSpeedTransform)(
        "collectCapacityTransform", collectCapacityTransform)("characterSpeedPivot", characterSpeedPivot)(
        "collectSpeedPivot", collectSpeedPivot)("collectCapacityPivot", collectCapacityPivot);
}

void InGameOffer::Awake() {
    // The level key is needed by Load, which runs right after the offer is created.
    _levelKey = std::to_string(CurrentLevelNumber());
    for (auto* h : {&characterSpeedObject, &collectSpeedObject, &collectCapacityObject})
        if (auto* go = h->Get()) go->SetActive(false);
}

void InGameOffer::Init(OfferType type, const engine::Vector3& pos, bool isLoad) {
    transform()->SetLocalScale(engine::Vector3(0.1f));
    // On a load, the timer and position were already set by Load and pos is just a zero vector, so
    // neither may be overwritten here.
    if (!isLoad) {
        _timer = static_cast<float>(RemoteManager::GetOfferShowDuration());
        transform()->SetPosition(pos);
    }
    engine::GameObject* visual = nullptr;
    engine::Transform* pivot = nullptr;
    switch (type) {
    case OfferType::StackCapacity:
        visual = collectCapacityObject.Get();
        pivot = collectCapacityPivot.Get();
        break;
    case OfferType::CollectSpeed:
        visual = collectSpeedObject.Get();
        pivot = collectSpeedPivot.Get();
        break;
    case OfferType::CharacterSpeed:
        visual = characterSpeedObject.Get();
        pivot = characterSpeedPivot.Get();
        break;
    case OfferType::None:
        break;
    }
    if (visual) {
        visual->SetActive(true);
        OfferAnim(gameObject(), pivot);
    }
    _type = type;
    // From here on FixedUpdate counts down and OnDestroy may save.
    _initialized = true;
}

void InGameOffer::OfferAnim(engine::GameObject*, engine::Transform* pivot) {
    _anim.Kill();
    // The bob starts half a second later, when the pivot may be gone, so the callback keeps a
    // handle and checks it instead of holding the raw pointer.
    engine::Handle<engine::Transform> bob(pivot);
    const float endY = moveAnimEndY;
    // Time for one leg of the bob; the Yoyo loop needs two legs for a full cycle, 2 s at the
    // default of 1 s.
    const float half = moveAnimDuration;
    _anim = engine::Tweens::Scale(transform(), engine::Vector3(1.f), 0.5f)
                .SetEase(engine::Ease::InOutBack)
                .OnComplete([bob, endY, half] {
                    if (auto* p = bob.Get())
                        engine::Tweens::LocalMoveY(p, endY, half)
                            .SetEase(engine::Ease::InOutSine)
                            .SetLoops(-1, engine::LoopType::Yoyo);
                });
}

void InGameOffer::Load(OfferType type) {
    // The keys use the argument because _type is still None until Init runs. A missing entry gives
    // 0, and the offer then ends on its first physics step.
    _timer = MyPrefs::GetFloat(Key(TimerKey, type), 0.f);
    transform()->SetPosition(MyPrefs::GetVector3(Key(PosKey, type)));
    Init(type, engine::Vector3(0.f), true);
}

void InGameOffer::FixedUpdate() {
    if (!_initialized || _isNormalDestroy) return;
    _timer -= engine::Time::FixedDeltaTime();
    if (_timer > 0.f) return;
    // Only the pop-up of this offer closes with it.
    if (auto* popUp = OfferPopUp::Instance(); popUp && popUp->OfferObject() == this) popUp->ClosePopUp();
    DestroyOfferObject();
}

void InGameOffer::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player") || _isNormalDestroy) return;
    if (auto* popUp = OfferPopUp::Instance()) popUp->ShowPopUp(_type, this);
}

void InGameOffer::OnTriggerExit(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (auto* popUp = OfferPopUp::Instance()) popUp->ClosePopUp();
}

void InGameOffer::DestroyOfferObject() {
    if (_isNormalDestroy) return;
    // Zero reads back as None, so the next load does not restore this offer. The stored time and
    // position can stay, as they are read only after a kind was found.
    MyPrefs::SetInt(Key(TypeKey, _type), 0);
    _isNormalDestroy = true;
    // The manager reads the kind from this object, so it has to be told before the object is
    // destroyed.
    if (auto* manager = OfferManager::Instance()) manager->RemoveInGameOfferList(this);
    engine::Object::Destroy(gameObject());
}

// There is one entry per level and kind. That is enough because OfferControl does not spawn a kind
// that is already active.
void InGameOffer::Save() {
    MyPrefs::SetFloat(Key(TimerKey, _type), _timer);
    MyPrefs::SetVector3(Key(PosKey, _type), transform()->Position());
    MyPrefs::SetInt(Key(TypeKey, _type), static_cast<int>(_type));
    engine::Log::Info("save");
}

void InGameOffer::OnDestroy() {
    _anim.Kill();
    // A finished offer must not be saved here: that would write back the kind entry that
    // DestroyOfferObject has just cleared.
    if (_initialized && !_isNormalDestroy && _type != OfferType::None) Save();
}
