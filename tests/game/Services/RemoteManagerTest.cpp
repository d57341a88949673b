// Remote values: defaults, parsing, switches, fresh reads and where the document comes from.
#include "game/Services/RemoteManager.h"
#include "engine/core/Log.h"
#include "game/Framework/ProcessState.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/Services/RemoteConfigService.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;
using namespace game_testing;
using Kaldor::Services::RemoteConfigService;

namespace {

// Feeds documents to the remote configuration and checks the values that the RemoteManager
// accessors return and the warnings they leave. A document comes from UseRemoteValues, from a
// source the test installs, or from a file in the data folder or the project. The game is built
// but not booted, as the accessors need no running scene. The configuration's state belongs to the
// process: tests that rely on files, or on a warning appearing again, reset it first.
struct RemoteTest : GameStaticsTest {
    MiniProject project;
    LogCapture log;
    std::unique_ptr<Headless> h;
    void SetUp() override {
        GameStaticsTest::SetUp();
        project.Scenes({{"Empty", "[]"}});
        project.Base("[]");
        h = MakeGame(project.Root());
    }
};

TEST_F(RemoteTest, EachAccessorReadsItsKeyWithItsDefault) {
    struct Case {
        const char* key;
        // Widened to double so that whole numbers, fractions and switches fit in one table; a
        // switch reads as 1 or 0.
        std::function<double()> read;
        double defaultValue;
        bool isSwitch;
    };
    const Case cases[] = {
        {"StartMoney", [] { return RemoteManager::GetStartMoney(); }, 0, false},
        {"RateUsTime", [] { return RemoteManager::GetRateUsTime(); }, 180, false},
        {"InGameOfferShowDuration", [] { return RemoteManager::GetOfferShowDuration(); }, 30, false},
        {"InGameOfferFirstTime", [] { return RemoteManager::GetOfferFirstTime(); }, 240, false},
        {"InGameOfferSpawnRatio", [] { return RemoteManager::GetOfferSpawnFrequency(); }, 25, false},
        {"BoosterDuration", [] { return RemoteManager::GetBoosterDuration(); }, 30, false},
        {"CollectSpeed", [] { return RemoteManager::GetCollectSpeedRatio(); }, 5.0, false},
        {"CharacterSpeedRatio", [] { return RemoteManager::GetCharacterSpeedRatio(); }, 1.5, false},
        {"InterstitialWithButtons", [] { return RemoteManager::GetInterstitialWithButtons(); }, 0, true},
        {"InterstitialFirstTime", [] { return RemoteManager::GetInterstitialFirstTime(); }, 150, false},
        {"InterstitialNormalFrequency", [] { return RemoteManager::GetInterstitialNormalFrequency(); }, 120,
         false},
        {"InterstitialRewardedFrequency", [] { return RemoteManager::GetInterstitialRewardedFrequency(); },
         240, false},
        {"ResetInterstitialTimer", [] { return RemoteManager::GetResetInterstitialTimer(); }, 1, true},
        {"RewardedFirstTime", [] { return RemoteManager::GetRewardedFirstTime(); }, 240, false},
        {"UpgradeRewardedFrequency", [] { return RemoteManager::GetRewardedFrequency(); }, 15, false},
        {"QuickSellPopUpDuration", [] { return RemoteManager::GetQuickSellPopUpDuration(); }, 10, false},
        {"QuickSellFirstShowTime", [] { return RemoteManager::GetQuickSellFirstShowTime(); }, 260, false},
        {"QuickSellNeededStackCount", [] { return RemoteManager::GetQuickSellNeededStackCount(); }, 15,
         false},
    };
    // Three readings show that the key is the right one: the default without it, then a value that
    // differs from the default. A misspelt key would keep giving the default.
    for (const auto& c : cases) {
        UseRemoteValues("{}");
        EXPECT_DOUBLE_EQ(c.read(), c.defaultValue) << c.key;
        // Both words are tried, because one of them equals the default and would prove nothing
        // alone.
        if (c.isSwitch) {
            UseRemoteValues(std::string("{\"") + c.key + "\": \"On\"}");
            EXPECT_EQ(c.read(), 1.0) << c.key;
            UseRemoteValues(std::string("{\"") + c.key + "\": \"Off\"}");
            EXPECT_EQ(c.read(), 0.0) << c.key;
        } else {
            // 70 is no accessor's default, and it is large enough not to be raised by the least ad
            // spacings.
            UseRemoteValues(std::string("{\"") + c.key + "\": \"70\"}");
            EXPECT_DOUBLE_EQ(c.read(), 70.0) << c.key;
        }
    }
    EXPECT_TRUE(log.Lines().empty()) << "absent values are not reported: " << log.Text();
}

TEST_F(RemoteTest, NumbersParseWithAPointWhateverTheLocale) {
    struct Case {
        const char* text;
        float asFloat; // with the default 5
        int asInt;     // with the default 150
    };
    // The same text is read as a fraction and as a whole number. Thus 90.5 is kept by the first
    // but gives the default 150 in the second, not a truncated 90, and 1e3 is a number only to the
    // first. 99999999999 fits a float but not a 32-bit int, while 1e39 is beyond even a float.
    // Spaces around a number are accepted, trailing letters are not.
    const Case cases[] = {
        {"2.5", 2.5f, 150}, {"2,5", 5.f, 150},  {"90.5", 90.5f, 150}, {" 42 ", 42.f, 42},
        {"+7", 7.f, 7},     {"-3", -3.f, -3},   {"1e3", 1000.f, 150}, {"abc", 5.f, 150},
        {"", 5.f, 150},     {"inf", 5.f, 150},  {"nan", 5.f, 150},    {"99999999999", 99999999999.f, 150},
        {".5", 0.5f, 150},  {"1e39", 5.f, 150}, {"0x10", 5.f, 150},   {"12abc", 5.f, 150},
    };
    for (const auto& c : cases) {
        // One document carries the text under both keys, so the two parsers face the same input.
        UseRemoteValues(std::string(R"({"CollectSpeed": ")") + c.text + R"(", "InterstitialFirstTime": ")" +
                        c.text + "\"}");
        EXPECT_FLOAT_EQ(RemoteManager::GetCollectSpeedRatio(), c.asFloat) << "\"" << c.text << "\"";
        EXPECT_EQ(RemoteManager::GetInterstitialFirstTime(), c.asInt) << "\"" << c.text << "\"";
    }
    // A JSON number works the same as its text.
    UseRemoteValues(R"({"CollectSpeed": 2.5, "InterstitialFirstTime": 90.5})");
    EXPECT_FLOAT_EQ(RemoteManager::GetCollectSpeedRatio(), 2.5f);
    EXPECT_EQ(RemoteManager::GetInterstitialFirstTime(), 150);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning,
                     "\"InterstitialFirstTime\" = \"90.5\" is not a whole number; using the default 150"));
}

