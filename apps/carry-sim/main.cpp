// carry-sim: the balance simulator. The autopilot plays levels 1..N of a fresh game headless, as
// fast as the machine goes, with an upgrade policy; several runs play at once, one process each,
// every run deterministic for its seed. Each run leaves a CSV with one row per level and a
// timeline CSV; the tool then draws the policy's charts (SVG and PNG) and an index.html that
// shows every policy in the output folder side by side.
//
//   carry-sim --levels 20 --policy cheapest --runs 4 --seed 1 --out sim-out
//   carry-sim --levels 20 --policy all --remote tuning.json --content my-content --out compare
//
// Exit status: 0 done; 1 a level could not be completed (the run's log says why); 2 the command
// line, the content or the remote file is wrong.
#include "engine/math/Random.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "game/Autopilot/BalancePolicy.h"
#include "game/Autopilot/PlayRecorder.h"

#include "Report.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. Spawn hands it on so that the runs get the
// parent's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// These are also how a run reports to its parent. RunPolicy and main combine results with
// std::max, so the numeric order matters: a bad setup (2) outranks a level that could not be
// completed (1).
constexpr int ExitCannotComplete = 1;
constexpr int ExitBadSetup = 2;
constexpr const char* DefaultPolicy = "cheapest";

// Filled from the command line in parent and child alike. A runIndex above 0 is what makes a
// process play a single run; jobs 0 stands for one per core. An option that affects play must also
// be passed on in ChildArguments, or the runs will use its default.
struct Settings {
    int levels = 20;
    std::string policy = DefaultPolicy;
    bool policyGiven = false;
    int runs = 1;
    long long seed = 1;
    std::string out = "sim-out";
    int jobs = 0;
    std::string content;
    std::string remote;
    double frameTime = 1.0 / 60.0;
    double maxLevelSeconds = 3600.0;
    double stallSeconds = 180.0;
    bool verbose = false;
    // One run, in a child process.
    int runIndex = 0;
    std::string runDir;
};

// Goes to stderr, which in a child is redirected to the run's log. That is how a run's last
// messages reach the user, through Tail.
void Say(const std::string& line) {
    std::fprintf(stderr, "carry-sim: %s\n", line.c_str());
}

/// Processor time of this process so far (user and system).
double CpuSeconds() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

std::string Fixed(double v, int decimals) {
    char t[64];
    std::snprintf(t, sizeof t, "%.*f", decimals, v);
    return t;
}

fs::path ContentRoot(const Settings& s) {
    return s.content.empty() ? engine::DefaultContentRoot() : fs::path(s.content);
}

// Closing before the test makes a failed final write count as a failure.
bool WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

/// The remote values file must be what the remote service reads: a flat JSON object whose values
/// are texts or numbers. Keys the game does not know are most likely typos, so they are named.
bool CheckRemoteFile(const Settings& s, std::string& error) {
    // Runs before any process is started, so a bad file is reported once and early. A value of the
    // wrong type is refused, while an unknown key only gives a warning.
    std::ifstream in(s.remote, std::ios::binary);
    if (!in) {
        error = "cannot read the remote values file " + s.remote;
        return false;
    }
    // The last argument turns exceptions off; a syntax error then yields a discarded value, which
    // is tested next.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        error = s.remote + ": not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        error = s.remote + ": must be a JSON object of key -> value";
        return false;
    }
    // If the shipped file is missing or unreadable, this stays empty and the check for unknown
    // keys is skipped; otherwise every key would be warned about.
    std::set<std::string> known;
    std::ifstream shipped(ContentRoot(s) / "Remote" / "remote-config.json", std::ios::binary);
    if (const auto defaults = nlohmann::json::parse(shipped, nullptr, false); defaults.is_object())
        for (const auto& [key, value] : defaults.items())
            known.insert(key);
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_string() && !value.is_number()) {
            error = s.remote + ": \"" + key + "\" must be a text or a number";
            return false;
        }
        if (!known.empty() && !known.count(key))
            Say("warning: " + s.remote + ": \"" + key + "\" is not a remote value the game reads");
    }
    return true;
}

// ---- one run (child process)

