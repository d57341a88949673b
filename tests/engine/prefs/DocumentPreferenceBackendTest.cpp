// The one-document preference backend (the browser's saved game): what goes in comes back
// bit for bit, damaged documents are kept aside and never reused, a full storage is said once.
#include "engine/prefs/DocumentPreferenceBackend.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace engine;

namespace {

// The whole file works on this one slot. Set-aside copies live in the same storage under this name
// plus ".damaged-N", so the literals below must follow any change here.
constexpr const char* Slot = "CarryFactory.prefs";

// Builds a new backend and store over storage the caller keeps, so a second call stands for the
// next run of the game: only what reached the storage can come back.
std::unique_ptr<PreferenceStore> Open(const std::shared_ptr<MemoryDocumentStorage>& storage) {
    return std::make_unique<PreferenceStore>(std::make_shared<DocumentPreferenceBackend>(storage, Slot));
}

// Lets floats be compared by bit pattern, since -0.f == 0.f is true and would hide a lost sign.
// memcpy is the defined way to read the bits.
std::uint32_t Bits(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(DocumentPreferenceBackend, EveryTypeSurvivesAReopenExactly) {
    auto storage = std::make_shared<MemoryDocumentStorage>();
    const float floats[] = {0.1f,
                            -0.f,
                            3.4028235e38f,
                            1e-45f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    {
        auto store = Open(storage);
        store->SetInt("min", std::numeric_limits<std::int32_t>::min());
        store->SetInt("max", std::numeric_limits<std::int32_t>::max());
        for (std::size_t i = 0; i < std::size(floats); ++i)
            store->SetFloat("f" + std::to_string(i), floats[i]);
        // Thirty digits fit neither a 64-bit integer nor a double exactly, so a round trip through
        // a number would change the text.
        store->SetString("money", "123456789012345678901234567890");
        store->SetString("text", "quote \" backslash \\ newline \n ünïcode");
        store->SetString("empty", "");
        // The key goes out with the first batch and its removal with the second, so the document
        // has to be rewritten without it rather than just never receive it.
        store->SetInt("gone", 1);
        store->EndFrame();
        store->DeleteKey("gone");
        store->EndFrame();
        EXPECT_EQ(storage->Slots().size(), 1u) << "one document, rewritten per batch";
    }
    auto store = Open(storage);
    EXPECT_TRUE(store->LoadMessages().empty());
    EXPECT_EQ(store->GetInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store->GetInt("max"), std::numeric_limits<std::int32_t>::max());
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        // The default 42 is not among the floats, so a missing key fails each comparison, the NaN
        // one included.
        const float back = store->GetFloat("f" + std::to_string(i), 42.f);
        if (std::isnan(floats[i]))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(Bits(back), Bits(floats[i])) << i;
    }
    EXPECT_EQ(store->GetString("money"), "123456789012345678901234567890");
    EXPECT_EQ(store->GetString("text"), "quote \" backslash \\ newline \n ünïcode");
    // HasKey is needed here: GetString would return "" for a missing key as well.
    EXPECT_TRUE(store->HasKey("empty"));
    EXPECT_FALSE(store->HasKey("gone"));
}

TEST(DocumentPreferenceBackend, ADamagedDocumentIsSetAsideAndTheRunStartsEmpty) {
    // Texts stored as the document, each with a part of the message expected for it. The first
    // lacks its closing braces; 4294967296 is 2^32, too big for a 32-bit integer, and 1e300 is a
    // valid double beyond the float maximum of about 3.4e38.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"{\"format\": 1, \"entries\": {\"a\": [\"i\", 1]", "not JSON"},
        {"", "not JSON"},
        {"[1, 2]", "no format number"},
        {"{\"format\": 2, \"entries\": {}}", "format 2"},
        {"{\"format\": 1}", "no \"entries\" object"},
        {"{\"format\": 1, \"entries\": {\"a\": 5}}", "entry \"a\": expected [type, value]"},
        {"{\"format\": 1, \"entries\": {\"a\": [\"i\", 4294967296]}}", "outside the 32-bit range"},
        {"{\"format\": 1, \"entries\": {\"a\": [\"i\", 1.5]}}", "entry \"a\""},
        {"{\"format\": 1, \"entries\": {\"a\": [\"f\", 1e300]}}", "outside the float range"},
        {"{\"format\": 1, \"entries\": {\"a\": [\"f\", \"Infinity\"]}}", "entry \"a\""},
        {"{\"format\": 1, \"entries\": {\"a\": [\"x\", 1]}}", "type \"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto storage = std::make_shared<MemoryDocumentStorage>();
        storage->Write(Slot, c.text);
        storage->Write(std::string(Slot) + ".damaged-1", "an older one");
        // Has to exist before the store is opened, or the error checked below would be logged
        // before anything listens.
        LogCapture log;
        auto store = Open(storage);
        ASSERT_EQ(store->LoadMessages().size(), 1u);
        EXPECT_NE(store->LoadMessages()[0].find(c.reason), std::string::npos) << store->LoadMessages()[0];
        EXPECT_TRUE(log.Contains(LogLevel::Error, "set aside as \"CarryFactory.prefs.damaged-2\""));
        EXPECT_EQ(store->Count(), 0u);
        EXPECT_EQ(*storage->Read(std::string(Slot) + ".damaged-2"), c.text) << "kept as it was";
        EXPECT_EQ(*storage->Read(std::string(Slot) + ".damaged-1"), "an older one") << "never overwritten";
        EXPECT_FALSE(storage->Read(Slot)) << "not reused";

        store->SetInt("Level", 2);
        store->EndFrame();
        EXPECT_EQ(Open(storage)->GetInt("Level"), 2) << "the fresh start saves normally";
    }
}

TEST(DocumentPreferenceBackend, AFullStorageIsReportedOnceAndTheGamePlaysOnFromMemory) {
    auto storage = std::make_shared<MemoryDocumentStorage>();
    {
        auto store = Open(storage);
        store->SetInt("Level", 1);
        store->EndFrame();
    }
    storage->SetQuota(60); // enough for the small document only
    auto store = Open(storage);
    LogCapture log;
    for (int frame = 0; frame < 5; ++frame) {
        // Each value alone is longer than the quota of 60 and differs from the last, from 100
        // nines to 104, so each of the five frames has a change to write and fails.
        store->SetString("Money", std::string(100 + frame, '9'));
        store->EndFrame();
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "said once, not once per frame";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Storage is full"));
    EXPECT_EQ(store->GetString("Money"), std::string(104, '9')) << "the run keeps its values";
    EXPECT_FALSE(store->Flush());
    EXPECT_EQ(Open(storage)->GetInt("Level"), 1) << "the last document that fitted is intact";

    storage->SetQuota(0); // space again (the player cleared some)
    // Nothing was set since the failed frames, so the value read back next shows that the unsaved
    // changes were kept for another try.
    EXPECT_TRUE(store->Flush());
    EXPECT_EQ(Open(storage)->GetString("Money"), std::string(104, '9'));
}

} // namespace
