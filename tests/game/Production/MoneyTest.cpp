// The money balance and the secondary currencies.
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/Framework/MyPrefs.h"
#include "game/Framework/ProcessState.h"
#include "game/GameFlow/EventManager.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/Production/CurrencyManager.h"
#include "game/Money/MoneySystem.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game_testing;
using Wexa::Utilities::MyPrefs;

namespace {

// Boots a minimal project, an empty scene plus a CurrencyManager, on an in-memory store and checks
// the balance through MoneySystem's static calls. MoneySystem loads its amounts on the first read
// and then serves them from memory, so a test that changes the store or the remote values must
// reset its process state before they take effect. Start does this together with a new game on the
// same store, which stands for a restart. The changes list and the log show which calls were
// reported.
struct MoneyTest : GameStaticsTest {
    MiniProject project;
    LogCapture log;
    // Held by the fixture and not by the game, so what one game saved is there for the next one
    // that Start creates.
    std::shared_ptr<MemoryPreferenceBackend> store = std::make_shared<MemoryPreferenceBackend>();
    std::unique_ptr<Headless> h;
    std::vector<BigInteger> changes;

    void SetUp() override {
        GameStaticsTest::SetUp();
        // Set before Start, because the start money is read when the balance is first loaded; a
        // later change has no effect until the state is reset.
        UseRemoteValues(R"({"StartMoney": 250})");
        project.Scenes({{"Empty", "[]"}});
        project.Base(R"([{"name": "CurrencyManager", "components": [{"type": "CurrencyManager"}]}])");
        Start();
        MoneySystem::OnMoneyChanged().AddListener(this, &MoneyTest::Changed);
    }
    void TearDown() override {
        // The event is static and outlives the fixture, so the listener has to go before this
        // object does.
        MoneySystem::OnMoneyChanged().RemoveListener(this, &MoneyTest::Changed);
        GameStaticsTest::TearDown();
    }
    void Changed(const BigInteger& v) { changes.push_back(v); }
    void Start() {
        // The old game goes first, so the state reset below cannot be refilled by a game that is
        // still running.
        h.reset();
        ProcessState::Reset("MoneySystem");
        h = MakeGame(project.Root(), store);
        h->Boot();
    }
    // The default "none" keeps a key that was never written apart from one that holds a value.
    static std::string Stored(std::string_view key) { return MyPrefs::GetString(key, "none"); }
};

TEST_F(MoneyTest, FirstStartReadsTheStartMoney) {
    EXPECT_EQ(MoneySystem::StartMoney(), 250);
    EXPECT_EQ(MoneySystem::CurrentMoney(), 250);
    EXPECT_EQ(MoneySystem::TotalMoney(), 250);
    UseRemoteValues(R"({"StartMoney": 999})");
    EXPECT_EQ(MoneySystem::CurrentMoney(), 250) << "loaded once, then served from memory";
}

TEST_F(MoneyTest, EarnSpendAndSave) {
    MoneySystem::EarnMoney(100);
    EXPECT_EQ(MoneySystem::CurrentMoney(), 350);
    EXPECT_EQ(MoneySystem::TotalMoney(), 350);
    EXPECT_EQ(Stored("CurrentMoney"), "350") << "an earn is saved in its own frame";
    EXPECT_EQ(Stored("TotalMoney"), "350");
    // 350 - 400 would be -50: the balance stops at 0 and the shortfall is logged. The total counts
    // earnings only, so spending leaves it at 350.
    MoneySystem::SpendMoney(400);
    EXPECT_EQ(MoneySystem::CurrentMoney(), 0);
    EXPECT_EQ(MoneySystem::TotalMoney(), 350);
    EXPECT_TRUE(log.Contains("money cant be under 0 => -50"));
    EXPECT_EQ(changes, (std::vector<BigInteger>{350, 0}));
    EXPECT_EQ(Stored("CurrentMoney"), "0");
    EXPECT_EQ(Stored("TotalMoney"), "350");
    // Even a spend that changes nothing raises the event, which makes the third entry after 350
    // and 0.
    MoneySystem::SpendMoney(0);
    EXPECT_EQ(changes.size(), 3u) << "every spend is reported";
}

TEST_F(MoneyTest, ResetAfterDeletingEverything) {
    MoneySystem::EarnMoney(1000);
    // Empties the store but not the memory, where the total still stands at 250 + 1000 = 1250.
    // ResetMoney puts the balance back to the start money, keeps that total, and raises no change
    // event.
    PlayerPrefs::DeleteAll();
    changes.clear();
    MoneySystem::ResetMoney();
    EXPECT_EQ(Stored("CurrentMoney"), "250");
    EXPECT_EQ(Stored("TotalMoney"), "1250") << "the total in memory is written back";
    EXPECT_TRUE(changes.empty());
}

TEST_F(MoneyTest, HugeBalancesSurviveARestartDigitForDigit) {
    // A one with 30 zeros, far beyond 64 bits. Any detour through a built-in number type would
    // lose the last digits, the added 250 among them.
    const BigInteger huge("1000000000000000000000000000000");
    MoneySystem::EarnMoney(huge);
    MoneySystem::Save();
    h->Step();
    Start();
    EXPECT_EQ(MoneySystem::CurrentMoney(), huge + 250);
    EXPECT_EQ(MoneySystem::CurrentMoney().str(), "1000000000000000000000000000250");
}

TEST_F(MoneyTest, NegativeAmountsAreRefused) {
    MoneySystem::EarnMoney(-10);
    MoneySystem::SpendMoney(-10);
    EXPECT_EQ(MoneySystem::CurrentMoney(), 250);
    EXPECT_TRUE(changes.empty());
    // One error for each of the two calls, and neither reaches the listeners.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(MoneyTest, AnUnreadableStoredAmountIsReportedKeptAsideAndReplacedByTheStartMoney) {
    for (const char* text : {"12x", "-5", " 12", "0x10", "", "1e5"}) {
        SCOPED_TRACE(text);
        // Removes the backup left by the previous text; since a backup is never replaced, every
        // text after the first would otherwise fail the check on it.
        PlayerPrefs::DeleteAll();
        log.Clear();
        MyPrefs::SetString("CurrentMoney", text);
        MyPrefs::SetString("TotalMoney", "900");
        // The reset comes after the texts are stored, so the next read has to load them.
        ProcessState::Reset("MoneySystem");
        EXPECT_EQ(MoneySystem::CurrentMoney(), 250);
        EXPECT_EQ(MoneySystem::TotalMoney(), 900) << "the readable amount is not affected";
        EXPECT_TRUE(
            log.Contains(LogLevel::Error, "the stored \"CurrentMoney\" (CarryFactoryKaldorCurrentMoney)"));
        EXPECT_EQ(MyPrefs::GetString("CurrentMoney_Unreadable", "none"), text);
        EXPECT_EQ(Stored("CurrentMoney"), text) << "nothing is overwritten until the next save";
    }
    // An earlier backup is never replaced; the newer text still appears in the report.
    MyPrefs::SetString("CurrentMoney", "junk");
    // The store is not emptied this time, so the backup of the last text in the loop, "1e5", is
    // still there and must survive.
    ProcessState::Reset("MoneySystem");
    log.Clear();
    EXPECT_EQ(MoneySystem::CurrentMoney(), 250);
    EXPECT_EQ(MyPrefs::GetString("CurrentMoney_Unreadable"), "1e5");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"junk\""));
    MoneySystem::Save();
    EXPECT_EQ(Stored("CurrentMoney"), "250");
}

