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
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>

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
    state.counters["x_realtime"] = benchmark::Counter(kVirtualSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayWalk60s)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole program, start-up included, as a user runs it; its peak resident memory from wait4.
void BM_ReplayWalk60sProcess(benchmark::State& state) {
    const auto file = std::filesystem::temp_directory_path() / ("trelvo-replay-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << kWalk;
    long peakKiB = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::string program = TRELVO_BINARY, command = "simulate", path = file.string();
        char* argv[] = {program.data(), command.data(), path.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, TRELVO_BINARY, &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start " TRELVO_BINARY);
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the replay did not finish");
            break;
        }
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
    }
    std::filesystem::remove(file);
    state.counters["x_realtime"] = benchmark::Counter(kVirtualSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}
BENCHMARK(BM_ReplayWalk60sProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
