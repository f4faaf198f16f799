// The launched app on the simulated phone, with the synthetic street camera:
//
// - BM_MainScreenFrame: composing one whole main-screen frame (camera picture, guide, every view, the banner
//   and one announcement word on screen) with ui::Compositor::renderScreen at the given scale. Between frames the phone
//   runs one display tick, so the camera picture, the guide and the word's animation change as in real use;
//   only the composing is timed. A phone's camera hands over finished pictures, so the synthetic camera
//   makes each one before the clock starts (BM_SyntheticCameraPicture shows what that costs). The counter
//   percent_of_40ms is the frame's share of the display interval. Arguments: screen width and height in points,
//   pixels per point. BM_MainScreenFrameWhole composes the whole screen afresh every frame instead of only
//   what changed: the reference for the same frames.
// - BM_LaunchToFirstFrame: from creating the phone (device, run loop) and launching the app to the first
//   frame composed after the first display tick, the synthetic camera's first picture included. The
//   compositor's kept pictures are dropped before each launch; resource images and fonts stay loaded in the
//   process, as they would after its first launch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "devices/sim/SimCamera.h"
#include "platform/foundation/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"
#include "support/AppHarness.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDisplayTick = 0.04;
constexpr int kTicksPerWord = 25;  // an announcement lasts one second

struct StreetApp {
    std::shared_ptr<sim::SimCamera> camera = std::make_shared<sim::SimCamera>();
    std::unique_ptr<testing_support::AppHarness> app;
};

StreetApp launchWithStreetCamera(double width, double height) {
    testing_support::AppOptions options;
    options.screenWidth = width;
    options.screenHeight = height;
    StreetApp launched;
    // The street camera costs what a real picture costs.
    options.cameraDevice = launched.camera;
    launched.app = std::make_unique<testing_support::AppHarness>(options);
    foundation::waitForBackgroundTasks();
    return launched;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Composes one frame: only what changed since the frame before, or (the reference) everything.
void mainScreenFrames(benchmark::State& state, bool whole) {
    const auto [camera, app] =
        launchWithStreetCamera(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)));
    const auto scale = static_cast<double>(state.range(2));
    app->runUntil(1.0);
    double composing = 0;
    int tick = 0;
    for (auto _ : state) {
        app->runFor(kDisplayTick);
        if (tick++ % kTicksPerWord == 0) app->screen().showLabel("GO");  // the previous word has just gone
        camera->frameAt(app->phone().now());  // kept by the camera for the rest of its frame interval
        const auto start = Clock::now();
        auto frame = whole ? ui::Compositor::renderWholeScreen(scale) : ui::Compositor::renderScreen(scale);
        benchmark::DoNotOptimize(frame.get());
        const double seconds = secondsSince(start);
        composing += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["percent_of_40ms"] = 100 * composing / static_cast<double>(state.iterations()) / kDisplayTick;
}

void BM_MainScreenFrame(benchmark::State& state) { mainScreenFrames(state, false); }
void BM_MainScreenFrameWhole(benchmark::State& state) { mainScreenFrames(state, true); }

void BM_LaunchToFirstFrame(benchmark::State& state) {
    const double width = static_cast<double>(state.range(0)), height = static_cast<double>(state.range(1));
    for (auto _ : state) {
        ui::Compositor::clearCaches();
        const auto start = Clock::now();
        double seconds = 0;
        {
            const auto launched = launchWithStreetCamera(width, height);
            launched.app->runFor(kDisplayTick);
            auto frame = ui::Compositor::renderScreen(1.0);
            benchmark::DoNotOptimize(frame.get());
            seconds = secondsSince(start);
        }  // closing the app is not part of the launch
        state.SetIterationTime(seconds);
    }
}

void BM_SyntheticCameraPicture(benchmark::State& state) {
    std::int64_t index = 0;
    for (auto _ : state) benchmark::DoNotOptimize(sim::SimCamera::picture(index++).get());
}

}  // namespace

BENCHMARK(BM_MainScreenFrame)
    ->Args({320, 480, 1})
    ->Args({390, 844, 1})
    ->Args({390, 844, 2})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MainScreenFrameWhole)
    ->Args({390, 844, 1})
    ->Args({390, 844, 2})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SyntheticCameraPicture)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LaunchToFirstFrame)
    ->Args({320, 480})
    ->Args({390, 844})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
