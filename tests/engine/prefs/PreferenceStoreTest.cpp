/*
 * Exercises the store on its own, over two kinds of backend, and through the static front that
 * forwards to a current store. A store takes its entries from Load when it is built, answers reads
 * from memory, and gathers changes until EndFrame, Flush or its destructor hands them to Persist
 * as one batch. A null backend leaves just the memory side, the recording backend shows the
 * batches themselves, and the shared memory backend carries values from one store to the next. The
 * front keeps one global pointer, which must be cleared when the store is destroyed.
 */
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

namespace {

// Keeps every batch it is given, to check what the store hands over per frame.
class RecordingBackend final : public IPreferenceBackend {
public:
    // The store reads this when it is constructed, so a test has to fill initial before that; the
    // single message lets it check that load messages are passed on.
    PreferenceLoadResult Load() override { return {initial, {"loaded"}}; }
    void Persist(PreferenceBatch batch) override { batches.push_back(std::move(batch)); }
    bool Flush() override {
        ++flushes;
        return true;
    }

    PreferenceMap initial;
    std::vector<PreferenceBatch> batches;
    int flushes = 0;
};

} // namespace

TEST(PreferenceStore, TypedReadsReturnValuesOrTheCallersDefault) {
    PreferenceStore store(nullptr);
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetInt("missing", -7), -7);
    EXPECT_EQ(store.GetFloat("missing"), 0.f);
    EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
    EXPECT_FALSE(store.HasKey("missing"));

    store.SetInt("i", std::numeric_limits<std::int32_t>::min());
    store.SetFloat("f", -0.25f);
    // The explicit length 3 keeps the zero byte and the "b"; a plain literal would stop after "a".
    store.SetString("s", std::string("a\0b", 3));
    EXPECT_EQ(store.GetInt("i", 1), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.GetFloat("f", 1.f), -0.25f);
    EXPECT_EQ(store.GetString("s", "x"), std::string("a\0b", 3));
    EXPECT_EQ(store.Count(), 3u);

    // A key of another type reads as missing for the other accessors.
    EXPECT_EQ(store.GetFloat("i", 9.f), 9.f);
    EXPECT_EQ(store.GetString("i", "d"), "d");
    EXPECT_EQ(store.GetInt("s", 4), 4);
    EXPECT_EQ(store.GetInt("f", 5), 5);
}

TEST(PreferenceStore, WritingAnotherTypeReplacesTheEntry) {
    PreferenceStore store(nullptr);
    store.SetInt("k", 1);
    store.SetFloat("k", 1.5f);
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetFloat("k"), 1.5f);
    store.SetString("k", "text");
    EXPECT_EQ(store.GetFloat("k", -1.f), -1.f);
    EXPECT_EQ(store.GetString("k"), "text");
    store.SetInt("k", 3);
    EXPECT_EQ(store.GetString("k", "none"), "none");
    EXPECT_EQ(store.GetInt("k"), 3);
    EXPECT_EQ(store.Count(), 1u);
}

TEST(PreferenceStore, DeleteKeyAndDeleteAll) {
    PreferenceStore store(nullptr);
    store.SetInt("a", 1);
    store.SetString("b", "two");
    store.SetFloat("c", 3.f);
    store.DeleteKey("b");
    store.DeleteKey("never-written");
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_EQ(store.GetString("b", "gone"), "gone");
    EXPECT_TRUE(store.HasKey("a"));
    store.DeleteAll();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.GetInt("a", -1), -1);
    store.SetInt("a", 5);
    EXPECT_EQ(store.GetInt("a"), 5);
}

