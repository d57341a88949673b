// What the console prints of a line: the text without rich-text colour tags.
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, ConsoleTextDropsColourTagsOnly) {
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        {"<color=#FFFFFFFF>LevelStarted - level: 1</color>", "LevelStarted - level: 1"},
        {"a <color=red>b</color> c <color=#00FF00FF>d</color>", "a b c d"},
        {"1 < 2 and <b>bold</b> stay", "1 < 2 and <b>bold</b> stay"},
        {"unclosed <color=#FF", "unclosed <color=#FF"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::Log::PlainText(c.line), c.shown) << c.line;
    // Sinks get the line as written.
    engine::LogCapture log;
    engine::Log::Info("<color=#FF0000FF>red</color>");
    EXPECT_TRUE(log.Contains("<color=#FF0000FF>red</color>"));
}

} // namespace
