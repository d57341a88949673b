/*
 * Keeps currency amounts in a map that mirrors the saved preferences. Awake fills the map from the
 * store; earning and spending both go through Add, which limits the sum, updates the map and then
 * has it saved and announced. Level start repeats the announcement without changing an amount.
 */
#include "game/Production/CurrencyManager.h"

#include "engine/core/Log.h"
#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/EventManager.h"

#include <limits>

using Wexa::Utilities::MyPrefs;

std::string_view CurrencyName(Currency currency) {
    switch (currency) {
    case Currency::Gem:
        return "Gem";
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return "Unknown";
}

void CurrencyManager::Awake() {
    PersistentSingleton<CurrencyManager>::Awake();
    Initialize();
}

void CurrencyManager::OnEnable() {
    EventManager::OnLevelPlayStart().AddListener(this, &CurrencyManager::LevelStart);
}

void CurrencyManager::OnDisable() {
    EventManager::OnLevelPlayStart().RemoveListener(this, &CurrencyManager::LevelStart);
}

void CurrencyManager::Initialize() {
    for (Currency c : AllCurrencies)
        _currencyMap[c] = MyPrefs::GetInt(CurrencyKey(c), 0);
}

int CurrencyManager::GetCurrency(Currency currency) const {
    const auto it = _currencyMap.find(currency);
    // An amount that was not loaded reads as 0 and adds no map entry.
    return it == _currencyMap.end() ? 0 : it->second;
}

void CurrencyManager::Add(Currency currency, long long delta) {
    // Summed in 64 bits so that overflow shows before narrowing: 2147483647 + 1 becomes 2147483648
    // and is held at 2147483647.
    long long next = static_cast<long long>(GetCurrency(currency)) + delta;
    constexpr long long lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (next < lo || next > hi) {
        engine::Log::Warning("CurrencyManager: " + std::string(CurrencyName(currency)) +
                             " would leave the 32-bit range (" + std::to_string(next) +
                             "); held at the limit");
        next = next < lo ? lo : hi;
    }
    _currencyMap[currency] = static_cast<int>(next);
    SaveCurrency(currency);
}

void CurrencyManager::EarnCurrency(Currency currency, int value) {
    Add(currency, value);
}

void CurrencyManager::SpendCurrency(Currency currency, int value) {
    // Widened before negating, because the smallest int has no positive counterpart in 32 bits.
    Add(currency, -static_cast<long long>(value));
}

void CurrencyManager::SaveCurrency(Currency currency) {
    // Writes what the map holds, so the map must be updated first.
    MyPrefs::SetInt(CurrencyKey(currency), GetCurrency(currency));
    EventManager::OnCurrencyChanged().Invoke(currency);
}

void CurrencyManager::LevelStart() {
    for (Currency c : AllCurrencies)
        EventManager::OnCurrencyChanged().Invoke(c);
}

CF_REGISTER_COMPONENT(CurrencyManager);
