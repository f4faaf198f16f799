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
// - BM_ScaledPictureFill: the two scaled pictures of a scale 2 main screen filled alone, by Cairo (first argument
//   0) and by the exact kernel that replaced it there (1), in the same run: the camera frame filling the
//   390 x 844 point screen (second argument 0) and a guide-like picture of the screen's size in points, mostly
//   clear, drawn over the backdrop and clipped to boxes around its ink (1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/sim/SimCamera.h"
#include "platform/foundation/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ScaledImageFill.h"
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

struct ScaledFill {
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 780, 1688);
    cairo_surface_t* picture = nullptr;
    std::shared_ptr<const device::CameraFrame> frame;  // keeps the camera's pixels
    std::vector<std::array<double, 4>> clip;           // device rectangles
    double sx = 1, sy = 1, x = 0, y = 0;
    cairo_operator_t op = CAIRO_OPERATOR_SOURCE;
    ScaledFill(const ScaledFill&) = delete;
    ScaledFill& operator=(const ScaledFill&) = delete;
    explicit ScaledFill(bool guide) {
        if (!guide) {
            frame = sim::SimCamera::picture(7);
            picture = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(frame->pixels.data())), CAIRO_FORMAT_ARGB32,
                frame->width, frame->height, frame->stride);
            sx = sy = std::max(390 / 640.0f, 844 / 480.0f);
            x = 195 - 640 * sx / 2;
            y = 422 - 480 * sy / 2;
            return;
        }
        // A road narrowing upwards from the bottom edge, translucent, on a clear picture.
        picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 390, 844);
        cairo_t* cr = cairo_create(picture);
        cairo_move_to(cr, 40, 844);
        cairo_line_to(cr, 185, 270);
        cairo_line_to(cr, 205, 270);
        cairo_line_to(cr, 350, 844);
        cairo_set_source_rgba(cr, 0.2, 0.8, 0.3, 0.6);
        cairo_fill(cr);
        cairo_destroy(cr);
        for (int band = 0; band < 18; ++band) {  // device boxes around the ink, one per band of rows
            const double top = 270 + band * (844 - 270) / 18.0, bottom = 270 + (band + 1) * (844 - 270) / 18.0;
            const double halfWidth = 10 + (bottom - 270) * 145 / 574 + 2;
            clip.push_back({std::floor(2 * (195 - halfWidth)), std::floor(2 * top) - 2, std::ceil(4 * halfWidth),
                            std::ceil(2 * (bottom - top)) + 4});
        }
        op = CAIRO_OPERATOR_OVER;
    }
    ~ScaledFill() {
        cairo_surface_destroy(picture);
        cairo_surface_destroy(screen);
    }
    void fill(bool kernel) const {
        cairo_t* cr = cairo_create(screen);
        for (const auto& r : clip) cairo_rectangle(cr, r[0], r[1], r[2], r[3]);
        if (!clip.empty()) cairo_clip(cr);
        cairo_scale(cr, 2, 2);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, 1.0 / sx, 1.0 / sy);
        cairo_matrix_translate(&m, -x, -y);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_set_operator(cr, op);
        cairo_rectangle(cr, 0, 0, 390, 844);
        if (!kernel || !graphics::fillWithScaledImage(cr)) cairo_fill(cr);
        cairo_destroy(cr);
    }
};

void BM_ScaledPictureFill(benchmark::State& state) {
    const bool kernel = state.range(0) != 0;
    const ScaledFill fill(state.range(1) != 0);
    for (auto _ : state) {
        fill.fill(kernel);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(fill.screen));
    }
}

}  // namespace

BENCHMARK(BM_ScaledPictureFill)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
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
