/*
 * Runs the SQLite backend against real files in temporary folders and checks what is on disk after
 * restarts, a kill, damage, locks and a failed commit. A test usually writes through a
 * PreferenceStore, lets it go out of scope so the last changes are handed over and the file is
 * closed, then opens the folder again and compares. RawExec and RawQuery use connections of their
 * own, so they see committed state rather than the store's memory. One backend at a time can use a
 * folder, so a store must be gone before the next one can read what it saved.
 */
#include "engine/backends/sqlite/SqlitePreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"

#include "engine/prefs/PrefsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;
using prefs_test::RawExec;
using prefs_test::RawQuery;
using prefs_test::ReadFile;
using prefs_test::TempDir;
using prefs_test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Uses the backend's default commit spacing. A test that needs to ask the backend itself keeps the
// pointer; otherwise the backend lives as long as the store that was given it.
std::shared_ptr<SqlitePreferenceBackend> OpenBackend(const fs::path& dir) {
    return std::make_shared<SqlitePreferenceBackend>(dir);
}

// Prefix followed by a number. (Built by appending: `"literal" + std::string`
// trips a false -Wrestrict warning in GCC 12's optimised builds.)
std::string Numbered(const char* prefix, int n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

// The -wal and .damaged-N names in the tests are spelled out as "prefs.sqlite3", so they must
// agree with kFileName.
fs::path DbFile(const fs::path& dir) {
    return dir / SqlitePreferenceBackend::kFileName;
}

bool AnyMessageContains(const std::vector<std::string>& messages, const std::string& text) {
    for (const std::string& m : messages)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& messages) {
    std::string all;
    for (const std::string& m : messages)
        all += m + "\n";
    return all;
}

} // namespace

TEST(SqlitePreferences, ValuesSurviveARestart) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "nested" / "saves"; // created on open
    // 5 letters, a zero, 4 letters, the 0xff byte and 4 more characters make 15; the count is
    // needed because the constructor would otherwise stop at the zero.
    const std::string binary("bytes\0with\xff nul", 15);
    {
        PreferenceStore store(OpenBackend(dir));
        EXPECT_TRUE(store.LoadMessages().empty()) << Joined(store.LoadMessages());
        store.SetInt("max", std::numeric_limits<std::int32_t>::max());
        store.SetInt("min", std::numeric_limits<std::int32_t>::min());
        store.SetFloat("small", 1e-38f);
        store.SetFloat("negzero", -0.f);
        store.SetFloat("inf", -std::numeric_limits<float>::infinity());
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetString("empty", "");
        store.SetString("utf8", "Zoë ✓ 日本");
        store.SetString("binary", binary);
        store.SetString("", "empty key");
        store.SetInt("retyped", 1);
        store.EndFrame();
        // The integer already went out with the frame before, so the row must change both type and
        // value, and the old integer must not be readable later.
        store.SetString("retyped", "now text");
        store.SetInt("deleted", 3);
        store.EndFrame();
        store.DeleteKey("deleted");
        EXPECT_TRUE(store.Flush());
        // Flushed means committed: another connection sees it while the store is open.
        EXPECT_EQ(RawQuery(DbFile(dir), "SELECT value FROM prefs WHERE key = 'retyped'"), "now text");
        EXPECT_EQ(RawQuery(DbFile(dir), "SELECT count(*) FROM prefs WHERE key = 'deleted'"), "0");
        store.SetInt("unflushed", 9); // handed over by the destructor
    }
    EXPECT_EQ(RawQuery(DbFile(dir), "SELECT value FROM metadata WHERE key = 'format_version'"), "1");
    // WAL mode is stored in the database file, so a new connection reports it without having set
    // it.
    EXPECT_EQ(RawQuery(DbFile(dir), "PRAGMA journal_mode"), "wal");

    PreferenceStore store(OpenBackend(dir));
    EXPECT_TRUE(store.LoadMessages().empty()) << Joined(store.LoadMessages());
    // Eleven keys from the flushed part that were not deleted, the empty key among them, plus
    // "unflushed".
    EXPECT_EQ(store.Count(), 12u);
    EXPECT_EQ(store.GetInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.GetInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.GetFloat("small"), 1e-38f);
    // -0.f equals 0.f, so the sign bit is checked, and the default 1.f makes a missing key fail.
    EXPECT_TRUE(std::signbit(store.GetFloat("negzero", 1.f)));
    EXPECT_EQ(store.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(store.GetFloat("nan")));
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.GetString("empty", "x"), "");
    EXPECT_EQ(store.GetString("utf8"), "Zoë ✓ 日本");
    EXPECT_EQ(store.GetString("binary"), binary);
    EXPECT_EQ(store.GetString(""), "empty key");
    EXPECT_EQ(store.GetString("retyped"), "now text");
    EXPECT_EQ(store.GetInt("retyped", -1), -1);
    EXPECT_FALSE(store.HasKey("deleted"));
    EXPECT_EQ(store.GetInt("unflushed"), 9);

    store.DeleteAll();
    store.SetInt("after-reset", 1);
    EXPECT_TRUE(store.Flush());
    // group_concat joins the keys into one text, so a row that outlived DeleteAll would show up
    // beside "after-reset".
    EXPECT_EQ(RawQuery(DbFile(dir), "SELECT group_concat(key) FROM prefs"), "after-reset");
}

