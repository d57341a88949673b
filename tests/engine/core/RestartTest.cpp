// The store of a headless run with a data folder survives a restart.
#include "engine/prefs/PlayerPrefs.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"
#include "tests/support/WebSkip.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(EngineRestart, DataFolderStoreSurvivesAndQuitFlushes) {
    CF_SKIP_ON_WEB("the data-folder store is the SQLite file");
    testing_support::TempDir content, data;
    content.Write("Project.json", R"({"productName": "Test", "scenes": []})");
    HeadlessOptions o;
    o.contentRoot = content.Path();
    o.dataDir = data.Path();
    {
        Headless h(o);
        h.Boot();
        PlayerPrefs::SetInt("Level", 3);
        PlayerPrefs::SetString("Money", "12345678901234567890");
        h.Step();
        PlayerPrefs::SetFloat("Timer", 2.5f); // written after the last frame: the quit flush keeps it
        h.Quit();
    }
    Headless h(o);
    h.Boot();
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 3);
    EXPECT_EQ(PlayerPrefs::GetString("Money"), "12345678901234567890");
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Timer"), 2.5f);
}