int RunOne(const Settings& s) {
    // Plays one run from start to finish and returns the exit status for its process. The
    // saved-game folder has to be emptied and given its remote values before the game is
    // constructed. The leading dot keeps the folder's name apart from the "run-" files that
    // RunPolicy deletes.
    const fs::path dir = s.runDir;
    const std::string name = "run-" + std::to_string(s.runIndex);
    const fs::path save = dir / ("." + name + "-data");
    std::error_code ec;
    // Clears what an interrupted run may have left, so the game starts fresh. The error code is
    // tested only after create_directories, which sets it anew.
    fs::remove_all(save, ec);
    fs::create_directories(save, ec);
    if (ec) {
        Say("cannot make the saved-game folder " + save.string() + ": " + ec.message());
        return ExitBadSetup;
    }
    if (!s.remote.empty()) {
        fs::copy_file(s.remote, save / "remote-config.json", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            Say("cannot copy " + s.remote + ": " + ec.message());
            return ExitBadSetup;
        }
    }

    Autoplay::AutoplaySession::LogToStderr(s.verbose);

    // Not null here, because main has already checked the name. It must stay alive until
    // PlayLevels returns, which works on the object itself.
    auto policy = Autoplay::MakeBalancePolicy(s.policy);
    engine::HeadlessOptions options;
    options.contentRoot = ContentRoot(s);
    // The folder holds the remote values only: a throw-away game needs no disk writes (syncing
    // the saved game to disk was a tenth of a run's time).
    options.dataDir = save;
    options.prefsBackend = std::make_shared<engine::MemoryPreferenceBackend>();
    options.frameTime = static_cast<float>(s.frameTime);
    engine::Headless headless(options);
    // Runs differ only by their seed: the game's random numbers (money flights) start from it.
    engine::Random::InitState(static_cast<std::uint32_t>(s.seed + s.runIndex - 1));
    Autoplay::AutoplaySession session(headless, Autoplay::PilotOptionsFor(policy));
    Autoplay::AutoplaySession::Limits limits;
    limits.maxLevelSeconds = s.maxLevelSeconds;
    limits.stallSeconds = s.stallSeconds;

    // Taken before Start, so the session's start counts towards the reported speed but
    // constructing the game does not. Processor time is used because the runs share the machine,
    // and elapsed time would depend on how many play at once.
    const double cpuStarted = CpuSeconds();
    std::string error;
    if (!session.Start(error, limits)) {
        Say(name + ": " + error);
        headless.Quit();
        return ExitBadSetup;
    }
    Autoplay::PlayRecorder books(headless.FrameTime());
    // An empty result means that all levels were completed; otherwise it is the reason for
    // stopping, kept until the CSV files are written.
    const std::string failure =
        Autoplay::PlayLevels(session, books, *policy, s.levels, limits, [](const Autoplay::LevelRecord& r) {
            std::printf("level %d: %.1f s, earned %s, spent %s\n", r.level, r.seconds, r.earned.str().c_str(),
                        r.spent.str().c_str());
            // stdout goes to a file here and would be buffered in blocks. Flushing keeps the lines
            // in order with those on stderr in the same log, and keeps them if the process dies.
            std::fflush(stdout);
        });
    headless.Quit();
    const double cpu = CpuSeconds() - cpuStarted;

    // The books of the levels that were completed are written either way.
    if (!WriteFile(dir / (name + ".csv"), books.LevelCsv()) ||
        !WriteFile(dir / (name + "-timeline.csv"), books.TimelineCsv())) {
        Say(name + ": cannot write its CSV files in " + dir.string());
        return ExitBadSetup;
    }
    // The folder is deleted for a failed level as well; the log and the CSV files are what remains
    // to look at.
    fs::remove_all(save, ec);
    if (!failure.empty()) {
        Say(name + ": " + failure);
        return ExitCannotComplete;
    }
    // Speeds reads this line back with sscanf, so the two formats must change together. It is
    // printed only by a run that succeeded.
    std::printf("speed: %.3f game s in %.3f s of processor time\n", books.GameSeconds(), cpu);
    return 0;
}

// ---- the runs of a policy (parent process)

struct Child {
    pid_t pid = -1;
    int run = 0;
};

