// The stored text of a stack's contents and how damaged text is read back.
#include "game/Stacking/StackSave.h"

#include "engine/content/Json.h"
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/Framework/MyPrefs.h"
#include "game/Stacking/StackingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace engine;
using namespace Kaldor::Stacking;
using Wexa::Utilities::MyPrefs;

namespace {

// Checks the stored form of a pile from both sides: what is written, character by character, and
// what is read back from good, foreign and damaged text. ToJson and FromJson are tested as a pair,
// and StackSaveText, which edits its text in place, is held against ToJson as the reference. The
// last test goes through the preferences, where Save and Load add the storage key to the same
// text. Reading tells two failures apart: text that yields no list at all gives no value, while a
// bad entry ends the list but keeps the entries ahead of it.
TEST(StackSaveText, CompactJsonInStackOrder) {
    struct Case {
        StackSaveObject data;
        const char* text;
    };
    // The brackets nest as case, object, list, entry. The lowest int is spelled -2147483647 - 1
    // because 2147483648 does not fit an int before the minus sign is applied.
    const Case cases[] = {
        {{}, R"({"data":[]})"},
        {{{{"Wood", 10}}}, R"({"data":[{"key":"Wood","price":10}]})"},
        {{{{"Wood", 10}, {"Metal", 15}, {"Wood", -3}}},
         R"({"data":[{"key":"Wood","price":10},{"key":"Metal","price":15},{"key":"Wood","price":-3}]})"},
        {{{{"a\"b\\c", 2147483647}}}, R"({"data":[{"key":"a\"b\\c","price":2147483647}]})"},
        {{{{"Wood", -2147483647 - 1}, {"Metal", 0}}},
         R"({"data":[{"key":"Wood","price":-2147483648},{"key":"Metal","price":0}]})"},
    };
    for (const auto& c : cases) {
        // The text is compared as a whole, so member order and the lack of white space are fixed
        // along with the values.
        EXPECT_EQ(StackSave::ToJson(c.data), c.text);
        const auto back = StackSave::FromJson(c.text, "test");
        // Stops the test before the empty result could be dereferenced on the next line.
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(*back, c.data) << c.text;
    }
}

TEST(StackSaveText, KeysAreWrittenAsTheJsonLibraryEscapesThem) {
    // Plain names take a shorter way than the library; every kind of key must come out the same.
    const std::string keys[] = {"",
                                "Wood",
                                "Box_Red 2",
                                "~!#$%&'()*+,-./:;<=>?@[]^`{|}",
                                "a\"b",
                                "back\\slash",
                                "tab\there",
                                std::string("nul\0in", 6),
                                "\x1f",
                                "\x7f",
                                "caf\xc3\xa9",
                                "bad \xff byte",
                                "\xe2\x82",
                                "emoji \xf0\x9f\x93\xa6"};
    // The list mixes plain names with quotes, control characters, valid UTF-8 and broken UTF-8.
    // The key with a NUL inside is built with its length, 6, since the text would otherwise end at
    // the NUL.
    for (const std::string& key : keys) {
        const std::string library = R"({"data":[{"key":)" +
                                    Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) +
                                    R"(,"price":5}]})";
        EXPECT_EQ(StackSave::ToJson({{{key, 5}}}), library) << key;
    }
}

// The kept text of a pile must be what writing the whole list out gives, after every addition at the
// end and every removal (first, middle, last, the only one, past the end), for keys that need escapes too.
TEST(StackSaveText, KeptTextIsTheWholeListWrittenOutAfterEveryChange) {
    const std::string keys[] = {"Wood", "Metal", "Gl\"ass", "Pl\\astic", "", "Tab\there", "Caf\xC3\xA9"};
    StackSaveText kept;
    // A plain list that receives the same changes; writing it out in full gives the expected text.
    StackSaveObject mirror;
    EXPECT_EQ(kept.Text(), StackSave::ToJson(mirror)) << "empty";
    // A fixed seed repeats the same 400 changes on every run, so the step number in a failure
    // message can be found again.
    std::uint32_t seed = 12345u;
    // The multiplication wraps round at 32 bits, which unsigned arithmetic permits. The low 8 bits
    // are dropped because they repeat with short periods in this kind of generator. n must not be
    // 0, as it is the divisor.
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 400; ++step) {
        const std::size_t n = mirror.data.size();
        const std::uint32_t op = next(10);
        // Half of the draws append. An empty list always appends, because otherwise next(0) would
        // divide by zero and n - 1 would wrap round.
        if (op < 5 || n == 0) {
            // Prices run from -1000 to 999, so the length of an entry varies, and with it the
            // place where the next one starts.
            const StackSaveData entry{keys[next(7)], static_cast<int>(next(2000)) - 1000};
            mirror.data.push_back(entry);
            kept.Append(entry);
        } else {
            // First, last, past the end, or anywhere.
            std::size_t at = next(static_cast<std::uint32_t>(n));
            if (op == 5) at = 0;
            if (op == 6) at = n - 1;
            // Gives n, n + 1 or n + 2, where n is the first index past the end.
            if (op == 7) at = n + next(3);
            // The mirror skips an index past the end, whereas kept is still asked to erase it and
            // must leave its text and its count alone.
            if (at < n) mirror.data.erase(mirror.data.begin() + static_cast<std::ptrdiff_t>(at));
            kept.Erase(at);
        }
        // Stops at the first difference, since the steps after it would fail as a consequence.
        ASSERT_EQ(kept.Text(), StackSave::ToJson(mirror)) << "step " << step;
        ASSERT_EQ(kept.Count(), mirror.data.size());
    }
    kept.Clear();
    EXPECT_EQ(kept.Text(), R"({"data":[]})");
    // An entry added after Clear must come out without a leading comma, as the first of a new
    // list.
    kept.Append({"Wood", 3});
    EXPECT_EQ(kept.Text(), R"({"data":[{"key":"Wood","price":3}]})");
}

