// GCC 12 at -O2 and above reports a false -Wrestrict inside the big integer's decimal formatting
// (a known false positive of its string copy analysis); nothing here copies overlapping memory.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include "game/Money/MoneySystem.h"

#include "engine/core/Log.h"
#include "game/Framework/MyPrefs.h"
#include "game/Framework/ProcessState.h"
#include "game/Services/RemoteConfigService.h"
#include "game/Services/RemoteManager.h"

using Wexa::Utilities::MyPrefs;

int MoneySystem::StartMoney() {
    return RemoteManager::GetStartMoney();
}

BigInteger MoneySystem::StartAmount() {
    const int start = StartMoney();
    if (start >= 0) return start;
    Kaldor::Services::RemoteConfigService::WarnOnce("Remote \"StartMoney\" is " + std::to_string(start) +
                                                    "; a balance cannot be negative, starting from 0");
    return 0;
}

std::optional<BigInteger> MoneySystem::ParseAmount(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    // The big integer's text constructor reads a leading 0 as octal (and throws on 8 or 9); the
    // stored text is decimal, so leading zeros carry no meaning.
    const auto first = text.find_first_not_of('0');
    if (first == std::string_view::npos) return BigInteger(0);
    return BigInteger(std::string(text.substr(first)));
}

BigInteger MoneySystem::LoadAmount(BigInteger& cache, std::string_view key) {
    if (cache >= 0) return cache;
    const BigInteger start = StartAmount();
    const std::string startText = start.str();
    const std::string stored = MyPrefs::GetString(key, startText);
    if (auto amount = ParseAmount(stored)) {
        cache = *amount;
        return cache;
    }

    // Only Save writes these keys, so this text came from somewhere else (a damaged store, a hand
    // edit). Keep it where a support request can find it, and go on from the start money.
    const std::string backupKey = std::string(key) + std::string(UnreadableSuffix);
    const std::string earlier = MyPrefs::GetString(backupKey, "");
    if (earlier.empty()) MyPrefs::SetString(backupKey, stored);
    engine::Log::Error(
        "MoneySystem: the stored \"" + std::string(key) + "\" (" + MyPrefs::GetKey(key) + ") is \"" + stored +
        "\", not a decimal amount; it is kept under \"" + backupKey +
        (earlier.empty() ? "\"" : "\" only in this message (that key already holds an earlier one)") +
        " and the amount starts from the start money " + startText);
    cache = start;
    return cache;
}

BigInteger MoneySystem::CurrentMoney() {
    return LoadAmount(_currentMoney, CurrentMoneyTag);
}

BigInteger MoneySystem::TotalMoney() {
    return LoadAmount(_totalMoney, TotalMoneyTag);
}

void MoneySystem::EarnMoney(const BigInteger& value) {
    if (value < 0) {
        engine::Log::Error("MoneySystem: refusing to earn a negative amount " + value.str());
        return;
    }
    _currentMoney = CurrentMoney() + value;
    _totalMoney = TotalMoney() + value;
    _onMoneyChanged.Invoke(CurrentMoney());
    // Saved in the frame of the earn: the money pile that paid it is stored as empty in this same
    // frame, so a kill between the two would otherwise lose the whole pile.
    Save();
}

void MoneySystem::SpendMoney(const BigInteger& value) {
    if (value < 0) {
        engine::Log::Error("MoneySystem: refusing to spend a negative amount " + value.str());
        return;
    }
    BigInteger result = CurrentMoney() - value;
    if (result < 0) {
        engine::Log::Info("money cant be under 0 => " + result.str());
        result = 0;
    }
    _currentMoney = result;
    _onMoneyChanged.Invoke(CurrentMoney());
    Save();
}

void MoneySystem::Save() {
    MyPrefs::SetString(CurrentMoneyTag, CurrentMoney().str());
    MyPrefs::SetString(TotalMoneyTag, TotalMoney().str());
}

void MoneySystem::ResetMoney() {
    _currentMoney = StartAmount();
    Save();
}

void MoneySystem::ResetState() {
    _currentMoney = -1;
    _totalMoney = -1;
}

const bool MoneySystem::_stateRegistered = ProcessState::Register("MoneySystem", &MoneySystem::ResetState);