TEST_F(RemoteTest, SwitchesAreOnOnlyForExactlyOn) {
    const std::pair<const char*, bool> cases[] = {{"On", true},    {"on", false}, {"ON", false},
                                                  {"true", false}, {"1", false},  {"Off", false},
                                                  {" On", false}};
    for (auto [text, on] : cases) {
        // The first switch is off by default and the second on. A text such as "on" must turn both
        // off, which shows that an unknown word means off and does not bring the default back.
        UseRemoteValues(std::string(R"({"InterstitialWithButtons": ")") + text +
                        R"(", "ResetInterstitialTimer": ")" + text + "\"}");
        EXPECT_EQ(RemoteManager::GetInterstitialWithButtons(), on) << text;
        EXPECT_EQ(RemoteManager::GetResetInterstitialTimer(), on) << text;
    }
    UseRemoteValues(R"({"ResetInterstitialTimer": true})");
    EXPECT_TRUE(RemoteManager::GetResetInterstitialTimer())
        << "a JSON boolean is no text: the default applies";
    // The default of this switch is on, the same as the boolean given, so the warning is what
    // proves that the boolean was ignored.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"ResetInterstitialTimer\" is a boolean"));
}

TEST_F(RemoteTest, EveryCallReadsAfresh) {
    std::string doc = R"({"StartMoney": 10})";
    // The source refers to doc itself, so assigning to it changes what the next read gets, with no
    // call to announce the change.
    RemoteConfigService::SetDocumentSource({[&] { return std::optional<std::string>(doc); }, "changing"});
    EXPECT_EQ(RemoteManager::GetStartMoney(), 10);
    doc = R"({"StartMoney": 20})";
    EXPECT_EQ(RemoteManager::GetStartMoney(), 20);
    // An unreadable document does not leave the last good value in force: the result is the
    // default 0, not the earlier 20.
    doc = "{ not json";
    EXPECT_EQ(RemoteManager::GetStartMoney(), 0);
    EXPECT_EQ(RemoteManager::GetStartMoney(), 0);
    int warnings = 0;
    // Each matching line adds one. Two reads of the same damaged text must leave a single warning.
    for (const auto& l : log.Lines())
        warnings += l.message.find("Remote configuration unreadable") != std::string::npos;
    EXPECT_EQ(warnings, 1) << "a damaged document is reported once";
}

