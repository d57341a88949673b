/*
 * Runs the character's carry loop on the physics step: items in range go onto a stack, and contact
 * with an unload zone moves them from the stack into machines. Start restores saved boosts, builds
 * the stack and subscribes to events, and only then sets _started, which gates the physics
 * callbacks and the cleanup in OnDestroy. Quick sell replaces the normal feeding while
 * _isQuickSell is set. The timed boosts share one countdown, _offerTimer; when it runs out, stack
 * limit and pick-up interval are read again from UpgradeSystem, so upgrades bought during a boost
 * still take effect.
 */
#include "game/Production/Player.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "game/Audio/AudioManager.h"
#include "game/Audio/VibrationManager.h"
#include "game/Framework/DebugLogExtensions.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/EventManager.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Input/CameraManager.h"
#include "game/Input/CharacterAnimationController.h"
#include "game/Input/JoystickController.h"
#include "game/Production/ItemAccess.h"
#include "game/Production/ItemObject.h"
#include "game/Production/Machine.h"
#include "game/Production/UnloadArea.h"
#include "game/Services/AdManager.h"
#include "game/Services/RemoteManager.h"
#include "game/Stacking/StackObject.h"
#include "game/Stacking/StackSettings.h"
#include "game/Stacking/StackSystem.h"
#include "game/Upgrades/OfferPopUp.h"
#include "game/Upgrades/PlayerPopUp.h"
#include "game/Upgrades/UpgradeChannels.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <algorithm>
#include <cctype>

using Kaldor::Stacking::StackSystem;
using Wexa::Utilities::MyPrefs;

namespace {
double Now() {
    return engine::Time::TimeSinceStartAsDouble();
}
// An empty string counts as blank too, because all_of is true on an empty range. The unsigned char
// parameter matters: isspace is undefined for negative char values.
bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}
template <class T> T* FindOn(engine::Collider& collider) {
    return collider.gameObject()->GetComponentInParent<T>();
}
} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// StackSystem, and the unique_ptr needs the complete type to delete it.
Player::Player() = default;
Player::~Player() = default;

void Player::Serialize(engine::Fields& f) {
    f("stackHolder", stackHolder)("rangeArea", rangeArea)("stackSettings", stackSettings)(
        "itemLayer", itemLayer)("joystickController", joystickController)("animController", animController);
}

JoystickController* Player::Joy() const {
    return joystickController.Get();
}

void Player::Start() {
    // A duplicate that is not the registered instance stops here with _started still false, so it
    // never collects, feeds or saves boost state.
    if (!IsRegisteredInstance()) return;
    if (auto* camera = CameraManager::Instance()) camera->SetTarget(transform());
    _quickSellEnable.AddListener(this, &Player::UnlimitedProductionOpen);
    _quickSellDisable.AddListener(this, &Player::UnlimitedProductionClose);

    // Must come before the branches below, which choose between boosted and upgraded values by the
    // flags it restores.
    OfferLoad();
    if (_isCharacterSpeedOffer) {
        // Passing true keeps the restored time left; false would restart the countdown at the full
        // duration and play the boost sound.
        PlayerBoostControl(OfferType::CharacterSpeed, true);
    } else if (auto* joy = Joy()) {
        joy->SetDefaultMoveSpeed();
    }
    if (_isCollectSpeedOffer)
        PlayerBoostControl(OfferType::CollectSpeed, true);
    else
        _stackSpeed = static_cast<float>(UpgradeSystem::GetValue(StackSpeedUpgradeKey));
    if (_isUnlimitedStackCapacityOffer) {
        // No stack exists yet at this point, so this call creates it with the boosted limit.
        // Either branch leaves _stack set, which the lines below rely on.
        PlayerBoostControl(OfferType::StackCapacity, true);
    } else {
        _stackCapacity = static_cast<int>(UpgradeSystem::GetValueLong(StackLimitUpgradeKey));
        CreateStack(_stackCapacity);
    }
    SetRange(static_cast<float>(UpgradeSystem::GetValue(CollectionAreaSizeUpgradeKey)));

    _stackTimer = Now() + FirstCollectDelay;
    _canCollect = true;

    // Seeded by hand, since the listener added next only hears of later changes.
    _isStackAvailable = _stack->GetAvailableCount() > 0;
    _stack->OnAvailabilityChanged().AddListener(this, &Player::StackAvailabilityChanged);

    UpgradeSystem::OnUpgraded().AddListener(this, &Player::Upgrade);
    if (auto* joy = Joy()) {
        // Remembers the joystick actually subscribed to, so OnDestroy unsubscribes from that one
        // even if the joystickController setting has changed since.
        _subscribedJoystick = engine::Handle<JoystickController>(joy);
        joy->Velocity().AddListener(this, &Player::StackFlex);
    }
    AdManager::OnAnyRewardedBegin().AddListener(this, &Player::ZeroVelocity);
    AdManager::OnInterstitialOpened().AddListener(this, &Player::ZeroVelocity);
    PlayerRewards::OnBoostAccepted().AddListener(this, &Player::AcceptBoost);
    PlayerRewards::OnQuickSellAccepted().AddListener(this, &Player::UnlimitedProduction);
    EventManager::OnLevelCompleted().AddListener(this, &Player::ForgetPreviousLevelStack);
    _started = true;
}

