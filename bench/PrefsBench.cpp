// Main-thread cost of a frame that writes 10 preferences, with the SQLite
// backend (the store hands the frame to the writer thread), against the naive
// way of committing the same writes in a transaction on the calling thread.
//
// Each iteration is timed on its own; besides the mean that Google Benchmark
// reports, the counters give the median, the 99th percentile and the maximum.
#include "engine/backends/sqlite/SqlitePreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

class BenchDir {
public:
    BenchDir() {
        char pattern[] = "/tmp/cf-prefs-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Keys as the game stores them: product name, infix, logical key.
std::vector<std::string> FrameKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < 10; ++i)
        keys.push_back(std::string("CarryFactoryKaldorBenchKey").append(std::to_string(i)));
    return keys;
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * (micros.size() - 1))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

// Arg: frame period in microseconds to wait between frames (outside the timed
// part), 0 for frames back to back. With a period the writer thread is idle
// when the frame ends, as in a running game, so the wake-up is measured too.
void BM_PrefsFrame_SqliteWriterThread(benchmark::State& state) {
    BenchDir dir;
    engine::PreferenceStore store(std::make_shared<engine::SqlitePreferenceBackend>(dir.path()));
    const std::vector<std::string> keys = FrameKeys();
    const auto period = std::chrono::microseconds(state.range(0));
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    std::int32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 6; ++i)
            store.SetInt(keys[i], frame + i);
        store.SetFloat(keys[6], frame * 0.5f);
        store.SetFloat(keys[7], frame * 0.25f);
        store.SetString(keys[8], std::to_string(frame) + "000000000000");
        store.SetString(keys[9], std::string("{\"items\":[").append(std::to_string(frame)).append("]}"));
        store.EndFrame();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        if (period.count() > 0) std::this_thread::sleep_until(start + period);
    }
    store.Flush();
    ReportPercentiles(state, micros);
}
BENCHMARK(BM_PrefsFrame_SqliteWriterThread)
    ->Arg(0)
    ->Iterations(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefsFrame_SqliteWriterThread)
    ->Arg(4000)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The naive way: the frame's writes in one transaction, committed on the
// calling thread. Arg: 1 for synchronous=FULL (the same durability as the
// writer thread gives), 0 for NORMAL (no fsync per commit; a power cut can
// lose everything since the last checkpoint).
void BM_PrefsFrame_SynchronousCommit(benchmark::State& state) {
    BenchDir dir;
    sqlite3* db = nullptr;
    Check(sqlite3_open((dir.path() / "prefs.sqlite3").c_str(), &db), db);
    Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db);
    Check(sqlite3_exec(db, state.range(0) ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr,
                       nullptr, nullptr),
          db);
    Check(sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* upsert = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                             "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                             -1, &upsert, nullptr),
          db);
    const auto put = [&](const std::string& key, int type, auto bind) {
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, type);
        bind();
        Check(sqlite3_step(upsert), db);
        sqlite3_reset(upsert);
    };

    const std::vector<std::string> keys = FrameKeys();
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const Clock::time_point start = Clock::now();
        Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (int i = 0; i < 6; ++i)
            put(keys[i], 1, [&] { sqlite3_bind_int(upsert, 3, frame + i); });
        put(keys[6], 2, [&] { sqlite3_bind_double(upsert, 3, frame * 0.5f); });
        put(keys[7], 2, [&] { sqlite3_bind_double(upsert, 3, frame * 0.25f); });
        const std::string money = std::to_string(frame) + "000000000000";
        const std::string stack = std::string("{\"items\":[").append(std::to_string(frame)).append("]}");
        put(keys[8], 3, [&] { sqlite3_bind_text(upsert, 3, money.data(), -1, SQLITE_STATIC); });
        put(keys[9], 3, [&] { sqlite3_bind_text(upsert, 3, stack.data(), -1, SQLITE_STATIC); });
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    ReportPercentiles(state, micros);
}
BENCHMARK(BM_PrefsFrame_SynchronousCommit)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A stream of batches shaped like the game's: each level starts with a burst of
// keys, then alternates pick-ups (a cell of an area and the carried stack as
// JSON text that grows and shrinks), payouts (the two money keys) and machine
// states, and ends by deleting the level's keys. Deterministic.
class GameBatches {
public:
    engine::PreferenceBatch Next() {
        engine::PreferenceBatch batch;
        const std::string level = std::to_string(level_);
        const auto set = [&](std::string key, engine::PreferenceValue value) {
            batch.push_back({engine::PreferenceChange::Kind::Set, Key(key), std::move(value)});
        };
        const int phase = step_ % 400;
        if (phase == 0) {
            set("LastLevel", level_);
            for (int i = 0; i < 24; ++i)
                set(level + "MetalAreaMetal1(" + std::to_string(i % 3) + ".0, " + std::to_string(i / 3 % 2) +
                        ".0, " + std::to_string(i / 6) + ".0)",
                    1);
            for (const char* m : {"_Metal_Metal", "_Metal_Running", "_Glass_Glass", "_Glass_Running"})
                set(level + m, 0);
        } else if (phase == 399) {
            for (int i = 0; i < 24; ++i)
                batch.push_back({engine::PreferenceChange::Kind::Delete,
                                 Key(level + "MetalAreaMetal1(" + std::to_string(i % 3) + ".0, " +
                                     std::to_string(i / 3 % 2) + ".0, " + std::to_string(i / 6) + ".0)"),
                                 {}});
            ++level_;
        } else if (phase % 3 == 0) {
            set("MoneyCount", step_);
            set("TotalMoneyPrice", std::to_string(step_ * 7));
        } else if (phase % 3 == 1) {
            const int carried = 1 + phase % 25;
            std::string stack = "{\"items\":[";
            for (int i = 0; i < carried; ++i)
                stack.append(i ? ",\"Metal\"" : "\"Metal\"");
            set(level + "MetalAreaMetal1(" + std::to_string(phase % 3) + ".0, 0.0, 0.0)", phase % 2);
            set("PlayerStack" + level, stack.append("]}"));
        } else {
            set(level + "_Metal_Metal", phase);
            set(level + "_Metal_Running", phase % 2);
            set(level + "collectedItems", phase);
            set("CurrentMoney", std::to_string(step_ * 3));
        }
        ++step_;
        return batch;
    }

private:
    static std::string Key(const std::string& logical) { return "CarryFactoryKaldor" + logical; }
    int level_ = 1;
    int step_ = 0;
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One commit per game-like batch: each batch is handed to the writer thread and
// waited for, so an iteration is one transaction of the SQLite backend with its
// fsync. The time is the wall time of a commit; cpu_us is the CPU time of the
// whole process per commit, almost all of it the writer's (system time of the
// sync included), which is what a commit takes from a game sharing one core.
void BM_PrefsCommit_GameBatches(benchmark::State& state) {
    BenchDir dir;
    auto backend = std::make_shared<engine::SqlitePreferenceBackend>(dir.path());
    GameBatches batches;
    // A save that has seen a few levels already.
    for (int i = 0; i < 1200; ++i)
        backend->Persist(batches.Next());
    backend->Flush();
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        backend->Persist(batches.Next());
        if (!backend->Flush()) state.SkipWithError("commit failed");
    }
    state.counters["cpu_us"] =
        (ProcessCpuSeconds() - cpuStart) * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrefsCommit_GameBatches)->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
