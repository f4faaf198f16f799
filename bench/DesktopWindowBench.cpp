// The desktop window: presenting a composed frame (only its damaged rectangle), and the processor share of
// `trelvo run` idling on the main screen. Without a display the window benchmarks use SDL's offscreen
// driver; the idle share starts an X server of its own (Xvfb) and needs it installed.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "cli/ProgramRunner.h"
#include "devices/desktop/LiveProgram.h"
#include "devices/desktop/SdlWindow.h"

namespace {

// A window for a 390 x 844 point screen at scale 2, and frames whose damaged part (`columns` x `rows`
// pixels) changes every time: a line of text, the band the display tick redraws, a label, the whole
// screen (the camera's backdrop).
void BM_PresentDamagedRect(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    desktop::SdlWindow window("Trelvo bench", 390, 844, 2);
    const int width = 780, height = 1688;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFF204060u);
    device::Frame frame{pixels.data(), width, height, width * 4, 2};
    window.present(frame, {0, 0, width, height});
    const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    const device::PixelRect damaged{(width - columns) / 2, std::min(600, height - rows), columns, rows};
    std::uint32_t shade = 0;
    for (auto _ : state) {
        for (int y = damaged.y; y < damaged.y + rows; ++y)
            pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(damaged.x)] = 0xFF000000u | ++shade;
        window.present(frame, damaged);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(columns) * rows * 4);
}
BENCHMARK(BM_PresentDamagedRect)
    ->Args({780, 1})
    ->Args({780, 120})
    ->Args({240, 60})
    ->Args({780, 1688})
    ->ArgNames({"columns", "rows"})
    ->Unit(benchmark::kMicrosecond);

// CPU time of a process so far, from /proc (user + system), in seconds.
double processSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The share of one core that `program run` takes on the main screen (a contact stored, keyboard sensors,
// the synthetic street behind the guide) at 390 x 844 scale 2, left alone for 20 s after it has settled.
double idleShare(const std::string& program) {
    testing_support::ScratchFolder dir;
    testing_support::VirtualDisplay display(1280, 1800);
    std::filesystem::create_directories(dir / "state");
    dir.write("state/user-defaults.json",
              R"({"contact": "5550123", "message": "Please call me", "name": "Ann", "firstRun": "1"})");
    const auto journal = dir / "journal.txt";
    testing_support::LiveProgram trelvo({program, "run", "--screen", "390x844", "--scale", "2", "--camera", "synthetic",
                                         "--state-dir", (dir / "state").string(), "--journal", journal.string()},
                                        {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy"}, dir / "log.txt");
    // Launched (looking for the phone's services may take seconds where no session bus answers) and on the
    // main screen once the first fix is journaled; then a moment to settle.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        std::ifstream in(journal);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("  fix  ") != std::string::npos || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const pid_t pid = trelvo.pid();
    const double cpuBefore = processSeconds(pid);
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    const double cpu = processSeconds(pid) - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    trelvo.signal(SIGTERM);
    trelvo.wait(std::chrono::seconds(10));
    return cpu / wall;
}

// This build's idle share. With TRELVO_REFERENCE_BINARY naming another build's `trelvo`, the two take
// turns (twice each, so a machine whose load changes weighs on both alike) and the reference's share and
// the ratio are reported beside it.
void BM_RunIdleCpuShare(benchmark::State& state) {
    if (std::system("command -v Xvfb >/dev/null") != 0) {
        state.SkipWithError("needs Xvfb (scripts/setup-debian.sh installs it)");
        return;
    }
    const char* reference = std::getenv("TRELVO_REFERENCE_BINARY");
    const bool compared = reference && *reference;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double own = 0, theirs = 0;
        const int turns = compared ? 2 : 1;
        for (int i = 0; i < turns; ++i) {
            own += idleShare(TRELVO_BINARY);
            if (compared) theirs += idleShare(reference);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["cpu_share_of_one_core"] = own / turns;
        if (compared) {
            state.counters["reference_cpu_share"] = theirs / turns;
            state.counters["ratio_to_reference"] = own / theirs;
        }
    }
}
BENCHMARK(BM_RunIdleCpuShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