TEST_F(RemoteTest, TheDocumentIsParsedOnlyWhenItChanges) {
    std::string doc = R"({"StartMoney": 10, "RateUsTime": 5})";
    RemoteConfigService::SetDocumentSource({[&] { return std::optional<std::string>(doc); }, "counted"});
    // The counter keeps running for the whole process, so differences are compared, not totals.
    const auto before = RemoteConfigService::DocumentParses();
    // A hundred lookups through two keys share one parse.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(RemoteManager::GetStartMoney(), 10);
        EXPECT_EQ(RemoteManager::GetRateUsTime(), 5);
    }
    EXPECT_EQ(RemoteConfigService::DocumentParses() - before, 1u);
    doc = R"({"StartMoney": 20})";
    EXPECT_EQ(RemoteManager::GetStartMoney(), 20);
    // The new text no longer has this key, so the default returns; a value of 5 would mean that
    // the old document was still in use.
    EXPECT_EQ(RemoteManager::GetRateUsTime(), 180);
    EXPECT_EQ(RemoteConfigService::DocumentParses() - before, 2u);

    // A document file: parsed again when it is rewritten, not on every lookup.
    ProcessState::Reset("RemoteConfigService");
    testing_support::TempDir data;
    // Releases the old engine before the next one is built, this time with a data folder.
    h.reset();
    h = MakeGame(project.Root(), nullptr, data.Path());
    // Written after the game is made and still found, so the file is looked for on lookup and not
    // just at start-up.
    data.Write("remote-config.json", R"({"StartMoney": 33})");
    const auto fileBefore = RemoteConfigService::DocumentParses();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(RemoteManager::GetStartMoney(), 33);
    EXPECT_EQ(RemoteConfigService::DocumentParses() - fileBefore, 1u);
    // One digit longer than before, so the rewrite shows in the file's size even if both writes
    // carry the same time stamp.
    data.Write("remote-config.json", R"({"StartMoney": 444})");
    EXPECT_EQ(RemoteManager::GetStartMoney(), 444);
}

TEST_F(RemoteTest, HostileDocumentsAndValuesFallBackWithAWarning) {
    struct Case {
        const char* doc;
        int startMoney;
        const char* warning;
    };
    // 1e400 is beyond a double, so the whole document fails to parse. 1e300 and 99999999999 do
    // parse, but neither fits a 32-bit int, so just that value falls back. The last case shows
    // that a good value passes without any warning.
    const Case cases[] = {
        {R"({"StartMoney": 1e400})", 0, "Remote configuration unreadable"},
        {R"({"StartMoney": -1e400})", 0, "Remote configuration unreadable"},
        {R"({"StartMoney": 1e300})", 0, "is not a whole number"},
        {R"({"StartMoney": 99999999999})", 0, "is not a whole number"},
        {R"({"StartMoney": 12})", 12, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        // A problem is reported once, so the state is cleared for each case to let its warning
        // appear again.
        ProcessState::Reset("RemoteConfigService");
        log.Clear();
        UseRemoteValues(c.doc);
        EXPECT_EQ(RemoteManager::GetStartMoney(), c.startMoney);
        if (c.warning)
            EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning)) << log.Text();
        else
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
    }
    // Nesting deep enough to overflow a recursive reader is refused before anything walks it.
    ProcessState::Reset("RemoteConfigService");
    log.Clear();
    // StartMoney itself is valid here, so getting 0 instead of 5 shows that the entire document
    // was refused.
    UseRemoteValues("{\"StartMoney\": 5, \"x\": " + std::string(200000, '[') + std::string(200000, ']') + "}");
    EXPECT_EQ(RemoteManager::GetStartMoney(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "nested deeper than")) << log.Text();
}