// Rebuilds a command line for one run. The policy is a single name, never "all", since main
// accepts just one policy together with --run-index. Options that concern only the parent, such as
// --out, --runs and --jobs, are not passed.
std::vector<std::string> ChildArguments(const Settings& s, const std::string& policy, const fs::path& dir,
                                        int run) {
    std::vector<std::string> a = {"carry-sim",
                                  "--levels",
                                  std::to_string(s.levels),
                                  "--policy",
                                  policy,
                                  "--seed",
                                  std::to_string(s.seed),
                                  "--frame-time",
                                  Fixed(s.frameTime, 9),
                                  "--max-level-seconds",
                                  Fixed(s.maxLevelSeconds, 3),
                                  "--stall-seconds",
                                  Fixed(s.stallSeconds, 3),
                                  "--run-index",
                                  std::to_string(run),
                                  "--run-dir",
                                  dir.string()};
    if (!s.content.empty()) a.insert(a.end(), {"--content", s.content});
    if (!s.remote.empty()) a.insert(a.end(), {"--remote", s.remote});
    if (s.verbose) a.emplace_back("--verbose");
    return a;
}

// Starts this same program with its output going to `log`. Returns the process id, or -1 with
// `error` set; the caller has to collect the process with waitpid.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The actions run in the order added: stdout is opened on the log first, then stderr is made a
    // copy of it. The other way round, stderr would still point at the parent's.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // /proc/self/exe is the running program itself on Linux, so neither the PATH nor the current
    // folder matters. posix_spawn returns the error number directly, hence strerror(rc) and not
    // errno.
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = std::string("cannot start a run: ") + std::strerror(rc);
        return -1;
    }
    return pid;
}

std::string Tail(const fs::path& file, std::size_t lines) {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    std::string out;
    // The test avoids an unsigned wrap-around when the file is shorter than asked: 10 lines with
    // `lines` 6 start at index 4, 3 lines start at 0. A missing file gives an empty text.
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        out += "  " + all[i] + "\n";
    return out;
}

/// Game seconds per second of processor time of each run (boot included), from its log.
std::vector<double> Speeds(const fs::path& dir, int runs) {
    // A run without a speed line adds no entry, so the result can be shorter than `runs`. A
    // processor time of 0 is skipped to avoid dividing by it.
    std::vector<double> speeds;
    for (int k = 1; k <= runs; ++k) {
        std::ifstream in(dir / ("run-" + std::to_string(k) + ".log"));
        for (std::string line; std::getline(in, line);) {
            double game = 0, cpu = 0;
            if (std::sscanf(line.c_str(), "speed: %lf game s in %lf s", &game, &cpu) == 2 && cpu > 0)
                speeds.push_back(game / cpu);
        }
    }
    return speeds;
}

