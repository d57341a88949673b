#pragma once
// The one authority on upgrades: which exist (the UpgradeData assets of "KaldorBase/Upgrades"),
// the level each has reached (stored under the upgrade's key, 1 when absent), what the next
// level costs and what the current level gives. Game systems ask for values here and listen to
// OnUpgraded for changes.
//
// Configuration errors never stop the game: an asset without a key or with a key already taken
// is reported and left out (the others still register); a price table shorter than levelLimit
// is reported at start-up and the missing levels cannot be bought; a query for a key without an
// asset is reported once per key and answers as if nothing could be done.
#include "game/Framework/MyEvent.h"
#include "game/Upgrades/UpgradeData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class UpgradeSystem {
public:
    UpgradeSystem() = delete;

    static constexpr std::string_view FolderPath = "KaldorBase/Upgrades";
    /// Sound effect of a level bought or granted.
    static constexpr std::string_view UpgradeSfxKey = "Upgrade";

    /// Raised after every level increase with the key and the new level's value.
    static MyEventSystem::MyEvent<std::string, double>& OnUpgraded() { return _onUpgraded; }
    static const std::map<std::string, std::shared_ptr<const UpgradeData>, std::less<>>& UpgradeMap() {
        return _upgradeMap;
    }

    /// Registers every upgrade asset of FolderPath (start-up hook). Starts from an empty map, so
    /// a second engine of the same process (tests, tools) registers afresh.
    static void Initialize();
    /// Adds one asset; false (and a log line) for an empty or already registered key.
    static bool Register(std::shared_ptr<const UpgradeData> data);

    static int GetLevel(std::string_view key);
    /// Stores the level; no event, no check.
    static void SetLevel(std::string_view key, int level);
    static bool CanUpgrade(std::string_view key);
    /// The price of the next level; 0 when it is missing from the table (reported).
    static double GetCost(std::string_view key);
    static bool CanPurchase(std::string_view key);
    static double GetValue(std::string_view key);
    /// GetValue rounded to the nearest integer, halves to even.
    static std::int64_t GetValueLong(std::string_view key);
    /// Buys the next level with money.
    static void Upgrade(std::string_view key);
    /// The next level for free (after a rewarded ad): no money, no limit check, no upgrade report.
    static void NoMoneyUpgrade(std::string_view key);

    /// Empties the map and the memory of reported problems (tests).
    static void ResetForTests();

private:
    static const UpgradeData* Find(std::string_view key);
    static bool PriceOf(const UpgradeData& data, int level, std::int64_t& price);

    static inline std::map<std::string, std::shared_ptr<const UpgradeData>, std::less<>> _upgradeMap;
    static constinit inline MyEventSystem::MyEvent<std::string, double> _onUpgraded;
};
