// Replaying a walk on a 320 x 480 phone: every display tick draws its guide.
// - the 60 s walk in process and as its own process (`trelvo simulate`), as a multiple of real time, with
//   the process's peak memory (targets: 3000 x in process, 1500 x as a process, under 32 MiB), the process
//   beside another build (TRELVO_REFERENCE_BINARY) when one is named;
// - the cost of one display tick in a 3600 s walk beside a 60 s one (target: at most 1.1 x);
// - `--animation` beside the same replay without it, in process and as a process (target: at most 3 x);
// - the peak memory of a 24 h walk beside a 1 h one (target: within 2 MiB);
// - start-up: a fresh process replaying 1 s from launch to its 25th drawn frame, beside the program merely
//   loading and exiting (`trelvo --version`) in the same run (target: at most 15 ms, median of 10), and beside
//   another build (TRELVO_REFERENCE_BINARY) when one is named.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "WalkScenario.h"
#include "cli/Scenario.h"
#include "cli/Simulation.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using bench::walk;

constexpr double kTicksPerSecond = 25;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A scenario file for the length of a benchmark, named after the process.
class ScenarioFile {
public:
    ScenarioFile(const std::string& name, const std::string& text)
        : path_(fs::temp_directory_path() / ("trelvo-" + name + "-" + std::to_string(::getpid()) + ".json")) {
        std::ofstream(path_) << text;
    }
    ~ScenarioFile() {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    ScenarioFile(const ScenarioFile&) = delete;
    ScenarioFile& operator=(const ScenarioFile&) = delete;
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double replaySeconds(const cli::Scenario& scenario, const cli::RunOptions& options = {}) {
    NullBuffer null;
    std::ostream journal(&null);
    return secondsOf([&] { benchmark::DoNotOptimize(cli::runScenario(scenario, options, journal)); });
}

// The processor time of the whole process so far, every thread's.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The processor time a replay takes (on a shared machine, the wall clock of a long run also counts the time
// others had the processor).
double replayProcessorSeconds(const cli::Scenario& scenario) {
    NullBuffer null;
    std::ostream journal(&null);
    const double start = processorSeconds();
    benchmark::DoNotOptimize(cli::runScenario(scenario, {}, journal));
    return processorSeconds() - start;
}

void BM_ReplayWalk60s(benchmark::State& state) {
    const auto scenario = cli::parseScenario(walk(60), "replay.json");
    for (auto _ : state) state.SetIterationTime(replaySeconds(scenario));
    state.counters["x_realtime"] =
        benchmark::Counter(60 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayWalk60s)->Unit(benchmark::kMillisecond)->UseManualTime();

// One display tick's share of a run in processor time, launch taken off (a run of one second measures it), for
// a 60 s and a 3600 s walk in turn; each has one test and stands still after it.
void BM_ReplayCostPerTick(benchmark::State& state) {
    const auto launch = cli::parseScenario(walk(1), "launch.json");
    const auto minute = cli::parseScenario(walk(60), "minute.json");
    const auto hour = cli::parseScenario(walk(3600), "hour.json");
    double launchTime = 0, minuteTime = 0, hourTime = 0;
    for (auto _ : state) {
        const double l = replayProcessorSeconds(launch), m = replayProcessorSeconds(minute),
                     h = replayProcessorSeconds(hour);
        launchTime += l, minuteTime += m, hourTime += h;
        state.SetIterationTime(l + m + h);
    }
    const double n = static_cast<double>(state.iterations());
    const double perTick60 = (minuteTime - launchTime) / n / (59 * kTicksPerSecond);
    const double perTick3600 = (hourTime - launchTime) / n / (3599 * kTicksPerSecond);
    state.counters["us_per_tick_60s"] = perTick60 * 1e6;
    state.counters["us_per_tick_3600s"] = perTick3600 * 1e6;
    state.counters["ratio_3600s_to_60s"] = perTick3600 / perTick60;
}
BENCHMARK(BM_ReplayCostPerTick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The animation's file, and the mean times with and without it and their ratio as counters.
fs::path animationFile() {
    return fs::temp_directory_path() / ("trelvo-replay-" + std::to_string(::getpid()) + ".gif");
}

void reportAnimationCost(benchmark::State& state, double plain, double withAnimation, const fs::path& gif) {
    std::error_code ec;
    fs::remove(gif, ec);
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_plain"] = plain / n * 1e3;
    state.counters["ms_animation"] = withAnimation / n * 1e3;
    state.counters["ratio"] = withAnimation / plain;
}

// The same replay with and without `--animation`, alternating; the ratio in wall time, and in processor time (the
// animation's frames are encoded on a thread of their own, so the wall clock shows less than the work).
void BM_ReplayAnimationCost(benchmark::State& state) {
    const auto scenario = cli::parseScenario(walk(60), "replay.json");
    const auto gif = animationFile();
    cli::RunOptions animated;
    animated.animation = gif;
    // One untimed pair first: what the process does once (fonts and text loaded, tables made) belongs to neither
    // side, and would otherwise fall on the first plain replay alone.
    replaySeconds(scenario);
    replaySeconds(scenario, animated);
    double plain = 0, withAnimation = 0, plainProcessor = 0, animationProcessor = 0;
    for (auto _ : state) {
        const double p0 = processorSeconds(), p = replaySeconds(scenario), p1 = processorSeconds(),
                     a = replaySeconds(scenario, animated), a1 = processorSeconds();
        plain += p, withAnimation += a;
        plainProcessor += p1 - p0, animationProcessor += a1 - p1;
        state.SetIterationTime(a);
    }
    reportAnimationCost(state, plain, withAnimation, gif);
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_plain_processor"] = plainProcessor / n * 1e3;
    state.counters["ms_animation_processor"] = animationProcessor / n * 1e3;
    state.counters["ratio_processor"] = animationProcessor / plainProcessor;
}
BENCHMARK(BM_ReplayAnimationCost)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

struct ProcessRun {
    long peakKiB = 0;
    double seconds = 0;
};

// The whole program, start-up included, as a user runs it, started by a small launcher that reports the run's
// own peak resident memory and time (the benchmark's wait4 would report its own high-water mark instead, which a
// forked child carries across exec). Nothing when it did not run to its end.
std::optional<ProcessRun> runProcess(std::vector<std::string> args, const std::string& binary = TRELVO_BINARY) {
    int report[2];
    if (::pipe(report) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, report[0]);
    args.insert(args.begin(), {TRELVO_PEAK_MEMORY, binary});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, TRELVO_PEAK_MEMORY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    if (spawned != 0) {
        ::close(report[0]);
        return std::nullopt;
    }
    std::string line;
    char buffer[128];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long kib = 0;
    long long ns = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(line.c_str(), "%ld %lld", &kib, &ns) != 2)
        return std::nullopt;
    return ProcessRun{kib, static_cast<double>(ns) * 1e-9};
}

// Another build's `trelvo` that TRELVO_REFERENCE_BINARY names (empty when none), run beside this one's in the same
// iterations so that both see the same load.
class Reference {
public:
    Reference() {
        const char* binary = std::getenv("TRELVO_REFERENCE_BINARY");
        if (binary) binary_ = binary;
    }
    bool named() const { return !binary_.empty(); }

    struct Runs {
        std::optional<ProcessRun> own, reference;
        bool complete(bool compared) const { return own && (!compared || reference); }
    };
    // This build's run of `args` and, when a reference is named, the reference's, the two taking turns to go first
    // from one call to the next (`turn` counts the calls).
    Runs run(const std::vector<std::string>& args, int& turn) const {
        Runs runs;
        const bool referenceFirst = named() && turn++ % 2 == 1;
        if (referenceFirst) runs.reference = runProcess(args, binary_);
        runs.own = runProcess(args);
        if (named() && !referenceFirst) runs.reference = runProcess(args, binary_);
        return runs;
    }

    // The reference's mean time and this build's time as a multiple of it, beside the benchmark's own figures.
    void report(benchmark::State& state, double ownSeconds, double referenceSeconds) const {
        if (!named() || referenceSeconds <= 0) return;
        state.counters["ms_reference"] = referenceSeconds / static_cast<double>(state.iterations()) * 1e3;
        state.counters["x_reference"] = ownSeconds / referenceSeconds;
    }

private:
    std::string binary_;
};

// With TRELVO_REFERENCE_BINARY, the reference replays the same walk in each iteration too and is reported beside.
void BM_ReplayWalk60sProcess(benchmark::State& state) {
    const ScenarioFile file("replay", walk(60));
    const Reference reference;
    int turn = 0;
    long peakKiB = 0;
    double own = 0, theirs = 0;
    for (auto _ : state) {
        const auto runs = reference.run({"simulate", file.path()}, turn);
        if (!runs.complete(reference.named())) {
            state.SkipWithError("the replay did not finish");
            break;
        }
        state.SetIterationTime(runs.own->seconds);
        own += runs.own->seconds;
        if (runs.reference) theirs += runs.reference->seconds;
        peakKiB = std::max(peakKiB, runs.own->peakKiB);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(60 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    reference.report(state, own, theirs);
}
BENCHMARK(BM_ReplayWalk60sProcess)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReplayAnimationCostProcess(benchmark::State& state) {
    const ScenarioFile file("replay", walk(60));
    const auto gif = animationFile();
    double plain = 0, withAnimation = 0;
    for (auto _ : state) {
        const auto p = runProcess({"simulate", file.path()});
        const auto a = runProcess({"simulate", file.path(), "--animation", gif.string()});
        if (!p || !a) {
            state.SkipWithError("the replay did not finish");
            break;
        }
        plain += p->seconds, withAnimation += a->seconds;
        state.SetIterationTime(a->seconds);
    }
    reportAnimationCost(state, plain, withAnimation, gif);
}
BENCHMARK(BM_ReplayAnimationCostProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A day's walk beside an hour's, each in a fresh process: what a run keeps must not grow with its length.
void BM_Walk24hMemory(benchmark::State& state) {
    const ScenarioFile hour("hour", walk(3600)), day("day", walk(24 * 3600));
    for (auto _ : state) {
        const auto h = runProcess({"simulate", hour.path()});
        const auto d = runProcess({"simulate", day.path()});
        if (!h || !d) {
            state.SkipWithError("the replay did not finish");
            break;
        }
        state.SetIterationTime(d->seconds);
        state.counters["peak_MiB_1h"] = static_cast<double>(h->peakKiB) / 1024.0;
        state.counters["peak_MiB_24h"] = static_cast<double>(d->peakKiB) / 1024.0;
        state.counters["growth_MiB"] = static_cast<double>(d->peakKiB - h->peakKiB) / 1024.0;
    }
}
BENCHMARK(BM_Walk24hMemory)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Start-up: the first second of a fresh process (launch, the main screen set up, 25 display ticks drawn) beside
// the same program loading its libraries and exiting at once, alternately, one pair per iteration. With
// TRELVO_REFERENCE_BINARY naming another build's `trelvo`, its first second runs in each iteration too (the order
// of the two taking turns) and is reported beside, with the ratio.
void BM_StartUp1sProcess(benchmark::State& state) {
    const ScenarioFile second("startup", R"({
  "screen": [320, 480], "duration": 1,
  "defaults": {"contact": "5550123", "message": "Please call me.", "name": "Ann Lee", "firstRun": "no"},
  "accelerometer": [{"from": 0, "to": 1, "sway": {"amplitude": 0.06, "period": 1.1, "noise": 0.03, "seed": 1}}],
  "location": [{"from": 0, "to": 1, "walk": {"start": [47.3769, 8.5417], "bearing": 30, "speed": 1.2}}]
})");
    const Reference reference;
    double loading = 0, own = 0, theirs = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        const auto load = runProcess({"--version"});
        static int turn = 0;  // across repetitions: each runs one iteration
        const auto runs = reference.run({"simulate", second.path()}, turn);
        if (!load || !runs.complete(reference.named())) {
            state.SkipWithError("the program did not run to its end");
            break;
        }
        state.SetIterationTime(runs.own->seconds);
        loading += load->seconds;
        own += runs.own->seconds;
        if (runs.reference) theirs += runs.reference->seconds;
        peakKiB = std::max(peakKiB, runs.own->peakKiB);
    }
    state.counters["ms_program_load"] = loading / static_cast<double>(state.iterations()) * 1e3;
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    reference.report(state, own, theirs);
}
BENCHMARK(BM_StartUp1sProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