void Player::CreateStack(int limit) {
    // Without a stackHolder the stack hangs from the character's own transform.
    _stack = std::make_unique<StackSystem>(stackHolder.Get() ? stackHolder.Get() : transform(), stackSettings,
                                           limit, std::string(StackSaveKey));
}

// Deletes the stored stack of the level before the current number: with FakeLevel at 5 the logical
// key is "PlayerStack4". At level 1, or without a LevelManager, previous is 0 and nothing is
// deleted. The name goes through MyPrefs::GetKey because PlayerPrefs is called directly here.
void Player::ForgetPreviousLevelStack() {
    const auto* levels = LevelManager::Instance();
    const int previous = levels ? levels->FakeLevel() - 1 : 0;
    if (previous >= 1)
        engine::PlayerPrefs::DeleteKey(MyPrefs::GetKey(std::string(StackSaveKey) + std::to_string(previous)));
}

// The same size is the marker's uniform scale and the radius of the sweep in Collect, so the two
// change together.
void Player::SetRange(float size) {
    _collectionAreaSize = size;
    if (auto* range = rangeArea.Get()) range->SetLocalScale(engine::Vector3(size));
}

void Player::OnDestroy() {
    if (!_started) return;
    _quickSellEnable.RemoveListener(this, &Player::UnlimitedProductionOpen);
    _quickSellDisable.RemoveListener(this, &Player::UnlimitedProductionClose);
    if (_stack) _stack->OnAvailabilityChanged().RemoveListener(this, &Player::StackAvailabilityChanged);
    UpgradeSystem::OnUpgraded().RemoveListener(this, &Player::Upgrade);
    if (auto* joy = _subscribedJoystick.Get()) joy->Velocity().RemoveListener(this, &Player::StackFlex);
    AdManager::OnAnyRewardedBegin().RemoveListener(this, &Player::ZeroVelocity);
    AdManager::OnInterstitialOpened().RemoveListener(this, &Player::ZeroVelocity);
    PlayerRewards::OnBoostAccepted().RemoveListener(this, &Player::AcceptBoost);
    PlayerRewards::OnQuickSellAccepted().RemoveListener(this, &Player::UnlimitedProduction);
    EventManager::OnLevelCompleted().RemoveListener(this, &Player::ForgetPreviousLevelStack);
    OfferSave();
}

void Player::FixedUpdate() {
    if (!_started) return;
    // Reopens the one-item allowance that Feed uses up during the trigger callbacks.
    _fedThisStep = false;
    if (_isQuickSell) QuickSell();
    // Runs before Collect so that a boost ending in this step no longer shortens the interval set
    // by this step's pick-up.
    PlayerBoost();
    if (_canCollect && _isStackAvailable && Now() >= _stackTimer) Collect();
}

void Player::Collect() {
    const engine::Vector3 origin = transform()->Position();
    const auto hits = engine::Physics::SphereCastAll(origin, _collectionAreaSize, engine::Vectors::Up,
                                                     CollectSweepHeight, itemLayer);
    // The timer is left alone when nothing is in range, so the first item to come into range is
    // taken without a further wait. Once something is hit, the full interval applies even if no
    // item ends up being carried.
    if (hits.empty()) return;
    _stackTimer = Now() + _stackSpeed;

    // The nearest items (distances in tenths, rounded), and of those the highest.
    std::vector<engine::Collider*> nearest;
    long long best = 0;
    for (const auto& hit : hits) {
        if (!hit.collider) continue;
        // Distance is horizontal only, so items stacked in one column tie. Rounding to tenths
        // widens the tie: items 0.50 and 0.52 away both give 5, while one at 0.56 gives 6 and
        // loses.
        const engine::Vector3 p = hit.collider->transform()->Position();
        const float dx = p.x - origin.x, dz = p.z - origin.z;
        const long long d =
            static_cast<long long>(engine::Mathf::RoundHalfToEven(std::sqrt(dx * dx + dz * dz) * 10.0));
        // A strictly nearer item discards the candidates so far; equal ones are added below.
        if (nearest.empty() || d < best) {
            nearest.clear();
            best = d;
        }
        if (d == best) nearest.push_back(hit.collider);
    }
    // Taking the highest candidate empties a pile from the top down. At equal height the earlier
    // hit stays chosen.
    engine::Collider* chosen = nullptr;
    for (auto* c : nearest)
        if (!chosen || c->transform()->Position().y > chosen->transform()->Position().y) chosen = c;
    if (!chosen) return;

    auto* itemObject = FindOn<ItemObject>(*chosen);
    if (!itemObject) return;
    auto* stackObject = itemObject->GetComponent<Kaldor::Stacking::StackObject>();
    if (!stackObject) {
        engine::Log::Error("Player: item \"" + itemObject->Name() +
                           "\" has no StackObject and cannot be carried");
        return;
    }
    itemObject->StackItem();
    _stack->Load(*stackObject);
    if (_stack->GetTotalCount() > LoadChannelStackCount) _load.Invoke();
    Kaldor::Vibrations::VibrationManager::PlayVibration(ProductionItems::KeyOf(*itemObject));
    Kaldor::Audio::AudioManager::PlaySFX(PickUpSfxKey);
}

