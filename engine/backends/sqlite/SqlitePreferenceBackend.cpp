#include "engine/backends/sqlite/SqlitePreferenceBackend.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace engine {

namespace fs = std::filesystem;

namespace {

// WAL frames (pages) after which the writer copies the WAL back into the
// database file. The checkpoint leaves the WAL file at its size, so the commits
// after it overwrite the file from its start instead of growing it: syncing a
// file that did not grow writes its data only, while a growing file also needs a
// journal commit of the file system for its new size and blocks, which makes
// every sync about twice as dear. A commit of the game writes one or two frames,
// so this is a checkpoint every hundred commits or so and a WAL of about 0.5 MB.
constexpr int kCheckpointFrames = 128;
// A WAL that grew past this (a checkpoint could not finish while another
// connection was reading, or one very large commit) is cut back to it when
// writing starts again from the front. Room for the usual WAL and more.
constexpr std::int64_t kWalSizeLimit = 4 * kCheckpointFrames * (4096 + 24);

// How NaN is stored: SQLite turns a NaN real into NULL, which would lose the entry.
constexpr std::string_view kNaNText = "NaN";

enum class OpenResult { Ready, Damaged, Unavailable };

constexpr const char* kLockFileName = "prefs.lock";

// Result codes that say the file's content is not a usable database (as opposed
// to the file being locked, unreadable or the disk failing).
OpenResult Classify(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return OpenResult::Damaged;
    default:
        return OpenResult::Unavailable;
    }
}

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { Reset(); }

    int Prepare(sqlite3* db, const char* sql) {
        Reset();
        return sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    void Reset() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::string ColumnText(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s, column))
                : std::string();
}

const char* DescribeStorageClass(int type) {
    switch (type) {
    case SQLITE_NULL:
        return "null";
    case SQLITE_INTEGER:
        return "an integer";
    case SQLITE_FLOAT:
        return "a real number";
    case SQLITE_TEXT:
        return "text";
    default:
        return "a blob";
    }
}

// Decodes the value column of a row whose type column is `type`; on failure
// returns nothing and says why in `why`.
std::optional<PreferenceValue> DecodeValue(sqlite3_stmt* s, int column, std::int64_t type, std::string& why) {
    const int storage = sqlite3_column_type(s, column);
    switch (type) {
    case static_cast<int>(PreferenceType::Int):
        if (storage == SQLITE_INTEGER) {
            const std::int64_t v = sqlite3_column_int64(s, column);
            if (v >= std::numeric_limits<std::int32_t>::min() &&
                v <= std::numeric_limits<std::int32_t>::max())
                return PreferenceValue(static_cast<std::int32_t>(v));
            why = "its integer " + std::to_string(v) + " is outside the 32-bit range";
            return std::nullopt;
        }
        why = std::string("it is marked as an integer but holds ") + DescribeStorageClass(storage);
        return std::nullopt;
    case static_cast<int>(PreferenceType::Float):
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
            const double v = sqlite3_column_double(s, column);
            if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
                char text[32];
                std::snprintf(text, sizeof text, "%g", v);
                why = std::string("its number ") + text + " is outside the 32-bit float range";
                return std::nullopt;
            }
            return PreferenceValue(static_cast<float>(v));
        }
        if (storage == SQLITE_TEXT && ColumnText(s, column) == kNaNText)
            return PreferenceValue(std::numeric_limits<float>::quiet_NaN());
        why = std::string("it is marked as a float but holds ") + DescribeStorageClass(storage);
        return std::nullopt;
    case static_cast<int>(PreferenceType::String):
        if (storage == SQLITE_TEXT) return PreferenceValue(ColumnText(s, column));
        why = std::string("it is marked as a string but holds ") + DescribeStorageClass(storage);
        return std::nullopt;
    default:
        why = "its type " + std::to_string(type) + " is unknown";
        return std::nullopt;
    }
}

} // namespace