// A spacing far longer than any test: a Flush, a Load and the shutdown that
// waited for it would hang here, and a batch left waiting for it would be missing.
TEST(SqlitePreferences, FlushLoadAndShutdownDoNotWaitOutTheCommitSpacing) {
    TempDir tmp;
    {
        PreferenceStore store(std::make_shared<SqlitePreferenceBackend>(tmp.path(), std::chrono::hours(1)));
        for (int frame = 1; frame <= 3; ++frame) {
            store.SetInt("frame", frame);
            store.SetInt(Numbered("new", frame), frame);
            store.EndFrame(); // the first commits at once, the others wait behind the spacing
        }
        EXPECT_TRUE(store.Flush());
        EXPECT_EQ(RawQuery(DbFile(tmp.path()), "SELECT value FROM prefs WHERE key = 'frame'"), "3");
        // "frame" and new1 to new3: the waiting batches arrive in full, not just the latest.
        EXPECT_EQ(RawQuery(DbFile(tmp.path()), "SELECT count(*) FROM prefs"), "4");
        store.SetInt("frame", 4);
        EXPECT_TRUE(store.Flush()); // a commit right after the last one
        EXPECT_EQ(RawQuery(DbFile(tmp.path()), "SELECT value FROM prefs WHERE key = 'frame'"), "4");
        store.SetInt("frame", 5);
        // Two kinds of leftovers now meet the destructor: a batch handed over but perhaps still
        // behind the one-hour spacing, and a change whose frame was never ended.
        store.EndFrame();
        store.SetInt("unflushed", 6); // handed over by the destructor
    }
    PreferenceStore store(OpenBackend(tmp.path()));
    EXPECT_TRUE(store.LoadMessages().empty()) << Joined(store.LoadMessages());
    EXPECT_EQ(store.GetInt("frame"), 5);
    EXPECT_EQ(store.GetInt("unflushed"), 6);
    EXPECT_EQ(store.Count(), 5u);
}