// The tag is checked on the collider itself, while the zone component may sit on a parent.
void Player::OnTriggerEnter(engine::Collider& other) {
    if (!_started || !other.CompareTag("UnloadArea")) return;
    auto* zone = FindOn<UnloadArea>(other);
    if (!zone) return;
    // The first zone touched is kept, and quick sell sells into that one even after the character
    // has walked away.
    if (!_quickSellArea) _quickSellArea = engine::Handle<UnloadArea>(zone);
    if (_isQuickSell) return;
    _playerPopUpNeededStackCount = RemoteManager::GetQuickSellNeededStackCount();
    // The threshold is inclusive: if it is 20, the pop-up opens with 20 items but not with 19.
    if (_stack->GetTotalCount() >= _playerPopUpNeededStackCount)
        if (auto* popUp = GetComponent<PlayerPopUp>()) popUp->Activate();
}

void Player::OnTriggerStay(engine::Collider& other) {
    if (!_started || _isQuickSell || !other.CompareTag("UnloadArea")) return;
    if (auto* zone = FindOn<UnloadArea>(other)) Feed(*zone);
}

// Picks the item by asking the stack for its last key among those the zone's machines accept, then
// needs a machine with room for it. The step's allowance is spent only after an actual unload, so
// a full machine in one zone does not block another zone in the same step.
void Player::Feed(UnloadArea& zone) {
    // One item per physics step, whatever number of zones the character touches.
    if (_fedThisStep || !_stack->AnyLanded()) return;
    const auto keys = zone.MachineInputKeys();
    const std::string key = _stack->GetLastKey(keys);
    if (IsBlank(key)) return;
    auto* machine = zone.SelectMachine(key);
    if (!machine || !machine->HasRoom()) return;
    _stack->Unload(key, *machine);
    _fedThisStep = true;
    _unload.Invoke();
}

void Player::UnlimitedProduction() {
    _quickSellEnable.Invoke();
    Kaldor::Extensions::DebugLogExtensions::Log(this, "QuickSellOn");
}

void Player::UnlimitedProductionOpen() {
    // A snapshot of what is carried now; items picked up during quick sell are not added to it.
    _quickSellKeys = _stack ? _stack->GetAllKeys() : std::vector<std::string>{};
    _isQuickSell = true;
}

// Works through the snapshot from the front, up to four entries per step: ten keys take three
// steps, as 4, 4 and 2. Without a zone nothing is consumed.
void Player::QuickSell() {
    auto* zone = _quickSellArea.Get();
    if (!zone) return;
    for (int i = 0; i < QuickSellItemsPerStep && !_quickSellKeys.empty(); ++i) {
        const std::string entry = _quickSellKeys.front();
        // The entry is dropped before the checks, so a blank key or an item whose machine is full
        // uses up a turn and is not tried again; that item stays on the stack.
        _quickSellKeys.erase(_quickSellKeys.begin());
        if (IsBlank(entry)) continue;
        auto* machine = zone->SelectMachine(entry);
        if (machine && machine->HasRoom()) _stack->Unload(entry, *machine);
    }
}

void Player::PlayerBoostControl(OfferType type, bool isLoad) {
    switch (type) {
    case OfferType::StackCapacity:
        if (_stack)
            _stack->SetLimit(UnlimitedStackCapacity);
        else
            CreateStack(UnlimitedStackCapacity);
        _isUnlimitedStackCapacityOffer = true;
        break;
    case OfferType::CollectSpeed:
        // The ratio counts in tenths and _stackSpeed is the seconds between pick-ups, so lower is
        // faster: a ratio of 5 on an interval of 0.4 gives 0.2 seconds.
        _stackSpeed = static_cast<float>(RemoteManager::GetCollectSpeedRatio() *
                                         UpgradeSystem::GetValue(StackSpeedUpgradeKey) / 10.0);
        _isCollectSpeedOffer = true;
        break;
    case OfferType::CharacterSpeed:
        if (auto* joy = Joy()) joy->SetMoveSpeedRatio(RemoteManager::GetCharacterSpeedRatio());
        _isCharacterSpeedOffer = true;
        break;
    case OfferType::None:
        break;
    }
    // The countdown is shared, so a newly started boost also sets the remaining time of those
    // already running to the full duration.
    if (!isLoad) {
        _offerTimer = static_cast<float>(RemoteManager::GetBoosterDuration());
        Kaldor::Audio::AudioManager::PlaySFX(BoostSfxKey);
    }
    if (auto* badges = OfferPopUp::Instance()) badges->OpenOfferTimerPopUp(type);
}