struct SqlitePreferenceBackend::Impl {
    Impl(const fs::path& dir, std::chrono::microseconds spacing)
        : directory(dir), path(dir / kFileName), pathText(path.string()), commitSpacing(spacing) {}
    ~Impl() {
        if (lockFd >= 0) ::close(lockFd);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // --- opening (constructor, main thread) ---
    void Open();
    OpenResult TryOpen(std::string& reason);
    OpenResult Fail(int rc, std::string& reason, const std::string& what);
    OpenResult PrepareStatements(std::string& reason);
    std::optional<fs::path> SetAside(std::string& error);
    void CloseDb();
    void Report(const std::string& message);

    // --- writing (writer thread) ---
    void Run();
    void Merge(PreferenceBatch& batch);
    bool CommitPending(std::string& error);
    bool StepDone(sqlite3_stmt* s, std::string& error);
    void Checkpoint(int mode);
    void CompactIfLoose();
    std::int64_t PragmaNumber(const char* sql);
    static int OnWalCommit(void* self, sqlite3*, const char*, int frames);

    PreferenceLoadResult Load();
    void Persist(PreferenceBatch batch);
    bool Flush();
    void Stop();

    const fs::path directory;
    const fs::path path;
    const std::string pathText;
    const std::chrono::microseconds commitSpacing;
    bool persistent = false;
    bool inUse = false;
    // Held for the whole life of the backend: one game per data folder. The kernel drops it when
    // the process ends, however it ends.
    int lockFd = -1;
    bool Lock();
    std::vector<std::string> openMessages;
    bool openMessagesTaken = false;

    // The connection and its statements. Used by the writer thread, and by
    // Load on the caller's thread; dbMutex is held around every use.
    std::mutex dbMutex;
    sqlite3* db = nullptr;
    Statement upsert, remove, removeAll, begin, commit, rollback, select;
    int walFrames = 0;

    // Hand-over between Persist/Flush and the writer, guarded by `mutex`.
    std::mutex mutex;
    std::condition_variable wake;  // the writer waits for work
    std::condition_variable hurry; // the writer waits out the spacing between commits
    std::condition_variable done; // Flush waits for commits
    std::vector<PreferenceBatch> queue;
    std::uint64_t submitted = 0;       // batches handed over
    std::uint64_t durable = 0;         // batches committed
    std::uint64_t attempts = 0;        // commit attempts finished
    std::uint64_t lastAttemptUpto = 0; // batches the last attempt covered
    bool lastAttemptOk = true;
    bool retry = false; // a Flush asks for another attempt after a failure
    bool stop = false;
    // The writer is waiting on `wake`. Persist wakes it only then: while the
    // writer commits or waits out the spacing it looks at the queue by itself,
    // and a wake-up it does not need costs the game a system call.
    bool writerIdle = false;

    // The net effect of batches taken but not yet committed. Writer thread only.
    // Coalescing keeps a batch atomic: a commit covers whole batches.
    bool pendingDeleteAll = false;
    std::unordered_map<std::string, std::optional<PreferenceValue>> pending;
    bool failing = false;

    std::thread writer;
};

void SqlitePreferenceBackend::Impl::Report(const std::string& message) {
    openMessages.push_back(message);
    std::fprintf(stderr, "[prefs] %s\n", message.c_str());
}

void SqlitePreferenceBackend::Impl::Open() {
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        Report("Cannot create the preferences folder " + directory.string() + " (" + ec.message() +
               "); preferences will not be saved this session");
        return;
    }
    if (!Lock()) return;
    for (int attempt = 0;; ++attempt) {
        std::string reason;
        const OpenResult result = TryOpen(reason);
        if (result == OpenResult::Ready) {
            persistent = true;
            return;
        }
        CloseDb();
        if (result == OpenResult::Unavailable || attempt > 0) {
            Report("Preferences file " + pathText + " could not be opened (" + reason +
                   "); it was left as it is and preferences will not be saved this session");
            return;
        }
        std::string error;
        const std::optional<fs::path> aside = SetAside(error);
        if (!aside) {
            Report("Preferences file " + pathText + " is damaged (" + reason +
                   ") and could not be set aside (" + error +
                   "); it was left as it is and preferences will not be saved this session");
            return;
        }
        Report("Preferences file " + pathText + " is damaged (" + reason + "); it was set aside as " +
               aside->string() + " and a new, empty preferences file was started");
    }
}

bool SqlitePreferenceBackend::Impl::Lock() {
    const fs::path lockPath = directory / kLockFileName;
    lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0) {
        // A folder we cannot write in: opening the file below says so in its own words.
        return true;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) return true;
    const int error = errno;
    ::close(lockFd);
    lockFd = -1;
    if (error == EWOULDBLOCK) {
        inUse = true;
        Report("The saved game in " + directory.string() +
               " is in use by another running copy of the game; this one does not save anything");
    } else {
        Report("Cannot lock the saved game in " + directory.string() + " (" + std::strerror(error) +
               "); preferences will not be saved this session");
    }
    return false;
}