// Removed keys leave free pages behind; a file that is mostly free space is rebuilt on the way
// out, and what it holds is untouched by that.
TEST(SqlitePreferences, AFileLeftMostlyFreeIsCompactedAtClose) {
    TempDir tmp;
    const std::string filler(1000, 'x');
    {
        PreferenceStore store(OpenBackend(tmp.path()));
        // 200 values of 1000 bytes need at least 49 pages of 4 KB, which the deletions below then
        // free for the most part.
        for (int i = 0; i < 200; ++i)
            store.SetString(Numbered("level", i), filler);
        store.SetInt("kept", 7);
        EXPECT_TRUE(store.Flush());
        // One row from the middle stays, so the rebuild has live data to carry over besides
        // "kept".
        for (int i = 0; i < 200; ++i)
            if (i != 123) store.DeleteKey(Numbered("level", i));
        EXPECT_TRUE(store.Flush());
        // Proves that the free pages were there before closing; without it the zero below would
        // say nothing.
        EXPECT_GT(std::stoi(RawQuery(DbFile(tmp.path()), "PRAGMA freelist_count")), 40);
    }
    EXPECT_EQ(RawQuery(DbFile(tmp.path()), "PRAGMA freelist_count"), "0");
    // Eight pages of 4 KB, against some 200 KB of text before the deletions.
    EXPECT_LT(fs::file_size(DbFile(tmp.path())), 32u * 1024u);
    EXPECT_EQ(RawQuery(DbFile(tmp.path()), "PRAGMA integrity_check"), "ok");
    PreferenceStore store(OpenBackend(tmp.path()));
    EXPECT_TRUE(store.LoadMessages().empty()) << Joined(store.LoadMessages());
    EXPECT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.GetString("level123"), filler);
    EXPECT_EQ(store.GetInt("kept"), 7);
}

TEST(SqlitePreferences, TheWalIsCheckpointedAsItGrows) {
    TempDir tmp;
    const fs::path wal = tmp.path() / "prefs.sqlite3-wal";
    const std::string filler(1000, 'x');
    {
        PreferenceStore store(OpenBackend(tmp.path()));
        // About 5 pages per commit, 2000 in all: many times the checkpoint threshold.
        std::uintmax_t largest = 0;
        for (int frame = 0; frame < 400; ++frame) {
            // The frame number ends each value, so all twenty rows really change; an identical
            // value would not be written again.
            for (int k = 0; k < 20; ++k)
                store.SetString(Numbered("key", k), filler + std::to_string(frame));
            // Flushing per frame keeps the commits apart, so frames cannot be merged and the WAL
            // grows step by step.
            ASSERT_TRUE(store.Flush());
            largest = std::max(largest, fs::file_size(wal));
        }
        // A checkpoint after 128 pages (so at most one commit more than that), and the WAL
        // written again from its start after it.
        EXPECT_LT(largest, (128u + 16u) * 4120u) << "the WAL should have been checkpointed and reused";
        // Another connection reads the committed state out of a WAL that has gone round many times.
        EXPECT_EQ(RawQuery(DbFile(tmp.path()), "SELECT value FROM prefs WHERE key = 'key19'"),
                  filler + "399");
    }
    EXPECT_FALSE(fs::exists(wal)) << "closing copies the WAL back and removes it";
    PreferenceStore store(OpenBackend(tmp.path()));
    EXPECT_EQ(store.Count(), 20u);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(store.GetString(Numbered("key", k)), filler + "399") << k;
}