TEST_F(MoneyTest, ParseAcceptsOnlyDecimalDigits) {
    EXPECT_EQ(MoneySystem::ParseAmount("0"), BigInteger(0));
    EXPECT_EQ(MoneySystem::ParseAmount("007"), BigInteger(7));
    // Leading zeros are decimal, never octal (and 8 or 9 after one is no error).
    EXPECT_EQ(MoneySystem::ParseAmount("08"), BigInteger(8));
    EXPECT_EQ(MoneySystem::ParseAmount("09"), BigInteger(9));
    // Read as octal this would be 64.
    EXPECT_EQ(MoneySystem::ParseAmount("0100"), BigInteger(100));
    EXPECT_EQ(MoneySystem::ParseAmount("000"), BigInteger(0));
    for (const char* bad : {"", "-1", "+1", "1.0", "1 ", "abc", "0x1"})
        EXPECT_FALSE(MoneySystem::ParseAmount(bad)) << bad;
}

TEST_F(MoneyTest, ANegativeRemoteStartMoneyStartsFromZero) {
    // The amount is raised to 0 and answered with a warning, unlike a negative amount in the
    // store, which is an error.
    UseRemoteValues(R"({"StartMoney": -40})");
    ProcessState::Reset("MoneySystem");
    EXPECT_EQ(MoneySystem::CurrentMoney(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"StartMoney\" is -40"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "not mistaken for a damaged save";
}

// ---- currencies -------------------------------------------------------------------------------

TEST_F(MoneyTest, CurrenciesAreStoredUnderTheirNameAndMayGoNegative) {
    auto* currencies = CurrencyManager::Instance();
    ASSERT_NE(currencies, nullptr);
    std::vector<Currency> raised;
    // Only the address of key is used, as the identity under which the listener is added and later
    // removed.
    int key = 0;
    EventManager::OnCurrencyChanged().AddListener(&key, [&](Currency c) { raised.push_back(c); });
    currencies->EarnCurrency(Currency::Gem, 3);
    currencies->SpendCurrency(Currency::Gem, 5);
    EXPECT_EQ(currencies->GetCurrency(Currency::Gem), -2);
    EXPECT_EQ(MyPrefs::GetInt("Currency_Gem"), -2);
    EXPECT_EQ(raised.size(), 2u);
    EventManager::OnLevelPlayStart().Invoke();
    EXPECT_EQ(raised.size(), 3u) << "every currency is announced at a level start";
    // -2 + 2147483647 = 2147483645 still fits in an int. The next 100 would pass the limit, so the
    // value stops at 2147483647.
    currencies->EarnCurrency(Currency::Gem, 2147483647);
    EXPECT_EQ(currencies->GetCurrency(Currency::Gem), 2147483645);
    currencies->EarnCurrency(Currency::Gem, 100);
    EXPECT_EQ(currencies->GetCurrency(Currency::Gem), 2147483647) << "held at the limit, not wrapped";
    EventManager::OnCurrencyChanged().RemoveListener(&key);

    // Written past the manager, so the 42 can only be found by a new game that reads the store.
    MyPrefs::SetInt("Currency_Gem", 42);
    h->Step();
    Start();
    EXPECT_EQ(CurrencyManager::Instance()->GetCurrency(Currency::Gem), 42);
}

} // namespace
