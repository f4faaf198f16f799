// Loading a scenario of recorded accelerometer samples, given in the JSON file itself or in a CSV file
// beside it. Targets for the JSON form: time within 3 x the CSV form's, peak memory at most 4 x the file.
// Arguments are sample counts; 1.8 million samples make a JSON file of about 50 MB.
// BM_ScenarioActionsOneLine: a scenario of many actions written on one line, as a tool's compact output is (each
// action's place is kept for its messages); the time per action must not grow with their number.
// Counters: file_MB (the JSON or CSV file), peak_MB (growth of the peak resident memory while loading,
// measured by resetting the kernel's high-water mark) and peak_per_file (peak_MB / file_MB).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "cli/Scenario.h"

namespace {

namespace fs = std::filesystem;

// Resident and peak resident memory in bytes, from /proc/self/status.
std::pair<double, double> residentAndPeak() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double rss = 0, hwm = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::stod(line.substr(6)) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) hwm = std::stod(line.substr(6)) * 1024;
    }
    return {rss, hwm};
}

// Starts a new peak: the high-water mark drops to what is resident now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Files {
    fs::path json, csvScenario, csv;
};

// Writes both forms of the same `count` samples at 25 a second, once per count.
const Files& files(std::size_t count) {
    static std::map<std::size_t, Files> made;
    if (auto it = made.find(count); it != made.end()) return it->second;
    const auto folder = fs::temp_directory_path() / ("trelvo-scenario-read-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    Files f{folder / ("samples-" + std::to_string(count) + ".json"),
            folder / ("csv-" + std::to_string(count) + ".json"),
            folder / ("samples-" + std::to_string(count) + ".csv")};
    const double duration = static_cast<double>(count) * 0.04 + 1;
    std::ofstream json(f.json), csv(f.csv);
    json << "{\"duration\": " << duration << ", \"accelerometer\": [{\"from\": 0, \"to\": " << duration
         << ", \"samples\": [\n";
    csv << "t,x,y,z\n";
    char row[96];
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) * 0.04;
        const double x = 0.05 * static_cast<double>((i * 7919) % 200) / 100.0 - 0.05;
        std::snprintf(row, sizeof row, "%.2f,%.4f,-0.9812,0.0105", t, x);
        json << "[" << row << "]" << (i + 1 < count ? ",\n" : "\n");
        csv << row << "\n";
    }
    json << "]}]}\n";
    std::ofstream(f.csvScenario) << "{\"duration\": " << duration
                                 << ", \"accelerometer\": [{\"from\": 0, \"to\": " << duration << ", \"csv\": \""
                                 << f.csv.filename().string() << "\"}]}\n";
    return made.emplace(count, std::move(f)).first->second;
}

void load(benchmark::State& state, const fs::path& scenario, const fs::path& data) {
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const double before = residentAndPeak().first;
        state.ResumeTiming();
        {
            const auto s = cli::loadScenario(scenario);
            benchmark::DoNotOptimize(s.accelerometer.segments().size());
            peak = std::max(peak, residentAndPeak().second - before);
        }
    }
    const double fileMB = static_cast<double>(fs::file_size(data)) / 1e6;
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_file"] = peak / 1e6 / fileMB;
}

void BM_ScenarioSamplesJson(benchmark::State& state) {
    const auto& f = files(static_cast<std::size_t>(state.range(0)));
    load(state, f.json, f.json);
}

void BM_ScenarioSamplesCsv(benchmark::State& state) {
    const auto& f = files(static_cast<std::size_t>(state.range(0)));
    load(state, f.csvScenario, f.csv);
}

// `count` taps a millisecond apart, the whole scenario on one line.
fs::path oneLineActions(std::size_t count) {
    const auto file = fs::temp_directory_path() /
                      ("trelvo-scenario-actions-" + std::to_string(::getpid()) + "-" + std::to_string(count) + ".json");
    std::ofstream json(file);
    json << "{\"duration\": " << static_cast<double>(count) * 0.001 + 1 << ", \"actions\": [";
    for (std::size_t i = 0; i < count; ++i)
        json << (i ? ", " : "") << "{\"at\": " << static_cast<double>(i) * 0.001 << ", \"tap\": \"startBtn\"}";
    json << "]}";
    return file;
}

void BM_ScenarioActionsOneLine(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto file = oneLineActions(count);
    for (auto _ : state) benchmark::DoNotOptimize(cli::loadScenario(file).actions.size());
    state.counters["ns_per_action"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    fs::remove(file);
}
BENCHMARK(BM_ScenarioActionsOneLine)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ScenarioSamplesJson)->Arg(180'000)->Arg(1'800'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScenarioSamplesCsv)->Arg(180'000)->Arg(1'800'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