// Another program reading the file while the game saves keeps its view, and holds the WAL
// back from being copied; once it is done the WAL goes back to its usual size.
TEST(SqlitePreferences, AReaderHoldingTheWalOnlyDelaysTheCheckpoint) {
    TempDir tmp;
    const fs::path wal = tmp.path() / "prefs.sqlite3-wal";
    const std::string filler(1000, 'x');
    PreferenceStore store(OpenBackend(tmp.path()));
    // Rewrites the twenty keys for each frame from "from" up to but not including "to". A failing
    // ASSERT inside leaves the lambda alone; the test itself goes on.
    const auto writeFrames = [&](int from, int to) {
        for (int frame = from; frame < to; ++frame) {
            for (int k = 0; k < 20; ++k)
                store.SetString(Numbered("key", k), filler + std::to_string(frame));
            ASSERT_TRUE(store.Flush());
        }
    };
    writeFrames(0, 1);

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DbFile(tmp.path()).c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Finalizing the statement does not end the reader's view, since the explicit transaction
    // around it holds it until COMMIT.
    const auto readKey0 = [&] {
        sqlite3_stmt* s = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(reader, "SELECT value FROM prefs WHERE key = 'key0'", -1, &s, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return value;
    };
    // A plain BEGIN takes no view yet; the first SELECT does. The read below must therefore come
    // before the next frames are written.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(readKey0(), filler + "0");

    writeFrames(1, 250); // about 1,250 pages while the reader holds its view
    EXPECT_EQ(readKey0(), filler + "0") << "the reader keeps the state it started with";
    // 249 frames of about 5 pages make some 1,245, so at least 1000 WAL frames must have piled up.
    EXPECT_GT(fs::file_size(wal), 1000u * 4120u) << "nothing after the reader's view could be copied";
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(readKey0(), filler + "249");
    sqlite3_close(reader);

    // Fifty more frames bring about 250 pages, past the 128-page threshold, so with the reader
    // gone a full checkpoint can happen and the WAL can start over.
    writeFrames(250, 300);
    // 4 x 128 x 4120 is about 2.1 million bytes, roughly half of what the file had to exceed while
    // the reader was there.
    EXPECT_LE(fs::file_size(wal), 4u * 128u * 4120u) << "the WAL is cut back once it starts over";
    EXPECT_EQ(RawQuery(DbFile(tmp.path()), "SELECT value FROM prefs WHERE key = 'key19'"), filler + "299");
}

// A child process writes frames and is killed while its writer thread is busy.
// Every frame f sets "k0".."k7" and "f" to f, "s" to the text of f, and adds the
// key "new<f>". Batches are atomic and committed in order, so the reopened file
// must hold exactly the state after some frame F: all counters equal to F and
// "new<g>" present for exactly g <= F. F is at least the last flushed frame.
TEST(SqlitePreferences, AKilledWriterLeavesTheStateOfAWholeFrame) {
    // The frame found on disk must not be below the flushed one. The second signal comes 300
    // frames later, when batches are likely still queued, and the maximum is high enough that the
    // child should still be writing when it is killed.
    constexpr int kFlushedFrames = 100;
    constexpr int kSecondSignal = 400;
    constexpr int kMaxFrames = 100000;
    TempDir tmp;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);

    // The test has no backend open at this point, so the child inherits no SQLite connection, lock
    // or writer thread from it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        {
            PreferenceStore store(OpenBackend(tmp.path()));
            // _exit ends the child at once, without running the copied test framework on the way
            // out; the code tells which step failed.
            if (!store.LoadMessages().empty()) _exit(2);
            for (int frame = 1; frame <= kMaxFrames; ++frame) {
                for (int k = 0; k < 8; ++k)
                    store.SetInt(Numbered("k", k), frame);
                store.SetFloat("f", static_cast<float>(frame));
                store.SetString("s", std::to_string(frame));
                store.SetInt(Numbered("new", frame), frame);
                // Apart from the flushed one, frames are just handed over here, so the kill can
                // strike between or inside commits.
                store.EndFrame();
                if (frame == kFlushedFrames) {
                    if (!store.Flush()) _exit(3);
                    const char flushed = 'F';
                    if (write(pipeFds[1], &flushed, 1) != 1) _exit(4);
                }
                if (frame == kSecondSignal) {
                    const char busy = 'B';
                    if (write(pipeFds[1], &busy, 1) != 1) _exit(4);
                }
            }
        }
        _exit(5); // never killed: the parent checks for the signal
    }

    // While the parent holds the write end, a read would block forever if the child died early;
    // with it closed the read returns 0 and the test fails at once.
    close(pipeFds[1]);
    char signal1 = 0, signal2 = 0;
    ASSERT_EQ(read(pipeFds[0], &signal1, 1), 1) << "child stopped before flushing";
    ASSERT_EQ(signal1, 'F');
    ASSERT_EQ(read(pipeFds[0], &signal2, 1), 1);
    ASSERT_EQ(signal2, 'B');
    // SIGKILL cannot be caught, so no destructor runs and nothing pending is flushed.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, and with it its hold on the folder, before the file is
    // opened again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exit status " << status;

    PreferenceStore store(OpenBackend(tmp.path()));
    EXPECT_TRUE(store.LoadMessages().empty()) << Joined(store.LoadMessages());
    const int frame = store.GetInt("k0", -1);
    ASSERT_GE(frame, kFlushedFrames);
    RecordProperty("frame_on_disk", frame);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(store.GetInt(Numbered("k", k), -1), frame) << k;
    // A float holds whole numbers exactly up to 2^24, well above kMaxFrames, so equality is exact
    // here.
    EXPECT_EQ(store.GetFloat("f", -1.f), static_cast<float>(frame));
    EXPECT_EQ(store.GetString("s"), std::to_string(frame));
    for (int g = 1; g <= frame; ++g)
        ASSERT_EQ(store.GetInt(Numbered("new", g), -1), g) << g;
    EXPECT_FALSE(store.HasKey(Numbered("new", frame + 1)));
    // Ten fixed keys, k0 to k7, "f" and "s", plus one "new" key per frame.
    EXPECT_EQ(store.Count(), static_cast<std::size_t>(10 + frame));
    // Opening after a kill is normal recovery, not damage, so no file may have been set aside.
    for (const auto& entry : fs::directory_iterator(tmp.path()))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
}