TEST_F(RemoteTest, AdSpacingsBelowTheLeastAreRaisedWithAWarning) {
    struct Case {
        const char* key;
        std::function<int()> read;
        // Taken from the manager's own constants, so the table follows when a least spacing
        // changes.
        int least;
    };
    const Case cases[] = {
        {"InterstitialNormalFrequency", [] { return RemoteManager::GetInterstitialNormalFrequency(); },
         RemoteManager::MinInterstitialSpacing},
        {"InterstitialRewardedFrequency", [] { return RemoteManager::GetInterstitialRewardedFrequency(); },
         RemoteManager::MinInterstitialSpacing},
        {"UpgradeRewardedFrequency", [] { return RemoteManager::GetRewardedFrequency(); },
         RemoteManager::MinRewardedSpacing},
    };
    for (const auto& c : cases) {
        // The last one is the lowest 32-bit int. It still parses, so it has to be raised to the
        // least spacing like the others, not replaced by the default.
        for (const char* value : {"0", "-5", "-2147483648"}) {
            SCOPED_TRACE(std::string(c.key) + " = " + value);
            ProcessState::Reset("RemoteConfigService");
            log.Clear();
            UseRemoteValues(std::string("{\"") + c.key + "\": " + value + "}");
            EXPECT_EQ(c.read(), c.least);
            // The warning must name the key, so that a reader of the log can tell which value was
            // raised.
            EXPECT_TRUE(log.Contains(LogLevel::Warning, c.key)) << log.Text();
        }
    }
}

TEST_F(RemoteTest, TheDataFolderDocumentComesBeforeTheShippedOne) {
    ProcessState::Reset("RemoteConfigService"); // files, not the test source
    testing_support::TempDir data;
    // RateUsTime is set only here, which lets the checks below tell a replaced document from a
    // merged one.
    project.Write("Remote/remote-config.json", R"({"StartMoney": 11, "RateUsTime": 5})");
    h.reset();
    h = MakeGame(project.Root(), nullptr, data.Path());
    EXPECT_EQ(RemoteManager::GetStartMoney(), 11);
    EXPECT_EQ(RemoteConfigService::DocumentPath(), project.Root() / "Remote/remote-config.json");
    // Appears while the game is already using the project's document, and takes over on the next
    // read.
    data.Write("remote-config.json", R"({"StartMoney": 22})");
    EXPECT_EQ(RemoteManager::GetStartMoney(), 22);
    EXPECT_EQ(RemoteManager::GetRateUsTime(), 180) << "the whole document is replaced, not merged";
    data.Write("remote-config.json", "[1, 2]");
    // A bad document in the data folder does not bring back the project's one: the result is the
    // default 0, not 11.
    EXPECT_EQ(RemoteManager::GetStartMoney(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "is not a JSON object"));
}

TEST_F(RemoteTest, TheShippedDocumentHoldsTheBuiltInDefaults) {
    ProcessState::Reset("RemoteConfigService");
    h.reset();
    // Uses the real content instead of the generated project, and no data folder that could
    // override its document.
    h = MakeGame(DefaultContentRoot());
    // The values below equal the built-in defaults and would pass without any document, so the
    // test first makes sure that one was found.
    ASSERT_TRUE(RemoteConfigService::DocumentPath());
    EXPECT_EQ(RemoteManager::GetInterstitialFirstTime(), 150);
    EXPECT_EQ(RemoteManager::GetRewardedFirstTime(), 240);
    EXPECT_FLOAT_EQ(RemoteManager::GetCollectSpeedRatio(), 5.f);
    EXPECT_FALSE(RemoteManager::GetInterstitialWithButtons());
    EXPECT_TRUE(RemoteManager::GetResetInterstitialTimer());
    // An ignored value would also read as its default, but it would leave a warning; the empty log
    // rules that out.
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

} // namespace