// Plays all runs of one policy, then draws its charts and writes speed.txt. Returns 0 or the worst
// exit status. Charts are drawn only if every run succeeded, so they do not mix complete and
// broken runs.
int RunPolicy(const Settings& s, const std::string& policy, const fs::path& font) {
    const fs::path dir = fs::path(s.out) / policy;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Say("cannot make " + dir.string() + ": " + ec.message());
        return ExitBadSetup;
    }
    // Files of an earlier call with more runs would join this one's charts.
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().filename().string().rfind("run-", 0) == 0) fs::remove(entry.path(), ec);

    // hardware_concurrency may return 0 when the count is unknown; the lower bound makes that 1.
    // The upper bound avoids idle slots: 8 cores with 4 runs give 4. clamp needs runs to be at
    // least 1, which the command line check ensures.
    const int jobs =
        std::clamp(s.jobs > 0 ? s.jobs : static_cast<int>(std::thread::hardware_concurrency()), 1, s.runs);
    Say(policy + ": " + std::to_string(s.runs) + " run" + (s.runs == 1 ? "" : "s") + " of " +
        std::to_string(s.levels) + " level" + (s.levels == 1 ? "" : "s") + ", " + std::to_string(jobs) +
        " at a time");
    const auto started = std::chrono::steady_clock::now();
    std::map<pid_t, int> running;
    std::vector<int> failed;
    int next = 1;
    int worst = 0;
    // Fills the free slots, then waits for one process to end, and repeats until nothing is left
    // to start or to collect.
    while (next <= s.runs || !running.empty()) {
        while (next <= s.runs && static_cast<int>(running.size()) < jobs) {
            std::string error;
            const pid_t pid = Spawn(ChildArguments(s, policy, dir, next),
                                    dir / ("run-" + std::to_string(next) + ".log"), error);
            if (pid < 0) {
                Say(error);
                worst = std::max(worst, ExitBadSetup);
                // Ends the starting of further runs without leaving the outer loop, so that those
                // already playing are still waited for.
                next = s.runs + 1;
                break;
            }
            running[pid] = next++;
        }
        // If not even the first run could be started, there is no process to wait for.
        if (running.empty()) break;
        int status = 0;
        // Waits for whichever run ends first, so a slow one does not hold up a free slot.
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) break;
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        const int run = it->second;
        running.erase(it);
        // A run ended by a signal has no exit status of its own and is counted as a bad setup.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : ExitBadSetup;
        if (code != 0) {
            failed.push_back(run);
            // Any status other than 0 and 1 is folded into 2, which keeps the tool within its
            // documented statuses.
            worst = std::max(worst, code == ExitCannotComplete ? ExitCannotComplete : ExitBadSetup);
            const fs::path log = dir / ("run-" + std::to_string(run) + ".log");
            Say(policy + " run " + std::to_string(run) + " failed (" + log.string() + "):\n" + Tail(log, 6));
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (worst != 0) return worst;

    std::vector<sim::RunTables> runs;
    std::string error;
    if (!sim::ReadRuns(dir, runs, error) || !sim::WriteCharts(dir, policy, runs, font, error)) {
        Say(error);
        return ExitBadSetup;
    }
    auto speeds = Speeds(dir, s.runs);
    std::string speed = "-";
    if (!speeds.empty()) {
        std::sort(speeds.begin(), speeds.end());
        // The median is less affected than the mean by one slow run. An even count averages the
        // two in the middle: for 4 sorted speeds these are indexes 1 and 2.
        const double median = speeds.size() % 2
                                  ? speeds[speeds.size() / 2]
                                  : (speeds[speeds.size() / 2 - 1] + speeds[speeds.size() / 2]) / 2;
        speed = Fixed(median, 0) + "x real time per run on one core (median of " +
                std::to_string(speeds.size()) + ")";
    }
    // Read back for the summary table when main writes the index, so it must be written before
    // that.
    WriteFile(dir / "speed.txt", speed + "\n");
    Say(policy + ": done in " + Fixed(wall, 1) + " s; " + speed + "; " + dir.string());
    return 0;
}

} // namespace