OpenResult SqlitePreferenceBackend::Impl::Fail(int rc, std::string& reason, const std::string& what) {
    reason = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return Classify(rc);
}

OpenResult SqlitePreferenceBackend::Impl::TryOpen(std::string& reason) {
    int rc = sqlite3_open_v2(pathText.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, reason, "open");
    sqlite3_extended_result_codes(db, 1);
    // Until the file is known to be ours, closing it must not checkpoint a WAL
    // into it: a file that gets set aside stays exactly as it was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, 2000);

    bool anyObject = false, hasPrefs = false, hasMetadata = false;
    {
        Statement tables;
        rc = tables.Prepare(db, "SELECT type, name FROM sqlite_master");
        if (rc != SQLITE_OK) return Fail(rc, reason, "reading the schema");
        while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
            anyObject = true;
            if (ColumnText(tables.get(), 0) != "table") continue;
            const std::string name = ColumnText(tables.get(), 1);
            hasPrefs |= name == "prefs";
            hasMetadata |= name == "metadata";
        }
        if (rc != SQLITE_DONE) return Fail(rc, reason, "reading the schema");
    }
    const bool fresh = !anyObject;

    if (!fresh) {
        if (!hasPrefs || !hasMetadata) {
            reason = "it does not have the preference tables";
            return OpenResult::Damaged;
        }
        Statement version;
        rc = version.Prepare(db, "SELECT value FROM metadata WHERE key = 'format_version'");
        if (rc != SQLITE_OK) {
            Fail(rc, reason, "unexpected metadata table");
            return OpenResult::Damaged;
        }
        rc = sqlite3_step(version.get());
        if (rc == SQLITE_DONE) {
            reason = "it has no format version";
            return OpenResult::Damaged;
        }
        if (rc != SQLITE_ROW) return Fail(rc, reason, "reading the format version");
        if (sqlite3_column_type(version.get(), 0) != SQLITE_INTEGER) {
            reason = "its format version is not a number";
            return OpenResult::Damaged;
        }
        const std::int64_t v = sqlite3_column_int64(version.get(), 0);
        if (v > kFormatVersion) {
            // Not damage: the newer game that wrote it can still read it, so it stays as it is.
            reason = "it was written by a newer version of the game: format version " + std::to_string(v) +
                     ", this build reads version " + std::to_string(kFormatVersion);
            return OpenResult::Unavailable;
        }
        if (v < 1) {
            reason = "unknown format version " + std::to_string(v);
            return OpenResult::Damaged;
        }

        Statement check;
        rc = check.Prepare(db, "PRAGMA integrity_check");
        if (rc != SQLITE_OK) return Fail(rc, reason, "integrity check");
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return Fail(rc, reason, "integrity check");
        std::string verdict = ColumnText(check.get(), 0);
        if (verdict != "ok") {
            for (std::size_t at; (at = verdict.find('\n')) != std::string::npos;)
                verdict.replace(at, 1, "; ");
            reason = "integrity check failed: " + verdict;
            return OpenResult::Damaged;
        }
        // Checked before anything is written to the file, so that a file set
        // aside for its layout is kept exactly as it was.
        if (const OpenResult r = PrepareStatements(reason); r != OpenResult::Ready) return r;
    }

    {
        Statement mode;
        rc = mode.Prepare(db, "PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = sqlite3_step(mode.get());
        if (rc != SQLITE_ROW) return Fail(rc, reason, "switching to WAL mode");
        const std::string journal = ColumnText(mode.get(), 0);
        if (journal != "wal") {
            reason = "cannot switch to WAL mode, journal mode stays " + journal;
            return OpenResult::Unavailable;
        }
    }
    // FULL: a commit is on disk (the WAL fsynced) before it is reported done.
    // The cost is paid by the writer thread only.
    rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, reason, "setting synchronous mode");
    const std::string sizeLimit = "PRAGMA journal_size_limit=" + std::to_string(kWalSizeLimit);
    rc = sqlite3_exec(db, sizeLimit.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, reason, "setting the WAL size limit");

    if (fresh) {
        rc = sqlite3_exec(db,
                          "BEGIN IMMEDIATE;"
                          "CREATE TABLE metadata(key TEXT PRIMARY KEY NOT NULL, value);"
                          "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                          "INSERT INTO metadata(key, value) VALUES('format_version', 1);"
                          "COMMIT;",
                          nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const OpenResult r = Fail(rc, reason, "creating the tables");
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return r;
        }
        if (const OpenResult r = PrepareStatements(reason); r != OpenResult::Ready) return r;
    }

    // Our own WAL hook replaces SQLite's automatic checkpoint, which would run
    // inside whichever commit crosses the threshold; the writer checkpoints instead.
    sqlite3_wal_hook(db, &Impl::OnWalCommit, this);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenResult::Ready;
}

