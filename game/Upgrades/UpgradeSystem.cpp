/*
 * Upgrade assets are loaded into a map keyed by each asset's own key, and every later query starts
 * by looking its key up there. The reached level is not kept here but read from MyPrefs on each
 * call, and it selects both the price entry and the value. Buying checks limit, price and money,
 * then pays, stores the level and raises the event. Initialize has to run before the queries,
 * since an empty map makes every key unknown.
 */
#include "game/Upgrades/UpgradeSystem.h"

#include "engine/content/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "game/Audio/AudioManager.h"
#include "game/Framework/MyPrefs.h"
#include "game/Framework/ProcessState.h"
#include "game/Money/MoneySystem.h"
#include "game/Services/Analytics.h"

#include <set>

using Wexa::Utilities::MyPrefs;

namespace {

// Queries run whenever a button refreshes; one line per problem is enough.
std::set<std::string>& Reported() {
    // A function-local static is built on first use, so start-up code can report whatever the
    // initialisation order of other globals.
    static std::set<std::string> reported;
    return reported;
}

// The whole message text is the identity of a problem, so a missing price at level 3 and one at
// level 4 of the same upgrade each get their own line.
void ReportOnce(const std::string& message) {
    if (Reported().insert(message).second) engine::Log::Error(message);
}

std::string Origin(const UpgradeData& data) {
    return data.Path().empty() ? std::string("an upgrade asset") : "\"" + data.Path() + "\"";
}

} // namespace

void UpgradeSystem::Initialize() {
    _upgradeMap.clear();
    Reported().clear();
    for (auto& data : engine::Resources::LoadAll<UpgradeData>(FolderPath))
        Register(data);
}

// Only a null asset, an empty key or a taken key refuses registration. The limit and price checks
// below just log, so a partly filled asset still sells the levels it has prices for.
bool UpgradeSystem::Register(std::shared_ptr<const UpgradeData> data) {
    if (!data) return false;
    if (data->key.empty()) {
        engine::Log::Error("UpgradeSystem: " + Origin(*data) + " has no \"key\"; it is not registered");
        return false;
    }
    if (auto it = _upgradeMap.find(data->key); it != _upgradeMap.end()) {
        engine::Log::Error("UpgradeSystem: " + Origin(*data) + " uses the key \"" + data->key + "\" of " +
                           Origin(*it->second) + "; only the first one is registered");
        return false;
    }
    if (data->levelLimit < 1)
        engine::Log::Error("UpgradeSystem: " + Origin(*data) + " has levelLimit " +
                           std::to_string(data->levelLimit) + "; it needs at least 1");
    // Entry 0 is never sold because levels start at 1: a levelLimit of 5 asks for 5 entries, of
    // which 1 to 4 price the four purchases. A negative limit is clamped to 0 first, as the
    // unsigned cast would turn it into a huge size.
    if (data->prices.size() < static_cast<std::size_t>(std::max(data->levelLimit, 0)))
        engine::Log::Error("UpgradeSystem: " + Origin(*data) + " has " + std::to_string(data->prices.size()) +
                           " prices but levelLimit " + std::to_string(data->levelLimit) + " needs " +
                           std::to_string(data->levelLimit) + " (entry L is the price of level L to L + 1)");
    for (std::size_t i = 1; i < data->prices.size(); ++i)
        if (data->prices[i] < 0)
            engine::Log::Error("UpgradeSystem: " + Origin(*data) + " prices[" + std::to_string(i) +
                               "] is negative");
    // Moving the pointer hands ownership to the map without moving the asset, so the key reference
    // stays valid while it is copied.
    _upgradeMap.emplace(data->key, std::move(data));
    return true;
}

// The pointer belongs to the map and is good only until the map is cleared, so callers use it at
// once and don't store it.
const UpgradeData* UpgradeSystem::Find(std::string_view key) {
    if (auto it = _upgradeMap.find(key); it != _upgradeMap.end()) return it->second.get();
    ReportOnce("UpgradeSystem: no upgrade has the key \"" + std::string(key) + "\" (assets of \"" +
               std::string(FolderPath) + "\")");
    return nullptr;
}