TEST(PreferenceStore, EachFrameGoesToTheBackendAsOneBatch) {
    auto backend = std::make_shared<RecordingBackend>();
    backend->initial.insert_or_assign("old", PreferenceValue(std::int32_t{1}));
    PreferenceStore store(backend);
    EXPECT_EQ(store.GetInt("old"), 1);
    ASSERT_EQ(store.LoadMessages().size(), 1u);
    EXPECT_EQ(store.LoadMessages()[0], "loaded");

    store.SetInt("a", 1);
    store.SetFloat("b", 2.f);
    store.DeleteKey("old");
    EXPECT_TRUE(backend->batches.empty()) << "nothing goes out before the frame ends";
    store.EndFrame();
    ASSERT_EQ(backend->batches.size(), 1u);
    // Two writes and one removal make three entries: a deletion travels in the batch like a value.
    EXPECT_EQ(backend->batches[0].size(), 3u);

    store.EndFrame(); // a frame without changes
    EXPECT_EQ(backend->batches.size(), 1u);

    // Rewriting identical values is not a change; a new type or a new bit pattern is.
    store.SetInt("a", 1);
    store.SetFloat("b", 2.f);
    store.EndFrame();
    EXPECT_EQ(backend->batches.size(), 1u);
    // The value 1 is unchanged but its type is not, so "a" is the one entry of the second batch
    // while "b" is left out.
    store.SetFloat("a", 1.f);
    store.SetFloat("b", 2.f);
    store.EndFrame();
    ASSERT_EQ(backend->batches.size(), 2u);
    EXPECT_EQ(backend->batches[1].size(), 1u);
    store.SetFloat("z", 0.f);
    store.EndFrame();
    // 0.f and -0.f compare equal, so this counts as a change only when bits are compared; with
    // "nan" it makes the two entries of the fourth batch.
    store.SetFloat("z", -0.f);
    store.SetFloat("nan", std::nanf(""));
    store.EndFrame();
    ASSERT_EQ(backend->batches.size(), 4u);
    EXPECT_EQ(backend->batches[3].size(), 2u);

    // Whatever the frames did, applying the batches in order gives what the store holds.
    store.SetString("s", "x");
    // Wipes "s" from the same frame as well as the older keys, while "after", written later, must
    // survive: order inside a frame matters.
    store.DeleteAll();
    store.SetInt("after", 7);
    store.EndFrame();
    PreferenceMap replayed = backend->initial;
    for (const PreferenceBatch& b : backend->batches)
        ApplyPreferenceBatch(replayed, b);
    ASSERT_EQ(replayed.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(replayed.at("after")), 7);

    // Flush ends the open frame first.
    store.SetInt("late", 1);
    EXPECT_TRUE(store.Flush());
    // Four batches before the DeleteAll frame, one for it, and one for "late" make six.
    EXPECT_EQ(backend->batches.size(), 6u);
    EXPECT_EQ(backend->flushes, 1);
}

TEST(PreferenceStore, ASharedMemoryBackendCarriesValuesToTheNextStore) {
    auto backend = std::make_shared<MemoryPreferenceBackend>();
    {
        PreferenceStore first(backend);
        first.SetInt("level", 12);
        first.SetString("money", "123456789012345678901234567890");
        first.SetFloat("volume", 0.75f);
        first.SetInt("temp", 1);
        first.EndFrame();
        // "temp" already reached the backend with the first batch, so it is gone from the second
        // store only if this removal arrives too.
        first.DeleteKey("temp");
        // No EndFrame: destroying the store must still hand this over.
    }
    PreferenceStore second(backend);
    EXPECT_TRUE(second.LoadMessages().empty());
    EXPECT_EQ(second.GetInt("level"), 12);
    EXPECT_EQ(second.GetString("money"), "123456789012345678901234567890");
    EXPECT_EQ(second.GetFloat("volume"), 0.75f);
    EXPECT_FALSE(second.HasKey("temp"));
    EXPECT_EQ(second.Count(), 3u);
}

TEST(PlayerPrefs, WithoutAStoreReadsDefaultAndWritesAreDropped) {
    // The pointer is global, so it is cleared here rather than relying on what ran before.
    PlayerPrefs::SetCurrent(nullptr);
    PlayerPrefs::SetInt("k", 5);
    PlayerPrefs::SetString("s", "v");
    EXPECT_EQ(PlayerPrefs::GetInt("k", 3), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("k", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("s", "d"), "d");
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::DeleteKey("k");
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::Save());
}

TEST(PlayerPrefs, ForwardsToTheCurrentStoreUntilItIsDestroyed) {
    auto backend = std::make_shared<MemoryPreferenceBackend>();
    {
        PreferenceStore store(backend);
        PlayerPrefs::SetCurrent(&store);
        PlayerPrefs::SetInt("i", 4);
        PlayerPrefs::SetFloat("f", 0.5f);
        PlayerPrefs::SetString("s", "text");
        PlayerPrefs::SetInt("gone", 1);
        PlayerPrefs::DeleteKey("gone");
        EXPECT_EQ(store.GetInt("i"), 4);
        EXPECT_EQ(PlayerPrefs::GetInt("i"), 4);
        EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.5f);
        EXPECT_EQ(PlayerPrefs::GetString("s"), "text");
        EXPECT_TRUE(PlayerPrefs::HasKey("s"));
        EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
        EXPECT_TRUE(PlayerPrefs::Save());
        // Looks into the backend while the store is still open, so Save itself must have delivered
        // the value, not the destructor.
        EXPECT_EQ(std::get<std::int32_t>(backend->Entries().at("i")), 4);
        PlayerPrefs::DeleteAll();
        EXPECT_EQ(store.Count(), 0u);
    }
    // The store has left its scope without a call to SetCurrent; a pointer left behind here would
    // make the next read use a destroyed object.
    EXPECT_EQ(PlayerPrefs::Current(), nullptr);
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
}