void Player::PlayerBoost() {
    if (!_isCollectSpeedOffer && !_isCharacterSpeedOffer && !_isUnlimitedStackCapacityOffer) return;
    _offerTimer -= engine::Time::FixedDeltaTime();
    auto* badges = OfferPopUp::Instance();
    if (badges) badges->SetTimerText(_offerTimer);
    if (_offerTimer > 0.f) return;
    if (badges) badges->CloseOfferTimerPopUp();
    // All running boosts end together, and the lines below put back each normal value, whichever
    // boosts were active.
    _isCollectSpeedOffer = _isCharacterSpeedOffer = _isUnlimitedStackCapacityOffer = false;
    if (auto* joy = Joy()) joy->SetDefaultMoveSpeed();
    _stackSpeed = static_cast<float>(UpgradeSystem::GetValue(StackSpeedUpgradeKey));
    _stackCapacity = static_cast<int>(UpgradeSystem::GetValueLong(StackLimitUpgradeKey));
    if (_stack) _stack->SetLimit(_stackCapacity);
}

void Player::Upgrade(const std::string& key, double value) {
    if (key.empty()) return;
    if (key == StackLimitUpgradeKey) {
        // Ignored during the boost so the upgrade cannot lower the boosted limit; PlayerBoost
        // reads the stored value when the boost ends.
        if (_isUnlimitedStackCapacityOffer) return;
        _stackCapacity = static_cast<int>(engine::Mathf::RoundHalfToEven(value));
        if (_stack) _stack->SetLimit(_stackCapacity);
    } else if (key == StackSpeedUpgradeKey) {
        if (!_isCollectSpeedOffer) _stackSpeed = static_cast<float>(value);
    } else if (key == CollectionAreaSizeUpgradeKey) {
        SetRange(static_cast<float>(value));
    }
}

void Player::StackFlex(const engine::Vector3& velocity) {
    if (_stack && _stack->Flex()) _stack->Flex()->Execute(velocity);
}

// With nothing stored the time is 0 and every flag is false, so no boost is applied.
void Player::OfferLoad() {
    _offerTimer = MyPrefs::GetFloat(OfferTimeTag(), 0.f);
    _isCharacterSpeedOffer = MyPrefs::GetInt(OfferMoveSpeedTag(), 0) == 1;
    _isCollectSpeedOffer = MyPrefs::GetInt(OfferStackSpeedTag(), 0) == 1;
    _isUnlimitedStackCapacityOffer = MyPrefs::GetInt(OfferStackLimitTag(), 0) == 1;
}

void Player::OfferSave() const {
    MyPrefs::SetFloat(OfferTimeTag(), _offerTimer);
    MyPrefs::SetInt(OfferMoveSpeedTag(), _isCharacterSpeedOffer ? 1 : 0);
    MyPrefs::SetInt(OfferStackSpeedTag(), _isCollectSpeedOffer ? 1 : 0);
    MyPrefs::SetInt(OfferStackLimitTag(), _isUnlimitedStackCapacityOffer ? 1 : 0);
}

void Player::ZeroVelocity() {
    if (auto* anim = animController.Get()) anim->SetVelocity(0.f);
}

void Player::FinalWalk(engine::Transform* target) {
    // The flag is never cleared, so repeated calls cannot start a second walk or skip a further
    // level.
    if (_isFinalWalking) return;
    _isFinalWalking = true;
    if (auto* anim = animController.Get()) anim->SetVelocity(10.f);
    // Without a target the character stays in place, but the sequence still runs: 3 seconds of
    // movement, then 0.5 seconds of standing before the next level.
    const engine::Vector3 to = target ? target->Position() : transform()->Position();
    engine::Tweens::Sequence()
        .Append(engine::Tweens::Move(transform(), to, 3.f).SetEase(engine::Ease::Linear))
        .AppendCallback([this] { ZeroVelocity(); })
        .AppendInterval(0.5f)
        .OnComplete([] {
            if (auto* levels = LevelManager::Instance()) levels->NextLevel();
        })
        .SetTarget(this);
}

CF_REGISTER_COMPONENT(Player);
