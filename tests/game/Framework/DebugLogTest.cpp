// The framework's log operations: silent by default whatever they are given; the development sink
// forwards them with the reporting object's name and reads the subsystem colours from content.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/runtime/Headless.h"
#include "game/Framework/DebugColoring.h"
#include "game/Framework/DebugLogExtensions.h"
#include "game/Utilities/BigInteger.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

using namespace engine;
using Kaldor::Coloring::DebugColoring;
using Kaldor::Extensions::DebugLogExtensions;
using testing_support::TempDir;

namespace {

// Has no stream operator, so turning it into text must take the fallback, which the tests expect
// to mention the type's name.
struct NotPrintable {
    int x = 0;
};

// The colour is looked up at each call and not stored, so it follows whatever table is in use at
// that moment.
class Reporter : public Component {
public:
    CF_COMPONENT_NAME("Reporter")
    static Color LogColor() { return DebugColoring::GetColor("GameManager"); }
};

/// Turns the development sink off again whatever the test did.
struct SinkGuard {
    // The switch is static and would carry over into the next test. A destructor also runs when a
    // failed ASSERT returns early. Tests declare the guard first, so it is destroyed last, after
    // the Headless.
    ~SinkGuard() { DebugLogExtensions::SetDevelopmentSink(false); }
};

// Never touches the sink, so it relies on finding it off; that is why the tests that switch it on
// hold a SinkGuard.
TEST(DebugLog, ErrorsAlwaysReachTheLogInformationAndWarningsWaitForTheSink) {
    Headless h({});
    auto* reporter = (new GameObject("Reporter"))->AddComponent<Reporter>();
    // Typed as a character pointer so that the call takes text that happens to be null, which must
    // not crash.
    const char* nullText = nullptr;
    // Created after the boot, so that only lines from the calls below enter the exact count.
    LogCapture log;
    DebugLogExtensions::Log(reporter, "started");
    DebugLogExtensions::Log(reporter, std::string("money ") + "12", Reporter::LogColor());
    DebugLogExtensions::LogWarning(reporter, 42);
    DebugLogExtensions::LogWarning(nullptr, 1.5, Color::Red());
    // Thirty digits do not fit a 64-bit integer, so the value must be printed from the BigInteger
    // itself. Of the eight calls, this one and the NotPrintable one leave a line.
    DebugLogExtensions::LogError(reporter, BigInteger("123456789012345678901234567890"));
    DebugLogExtensions::LogError(nullptr, "", Color::Clear());
    DebugLogExtensions::Log(nullptr, nullText);
    DebugLogExtensions::LogError(reporter, NotPrintable{});
    // Errors are written whatever the sink; an empty one says nothing.
    ASSERT_EQ(log.Lines().size(), 2u) << log.Text();
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    // The name in brackets is the game object's, not the component's: the same component on an
    // object called "Audio" gives "[Audio]" further down.
    EXPECT_EQ(log.Lines()[0].message, "[Reporter] 123456789012345678901234567890");
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST(DebugLog, EveryKeyIsWhiteByDefault) {
    Headless h({});
    for (const char* key : {"GameManager", "Audio/SFX", "Audio/Music", "Vibration", "NoSuchSubsystem", ""})
        EXPECT_EQ(DebugColoring::GetColor(key), Color::White()) << key;
}

TEST(DebugLog, MessageValuesOfAnyKindBecomeText) {
    using Kaldor::Extensions::Detail::ToLogText;
    const char* nullText = nullptr;
    EXPECT_EQ(ToLogText("text"), "text");
    EXPECT_EQ(ToLogText(std::string_view("view")), "view");
    EXPECT_EQ(ToLogText(nullText), "");
    EXPECT_EQ(ToLogText(7), "7");
    // A plain stream would write 1 here, so booleans need a case of their own.
    EXPECT_EQ(ToLogText(true), "true");
    EXPECT_EQ(ToLogText(BigInteger("-98765432109876543210")), "-98765432109876543210");
    // Only part of the text is compared, because the spelling of a type's name can differ between
    // compilers.
    EXPECT_NE(ToLogText(NotPrintable{}).find("NotPrintable"), std::string::npos);
}

TEST(DebugLog, DevelopmentSinkForwardsAtTheSeverityWithTheObjectName) {
    SinkGuard guard;
    HeadlessOptions o;
    o.contentRoot = DefaultContentRoot();
    Headless h(o);
    auto* reporter = (new GameObject("Audio"))->AddComponent<Reporter>();
    // Switched on before the capture starts, so that messages from reading the colour table stay
    // out of the count. The two colour table tests below do the reverse, because those messages
    // are what they check.
    DebugLogExtensions::SetDevelopmentSink(true);
    LogCapture log;
    DebugLogExtensions::Log(reporter, "ready");
    // A component and its game object are both accepted as the context and lead to the same name.
    DebugLogExtensions::LogWarning(reporter->gameObject(), 3);
    DebugLogExtensions::LogError(nullptr, "no context", Color::Red());
    DebugLogExtensions::LogError(reporter, "red", Color::Red());
    DebugLogExtensions::Log(reporter, ""); // nothing to say: no line
    ASSERT_EQ(log.Lines().size(), 4u) << log.Text();
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(log.Lines()[0].message, "[Audio] ready");
    EXPECT_EQ(log.Lines()[1].level, LogLevel::Warning);
    EXPECT_EQ(log.Lines()[1].message, "[Audio] 3");
    EXPECT_EQ(log.Lines()[2].message, "no context");
    EXPECT_EQ(log.Lines()[3].level, LogLevel::Error);
    // The colour wraps only the bracketed name, written as red, green, blue and alpha in hex. That
    // is why "no context", also logged in red, has no markup: without an object there is no name
    // to colour.
    EXPECT_EQ(log.Lines()[3].message, "<color=#FF0000FF>[Audio]</color> red");

    // The repository's colour table names the subsystems in use.
    EXPECT_EQ(DebugColoring::LoadedColorCount(), 4);
    EXPECT_NE(DebugColoring::GetColor("GameManager"), Color::White());
    EXPECT_EQ(DebugColoring::GetColor("NoSuchSubsystem"), Color::White());

    DebugLogExtensions::SetDevelopmentSink(false);
    DebugLogExtensions::LogWarning(reporter, "quiet again");
    DebugLogExtensions::LogError(reporter, "still heard");
    // Four lines from before plus the error; the warning is dropped again.
    ASSERT_EQ(log.Lines().size(), 5u) << log.Text();
    EXPECT_EQ(log.Lines()[4].message, "[Audio] still heard");
    // Switching the sink off also returns the lookups to white.
    EXPECT_EQ(DebugColoring::GetColor("GameManager"), Color::White());
}

// Two of the four entries survive. The positions in the messages count from 0 and include skipped
// entries, so the empty key is 1 and the repeated "Vibration" is 2.
TEST(DebugLog, ColourTableKeepsTheFirstOfADuplicateAndSkipsEmptyKeys) {
    SinkGuard guard;
    TempDir dir;
    dir.Write("Resources/KaldorBase/DebugColoring/Colors.json",
              R"({"type": "DebugColoringData", "colorDatas": [
        {"key": "Vibration", "color": "#00FF00"},
        {"key": "", "color": "#0000FF"},
        {"key": "Vibration", "color": "#FF0000"},
        {"key": "Audio/SFX", "color": [0.5, 0.5, 0.5, 1]}]})");
    HeadlessOptions o;
    o.contentRoot = dir.Path();
    Headless h(o);
    LogCapture log;
    DebugLogExtensions::SetDevelopmentSink(true);
    // Green from the first entry, not red from the second. Six hex digits carry no alpha, which
    // then becomes 1.
    EXPECT_EQ(DebugColoring::GetColor("Vibration"), Color(0, 1, 0, 1));
    EXPECT_EQ(DebugColoring::GetColor("Audio/SFX"), Color(0.5f, 0.5f, 0.5f, 1));
    // The blue entry with the empty key was skipped, so the lookup falls back to white.
    EXPECT_EQ(DebugColoring::GetColor(""), Color::White());
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Colors.json: colorDatas[2]: the key \"Vibration\" is already listed"))
        << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Colors.json: colorDatas[1]: the key is empty"))
        << log.Text();
}

TEST(DebugLog, ColourTableContentErrorsNameTheFileAndField) {
    SinkGuard guard;
    TempDir dir;
    dir.Write("Resources/KaldorBase/DebugColoring/Colors.json",
              R"({"type": "DebugColoringData", "colorDatas": [{"key": "Vibration", "color": "green"}]})");
    HeadlessOptions o;
    o.contentRoot = dir.Path();
    Headless h(o);
    LogCapture log;
    DebugLogExtensions::SetDevelopmentSink(true);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Colors.json: colorDatas[0].color: bad colour \"green\""))
        << log.Text();
    // The entry with the unreadable colour adds nothing, and its key answers like an unknown one.
    EXPECT_EQ(DebugColoring::GetColor("Vibration"), Color::White());
}

} // namespace
