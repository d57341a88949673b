#pragma once
// Secondary currencies (one so far: gems) as plain integers, each stored under
// "Currency_" + its name. Nothing earns or spends gems yet.
#include "engine/content/Registry.h"
#include "game/Framework/Singleton.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

enum class Currency : std::int32_t { Gem = 0 };

/// Every currency, in enumeration order.
inline constexpr std::array<Currency, 1> AllCurrencies{Currency::Gem};
std::string_view CurrencyName(Currency currency);

class CurrencyManager final : public PersistentSingleton<CurrencyManager> {
public:
    CF_COMPONENT_NAME("CurrencyManager")

    static constexpr std::string_view CurrencyTag = "Currency_";
    static std::string CurrencyKey(Currency currency) {
        return std::string(CurrencyTag) + std::string(CurrencyName(currency));
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// Reads every currency from the store.
    void Initialize();
    int GetCurrency(Currency currency) const;
    /// Amount += value (held within the 32-bit range), saved.
    void EarnCurrency(Currency currency, int value);
    /// Amount -= value, saved. May go below zero.
    void SpendCurrency(Currency currency, int value);
    /// Stores the amount, then raises EventManager.OnCurrencyChanged.
    void SaveCurrency(Currency currency);
    /// Raises OnCurrencyChanged for every currency (at each level start).
    void LevelStart();

private:
    void Add(Currency currency, long long delta);
    std::map<Currency, int> _currencyMap;
};