namespace {

// Creates a valid preference file holding a few entries, closed and checkpointed.
void MakeValidFile(const fs::path& dir, int entries = 3) {
    // No Flush is needed: the store is destroyed on return, which hands over the rows and closes
    // the file.
    PreferenceStore store(OpenBackend(dir));
    for (int i = 0; i < entries; ++i)
        store.SetString(Numbered("key", i), std::string(100, 'v'));
}

// One way to spoil a folder. damage gets an empty folder and must leave a non-empty file at
// DbFile, or the test stops before opening it.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path& dir)> damage;
    const char* expected; // part of the message
};

} // namespace

TEST(SqlitePreferences, ADamagedFileIsReportedAndSetAside) {
    const DamageCase cases[] = {
        {"garbage", [](const fs::path& dir) { WriteFile(DbFile(dir), std::string(5000, 'G')); },
         "file is not a database"},
        {"format version missing",
         [](const fs::path& dir) {
             MakeValidFile(dir);
             // Just the rows go; the table stays, so it is the missing version that is reported
             // and not a missing table.
             RawExec(DbFile(dir), "DELETE FROM metadata");
         },
         "no format version"},
        {"format version not a number",
         [](const fs::path& dir) {
             MakeValidFile(dir);
             RawExec(DbFile(dir), "UPDATE metadata SET value = 'one'");
         },
         "format version is not a number"},
        {"some other database",
         [](const fs::path& dir) { RawExec(DbFile(dir), "CREATE TABLE scores(name TEXT, points INTEGER)"); },
         "does not have the preference tables"},
        {"wrong columns",
         [](const fs::path& dir) {
             // The version row is valid, so the check gets as far as the columns, where prefs has
             // "data" in place of "value".
             RawExec(DbFile(dir), "CREATE TABLE metadata(key TEXT PRIMARY KEY, value);"
                                  "INSERT INTO metadata VALUES('format_version', 1);"
                                  "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, data);");
         },
         "unexpected table layout"},
        {"index does not match table",
         [](const fs::path& dir) {
             // Header, version and table layout stay valid in this case; the fault shows only when
             // the indexes are compared with the tables.
             MakeValidFile(dir);
             // Point the key index of prefs at the metadata table's index.
             RawExec(DbFile(dir), "PRAGMA writable_schema = ON;"
                                  "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master "
                                  "WHERE name = 'sqlite_autoindex_metadata_1') "
                                  "WHERE name = 'sqlite_autoindex_prefs_1';");
         },
         "integrity check failed"},
        {"truncated",
         [](const fs::path& dir) {
             // 200 rows of 100 bytes spread over several pages, so half the file still starts with
             // a valid header but lacks pages it refers to.
             MakeValidFile(dir, 200);
             const std::string bytes = ReadFile(DbFile(dir));
             WriteFile(DbFile(dir), bytes.substr(0, bytes.size() / 2));
         },
         "is damaged"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        c.damage(tmp.path());
        // Read after the damage and before the store opens, since opening moves the file away.
        const std::string original = ReadFile(DbFile(tmp.path()));
        ASSERT_FALSE(original.empty());
        const fs::path aside = tmp.path() / "prefs.sqlite3.damaged-1";
        {
            PreferenceStore store(OpenBackend(tmp.path()));
            const auto& messages = store.LoadMessages();
            ASSERT_EQ(messages.size(), 1u) << Joined(messages);
            EXPECT_TRUE(AnyMessageContains(messages, DbFile(tmp.path()).string())) << messages[0];
            EXPECT_TRUE(AnyMessageContains(messages, c.expected)) << messages[0];
            EXPECT_TRUE(AnyMessageContains(messages, aside.string())) << messages[0];
            EXPECT_TRUE(ReadFile(aside) == original) << "the set-aside file must be kept as it was";
            EXPECT_EQ(store.Count(), 0u);
            store.SetInt("fresh", 1);
            EXPECT_TRUE(store.Flush());
        }
        PreferenceStore reopened(OpenBackend(tmp.path()));
        EXPECT_TRUE(reopened.LoadMessages().empty()) << Joined(reopened.LoadMessages());
        EXPECT_EQ(reopened.GetInt("fresh"), 1);
        EXPECT_EQ(reopened.Count(), 1u);
        EXPECT_TRUE(ReadFile(aside) == original);
    }
}

TEST(SqlitePreferences, SetAsideFilesKeepTheirWalAndAreNeverOverwritten) {
    TempDir tmp;
    const fs::path db = DbFile(tmp.path());
    WriteFile(db, "first damaged file");
    // A WAL belongs to its database; left behind, it would lie next to the new file, so it must
    // move under the same number.
    WriteFile(tmp.path() / "prefs.sqlite3-wal", "its wal");
    { PreferenceStore store(OpenBackend(tmp.path())); }
    // Replaces the valid database the first open created, so the second damage meets damaged-1
    // already in place.
    WriteFile(db, "second damaged file");
    { PreferenceStore store(OpenBackend(tmp.path())); }

    EXPECT_EQ(ReadFile(tmp.path() / "prefs.sqlite3.damaged-1"), "first damaged file");
    EXPECT_EQ(ReadFile(tmp.path() / "prefs.sqlite3.damaged-1-wal"), "its wal");
    EXPECT_EQ(ReadFile(tmp.path() / "prefs.sqlite3.damaged-2"), "second damaged file");
    EXPECT_FALSE(fs::exists(tmp.path() / "prefs.sqlite3.damaged-3"));
    PreferenceStore store(OpenBackend(tmp.path()));
    EXPECT_TRUE(store.LoadMessages().empty()) << Joined(store.LoadMessages());
}

TEST(SqlitePreferences, UnreadableRowsAreSkippedByNameAndLeftInTheFile) {
    TempDir tmp;
    {
        PreferenceStore store(OpenBackend(tmp.path()));
        store.SetInt("good-int", 42);
        store.SetString("good-text", "fine");
    }
    // Eight rows put in without the store, seven of them unreadable. 1099511627776 is 2^40, too
    // large for 32 bits, and one row even has a blob as its key. The last is accepted: an integer
    // in a float row is read as 3.0.
    RawExec(DbFile(tmp.path()), "INSERT INTO prefs(key, type, value) VALUES"
                                "('text-as-int', 1, 'abc'),"
                                "('too-big', 1, 1099511627776),"
                                "('null-float', 2, NULL),"
                                "('blob-text', 3, x'00ff'),"
                                "('odd-type', 9, 1),"
                                "('huge-float', 2, 1e300),"
                                "(x'626c6f626b6579', 1, 5),"
                                "('int-as-float', 2, 3);");
    const char* const skipped[] = {"\"text-as-int\"", "\"too-big\"",    "\"null-float\"", "\"blob-text\"",
                                   "\"odd-type\"",    "\"huge-float\"", "\"blobkey\""};
    {
        PreferenceStore store(OpenBackend(tmp.path()));
        const auto& messages = store.LoadMessages();
        EXPECT_EQ(messages.size(), std::size(skipped)) << Joined(messages);
        for (const char* key : skipped)
            EXPECT_TRUE(AnyMessageContains(messages, key)) << key;
        EXPECT_TRUE(AnyMessageContains(messages, DbFile(tmp.path()).string()));
        // Two good rows and "int-as-float".
        EXPECT_EQ(store.Count(), 3u);
        EXPECT_EQ(store.GetInt("good-int"), 42);
        EXPECT_EQ(store.GetString("good-text"), "fine");
        EXPECT_EQ(store.GetFloat("int-as-float"), 3.f);
        EXPECT_FALSE(store.HasKey("text-as-int"));
        store.SetInt("text-as-int", 7); // a write replaces the unreadable row
    }
    // Two rows from the store and eight inserted ones: skipped rows stay, and the write replaced
    // its row instead of adding an eleventh.
    EXPECT_EQ(RawQuery(DbFile(tmp.path()), "SELECT count(*) FROM prefs"), "10");
    PreferenceStore store(OpenBackend(tmp.path()));
    // Six of the seven complaints remain, as the rewritten row can now be read.
    EXPECT_EQ(store.LoadMessages().size(), std::size(skipped) - 1) << Joined(store.LoadMessages());
    EXPECT_EQ(store.GetInt("text-as-int"), 7);
}

TEST(SqlitePreferences, AnUnusableLocationIsReportedAndLeftAlone) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& tmp)> prepare; // returns the folder to open
        std::function<fs::path(const fs::path& tmp)> named;   // the path the message must name
    };
    const Case cases[] = {
        {"folder is a file",
         [](const fs::path& t) {
             WriteFile(t / "blocker", "not a folder");
             return t / "blocker";
         },
         [](const fs::path& t) { return t / "blocker"; }},
        {"file is a folder",
         [](const fs::path& t) {
             fs::create_directories(t / "prefs.sqlite3" / "inside");
             return t;
         },
         [](const fs::path& t) { return t / "prefs.sqlite3"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path dir = c.prepare(tmp.path());
        auto backend = OpenBackend(dir);
        EXPECT_FALSE(backend->IsPersistent());
        PreferenceStore store(backend);
        ASSERT_EQ(store.LoadMessages().size(), 1u) << Joined(store.LoadMessages());
        EXPECT_TRUE(AnyMessageContains(store.LoadMessages(), c.named(tmp.path()).string()))
            << store.LoadMessages()[0];
        EXPECT_TRUE(AnyMessageContains(store.LoadMessages(), "will not be saved"));
        store.SetInt("k", 1); // the session goes on from memory
        EXPECT_EQ(store.GetInt("k"), 1);
        EXPECT_FALSE(store.Flush());
        // A bad location is not a damaged file, so nothing may be renamed.
        EXPECT_FALSE(fs::exists(tmp.path() / "prefs.sqlite3.damaged-1"));
    }
}

TEST(SqlitePreferences, AFileFromANewerVersionIsRefusedAndKeptAsItIs) {
    TempDir tmp;
    MakeValidFile(tmp.path());
    // One above the format version 1 that a new file gets, as the restart test checks.
    RawExec(DbFile(tmp.path()), "UPDATE metadata SET value = 2 WHERE key = 'format_version'");
    const std::string original = ReadFile(DbFile(tmp.path()));
    {
        auto backend = OpenBackend(tmp.path());
        EXPECT_FALSE(backend->IsPersistent());
        EXPECT_FALSE(backend->Available());
        PreferenceStore store(backend);
        ASSERT_EQ(store.LoadMessages().size(), 1u) << Joined(store.LoadMessages());
        EXPECT_TRUE(AnyMessageContains(store.LoadMessages(), "newer version of the game: format version 2"));
        EXPECT_TRUE(AnyMessageContains(store.LoadMessages(), "left as it is"));
        store.SetInt("k", 1);
        EXPECT_FALSE(store.Flush());
    }
    for (const auto& entry : fs::directory_iterator(tmp.path()))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    EXPECT_TRUE(ReadFile(DbFile(tmp.path())) == original) << "the newer game's progress is untouched";
}

TEST(SqlitePreferences, OnlyOneBackendAtATimeUsesAFolder) {
    TempDir tmp;
    {
        auto first = OpenBackend(tmp.path());
        ASSERT_TRUE(first->IsPersistent());
        // The test keeps "first" beside the store, so the lock is released when both are gone at
        // the end of the scope.
        PreferenceStore one(first);
        one.SetInt("first", 1);
        ASSERT_TRUE(one.Flush());

        auto second = OpenBackend(tmp.path());
        EXPECT_FALSE(second->Available());
        // Tells a locked folder apart from other reasons for not being available; the holder
        // itself must not report it.
        EXPECT_TRUE(second->InUseElsewhere());
        EXPECT_FALSE(first->InUseElsewhere());
        PreferenceStore two(second);
        EXPECT_TRUE(AnyMessageContains(two.LoadMessages(), "is in use by another running copy"))
            << Joined(two.LoadMessages());
        EXPECT_EQ(two.Count(), 0u) << "the second one reads nothing of the folder either";
        // Same key with another value: reading 1 after the reopen shows that this 99 never reached
        // the file.
        two.SetInt("first", 99);
        two.SetInt("second", 2);
        EXPECT_FALSE(two.Flush());
        one.SetInt("more", 3);
        EXPECT_TRUE(one.Flush());
    }
    // The lock goes with its backend; the next one opens the folder normally.
    auto next = OpenBackend(tmp.path());
    EXPECT_TRUE(next->IsPersistent());
    PreferenceStore store(next);
    EXPECT_TRUE(store.LoadMessages().empty()) << Joined(store.LoadMessages());
    EXPECT_EQ(store.GetInt("first"), 1);
    EXPECT_EQ(store.GetInt("more"), 3);
    EXPECT_FALSE(store.HasKey("second"));
}

TEST(SqlitePreferences, AFailedCommitIsReportedAndRetriedWithoutLosingChanges) {
    TempDir tmp;
    {
        PreferenceStore store(OpenBackend(tmp.path()));
        store.SetInt("before", 1);
        ASSERT_TRUE(store.Flush());

        // Another connection holds the write lock past the backend's busy timeout.
        sqlite3* blocker = nullptr;
        ASSERT_EQ(sqlite3_open(DbFile(tmp.path()).c_str(), &blocker), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, and since nothing is written the ROLLBACK
        // only has to release it.
        ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        store.SetInt("during", 2);
        EXPECT_FALSE(store.Flush());
        EXPECT_EQ(store.GetInt("during"), 2) << "memory keeps the value";
        sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(blocker);

        // Nothing was set since the failure, so the row checked next must come from the changes
        // kept back then.
        EXPECT_TRUE(store.Flush()) << "the failed batch is retried";
        EXPECT_EQ(RawQuery(DbFile(tmp.path()), "SELECT value FROM prefs WHERE key = 'during'"), "2");
        store.SetInt("after", 3);
    }
    PreferenceStore store(OpenBackend(tmp.path()));
    EXPECT_EQ(store.GetInt("before"), 1);
    EXPECT_EQ(store.GetInt("during"), 2);
    EXPECT_EQ(store.GetInt("after"), 3);
}