// On failure the price is left untouched. HasPrice is tested before GetPrice, so the table is not
// read for an entry it lacks.
bool UpgradeSystem::PriceOf(const UpgradeData& data, int level, std::int64_t& price) {
    if (level < 1 || !data.HasPrice(level) || data.GetPrice(level) < 0) {
        ReportOnce("UpgradeSystem: " + Origin(data) + " has no usable price for level " +
                   std::to_string(level) + " of \"" + data.key + "\"; that level cannot be bought");
        return false;
    }
    price = data.GetPrice(level);
    return true;
}

int UpgradeSystem::GetLevel(std::string_view key) {
    return MyPrefs::GetInt(key, 1);
}

void UpgradeSystem::SetLevel(std::string_view key, int level) {
    MyPrefs::SetInt(key, level);
}

// Looks at the limit alone; a missing price or too little money can still make CanPurchase false.
bool UpgradeSystem::CanUpgrade(std::string_view key) {
    const auto* data = Find(key);
    return data && GetLevel(key) < data->levelLimit;
}

// An unknown key also answers 0, so a zero cost does not mean that the level is free to take.
double UpgradeSystem::GetCost(std::string_view key) {
    const auto* data = Find(key);
    std::int64_t price = 0;
    if (!data || !PriceOf(*data, GetLevel(key), price)) return 0.0;
    return static_cast<double>(price);
}

bool UpgradeSystem::CanPurchase(std::string_view key) {
    const auto* data = Find(key);
    // The limit comes before the price, so a maxed upgrade does not log a missing price for a
    // level nobody can buy.
    if (!data || GetLevel(key) >= data->levelLimit) return false;
    std::int64_t price = 0;
    if (!PriceOf(*data, GetLevel(key), price)) return false;
    return MoneySystem::CurrentMoney() >= price;
}

double UpgradeSystem::GetValue(std::string_view key) {
    const auto* data = Find(key);
    return data ? data->GetValue(GetLevel(key)) : 0.0;
}

std::int64_t UpgradeSystem::GetValueLong(std::string_view key) {
    // 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t>(engine::Mathf::RoundHalfToEven(GetValue(key)));
}

// Repeats the checks of CanPurchase, so calling it without asking first is harmless: a refused
// purchase changes nothing and raises no event.
void UpgradeSystem::Upgrade(std::string_view key) {
    const auto* data = Find(key);
    if (!data) return;
    const int level = GetLevel(key);
    if (level >= data->levelLimit) return;
    std::int64_t cost = 0;
    if (!PriceOf(*data, level, cost)) return;
    if (MoneySystem::CurrentMoney() < cost) return;
    MoneySystem::SpendMoney(cost);
    // The level must be stored before the event, because GetValue reads it back: buying from level
    // 2 sends listeners the value of level 3.
    SetLevel(key, level + 1);
    Analytics::Upgrade(key);
    Kaldor::Audio::AudioManager::PlaySFX(UpgradeSfxKey);
    _onUpgraded.Invoke(std::string(key), GetValue(key));
}

// The level can pass levelLimit here; the other methods compare with < and >=, so such an upgrade
// simply counts as maxed.
void UpgradeSystem::NoMoneyUpgrade(std::string_view key) {
    if (!Find(key)) return;
    SetLevel(key, GetLevel(key) + 1);
    Kaldor::Audio::AudioManager::PlaySFX(UpgradeSfxKey);
    _onUpgraded.Invoke(std::string(key), GetValue(key));
}

void UpgradeSystem::ResetState() {
    _upgradeMap.clear();
    Reported().clear();
}

const bool UpgradeSystem::_stateRegistered =
    ProcessState::Register("UpgradeSystem", &UpgradeSystem::ResetState);

// After the base object (order 0): the upgrade assets are there before the first scene.
CF_STARTUP_HOOK("UpgradeSystem", 20, &UpgradeSystem::Initialize);
