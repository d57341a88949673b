#pragma once
// Preferences in an SQLite file, <directory>/prefs.sqlite3.
//
// Each batch is committed in one transaction by a writer thread of this
// backend; Persist() only queues it, so the caller never waits for the disk.
// The file is in WAL mode with synchronous=FULL: a commit is on disk (WAL
// fsynced) when it returns. The writer commits a batch as soon as it arrives,
// unless the last commit began less than the commit spacing ago (2 ms unless
// told otherwise); batches that queue up meanwhile go into one transaction.
// A game frame takes longer than the spacing, so in play every batch is
// committed the moment it is handed over; only runs faster than real time
// (the autopilot, the simulator) share commits, which spares them a sync per
// frame. A crash, a kill or a power cut therefore loses only the batches
// handed over since the last commit began (in play: the frame's own batch),
// and never part of a batch. The writer checkpoints the WAL itself every 128 pages
// and then writes it again from the start rather than growing it (a sync of a
// file that grew costs about twice as much); SQLite's automatic checkpoint is
// off.
//
// A file that is damaged, fails its integrity check or has the wrong schema is
// reported and renamed to prefs.sqlite3.damaged-<n> (with its -wal/-shm/-journal
// files), and a new empty file is started. A file that cannot be opened for other
// reasons (written by a newer version, permissions, locked, I/O error) is
// reported and left alone; the store then runs from memory only and Flush()
// returns false.
//
// One game per folder: the backend holds an exclusive lock on <directory>/prefs.lock
// for its whole life. A second backend on the same folder (another process, or
// another backend in this one) does not touch the file and runs from memory;
// InUseElsewhere() tells the tools to say so and stop.
#include "engine/prefs/PreferenceBackend.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace engine {

class SqlitePreferenceBackend final : public IPreferenceBackend {
public:
    static constexpr const char* kFileName = "prefs.sqlite3";
    /// Stored in the metadata table under "format_version".
    static constexpr int kFormatVersion = 1;

    static constexpr std::chrono::microseconds kCommitSpacing{2000};

    /// Opens (or creates) <directory>/prefs.sqlite3, creating the directory if
    /// needed, and starts the writer thread. Commits begin at least
    /// `commitSpacing` apart; Flush() and the destructor never wait for it.
    explicit SqlitePreferenceBackend(const std::filesystem::path& directory,
                                     std::chrono::microseconds commitSpacing = kCommitSpacing);
    /// Commits whatever is queued, checkpoints, closes the file, joins the writer.
    ~SqlitePreferenceBackend() override;

    SqlitePreferenceBackend(const SqlitePreferenceBackend&) = delete;
    SqlitePreferenceBackend& operator=(const SqlitePreferenceBackend&) = delete;

    /// Reads every entry (after committing anything queued). The first call also
    /// returns the messages from opening the file.
    PreferenceLoadResult Load() override;
    void Persist(PreferenceBatch batch) override;
    bool Flush() override;

    const std::filesystem::path& FilePath() const;
    /// False when the file could not be opened: changes then live in memory only.
    bool IsPersistent() const;
    bool Available() const override;
    /// True when another backend holds the folder's lock.
    bool InUseElsewhere() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
