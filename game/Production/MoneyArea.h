#pragma once
// The level's money area: the pile of money objects that machines pay out, and the trigger zone
// where the player collects it all at once. The pile's object count ("MoneyCount") and total
// value ("TotalMoneyPrice") are stored, with no level number, and the pile is rebuilt from them
// when the level starts.
//
// A collection credits the balance and empties the stored pile (count and total) in the same
// frame, so the store holds every coin in exactly one place at every frame batch. The coins then
// fly to the player for a moment; their value, already credited, is only counted as in flight
// (in memory) until they land. Were the stored total to fall only as they land, a kill during
// the flight after new money had joined the pile would rebuild the flying coins a second time.
//
// Settings (content): `moneyFormation` (its MoneyFormation), `moneySize` (size of one money
// object).
//
// Found through MoneyArea::Instance(). Holds at most 10000 objects; one added beyond that
// stays at the formation's anchor (it still counts and is collected).
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "game/Framework/MyEvent.h"
#include "game/Framework/Singleton.h"
#include "game/Production/MoneyFormation.h"
#include "game/Utilities/BigInteger.h"

#include <cstdint>
#include <string_view>
#include <vector>

class MoneyObject;

class MoneyArea final : public Singleton<MoneyArea> {
public:
    CF_COMPONENT_NAME("MoneyArea")

    static constexpr std::string_view CountKey = "MoneyCount";
    /// Vibration and sound effect of a pile handed to the player.
    static constexpr std::string_view MoneyVibrationKey = "Money";
    static constexpr std::string_view MoneySfxKey = "Money";
    static constexpr std::string_view PriceKey = "TotalMoneyPrice";
    static constexpr int PileLimit = 10000;

    engine::Handle<MoneyFormation> moneyFormation;
    engine::Vector3 moneySize{0.5f, 0.2f, 0.5f};

    void Serialize(engine::Fields& f) override;
    void Start() override;
    void OnTriggerStay(engine::Collider& other) override;

    /// Adds `count` objects worth `price` each.
    void AddMoney(int count, std::int64_t price);
    /// Credits the whole pile at once and sends every object flying to `target`.
    void SendMoney(engine::Transform* target);
    /// A collected object has landed: its price leaves the value in flight (the stored total
    /// dropped when it was collected).
    void UpdateTotalPrice(int price);
    /// Builds the formation and rebuilds the stored pile (at the area's first frame).
    void Init();

    /// Raised when the player has collected the pile, with the amount credited.
    MyEventSystem::MyEvent<BigInteger>& OnCollected() { return _onCollected; }

    int Count() const { return static_cast<int>(_moneyList.size()); }
    /// What the objects in the pile are worth (stored as "TotalMoneyPrice").
    const BigInteger& TotalMoneyPrice() const { return _totalMoneyPrice; }
    /// What collected objects still flying to the player are worth (already credited).
    const BigInteger& InFlight() const { return _inFlight; }
    std::vector<MoneyObject*> Objects() const;

private:
    std::vector<engine::Handle<MoneyObject>> _moneyList;
    BigInteger _totalMoneyPrice = 0;
    BigInteger _inFlight = 0;
    bool _initialized = false;
    MyEventSystem::MyEvent<BigInteger> _onCollected;
};