OpenResult SqlitePreferenceBackend::Impl::PrepareStatements(std::string& reason) {
    // Preparing every statement checks the columns (and that key is unique, which
    // the upsert needs) without reading any row.
    const std::pair<Statement*, const char*> statements[] = {
        {&upsert, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                  "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&remove, "DELETE FROM prefs WHERE key = ?1"},
        {&removeAll, "DELETE FROM prefs"},
        {&begin, "BEGIN IMMEDIATE"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
        {&select, "SELECT key, type, value FROM prefs"},
    };
    for (const auto& [statement, sql] : statements) {
        const int rc = statement->Prepare(db, sql);
        if (rc != SQLITE_OK) {
            const OpenResult r = Fail(rc, reason, "unexpected table layout");
            return (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : r;
        }
    }
    return OpenResult::Ready;
}

void SqlitePreferenceBackend::Impl::CloseDb() {
    for (Statement* s : {&upsert, &remove, &removeAll, &begin, &commit, &rollback, &select})
        s->Reset();
    if (db) sqlite3_close(db);
    db = nullptr;
}

std::optional<fs::path> SqlitePreferenceBackend::Impl::SetAside(std::string& error) {
    // The WAL goes with the file: left behind, it would be replayed into the new one.
    const char* const companions[] = {"-wal", "-shm", "-journal"};
    std::error_code ec;
    for (int n = 1; n <= 1000; ++n) {
        fs::path target = path;
        target += ".damaged-" + std::to_string(n);
        bool taken = fs::exists(target, ec) || ec;
        for (const char* suffix : companions) {
            fs::path t = target;
            t += suffix;
            taken = taken || fs::exists(t, ec) || ec;
        }
        if (taken) continue;

        fs::rename(path, target, ec);
        if (ec) {
            error = "renaming to " + target.string() + ": " + ec.message();
            return std::nullopt;
        }
        for (const char* suffix : companions) {
            fs::path from = path, to = target;
            from += suffix;
            to += suffix;
            if (!fs::exists(from, ec)) continue;
            fs::rename(from, to, ec);
            if (ec) {
                error = "renaming " + from.string() + ": " + ec.message();
                return std::nullopt;
            }
        }
        return target;
    }
    error = "too many set-aside files already";
    return std::nullopt;
}

int SqlitePreferenceBackend::Impl::OnWalCommit(void* self, sqlite3*, const char*, int frames) {
    static_cast<Impl*>(self)->walFrames = frames;
    return SQLITE_OK;
}

void SqlitePreferenceBackend::Impl::Merge(PreferenceBatch& batch) {
    for (PreferenceChange& c : batch) {
        switch (c.kind) {
        case PreferenceChange::Kind::Set:
            pending.insert_or_assign(std::move(c.key), std::move(c.value));
            break;
        case PreferenceChange::Kind::Delete:
            pending.insert_or_assign(std::move(c.key), std::nullopt);
            break;
        case PreferenceChange::Kind::DeleteAll:
            pending.clear();
            pendingDeleteAll = true;
            break;
        }
    }
}

bool SqlitePreferenceBackend::Impl::StepDone(sqlite3_stmt* s, std::string& error) {
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

bool SqlitePreferenceBackend::Impl::CommitPending(std::string& error) {
    std::lock_guard dbLock(dbMutex);
    bool ok = StepDone(begin.get(), error);
    if (ok && pendingDeleteAll) ok = StepDone(removeAll.get(), error);
    for (auto it = pending.begin(); ok && it != pending.end(); ++it) {
        const std::string& key = it->first;
        if (!it->second) {
            sqlite3_bind_text(remove.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            ok = StepDone(remove.get(), error);
            continue;
        }
        const PreferenceValue& value = *it->second;
        sqlite3_stmt* s = upsert.get();
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, static_cast<int>(TypeOf(value)));
        if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
            sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            if (std::isnan(*f))
                sqlite3_bind_text(s, 3, kNaNText.data(), static_cast<int>(kNaNText.size()), SQLITE_STATIC);
            else
                sqlite3_bind_double(s, 3, *f);
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text64(s, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        ok = StepDone(s, error);
    }
    if (ok) ok = StepDone(commit.get(), error);
    if (!ok) {
        std::string ignored;
        if (!sqlite3_get_autocommit(db)) StepDone(rollback.get(), ignored);
        return false;
    }
    pending.clear();
    pendingDeleteAll = false;
    if (walFrames >= kCheckpointFrames) Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
    return true;
}

void SqlitePreferenceBackend::Impl::Checkpoint(int mode) {
    // PASSIVE while running: this connection is the only writer, and a reader
    // that holds on to the WAL only delays the copy to the next checkpoint.
    // Once everything is copied, the next commit starts the WAL over.
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, mode, nullptr, nullptr);
    if (rc == SQLITE_OK)
        walFrames = 0;
    else
        std::fprintf(stderr, "[prefs] Checkpoint of %s failed (%s); will try again later\n", pathText.c_str(),
                     sqlite3_errmsg(db));
}

void SqlitePreferenceBackend::Impl::Run() {
    std::vector<PreferenceBatch> taken;
    std::unique_lock lock(mutex);
    for (;;) {
        writerIdle = true;
        wake.wait(lock, [&] { return stop || retry || !queue.empty(); });
        writerIdle = false;
        if (stop && queue.empty() && pending.empty() && !pendingDeleteAll) break;
        const auto started = std::chrono::steady_clock::now();
        taken.swap(queue);
        const std::uint64_t upto = submitted;
        retry = false;
        lock.unlock();

        for (PreferenceBatch& batch : taken)
            Merge(batch);
        // Freed here rather than under the lock that Persist needs; the emptied
        // vector goes back as the next queue, so Persist rarely allocates.
        taken.clear();
        std::string error;
        const bool ok = (pending.empty() && !pendingDeleteAll) || CommitPending(error);
        if (!ok && !failing)
            std::fprintf(stderr,
                         "[prefs] Could not write %s (%s); will retry with the next change or flush\n",
                         pathText.c_str(), error.c_str());
        if (ok && failing) std::fprintf(stderr, "[prefs] Writing %s works again\n", pathText.c_str());
        failing = !ok;

        lock.lock();
        ++attempts;
        lastAttemptUpto = upto;
        lastAttemptOk = ok;
        if (ok) durable = upto;
        done.notify_all();
        if (stop && queue.empty()) break;
        // Batches handed over from now until the spacing is up go into the next
        // commit together. A Flush or the shutdown does not wait for it.
        if (ok) hurry.wait_until(lock, started + commitSpacing, [&] { return stop || retry; });
    }
    lock.unlock();

    if (failing)
        std::fprintf(stderr, "[prefs] %zu changed preferences could not be written to %s and are lost\n",
                     pending.size() + (pendingDeleteAll ? 1 : 0), pathText.c_str());
    // On the way out the WAL is copied back and emptied, so that the file alone
    // holds the whole saved game.
    std::lock_guard dbLock(dbMutex);
    if (!failing) CompactIfLoose();
    Checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
    CloseDb();
}

std::int64_t SqlitePreferenceBackend::Impl::PragmaNumber(const char* sql) {
    Statement s;
    if (s.Prepare(db, sql) != SQLITE_OK || sqlite3_step(s.get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(s.get(), 0);
}

void SqlitePreferenceBackend::Impl::CompactIfLoose() {
    // The keys of a finished level are removed when the next one is done, and the pages
    // they held stay in the file as free pages for later rows. When a quarter of the file
    // or more is free, it is rebuilt on the way out, so that the file stays about the size
    // of what it holds. The rebuild is one transaction: a kill during it leaves the old file.
    const std::int64_t free = PragmaNumber("PRAGMA freelist_count");
    const std::int64_t pages = PragmaNumber("PRAGMA page_count");
    if (free <= 0 || pages <= 0 || free * 4 < pages) return;
    if (sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "[prefs] Could not compact %s (%s); it keeps its free pages\n", pathText.c_str(),
                     sqlite3_errmsg(db));
}

PreferenceLoadResult SqlitePreferenceBackend::Impl::Load() {
    PreferenceLoadResult result;
    if (!openMessagesTaken) {
        result.messages = openMessages;
        openMessagesTaken = true;
    }
    if (!persistent) return result;
    Flush();

    std::lock_guard dbLock(dbMutex);
    sqlite3_stmt* s = select.get();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // Storage classes first: reading a column as text converts it.
        const int keyStorage = sqlite3_column_type(s, 0);
        const int typeStorage = sqlite3_column_type(s, 1);
        std::string why;
        std::optional<PreferenceValue> value;
        if (keyStorage != SQLITE_TEXT)
            why = std::string("its key is ") + DescribeStorageClass(keyStorage) + ", not text";
        else if (typeStorage != SQLITE_INTEGER)
            why = std::string("its type is ") + DescribeStorageClass(typeStorage) + ", not a number";
        else
            value = DecodeValue(s, 2, sqlite3_column_int64(s, 1), why);
        const std::string key = ColumnText(s, 0);
        if (value) {
            result.entries.insert_or_assign(key, std::move(*value));
            continue;
        }
        const std::string message = "Preferences file " + pathText + ": skipped key \"" + key +
                                    "\" because " + why + "; the row was left in the file";
        result.messages.push_back(message);
        std::fprintf(stderr, "[prefs] %s\n", message.c_str());
    }
    if (rc != SQLITE_DONE) {
        const std::string message = "Preferences file " + pathText + ": reading stopped early (" +
                                    sqlite3_errmsg(db) + "); some entries were not loaded";
        result.messages.push_back(message);
        std::fprintf(stderr, "[prefs] %s\n", message.c_str());
    }
    sqlite3_reset(s);
    return result;
}

void SqlitePreferenceBackend::Impl::Persist(PreferenceBatch batch) {
    if (!persistent || batch.empty()) return;
    bool idle;
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(batch));
        ++submitted;
        idle = writerIdle;
    }
    if (idle) wake.notify_one();
}

bool SqlitePreferenceBackend::Impl::Flush() {
    if (!persistent) return false;
    std::unique_lock lock(mutex);
    const std::uint64_t target = submitted;
    if (durable >= target) return true;
    const std::uint64_t startAttempts = attempts;
    retry = true;
    wake.notify_one();
    hurry.notify_one();
    // Done when committed, or when an attempt made after this call and covering
    // every batch up to `target` failed.
    done.wait(lock, [&] {
        return durable >= target || (attempts > startAttempts && !lastAttemptOk && lastAttemptUpto >= target);
    });
    return durable >= target;
}

void SqlitePreferenceBackend::Impl::Stop() {
    if (!writer.joinable()) return;
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_one();
    hurry.notify_one();
    writer.join();
}

SqlitePreferenceBackend::SqlitePreferenceBackend(const fs::path& directory,
                                                 std::chrono::microseconds commitSpacing)
    : impl_(std::make_unique<Impl>(directory, std::max(commitSpacing, std::chrono::microseconds(0)))) {
    impl_->Open();
    if (impl_->persistent) impl_->writer = std::thread([impl = impl_.get()] { impl->Run(); });
}

SqlitePreferenceBackend::~SqlitePreferenceBackend() {
    impl_->Stop();
}

PreferenceLoadResult SqlitePreferenceBackend::Load() {
    return impl_->Load();
}
void SqlitePreferenceBackend::Persist(PreferenceBatch batch) {
    impl_->Persist(std::move(batch));
}
bool SqlitePreferenceBackend::Flush() {
    return impl_->Flush();
}
const fs::path& SqlitePreferenceBackend::FilePath() const {
    return impl_->path;
}
bool SqlitePreferenceBackend::IsPersistent() const {
    return impl_->persistent;
}
bool SqlitePreferenceBackend::Available() const {
    return impl_->persistent;
}
bool SqlitePreferenceBackend::InUseElsewhere() const {
    return impl_->inUse;
}

} // namespace engine

CF_REGISTER_PREFS_BACKEND([](const std::filesystem::path& dir) {
    return std::shared_ptr<engine::IPreferenceBackend>(
        std::make_shared<engine::SqlitePreferenceBackend>(dir));
});