// The same program serves as parent and as child. Both parse and check the options here; then a
// run index sends the process to RunOne, while the parent goes on to the font, the output folder,
// the policies and the index.
int main(int argc, char** argv) {
    Settings s;
    CLI::App cli{"carry-sim: the autopilot plays levels 1..N of a fresh Carry Factory game headless with an "
                 "upgrade policy, several runs at once, and writes per-level CSV files, charts (SVG and PNG) "
                 "and an index.html comparing the policies found in the output folder."};
    std::string policies = "none, cheapest, best-value, offers or all";
    cli.add_option("--levels", s.levels, "Levels to play, from level 1 of a fresh game")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000));
    cli.add_option("--policy", s.policy, "Upgrade policy: " + policies)->capture_default_str();
    cli.add_option("--runs", s.runs, "Runs per policy (seeds S, S+1, ...)")
        ->capture_default_str()
        ->check(CLI::Range(1, 64));
    cli.add_option("--seed", s.seed, "Seed of the first run")
        ->capture_default_str()
        ->check(CLI::Range(0LL, 4294967295LL));
    cli.add_option("--out", s.out, "Output folder (created)")->capture_default_str();
    cli.add_option("--jobs", s.jobs, "Runs played at the same time (default: one per core)")
        ->check(CLI::Range(1, 64));
    cli.add_option("--content", s.content, "Content folder (default: the game's own)")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--remote", s.remote,
                   "Remote values file (a JSON object like content/Remote/remote-config.json) used instead "
                   "of the shipped values")
        ->check(CLI::ExistingFile);
    cli.add_option("--frame-time", s.frameTime, "Game seconds per frame")
        ->capture_default_str()
        ->check(CLI::Range(0.001, 0.1));
    cli.add_option("--max-level-seconds", s.maxLevelSeconds,
                   "Game seconds after which a level counts as impossible")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 1e6));
    cli.add_option("--stall-seconds", s.stallSeconds,
                   "Game seconds without pick-up, feed, production or money after which a level counts as "
                   "impossible")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 1e6));
    cli.add_flag("--verbose", s.verbose, "Keep the game's informational log lines in the run logs");
    // One run in a process of its own, started by the tool itself.
    cli.add_option("--run-index", s.runIndex)->group("")->check(CLI::Range(1, 64));
    cli.add_option("--run-dir", s.runDir)->group("");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help through this exception as well, with exit code 0. Its various error
        // codes are all mapped to 2.
        return cli.exit(e) == 0 ? 0 : ExitBadSetup;
    }
    // The default policy and an explicitly named one look the same in s.policy. The difference
    // matters below, where only the default may be replaced by "none".
    s.policyGiven = cli.count("--policy") > 0;

    std::vector<std::string> chosen;
    if (s.policy == "all") {
        for (const auto name : Autoplay::BalancePolicyNames())
            chosen.emplace_back(name);
    } else if (Autoplay::MakeBalancePolicy(s.policy)) {
        chosen.push_back(s.policy);
    } else {
        Say("--policy: \"" + s.policy + "\" is not a policy; use " + policies);
        return ExitBadSetup;
    }
    if (!s.remote.empty()) {
        std::string error;
        if (!CheckRemoteFile(s, error)) {
            Say(error);
            return ExitBadSetup;
        }
    }
    // Comes before the checks of the font and the output folder, which a single run does not need:
    // it draws nothing and writes into --run-dir.
    if (s.runIndex > 0) {
        if (s.runDir.empty() || chosen.size() != 1) {
            Say("--run-index needs --run-dir and one policy");
            return ExitBadSetup;
        }
        return RunOne(s);
    }

    // Policies this build's autopilot cannot play are left out, and say why.
    std::vector<std::string> playable;
    // An unavailable policy has three outcomes: the default is replaced by "none", a member of
    // "all" is left out with a message, and one asked for by name ends the program, since nothing
    // else was requested.
    for (const auto& name : chosen) {
        const std::string why = Autoplay::WhyUnavailable(*Autoplay::MakeBalancePolicy(name));
        if (why.empty()) {
            playable.push_back(name);
        } else if (!s.policyGiven) {
            Say(why + "; playing with policy \"none\" instead");
            playable.emplace_back("none");
        } else if (chosen.size() > 1) {
            Say("left out: " + why);
        } else {
            Say(why);
            return ExitBadSetup;
        }
    }

    // Checked before playing, though it is needed only for the PNG files afterwards; a missing
    // font would otherwise show up only after all runs of a policy.
    const fs::path font = ContentRoot(s) / "Fonts" / "DejaVuSans-Bold.ttf";
    if (!fs::is_regular_file(font)) {
        Say("the charts need the font " + font.string());
        return ExitBadSetup;
    }
    std::error_code ec;
    fs::create_directories(s.out, ec);
    if (ec || !fs::is_directory(s.out)) {
        Say("cannot use " + s.out + " as the output folder" + (ec ? ": " + ec.message() : ""));
        return ExitBadSetup;
    }
    int worst = 0;
    // Policies play one after the other, each with its own parallel runs. A failing policy does
    // not stop the next; the worst status is kept.
    for (const auto& name : playable)
        worst = std::max(worst, RunPolicy(s, name, font));

    // Lists all known policies and not just those played now, because the index also covers
    // folders from earlier calls.
    std::vector<std::string> order;
    for (const auto name : Autoplay::BalancePolicyNames())
        order.emplace_back(name);
    std::string error;
    // Written even if a policy failed, so that the others can still be viewed. A failure here
    // replaces the status of the runs with 2.
    if (!sim::WriteIndex(s.out, order, error)) {
        Say(error);
        return ExitBadSetup;
    }
    Say("index: " + (fs::path(s.out) / "index.html").string());
    return worst;
}
