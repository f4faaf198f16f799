// The animated GIF writer alone on the frames of the 60 s walk on a 320 x 480 phone (`--animation`: 601 frames of
// 240 x 360, ten a second): addFrame for every frame and finish, timed without the drawing of the frames. The
// frames are the walk's own animation read back, each pixel the palette colour it was written as; the writer gives
// such a picture back the indices it had, so the changed rectangles and the LZW work are the walk's. Each is copied
// into one picture before its addFrame, untimed, as the screen is drawn into one before its capture (so it is in
// the cache as a freshly drawn screen is). Counters: the time per frame and the file's size beside the walk's own
// animation's (1.0 when the work is the same).
#include "cli/GifWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "WalkScenario.h"
#include "cli/GifDecoder.h"
#include "cli/Scenario.h"
#include "cli/Simulation.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& what) {
    return fs::temp_directory_path() / ("trelvo-gifbench-" + what + "-" + std::to_string(::getpid()) + ".gif");
}

// The walk's animation as the pictures it shows (opaque ARGB32), each with how many frames of a tenth of a
// second it stands for, and the animation's size in bytes.
struct Frames {
    int width = 0, height = 0;
    std::vector<std::vector<std::uint32_t>> pictures;
    std::vector<int> repeats;
    std::uintmax_t bytes = 0;
};

Frames walkFrames() {
    const auto gif = scratch("walk");
    cli::RunOptions options;
    options.animation = gif;
    std::ostringstream journal;
    cli::runScenario(cli::parseScenario(bench::walk(60), "walk60.json"), options, journal);
    auto decoded = testing_support::decodeGif(gif.string());
    Frames frames{decoded.width, decoded.height, {}, {}, fs::file_size(gif)};
    fs::remove(gif);
    for (auto& frame : decoded.frames) {
        for (auto& px : frame.canvas) px |= 0xFF000000u;
        frames.pictures.push_back(std::move(frame.canvas));
        frames.repeats.push_back(frame.delay / 10);
    }
    return frames;
}

void BM_GifWriterWalk60s(benchmark::State& state) {
    static const Frames frames = walkFrames();
    const auto out = scratch("out");
    std::vector<std::uint32_t> screen(frames.pictures.front().size());
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    int count = 0;
    for (auto _ : state) {
        Clock::duration spent{};
        cli::GifWriter gif(out, frames.width, frames.height);
        count = 0;
        for (std::size_t i = 0; i < frames.pictures.size(); ++i)
            for (int k = 0; k < frames.repeats[i]; ++k, ++count) {
                std::copy(frames.pictures[i].begin(), frames.pictures[i].end(), screen.begin());
                const auto start = Clock::now();
                gif.addFrame(screen.data(), frames.width * 4, 10);
                spent += Clock::now() - start;
            }
        const auto start = Clock::now();
        gif.finish();
        spent += Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        total += spent;
    }
    state.counters["frames"] = count;
    state.counters["us_per_frame"] = std::chrono::duration<double, std::micro>(total).count() /
                                     (static_cast<double>(count) * static_cast<double>(state.iterations()));
    state.counters["size_vs_walk"] = static_cast<double>(fs::file_size(out)) / static_cast<double>(frames.bytes);
    fs::remove(out);
}
BENCHMARK(BM_GifWriterWalk60s)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
