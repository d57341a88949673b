#pragma once
// The player character's hub of the carry-and-produce loop. It owns the character's stack, picks
// up the nearest item around the character at the collect interval, feeds the stack into the
// machines of an unload zone it stands in, runs quick-sell mode and the timed boosts of in-game
// offers, applies the character's upgrades, and walks the character through the opened door.
//
// Settings (content): `stackHolder` (anchor of the stack on the back), `rangeArea` (the
// collection range's marker, scaled to the range), `stackSettings` (StackSettings asset),
// `itemLayer` (layer mask of item colliders), `joystickController`, `animController`.
//
// Found through Player::Instance(); its collider carries the tag "Player".
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/LayerMask.h"
#include "game/Framework/MyEvent.h"
#include "game/Framework/Singleton.h"
#include "game/Production/Hooks.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class JoystickController;
class CharacterAnimationController;
class UnloadArea;
namespace Kaldor::Stacking {
class StackSettings;
class StackSystem;
} // namespace Kaldor::Stacking

class Player final : public Singleton<Player> {
public:
    CF_COMPONENT_NAME("Player")

    static constexpr std::string_view Tag = "Player";
    static constexpr std::string_view StackLimitUpgradeKey = "Player_StackLimit";
    static constexpr std::string_view StackSpeedUpgradeKey = "Player_StackSpeed";
    static constexpr std::string_view CollectionAreaSizeUpgradeKey = "Player_CollectionAreaSize";
    static constexpr std::string_view OfferKey = "Offer";
    static constexpr std::string_view OfferTimeKey = "Time";
    static constexpr std::string_view StackSaveKey = "PlayerStack";
    /// Sound effects of a pick-up (the vibration is named after the item) and of a boost starting.
    static constexpr std::string_view PickUpSfxKey = "PickUp";
    static constexpr std::string_view BoostSfxKey = "Boost";
    /// The stack limit while the stack-capacity boost runs, and the machines' in quick sell.
    static constexpr int UnlimitedStackCapacity = 750;
    /// Items the stack must hold (more than) for a pick-up to raise Load.
    static constexpr int LoadChannelStackCount = 6;
    /// Items fed per physics step in quick-sell mode.
    static constexpr int QuickSellItemsPerStep = 4;
    /// Seconds after the start before the first pick-up.
    static constexpr float FirstCollectDelay = 2.f;
    /// Height of the sweep that finds items around the character.
    static constexpr float CollectSweepHeight = 25.f;

    engine::Handle<engine::Transform> stackHolder;
    engine::Handle<engine::Transform> rangeArea;
    std::shared_ptr<Kaldor::Stacking::StackSettings> stackSettings;
    engine::LayerMask itemLayer;
    engine::Handle<JoystickController> joystickController;
    engine::Handle<CharacterAnimationController> animController;

    Player();
    ~Player() override;

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnDestroy() override;

    JoystickController* Joy() const;
    /// Raised after a pick-up that leaves more than 6 items on the stack.
    MyEventSystem::MyEvent<>& Load() { return _load; }
    /// Raised after each item fed into a machine from an unload zone.
    MyEventSystem::MyEvent<>& Unload() { return _unload; }
    /// Raised by a machine at the end of each production.
    MyEventSystem::MyEvent<>& Production() { return _production; }
    MyEventSystem::MyEvent<>& QuickSellEnable() { return _quickSellEnable; }
    /// Raised by an unload zone when quick-sell mode ends.
    MyEventSystem::MyEvent<>& QuickSellDisable() { return _quickSellDisable; }

    /// Starts a boost of that kind; `isLoad` restores one from the store (keeping its time left).
    void PlayerBoostControl(OfferType type, bool isLoad);
    /// Starts quick-sell mode (after the rewarded ad of the quick-sell pop-up).
    void UnlimitedProduction();
    /// Walks the character to `target`, then moves on to the next level.
    void FinalWalk(engine::Transform* target);
    void ZeroVelocity();

    void Upgrade(const std::string& key, double value);
    void StackFlex(const engine::Vector3& velocity);
    void StackAvailabilityChanged(bool value) { _isStackAvailable = value; }
    void UnlimitedProductionOpen();
    void UnlimitedProductionClose() { _isQuickSell = false; }
    void OfferLoad();
    void OfferSave() const;
    void QuickSell();
    void PlayerBoost();

    // State, for the guide, the tools and tests.
    Kaldor::Stacking::StackSystem* Stack() const { return _stack.get(); }
    bool IsStackAvailable() const { return _isStackAvailable; }
    bool CanCollect() const { return _canCollect; }
    float StackSpeed() const { return _stackSpeed; }
    double StackTimer() const { return _stackTimer; }
    float CollectionAreaSize() const { return _collectionAreaSize; }
    int StackCapacity() const { return _stackCapacity; }
    bool IsCollectSpeedOffer() const { return _isCollectSpeedOffer; }
    bool IsCharacterSpeedOffer() const { return _isCharacterSpeedOffer; }
    bool IsUnlimitedStackCapacityOffer() const { return _isUnlimitedStackCapacityOffer; }
    float OfferTimer() const { return _offerTimer; }
    bool IsQuickSell() const { return _isQuickSell; }
    UnloadArea* QuickSellArea() const { return _quickSellArea.Get(); }
    const std::vector<std::string>& QuickSellKeys() const { return _quickSellKeys; }
    bool IsFinalWalking() const { return _isFinalWalking; }

    // Stored keys of the boost state.
    static std::string OfferTimeTag() { return std::string(OfferKey) + std::string(OfferTimeKey); }
    static std::string OfferMoveSpeedTag() { return std::string(OfferKey) + "MoveSpeed"; }
    static std::string OfferStackSpeedTag() {
        return std::string(OfferKey) + std::string(StackSpeedUpgradeKey);
    }
    static std::string OfferStackLimitTag() {
        return std::string(OfferKey) + std::string(StackLimitUpgradeKey);
    }

private:
    void CreateStack(int limit);
    void Collect();
    void Feed(UnloadArea& zone);
    void SetRange(float size);

    std::unique_ptr<Kaldor::Stacking::StackSystem> _stack;
    bool _isStackAvailable = false;
    bool _canCollect = false;
    float _stackSpeed = 0.f;
    double _stackTimer = 0.0;
    float _collectionAreaSize = 0.f;
    int _stackCapacity = 0;
    int _playerPopUpNeededStackCount = 0;
    bool _isCollectSpeedOffer = false;
    bool _isCharacterSpeedOffer = false;
    bool _isUnlimitedStackCapacityOffer = false;
    float _offerTimer = 0.f;
    bool _isQuickSell = false;
    engine::Handle<UnloadArea> _quickSellArea;
    std::vector<std::string> _quickSellKeys;
    bool _fedThisStep = false;
    bool _started = false;
    bool _isFinalWalking = false;
    engine::Handle<JoystickController> _subscribedJoystick;

    MyEventSystem::MyEvent<> _load;
    MyEventSystem::MyEvent<> _unload;
    MyEventSystem::MyEvent<> _production;
    MyEventSystem::MyEvent<> _quickSellEnable;
    MyEventSystem::MyEvent<> _quickSellDisable;
};
