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

} // namespace
