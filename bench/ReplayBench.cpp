// Replaying a 60 s walk on a 320 x 480 phone: every display tick draws its guide, nothing is captured.
// Reports the replay speed as a multiple of real time (target: at least 200 x) and, for the run as its own
// process (`trelvo simulate`), its peak memory (target: under 64 MiB).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

#include "cli/Scenario.h"
#include "cli/Simulation.h"

extern char** environ;

namespace {

// A test started at 2 s and walked to its verdict, then the phone held on until 60 s.
const char* const kWalk = R"({
  "screen": [320, 480], "duration": 60,
  "defaults": {"contact": "5550123", "message": "Please call me.", "name": "Ann Lee", "firstRun": "no"},
  "accelerometer": [{"from": 0, "to": 60, "sway": {"amplitude": 0.06, "period": 1.1, "noise": 0.03, "seed": 1}}],
  "location": [{"from": 0, "to": 60, "walk": {"start": [47.3769, 8.5417], "bearing": 30, "speed": 1.2}}],
  "actions": [{"at": 2, "tap": "startBtn"}, {"at": 30, "alert": "Close"}]
})";

constexpr double kVirtualSeconds = 60;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_ReplayWalk60s(benchmark::State& state) {
    const auto scenario = cli::parseScenario(kWalk, "replay.json");
    NullBuffer null;
    std::ostream journal(&null);
    for (auto _ : state) {
        auto summary = cli::runScenario(scenario, {}, journal);
        benchmark::DoNotOptimize(summary);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kVirtualSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayWalk60s)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole program, start-up included, as a user runs it, started by a small launcher that reports the run's
// own peak resident memory and time (the benchmark's wait4 would report its own high-water mark instead, which a
// forked child carries across exec).
void BM_ReplayWalk60sProcess(benchmark::State& state) {
    const auto file =
        std::filesystem::temp_directory_path() / ("trelvo-replay-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << kWalk;
    long peakKiB = 0;
    for (auto _ : state) {
        int report[2];
        if (::pipe(report) != 0) {
            state.SkipWithError("cannot make a pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, report[0]);
        std::string launcher = TRELVO_PEAK_MEMORY, program = TRELVO_BINARY, command = "simulate", path = file.string();
        char* argv[] = {launcher.data(), program.data(), command.data(), path.data(), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, TRELVO_PEAK_MEMORY, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(report[1]);
        if (spawned != 0) {
            ::close(report[0]);
            state.SkipWithError("cannot start " TRELVO_PEAK_MEMORY);
            break;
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
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(line.c_str(), "%ld %lld", &kib, &ns) != 2) {
            state.SkipWithError("the replay did not finish");
            break;
        }
        state.SetIterationTime(static_cast<double>(ns) * 1e-9);
        peakKiB = std::max(peakKiB, kib);
    }
    std::filesystem::remove(file);
    state.counters["x_realtime"] =
        benchmark::Counter(kVirtualSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}
BENCHMARK(BM_ReplayWalk60sProcess)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
