#pragma once
// The player's money: the balance earned from money areas and spent on upgrades, and the total
// ever earned. Arbitrary-precision integers, stored as decimal text, loaded on first read.
// Listeners hear of every earn and spend through OnMoneyChanged.
//
// A stored amount that is not a non-negative decimal integer cannot have been written by Save:
// it is reported (naming the key), its text is kept under the key + "_Unreadable" so nothing is
// lost, and the amount starts again from the remote start money.
#include "game/Framework/MyEvent.h"
#include "game/Utilities/BigInteger.h"

#include <optional>
#include <string_view>

class MoneySystem {
public:
    MoneySystem() = delete;

    static constexpr std::string_view CurrentMoneyTag = "CurrentMoney";
    static constexpr std::string_view TotalMoneyTag = "TotalMoney";
    /// Suffix of the key under which an unreadable stored amount is set aside.
    static constexpr std::string_view UnreadableSuffix = "_Unreadable";

    /// Raised with the new balance after every earn and every spend.
    static MyEventSystem::MyEvent<BigInteger>& OnMoneyChanged() { return _onMoneyChanged; }

    /// The remote "StartMoney", read afresh on every use.
    static int StartMoney();
    static BigInteger CurrentMoney();
    /// Replaces the cached balance only (no event, no save).
    static void SetCurrentMoney(const BigInteger& value) { _currentMoney = value; }
    static BigInteger TotalMoney();
    static void SetTotalMoney(const BigInteger& value) { _totalMoney = value; }

    /// Adds to the balance and the total, raises OnMoneyChanged, then saves.
    static void EarnMoney(const BigInteger& value);
    /// Takes from the balance (never below zero), raises OnMoneyChanged, then saves.
    static void SpendMoney(const BigInteger& value);
    /// Writes both amounts as decimal text.
    static void Save();
    /// The balance back to the start money, saved; no event, the total is kept.
    static void ResetMoney();

    /// A stored amount: decimal digits only (no sign, no blanks; leading zeros are decimal too).
    /// Nothing for anything else.
    static std::optional<BigInteger> ParseAmount(std::string_view text);

private:
    /// Forgets the cached amounts, so the next read goes to the store (registered process state).
    static void ResetState();
    static const bool _stateRegistered;
    static BigInteger LoadAmount(BigInteger& cache, std::string_view key);
    /// The start money as an amount (a negative remote value counts as 0).
    static BigInteger StartAmount();

    static inline BigInteger _currentMoney{-1};
    static inline BigInteger _totalMoney{-1};
    static constinit inline MyEventSystem::MyEvent<BigInteger> _onMoneyChanged;
};