TEST(StackSaveText, ReadsWhatOtherWritersProduce) {
    // White space, other member order and extra members do not matter to the reader.
    const auto back = StackSave::FromJson(
        R"( { "data" : [ { "price" : 7 , "key" : "Glass", "extra": true } ], "v": 2 } )", "t");
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->data.size(), 1u);
    EXPECT_EQ(back->data[0], (StackSaveData{"Glass", 7}));
}

TEST(StackSaveText, DamagedTextIsReportedAndKeepsTheEntriesBeforeTheDamage) {
    struct Case {
        const char* text;
        int restored;        // -1: nothing decoded at all
        const char* message; // part of the error line
    };
    // The first four texts fail as a whole; in the first, the complete Wood entry is lost too
    // because the closing brackets are missing. In the others the damage sits in one entry: with A
    // and B good and C out of range, 2 entries are kept. The two limit cases lie one above the
    // largest int and one below the smallest.
    const Case cases[] = {
        {R"({"data":[{"key":"Wood","price":1})", -1, "not valid JSON"},
        {R"([1, 2])", -1, "expected an object"},
        {R"({"items":[]})", -1, "data: missing"},
        {R"({"data":{"key":"Wood"}})", -1, "data: expected an array"},
        {R"({"data":[{"key":"Wood","price":1},7]})", 1, "data[1]: expected an object"},
        {R"({"data":[{"key":"Wood","price":1},{"price":2}]})", 1, "data[1].key: missing"},
        {R"({"data":[{"key":3,"price":2}]})", 0, "data[0].key: expected a string"},
        {R"({"data":[{"key":"Wood"}]})", 0, "data[0].price: missing"},
        {R"({"data":[{"key":"Wood","price":"10"}]})", 0, "data[0].price: expected a whole number"},
        {R"({"data":[{"key":"Wood","price":1.5}]})", 0, "data[0].price: expected a whole number"},
        {R"({"data":[{"key":"Wood","price":2147483648}]})", 0, "data[0].price: out of range"},
        {R"({"data":[{"key":"Wood","price":-2147483649}]})", 0, "data[0].price: out of range"},
        {R"({"data":[{"key":"A","price":1},{"key":"B","price":2},{"key":"C","price":99999999999}]})", 2,
         "data[2].price: out of range"},
    };
    for (const auto& c : cases) {
        // A capture for each case, so that a message from an earlier text cannot satisfy the
        // check.
        LogCapture log;
        const auto back = StackSave::FromJson(c.text, "\"PlayerStack3\"");
        // No value and an empty list are different results: 0 restored means that the list was
        // found and its first entry was bad.
        if (c.restored < 0) {
            EXPECT_FALSE(back.has_value()) << c.text;
        } else {
            ASSERT_TRUE(back.has_value()) << c.text;
            EXPECT_EQ(static_cast<int>(back->data.size()), c.restored) << c.text;
        }
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.text << "\n" << log.Text();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "\"PlayerStack3\"")) << "the message names the save";
    }
}

TEST(StackSaveStore, WritesUnderTheLogicalKeyAndReadsBack) {
    stacking_testing::StackProject project;
    auto h = stacking_testing::MakeRunner(project.Root());
    h->Boot();
    EXPECT_FALSE(StackSave::Load("PlayerStack1").has_value()) << "a missing preference decodes to nothing";
    MyPrefs::SetString("PlayerStack1", "");
    EXPECT_FALSE(StackSave::Load("PlayerStack1").has_value()) << "an empty string decodes to nothing";

    StackSave::Save({{{"Metal", 22}, {"Wood", 10}}}, "PlayerStack1");
    // Read past MyPrefs to pin the real storage key, which is the logical key with
    // CarryFactoryKaldor in front. A change to it would orphan existing saves.
    EXPECT_EQ(PlayerPrefs::GetString("CarryFactoryKaldorPlayerStack1", ""),
              R"({"data":[{"key":"Metal","price":22},{"key":"Wood","price":10}]})");
    const auto back = StackSave::Load("PlayerStack1");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->data, (std::vector<StackSaveData>{{"Metal", 22}, {"Wood", 10}}));
}

} // namespace
